#pragma once
// Name to IPv4 address. getaddrinfo() cannot be interrupted, so it runs on a
// short-lived helper thread; a cancelled wait returns at once and leaves the
// helper to finish on its own.

#include <netinet/in.h>
#include <string>

#include "upload/CancelToken.h"

// Throws SocketError 11001 "Host not found." or UploadCancelled.
in_addr resolveIPv4(const std::string& host, const CancelToken& cancel);
