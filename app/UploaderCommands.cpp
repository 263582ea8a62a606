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

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// One line of output. Its text quotes hosts, files and names from outside:
// their control characters are shown escaped, never sent to the terminal.
void Line(QTextStream& to, const QString& text)
{
    to << QString::fromStdString(PrintableText(text.toStdString())) << '\n';
}

// The reasons a file cannot be used, one a line, already masked.
void PrintProblems(QTextStream& err, const QString& what, const QStringList& problems)
{
    Line(err, what + QStringLiteral(" cannot be used:"));
    for (const QString& p : problems) Line(err, QStringLiteral("  ") + p);
}

int Upload(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const Options s = loadOptions(iniPath);
    const UploaderFolder folder = UploaderFolder::BesideConfig(iniPath);
    int server = s.server;
    QString uploaderPath;
    if (line.uploader) {
        const UploaderLookup found = folder.find(Q(*line.uploader));
        if (found.path.isEmpty()) {
            Line(err, found.error);
            return 1;
        }
        server = kUploaderServer;
        uploaderPath = found.path;
    } else if (server == kUploaderServer) {
        uploaderPath = folder.chosenPath(Q(s.uploader));
        if (uploaderPath.isEmpty()) {
            Line(err, QStringLiteral("The uploader \"%1\" chosen in the settings is not a file name in %2: choose "
                                     "the uploader again in the settings.")
                          .arg(Q(s.uploader), folder.path()));
            return 1;
        }
        if (!QFileInfo(uploaderPath).isFile()) {
            Line(err,
                 QStringLiteral("The uploader \"%1\" chosen in the settings is not in %2 any more: add it again or "
                                "choose another host.")
                     .arg(Q(s.uploader), folder.path()));
            return 1;
        }
    } else if (server < 0) {
        Line(err, QStringLiteral("No image host is chosen: choose one in the settings window, or give --uploader."));
        return 1;
    }
    const QFileInfo file(Q(line.file));
    if (!file.isFile() || !file.isReadable()) {
        Line(err, QStringLiteral("Cannot read %1.").arg(Q(line.file)));
        return 1;
    }

    UploadQueue queue;
    QEventLoop wait;
    QString link, error;
    QObject::connect(&queue, &UploadQueue::uploadFinished, &wait,
                     [&](const QString&, const QString& l, const QString& e) {
                         link = l;
                         error = e;
                         wait.quit();
                     });
    queue.enqueue(server, Q(s.serverHost(server)), file.absoluteFilePath(), UploadOptionsFrom(s, uploaderPath));
    wait.exec();
    if (error.isEmpty() && link.isEmpty()) error = QStringLiteral("The host's reply holds no link.");
    if (!error.isEmpty()) {
        Line(err, error);
        return 1;
    }
    Line(out, link);
    return 0;
}

int Add(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const UploaderFolder folder = UploaderFolder::BesideConfig(iniPath);
    const AddedUploader added = folder.add(Q(line.file));
    if (added.unusable) {
        PrintProblems(err, Q(line.file), added.problems);
        return kUnusableUploaderExit;
    }
    if (added.fileName.isEmpty()) {
        Line(err, Q(line.file) + u' ' + added.problems.join(QStringLiteral("; ")));
        return 1;
    }
    Line(out, QStringLiteral("%1 %2 in %3.")
                  .arg(added.replaced ? QStringLiteral("Replaced") : QStringLiteral("Added"), added.fileName,
                       folder.path()));
    return 0;
}

int Check(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    const UploaderLookup found = UploaderFolder::BesideConfig(iniPath).find(Q(line.file));
    if (found.path.isEmpty()) {
        Line(err, found.error);
        return 1;
    }
    const UploaderFile file = LoadUploaderFile(found.path);
    if (!file.usable()) {
        PrintProblems(err, Q(line.file), MaskedProblems(file, file.problems));
        return kUnusableUploaderExit;
    }
    // A capture as the hotkeys would name it now.
    const QString sample = Q(CaptureTimeText(std::chrono::system_clock::now())) + QStringLiteral(".jpg");
    const PlanResult planned = PlanRequest(file, sample);
    if (!planned.plan) {
        PrintProblems(err, Q(line.file), MaskedProblems(file, planned.problems));
        return kUnusableUploaderExit;
    }
    Line(out, file.displayName());
    for (const QString& l : PlanPrintout(*planned.plan, Masker(file, &*planned.plan))) Line(out, l);
    return 0;
}

int List(const std::string& iniPath, QTextStream& out)
{
    const Options s = loadOptions(iniPath);
    const UploaderFolder folder = UploaderFolder::BesideConfig(iniPath);
    const QString chosen = s.server == kUploaderServer ? Q(s.uploader) : QString();
    std::vector<UploaderEntry> entries = folder.list();
    const bool chosenGone =
        !chosen.isEmpty() &&
        std::none_of(entries.begin(), entries.end(), [&](const UploaderEntry& e) { return e.fileName == chosen; });
    if (entries.empty() && !chosenGone) {
        Line(out, QStringLiteral("No uploaders in %1.").arg(folder.path()));
        return 0;
    }
    Line(out, QStringLiteral("Uploaders in %1 (* chosen):").arg(folder.path()));
    qsizetype width = chosenGone ? chosen.size() : 0;
    for (const UploaderEntry& e : entries) width = std::max(width, e.fileName.size());
    for (const UploaderEntry& e : entries) {
        QString what = e.displayName;
        if (!e.usable()) what += QStringLiteral(" (cannot be used: %1)").arg(e.problems.join(QStringLiteral("; ")));
        Line(out, (e.fileName == chosen ? QStringLiteral("* ") : QStringLiteral("  ")) +
                      e.fileName.leftJustified(width) + QStringLiteral("  ") + what);
    }
    if (chosenGone) {
        // A name that is not a plain file name is never looked up in the folder.
        const bool plain = UploaderFolder::IsPlainFileName(chosen);
        Line(out, QStringLiteral("* ") + chosen.leftJustified(width) +
                      (plain ? QStringLiteral("  (missing)") : QStringLiteral("  (not a file name in the folder)")));
    }
    return 0;
}

}  // namespace

int RunUploaderCommand(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err)
{
    int code = 1;
    switch (line.command) {
        case Command::Upload:
            code = Upload(line, iniPath, out, err);
            break;
        case Command::UploaderAdd:
            code = Add(line, iniPath, out, err);
            break;
        case Command::UploaderCheck:
            code = Check(line, iniPath, out, err);
            break;
        case Command::UploaderList:
            code = List(iniPath, out);
            break;
        default:
            Line(err, QStringLiteral("not an uploader command"));
    }
    out.flush();
    err.flush();
    return code;
}
