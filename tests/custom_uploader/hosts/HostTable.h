#pragma once
// The scripted hosts every custom uploader end-to-end test runs against,
// each with the uploader file written for it: one row per host shape, both
// template spellings across the set. A row with `error` is a host that
// refuses the file's token (401); its ErrorMessage template gives that text.
#include <ostream>
#include <string>

struct HostCase {
    const char* name;             // for test output
    const char* kind;             // hosts.py KIND
    const char* uploader;         // file in hosts/uploaders/
    bool https;                   // served over TLS, trusted through cafile=
    const char* hostToken;        // the token the host accepts
    const char* fileToken;        // what the file sends; never shown to the user
    const char* error = nullptr;  // the expected error text; none: a link comes back
};

// The tokens as written in the uploader files.
inline constexpr const char* kShelfToken = "shelf-7c1e0a5b93d4f2e8";
inline constexpr const char* kBackboneToken = "token_9f1b2c7d4e5a";

inline constexpr HostCase kHostCases[] = {
    {"JsonApiWithBearerToken", "json", "shelf-json.sxcu", false, kShelfToken, kShelfToken},
    {"BinaryPut", "put", "drop-put.sxcu", false, "", nullptr},
    {"PlainTextReadByRegex", "text", "paste-text.sxcu", false, "", nullptr},
    {"JsonApiOverHttps", "json", "shelf-json.sxcu", true, kShelfToken, kShelfToken},
    // The host has a new token since the file was written.
    {"FormTokenRefused", "form", "backbone.sxcu", false, "token_r0tated7e1d", kBackboneToken, "Invalid token"},
};
// Tests that need one plain host that takes the upload use the first.
static_assert(!kHostCases[0].https && !kHostCases[0].error);

// The capture the tests without a screen send, named as the program names
// its captures: the spaces must survive URLs.
inline const std::string kCaptureName = "09.26.33.120 - 16-12-2026.jpg";
inline const std::string kCaptureNameInUrl = "09.26.33.120%20-%2016-12-2026.jpg";

// JPEG-framed bytes holding every byte value, line breaks and what looks
// like a multipart boundary: a host or client that mangles any of them fails.
inline std::string captureBytes()
{
    std::string bytes = "\xff\xd8\xff\xe0";
    for (int i = 0; i < 200000; ++i) bytes += char((i * 7919) >> 3);
    bytes += "\r\n--boundary\r\n\r\n";
    bytes.append(4096, '\0');
    return bytes + "\xff\xd9";
}

inline void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.name;
}
