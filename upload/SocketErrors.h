#pragma once
// Socket failures are reported with the Winsock codes and texts users of the
// original tool know; POSIX errors are mapped onto them here.

#include <string>

constexpr int kWinsockHostNotFound = 11001;

// The Winsock code for a POSIX errno value; an errno without a Winsock
// counterpart is returned unchanged.
int WinsockCodeFromErrno(int err);

// The Winsock text for a code, empty for a code not in the list.
std::string WinsockErrorText(int winsockCode);

// "Socket Error # <code>\r\n<text>".
std::string SocketErrorMessage(int winsockCode);

// Throws EIdSocketError for the POSIX error.
[[noreturn]] void ThrowSocketError(int err);
[[noreturn]] void ThrowHostNotFound();
