/*
 * Keeps a folder of .sxcu uploader files: lists them, finds one by name or path, and copies new
 * ones in. list() reads and parses the folder on each call and find() works on that result, so
 * edits on disk show up without a reload. add() reads its source once, checks those bytes and
 * writes the same bytes into the folder. Expected failures come back as text in the returned
 * structs, and problems found in a parsed file go through MaskedProblems first.
 */
#include "settings/UploaderFolder.h"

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

#include "settings/SettingsFile.h"
#include "upload/custom/Masking.h"
#include "upload/custom/UploaderFile.h"

namespace {

const QString kSuffix = QStringLiteral(".sxcu");

struct SourceBytes {
    QByteArray bytes;
    QString error;
};

// The whole file, from one open: what is checked is what is copied. Only a
// regular file of at most kMaxUploaderFileSize bytes is read (a FIFO would
// block, a device never end).
SourceBytes ReadSource(const QString& path)
{
    SourceBytes s;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a FIFO return at once, so that the fstat below gets the chance
    // to refuse it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        s.error = QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return s;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the answer holds for the very file that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        s.error = QStringLiteral("is not a regular file");
    } else {
        char buf[65536];
        ssize_t n = 0;
        // A read interrupted by a signal is tried again. The loop ends with n at 0 at end of file,
        // below 0 on an error, or above 0 when the size check breaks out.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) s.bytes.append(buf, n);
            if (s.bytes.size() > kMaxUploaderFileSize) break;
        }
        if (n < 0) s.error = QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (s.bytes.size() > kMaxUploaderFileSize)
            s.error = QStringLiteral("is larger than %1 bytes").arg(kMaxUploaderFileSize);
    }
    ::close(fd);
    return s;
}

// The folder, made private when it is missing (its parents as usual).
void MakeFolder(const QString& path)
{
    const std::filesystem::path folder(QFile::encodeName(path).toStdString());
    std::error_code ec;
    // The result is not looked at: if the parents could not be made, mkdir fails and gives the
    // reason.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
    // EEXIST is also the answer when a plain file has the name. A folder that was already there
    // keeps its mode.
    if (!std::filesystem::is_directory(folder, ec)) throw std::runtime_error(folder.string() + " is not a folder");
}

}  // namespace

QStringList MaskedProblems(const UploaderFile& file, const QStringList& problems)
{
    const Masker masker(file);
    QStringList masked;
    for (const QString& p : problems) masked << masker.mask(p);
    return masked;
}

UploaderFolder UploaderFolder::BesideConfig(const std::string& iniPath)
{
    const QFileInfo ini(QString::fromStdString(iniPath));
    return UploaderFolder(ini.absolutePath() + QStringLiteral("/uploaders"));
}

std::vector<UploaderEntry> UploaderFolder::list() const
{
    // Hidden files count too: only the temporary names of add() are
    // skipped, and they never end in ".sxcu".
    const QDir dir(path_, QStringLiteral("*.sxcu"), QDir::Name | QDir::IgnoreCase,
                   QDir::Files | QDir::Hidden | QDir::Readable);
    std::vector<UploaderEntry> found;
    for (const QString& fileName : dir.entryList()) {
        const UploaderFile f = LoadUploaderFile(pathOf(fileName));
        found.push_back({fileName, f.displayName(), MaskedProblems(f, f.problems)});
    }
    return found;
}

// A text with a slash is taken as a path only. Anything else is tried as a file name in the
// folder, then as a display name in any case, and last as a file in the current directory, so the
// folder wins over a file of the same name there.
UploaderLookup UploaderFolder::find(const QString& nameOrPath) const
{
    const auto isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
    if (nameOrPath.contains(u'/')) {
        if (isFile(nameOrPath)) return {QFileInfo(nameOrPath).absoluteFilePath(), {}};
        return {{}, QStringLiteral("There is no uploader file %1.").arg(nameOrPath)};
    }
    const std::vector<UploaderEntry> entries = list();
    // The exact name is tried against the whole list before the suffix is added: "a" matches a
    // file "a" first, then "a.sxcu".
    for (const QString& fileName : {nameOrPath, nameOrPath + kSuffix})
        for (const UploaderEntry& e : entries)
            if (e.fileName == fileName) return {pathOf(fileName), {}};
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
    const SourceBytes read = ReadSource(source);
    if (!read.error.isEmpty()) {
        added.problems << read.error;
        return added;
    }
    const UploaderFile file = ReadUploaderFile(read.bytes);
    if (!file.usable()) {
        added.unusable = true;
        added.problems = MaskedProblems(file, file.problems);
        return added;
    }
    QString fileName = QFileInfo(source).fileName();
    // "x.json" becomes "x.json.sxcu", while "x.SXCU" stays as it is, since list() matches the
    // suffix in any case.
    if (!fileName.endsWith(kSuffix, Qt::CaseInsensitive)) fileName += kSuffix;
    const QString target = pathOf(fileName);
    try {
        MakeFolder(path_);
        // Must be asked before the write, after which the target exists either way.
        const bool existed = QFileInfo::exists(target);
        ReplaceFileContents(QFile::encodeName(target).toStdString(), read.bytes.toStdString(), 0600);
        // Set only once the write has succeeded, so an empty fileName tells the caller that
        // nothing was added.
        added.fileName = fileName;
        added.replaced = existed;
    } catch (const std::runtime_error& e) {
        added.problems << QString::fromLocal8Bit(e.what());
    }
    return added;
}
