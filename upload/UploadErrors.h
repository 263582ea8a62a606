#pragma once
// The failures of an upload. Each carries the exact text the user is shown;
// the type says which situation it was, for callers that care.

#include <chrono>
#include <stdexcept>
#include <string>

class UploadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The image file could not be opened when its part was added.
class FileOpenError : public UploadError {
public:
    using UploadError::UploadError;
};

// A socket call failed; the message is "Socket Error # <code>\r\n<text>".
class SocketError : public UploadError {
public:
    SocketError(int code, const std::string& message) : UploadError(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class ConnectTimeout : public UploadError {
public:
    ConnectTimeout() : UploadError("Connect timed out.") {}
};

class ConnectionClosedGracefully : public UploadError {
public:
    ConnectionClosedGracefully() : UploadError("Connection Closed Gracefully.") {}
};

class LineTooLong : public UploadError {
public:
    LineTooLong() : UploadError("Max line length exceeded.") {}
};

// An error status; the message is the reply's status line.
class HttpStatusError : public UploadError {
public:
    HttpStatusError(int status, const std::string& statusLine) : UploadError(statusLine), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

class UnknownProtocol : public UploadError {
public:
    UnknownProtocol() : UploadError("Unknown Protocol") {}
};

// The file got shorter while it was being sent.
class NoDataToRead : public UploadError {
public:
    NoDataToRead() : UploadError("No data to read.") {}
};

// Nothing arrived from the host for the whole idle time limit.
class ReadTimeout : public UploadError {
public:
    ReadTimeout() : UploadError("Read timed out.") {}
};

// The host took nothing of the request for the whole idle time limit.
class WriteTimeout : public UploadError {
public:
    WriteTimeout() : UploadError("Write timed out.") {}
};

// A transfer moved fewer bytes a second than the limit on average over a
// whole window.
class TransferTooSlow : public UploadError {
public:
    TransferTooSlow(std::size_t bytesPerSecond, std::chrono::milliseconds window)
        : UploadError("Transfer too slow: under " + std::to_string(bytesPerSecond) + " bytes a second for " +
                      seconds(window) + ".")
    {
    }

private:
    static std::string seconds(std::chrono::milliseconds window)
    {
        std::string text = std::to_string(window.count() / 1000);
        if (const auto ms = window.count() % 1000) {
            text += '.' + std::to_string(1000 + ms).substr(1);
            while (text.back() == '0') text.pop_back();
        }
        return text + (window == std::chrono::seconds(1) ? " second" : " seconds");
    }
};

// A reply's status and header lines went past their limits.
class ReplyHeaderTooLarge : public UploadError {
public:
    ReplyHeaderTooLarge() : UploadError("Reply header too large.") {}
};

// A reply body (kept or dropped) went past its limit.
class ReplyTooLarge : public UploadError {
public:
    ReplyTooLarge() : UploadError("Reply too large.") {}
};

// More "100 Continue" replies to one request than a host has any reason to send.
class TooManyInterimReplies : public UploadError {
public:
    TooManyInterimReplies() : UploadError("Too many 100 Continue replies.") {}
};

// The host's certificate was refused: its fault as OpenSSL names it, or a
// name that is not the host's.
class TlsCertificateError : public UploadError {
public:
    using UploadError::UploadError;
};

// The TLS handshake failed for another reason (no common protocol version
// or cipher, a broken or closed connection); the message names it.
class TlsHandshakeFailed : public UploadError {
public:
    explicit TlsHandshakeFailed(const std::string& reason) : UploadError("TLS handshake failed: " + reason + ".") {}
};

// A redirect would send the capture on in the clear.
class RedirectToHttpRefused : public UploadError {
public:
    RedirectToHttpRefused() : UploadError("Redirect from HTTPS to HTTP refused.") {}
};

// A 307 or 308 would resend the request, headers and body, to a scheme,
// host or port other than the one it was made for.
class RedirectToOtherSiteRefused : public UploadError {
public:
    RedirectToOtherSiteRefused(int status, const std::string& origin)
        : UploadError("Redirect to another site refused (" + std::to_string(status) + " to " + origin +
                      "): it would resend the upload's headers and body there.")
    {
    }
};

// Not a failure of the upload: someone asked it to stop (program exit).
// Kept apart from UploadError so that it is never shown as an error.
class UploadCancelled : public std::runtime_error {
public:
    UploadCancelled() : std::runtime_error("Upload cancelled.") {}
};
