#pragma once
// The uploaders/ folder beside config.ini, where custom uploader (.sxcu)
// and S3 destination (.s3.ini) files live, in portable and installed
// copies alike. Their headers and
// arguments hold the hosts' tokens, so the folder is made private to the
// user (0700) when first needed and files copied in are 0600 from the
// moment they exist (written under a temporary name, then renamed). A
// folder that already exists keeps the mode its owner gave it.
//
// Uploaders are known by file name; the settings keep that name, so adding
// or removing other files never changes which one the user picked.
//
// Adding a file whose name is already in the folder replaces it: users add
// a file again after editing it. A name that does not end in ".sxcu" gets
// it, so the listing sees the file; a ".s3.ini" file keeps its name.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

struct UploaderFile;

struct UploaderEntry {
    QString fileName;      // "host.sxcu"
    QString displayName;   // its Name, or its URL's host
    QStringList problems;  // why it cannot be used, its values masked; empty when usable
    bool usable() const { return problems.isEmpty(); }
};

struct UploaderLookup {
    QString path;   // the file found; empty when none
    QString error;  // why none was found
};

struct AddedUploader {
    QString fileName;       // as stored in the folder; empty when refused
    bool replaced = false;  // a file of that name was there before
    bool unusable = false;  // refused for the file's own reasons, not a failed step
    QStringList problems;   // the reasons (values masked), or the failed step
};

class UploaderFolder {
public:
    explicit UploaderFolder(QString path) : path_(std::move(path)) {}
    // The folder beside this config.ini.
    static UploaderFolder besideConfig(const std::string& iniPath);

    const QString& path() const { return path_; }
    QString pathOf(const QString& fileName) const { return path_ + u'/' + fileName; }

    // The file of the uploader the settings name: only a plain file name
    // counts (no '/', not "." or ".."), so a stored name never reaches a
    // file outside the folder. Empty for any other name.
    QString chosenPath(const QString& fileName) const;
    static bool isPlainFileName(const QString& fileName);

    // The *.sxcu and *.s3.ini files by file name, each read; none when the
    // folder is missing.
    std::vector<UploaderEntry> list() const;

    // `nameOrPath` with a '/' is a path; otherwise a file name in the folder
    // (with or without ".sxcu" or ".s3.ini"), else an uploader's name (any case; two
    // files with that Name are an error naming both), else a file of that
    // name in the current folder.
    UploaderLookup find(const QString& nameOrPath) const;

    // Checks the file at `source` and copies it in (see above).
    AddedUploader add(const QString& source) const;

private:
    QString path_;
};

// Reasons about `file` with its values masked: a reason may quote one, and
// values may be tokens.
QStringList maskedProblems(const UploaderFile& file, const QStringList& problems);
