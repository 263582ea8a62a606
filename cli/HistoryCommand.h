#pragma once
// The history commands, run in the launcher without Qt:
//   history [--limit N] [--json]   the newest rows, newest first (HistoryText.h)
//   history clear                   deletes every row; the files stay
//   history delete ID               opens the deletion link of capture ID's
//                                   upload with the first xdg-open on PATH
// A deletion link is handed to the opener as one argument, without a shell,
// and only when it is an http(s) link: a link that is anything else is
// treated as none.
//
// Exit codes: 0 done; 1 no such capture, no deletion link, the opener
// failed or the history cannot be read or written.

#include <cstdio>
#include <string>

#include "cli/CommandLine.h"

int runHistoryCommand(const CommandLine& line, const std::string& iniPath, std::FILE* out, std::FILE* err);
