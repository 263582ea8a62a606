/*
 * Lists, looks up and adds the uploader files of one folder, choosing the reader by file name:
 * names with the S3 suffix go to the S3 reader, others to the .sxcu reader. The folder object
 * holds just a path, so each listing reads the disk afresh, and a lookup by name works on such a
 * listing. Adding reads the source into memory once, checks those bytes and writes the same bytes.
 * Reasons about .sxcu files pass through the masker before they are returned; S3 reasons are
 * passed on as they are.
 */
#include "upload/custom/UploaderFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/RegularFile.h"
#include "common/ReplaceFile.h"
#include "settings/Locations.h"
#include "settings/SettingsFile.h"
#include "upload/custom/Masking.h"
#include "upload/custom/UploaderFile.h"
#include "upload/s3/S3Destination.h"

namespace {

const QString kSuffix = QStringLiteral(".sxcu");

struct SourceBytes {
    // An empty file gives empty bytes and no error, so `error`, not `bytes`, tells whether the
    // read worked.
    QByteArray bytes;
    QString error;
};

// The whole file, from one open: what is checked is what is copied. Only a
// regular file of at most kMaxUploaderFileSize bytes is read (a FIFO would
// block, a device never end).
SourceBytes readSource(const QString& path)
{
    SourceBytes s;
    RegularFileRead read = readRegularFile(QFile::encodeName(path).toStdString(), kMaxUploaderFileSize);
    switch (read.outcome) {
        case RegularFileRead::Outcome::Read:
            s.bytes = QByteArray::fromStdString(read.bytes);
            break;
        case RegularFileRead::Outcome::NotRegular:
            s.error = QStringLiteral("is not a regular file");
            break;
        case RegularFileRead::Outcome::TooLarge:
            s.error = QStringLiteral("is larger than %1 bytes").arg(kMaxUploaderFileSize);
            break;
        case RegularFileRead::Outcome::Missing:
        case RegularFileRead::Outcome::Failed:
            s.error = QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(read.error)));
            break;
    }
    return s;
}

// The folder, made private when it is missing (its parents too: they are
// the configuration folders).
void makeFolder(const QString& path)
{
    const std::string folder = QFile::encodeName(path).toStdString();
    // The exception ends in add(), whose handler turns it into a problem text.
    if (!makePrivateFolders(folder)) throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
}

}  // namespace

QStringList maskedProblems(const UploaderFile& file, const QStringList& problems)
{
    const Masker masker(file);
    QStringList masked;
    for (const QString& p : problems) masked << masker.mask(p);
    return masked;
}

UploaderFolder UploaderFolder::besideConfig(const std::string& iniPath)
{
    // The path is made absolute here, so a later change of the current folder does not move the
    // uploaders: /etc/app/config.ini gives /etc/app/uploaders.
    const QFileInfo ini(QString::fromStdString(iniPath));
    return UploaderFolder(ini.absolutePath() + QStringLiteral("/uploaders"));
}

bool UploaderFolder::isPlainFileName(const QString& fileName)
{
    // "." and ".." hold no '/' but still name the folder itself and its parent, so they need tests
    // of their own.
    return !fileName.isEmpty() && !fileName.contains(u'/') && fileName != QLatin1String(".") &&
           fileName != QLatin1String("..");
}

QString UploaderFolder::chosenPath(const QString& fileName) const
{
    // The disk is not consulted: the path may name a file that has since been removed.
    return isPlainFileName(fileName) ? pathOf(fileName) : QString();
}

