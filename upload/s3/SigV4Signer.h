#pragma once
// AWS Signature Version 4 for one request, on OpenSSL's SHA-256 and
// HMAC-SHA256. The caller gives the request as it will go out: the path
// already URI-encoded (S3 encodes it once), the raw query, the headers it
// will send and the payload's hash. Header names are signed in lower case
// with their values trimmed and inner runs of spaces folded; a query item
// without '=' is signed as "item=", as the servers expect. Presigned URLs
// carry the signature in the query and sign the host only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SigV4Key {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string region;
    std::string service = "s3";
};

struct SigV4Request {
    std::string method;
    std::string path;   // "/bucket/key", URI-encoded
    std::string query;  // without '?', its items URI-encoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash;  // hex SHA-256, or "UNSIGNED-PAYLOAD"
};

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Hex(const std::string& bytes);
// RFC 3986 encoding as SigV4 wants it: only A-Z a-z 0-9 - . _ ~ stay, and
// '/' too when `keepSlash`.
std::string awsUriEncode(const std::string& text, bool keepSlash);

class SigV4Signer {
public:
    // The longest a presigned URL may stay valid.
    static constexpr std::int64_t kMaxPresignSeconds = 7 * 24 * 3600;

    explicit SigV4Signer(SigV4Key key) : key_(std::move(key)) {}

    // `amzDate` is "YYYYMMDDTHHMMSSZ", the time sent in X-Amz-Date.
    std::string canonicalRequest(const SigV4Request& request) const;
    std::string stringToSign(const SigV4Request& request, const std::string& amzDate) const;
    std::string signature(const SigV4Request& request, const std::string& amzDate) const;
    // The Authorization header's value.
    std::string authorization(const SigV4Request& request, const std::string& amzDate) const;
    // The query of a presigned URL for `request` (whose query and headers
    // other than Host are left out), valid for `seconds`, clamped to 1..7 days.
    std::string presignedQuery(const SigV4Request& request, const std::string& amzDate, std::int64_t seconds) const;

private:
    std::string scope(const std::string& amzDate) const;
    std::string sign(const std::string& stringToSign, const std::string& amzDate) const;

    SigV4Key key_;
};
