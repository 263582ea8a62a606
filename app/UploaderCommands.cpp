/*
 * Carries out the upload and uploader commands and turns each outcome into printed lines and an
 * exit code. runUploaderCommand picks one function by command, and that function works out the
 * uploader folder from the config path again, so nothing is kept between calls. Results go to one
 * stream and reasons for failure to the other, both through printLine. The upload itself ends with
 * a signal, which a local event loop turns into a plain blocking call.
 */
#include "app/UploaderCommands.h"

#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "app/UploadSettings.h"
#include "capture/CaptureName.h"
#include "common/PrintableText.h"
#include "settings/SettingsFile.h"
#include "upload/UploadQueue.h"
#include "upload/custom/Masking.h"
#include "upload/custom/RequestPlan.h"
#include "upload/custom/UploaderFile.h"
#include "upload/custom/UploaderFolder.h"
#include "upload/s3/S3Destination.h"
#include "upload/s3/S3KeyPattern.h"
#include "upload/s3/S3UploadPlan.h"

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// One line of output. Its text quotes hosts, files and names from outside:
// their control characters are shown escaped, never sent to the terminal.
void printLine(QTextStream& to, const QString& text)
{
    // The line break is added after the escaping, which would otherwise work on it too.
    to << QString::fromStdString(printableText(text.toStdString())) << '\n';
}

// The reasons a file cannot be used, one a line, already masked.
void printProblems(QTextStream& err, const QString& what, const QStringList& problems)
{
    printLine(err, what + QStringLiteral(" cannot be used:"));
    for (const QString& p : problems) printLine(err, QStringLiteral("  ") + p);
}

// The destination is settled in order: --uploader wins, then the custom uploader chosen in the
// settings, then a built-in host. The destination and the file are checked before the queue is
// made, so a wrong name or path fails without sending anything.
int upload(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const Options s = loadOptions(iniPath);
    const UploaderFolder folder = UploaderFolder::besideConfig(iniPath);
    int server = s.server;
    QString uploaderPath;
    if (line.uploader) {
        const UploaderLookup found = folder.find(q(*line.uploader));
        if (found.path.isEmpty()) {
            printLine(err, found.error);
            return 1;
        }
        // Replaces the settings' server for this run only, so --uploader works even when no host
        // is chosen there.
        server = kUploaderServer;
        uploaderPath = found.path;
    } else if (server == kUploaderServer) {
        // Two failures are told apart: an empty path means the stored name is not accepted as a
        // file name, while a path that does come back may still lead to no file, which the
        // isFile() test catches.
        uploaderPath = folder.chosenPath(q(s.uploader));
        if (uploaderPath.isEmpty()) {
            printLine(err, QStringLiteral("The uploader \"%1\" chosen in the settings is not a file name in %2: choose "
                                          "the uploader again in the settings.")
                               .arg(q(s.uploader), folder.path()));
            return 1;
        }
        if (!QFileInfo(uploaderPath).isFile()) {
            printLine(
                err, QStringLiteral("The uploader \"%1\" chosen in the settings is not in %2 any more: add it again or "
                                    "choose another host.")
                         .arg(q(s.uploader), folder.path()));
            return 1;
        }
    } else if (server < 0) {
        printLine(err,
                  QStringLiteral("No image host is chosen: choose one in the settings window, or give --uploader."));
        return 1;
    }
    const QFileInfo file(q(line.file));
    // A link to a readable file passes, a folder does not.
    if (!file.isFile() || !file.isReadable()) {
        printLine(err, QStringLiteral("Cannot read %1.").arg(q(line.file)));
        return 1;
    }

    UploadQueue queue;
    QEventLoop wait;
    QString link, error;
    // Connected before enqueue(), so the result cannot be missed. With the loop as context object
    // the lambda runs in this thread even if the signal comes from a worker, so link and error
    // need no lock.
    QObject::connect(&queue, &UploadQueue::uploadFinished, &wait,
                     [&](const QString&, const QString& l, const QString& e) {
                         link = l;
                         error = e;
                         wait.quit();
                     });
    // Uses the server settled above, not s.server, so that host and uploader path belong together;
    // the path stays empty for a built-in host.
    queue.enqueue(server, q(s.serverHost(server)), file.absoluteFilePath(), uploadOptionsFrom(s, uploaderPath));
    // Blocks until the lambda calls quit(). A quit() made before exec() has no effect, so the
    // result must arrive while the loop runs.
    wait.exec();
    // No error and no link still counts as a failure, so exit code 0 always comes with a link on
    // the output.
    if (error.isEmpty() && link.isEmpty()) error = QStringLiteral("The host's reply holds no link.");
    if (!error.isEmpty()) {
        printLine(err, error);
        return 1;
    }
    printLine(out, link);
    return 0;
}

// Keeps two failures apart: contents that are refused give exit code 3 with the reasons one a
// line, and a file that was not stored, seen by its empty fileName, gives 1.
int add(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const UploaderFolder folder = UploaderFolder::besideConfig(iniPath);
    const AddedUploader added = folder.add(q(line.file));
    if (added.unusable) {
        printProblems(err, q(line.file), added.problems);
        return kUnusableUploaderExit;
    }
    if (added.fileName.isEmpty()) {
        // The problems read on from the path: two of them print as "x.sxcu first; second".
        printLine(err, q(line.file) + u' ' + added.problems.join(QStringLiteral("; ")));
        return 1;
    }
    // All values go in through one arg() call, so a "%1" inside a file name is not filled in
    // again.
    printLine(out, QStringLiteral("%1 %2 in %3.")
                       .arg(added.replaced ? QStringLiteral("Replaced") : QStringLiteral("Added"), added.fileName,
                            folder.path()));
    return 0;
}

