#pragma once
// Socket failures are reported with the Windows Sockets error codes and
// texts (11001 "Host not found." and so on), which users and their scripts
// already know; POSIX errors are mapped onto them here.

#include <string>

constexpr int kHostNotFoundCode = 11001;

// The Windows Sockets code for a POSIX errno value; an errno without a Windows Sockets
// counterpart is returned unchanged.
int socketErrorCode(int err);

// The Windows Sockets text for a code, empty for a code not in the list.
std::string socketErrorText(int code);

// "Socket Error # <code>\r\n<text>".
std::string socketErrorMessage(int code);

// Throws SocketError for the POSIX error.
[[noreturn]] void throwSocketError(int err);
[[noreturn]] void throwHostNotFound();
