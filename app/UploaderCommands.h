#pragma once
// The commands that upload an existing file and look after the custom
// uploaders (.sxcu) and S3 destinations (.s3.ini):
//   upload FILE [--uploader NAME|PATH]   the link on `out`
//   uploader add PATH                     copies a usable file into uploaders/
//   uploader check PATH                   what it would send, tokens masked
//   uploader list                         the uploaders, the chosen one marked
// They run in the tray program's process with a QCoreApplication only: no
// tray, no display, no running Tarnwick. The options come from config.ini
// (read, never written), the uploaders from the folder beside it.
// `upload` without --uploader goes to the host chosen there (server 0 or 1
// or the uploader) with its timeouts and cafile, through the same upload
// queue as the tray's captures. Errors go to `err`; no text shows an
// uploader's token (errors and printouts are masked).
//
// Exit codes: 0 done; 1 failed (the upload, a file that is missing or
// cannot be written, no host chosen); 3 the uploader file cannot be used
// (check, add), with its reasons.

#include <QTextStream>
#include <string>

#include "cli/CommandLine.h"

inline constexpr int kUnusableUploaderExit = 3;

int runUploaderCommand(const CommandLine& line, const std::string& iniPath, QTextStream& out, QTextStream& err);