std::vector<UploaderEntry> UploaderFolder::list() const
{
    // Hidden files count too: only the temporary names of add() are
    // skipped, and they never end in ".sxcu". FIFOs, devices and links to
    // them are listed with the reason they cannot be used (reading them
    // never blocks), rather than left out without a word.
    QDir dir(path_, QString(), QDir::Name | QDir::IgnoreCase,
             QDir::Files | QDir::System | QDir::Hidden | QDir::Readable);
    // QDir matches these patterns in any case unless told otherwise, so HOST.SXCU is listed too;
    // add() relies on this when it keeps such a name.
    dir.setNameFilters({QStringLiteral("*.sxcu"), QStringLiteral("*") + kS3Suffix});
    std::vector<UploaderEntry> found;
    for (const QString& fileName : dir.entryList()) {
        if (isS3DestinationFile(fileName)) {
            // Its problems never quote the secret.
            const S3Destination d = loadS3Destination(pathOf(fileName));
            found.push_back({fileName, d.displayName(), d.problems});
            continue;
        }
        // A file that cannot be read still gets an entry, since the loader hands the reason back
        // in `problems`.
        const UploaderFile f = loadUploaderFile(pathOf(fileName));
        found.push_back({fileName, f.displayName(), maskedProblems(f, f.problems)});
    }
    return found;
}

UploaderLookup UploaderFolder::find(const QString& nameOrPath) const
{
    const auto isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
    if (nameOrPath.contains(u'/')) {
        if (isFile(nameOrPath)) return {QFileInfo(nameOrPath).absoluteFilePath(), {}};
        return {{}, QStringLiteral("There is no uploader file %1.").arg(nameOrPath)};
    }
    const std::vector<UploaderEntry> entries = list();
    // The spelling is the outer loop, so it decides before the listing order does: with host.sxcu
    // and host.s3.ini both present, "host" finds host.sxcu. File names must match in case, unlike
    // the display names below.
    for (const QString& fileName : {nameOrPath, nameOrPath + kSuffix, nameOrPath + kS3Suffix})
        for (const UploaderEntry& e : entries)
            if (e.fileName == fileName) return {pathOf(fileName), {}};
    // All matches are gathered instead of stopping at the first, or a shared name would silently
    // pick one of them. Unusable files count as matches too.
    QStringList named;
    for (const UploaderEntry& e : entries)
        if (e.displayName.compare(nameOrPath, Qt::CaseInsensitive) == 0) named << e.fileName;
    if (named.size() == 1) return {pathOf(named[0]), {}};
    if (named.size() > 1)
        return {{},
                QStringLiteral("Several uploaders are named \"%1\" (%2): give the file name.")
                    .arg(nameOrPath, named.join(QStringLiteral(", ")))};
    if (isFile(nameOrPath)) return {QFileInfo(nameOrPath).absoluteFilePath(), {}};
    return {{}, QStringLiteral("No uploader \"%1\" in %2.").arg(nameOrPath, path_)};
}

AddedUploader UploaderFolder::add(const QString& source) const
{
    AddedUploader added;
    const SourceBytes read = readSource(source);
    if (!read.error.isEmpty()) {
        added.problems << read.error;
        return added;
    }
    QString fileName = QFileInfo(source).fileName();
    if (isS3DestinationFile(fileName)) {
        const S3Destination destination = readS3Destination(read.bytes);
        added.problems = destination.problems;
    } else {
        const UploaderFile file = readUploaderFile(read.bytes);
        added.problems = maskedProblems(file, file.problems);
        // "host.json" becomes "host.json.sxcu", while "Host.SXCU" stays as it is.
        if (!fileName.endsWith(kSuffix, Qt::CaseInsensitive)) fileName += kSuffix;
    }
    if (!added.problems.isEmpty()) {
        added.unusable = true;
        return added;
    }
    const QString target = pathOf(fileName);
    try {
        makeFolder(path_);
        // Must be asked before the write, after which the target exists in either case.
        const bool existed = QFileInfo::exists(target);
        replaceFileContents(QFile::encodeName(target).toStdString(), read.bytes.toStdString(), 0600);
        // Set only once the write has returned, so a failed step leaves the name empty and
        // `replaced` false.
        added.fileName = fileName;
        added.replaced = existed;
    } catch (const std::runtime_error& e) {
        added.problems << QString::fromLocal8Bit(e.what());
    }
    return added;
}