// A capture as the hotkeys would name it now.
QString sampleCaptureName()
{
    // The ending is fixed, whatever format the options choose, and agrees with the image/jpeg type
    // checkS3 passes.
    return q(captureTimeText(std::chrono::system_clock::now())) + QStringLiteral(".jpg");
}

// Plans an upload and prints the plan without sending it. No capture exists during a check, so a
// readable text stands where its hash would go.
int checkS3(const CommandLine& line, const QString& path, QTextStream& out, QTextStream& err)
{
    const S3Destination d = loadS3Destination(path);
    if (!d.usable()) {
        printProblems(err, q(line.file), d.problems);
        return kUnusableUploaderExit;
    }
    // One reading of the clock gives both the UTC and the local time, so the two cannot fall on
    // different sides of midnight by running late.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const S3UploadPlan plan = planS3Upload(d, sampleCaptureName(), "(the capture's SHA-256)", "image/jpeg", now,
                                           now.toLocalTime(), S3KeyPattern::randomHex());
    printLine(out, d.displayName());
    for (const QString& l : s3PlanPrintout(d, plan)) printLine(out, l);
    return 0;
}

// Finds, loads, plans and prints, stopping at the first step that fails: a file not found gives 1,
// one that cannot be loaded or planned gives 3.
int check(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const UploaderLookup found = UploaderFolder::besideConfig(iniPath).find(q(line.file));
    if (found.path.isEmpty()) {
        printLine(err, found.error);
        return 1;
    }
    // S3 destinations have their own loader and plan, so they branch off before loadUploaderFile
    // reads the file.
    if (isS3DestinationFile(found.path)) return checkS3(line, found.path, out, err);
    const UploaderFile file = loadUploaderFile(found.path);
    if (!file.usable()) {
        printProblems(err, q(line.file), maskedProblems(file, file.problems));
        return kUnusableUploaderExit;
    }
    const QString sample = sampleCaptureName();
    const PlanResult planned = planRequest(file, sample);
    // A file that loads well can still fail here, when its request is worked out for a concrete
    // name.
    if (!planned.plan) {
        printProblems(err, q(line.file), maskedProblems(file, planned.problems));
        return kUnusableUploaderExit;
    }
    printLine(out, file.displayName());
    // The masker gets the plan as well as the file; the problem lists above are masked from the
    // file alone, as no plan exists yet.
    for (const QString& l : planPrintout(*planned.plan, Masker(file, &*planned.plan))) printLine(out, l);
    return 0;
}

// Returns 0 even when uploaders are broken or the chosen one is gone: both are shown as part of
// the listing.
int list(const std::string& iniPath, QTextStream& out)
{
    const Options s = loadOptions(iniPath);
    const UploaderFolder folder = UploaderFolder::besideConfig(iniPath);
    // Left empty when another host is chosen, so a name still held in the options is neither
    // starred nor reported missing.
    const QString chosen = s.server == kUploaderServer ? q(s.uploader) : QString();
    std::vector<UploaderEntry> entries = folder.list();
    const bool chosenGone =
        !chosen.isEmpty() &&
        std::none_of(entries.begin(), entries.end(), [&](const UploaderEntry& e) { return e.fileName == chosen; });
    // An empty folder still gets the full listing when the chosen uploader is gone, so that its
    // line is shown.
    if (entries.empty() && !chosenGone) {
        printLine(out, QStringLiteral("No uploaders in %1.").arg(folder.path()));
        return 0;
    }
    printLine(out, QStringLiteral("Uploaders in %1 (* chosen):").arg(folder.path()));
    // The missing name counts for the column too: names of 6 and 11 characters with a missing one
    // of 8 give a width of 11.
    qsizetype width = chosenGone ? chosen.size() : 0;
    for (const UploaderEntry& e : entries) width = std::max(width, e.fileName.size());
    for (const UploaderEntry& e : entries) {
        QString what = e.displayName;
        if (!e.usable()) what += QStringLiteral(" (cannot be used: %1)").arg(e.problems.join(QStringLiteral("; ")));
        printLine(out, (e.fileName == chosen ? QStringLiteral("* ") : QStringLiteral("  ")) +
                           e.fileName.leftJustified(width) + QStringLiteral("  ") + what);
    }
    if (chosenGone) {
        // A name that is not a plain file name is never looked up in the folder.
        const bool plain = UploaderFolder::isPlainFileName(chosen);
        printLine(out,
                  QStringLiteral("* ") + chosen.leftJustified(width) +
                      (plain ? QStringLiteral("  (missing)") : QStringLiteral("  (not a file name in the folder)")));
    }
    return 0;
}

}  // namespace

int runUploaderCommand(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    // Stays 1 for a command that has no case below.
    int code = 1;
    switch (line.command) {
        case Command::Upload:
            code = upload(line, iniPath, out, err);
            break;
        case Command::UploaderAdd:
            code = add(line, iniPath, out, err);
            break;
        case Command::UploaderCheck:
            code = check(line, iniPath, out, err);
            break;
        case Command::UploaderList:
            code = list(iniPath, out);
            break;
        default:
            printLine(err, QStringLiteral("not an uploader command"));
    }
    // The streams hold text back, so both are flushed before the caller gets the code.
    out.flush();
    err.flush();
    return code;
}
