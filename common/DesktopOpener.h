#pragma once
// Hands a web link or a file to the desktop's opener (the first xdg-open on
// PATH), as its one argument and without a shell. Links come from hosts and
// from the history, so only what cannot be taken for anything else is
// passed on: an http(s) link without spaces or control characters, or an
// absolute path to an existing regular file, given as a file:// URL so that
// no name can pass for an option.

#include <string>
#include <sys/types.h>

// True for a link the opener may be given.
bool openableLink(const std::string& link);
// The file:// URL of an absolute path, with '%', '#', '?', spaces,
// control characters and bytes outside ASCII percent-encoded.
std::string fileUrl(const std::string& absolutePath);

// Starts the opener on `target` (a link openableLink accepts, or a
// fileUrl). Sets `pid` and returns "", or returns why it could not start.
std::string startOpener(const std::string& target, pid_t& pid);
// Waits for a started opener (it hands the target over and ends); "" when
// it ended well, else what went wrong.
std::string waitForOpener(pid_t pid);
// The same without waiting: false while the opener runs; once it has
// ended, true with `why` set as waitForOpener would return it.
bool openerEnded(pid_t pid, std::string& why);
