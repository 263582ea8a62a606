/*
 * Computes AWS Signature Version 4 values for a request, either for an Authorization header or for
 * a presigned query. Both routes pass through signature(), which hashes the canonical request into
 * a string to sign and then signs it with a key derived from the secret, date, region and service.
 * The canonical helpers sort and normalize headers and query items, so the order the caller lists
 * them in does not change the result. The signer holds only the key; the timestamp is passed to
 * each call and must equal the one sent.
 */
#include "upload/s3/SigV4Signer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdexcept>

namespace {

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Returns the raw 32 bytes, not hex, because sign() feeds each result in as the next key. They may
// contain zero bytes, so the length is passed explicitly.
std::string hmac(const std::string& key, const std::string& data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &size))
        throw std::runtime_error("HMAC-SHA256 failed");
    return {reinterpret_cast<const char*>(out.data()), size};
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Leading and trailing spaces go; inner runs become one space.
std::string trimmedValue(const std::string& value)
{
    std::string out;
    bool space = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Shared by the canonical request and the signed name list, so the two always name the same
// headers in the same order.
std::vector<std::pair<std::string, std::string>> canonicalHeaders(const SigV4Request& request)
{
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : request.headers) headers.emplace_back(lower(name), trimmedValue(value));
    // A stable sort keeps repeated names in the order they were given, which fixes the order of
    // their joined values: "a: 1" then "A: 2" becomes "a:1,2".
    std::stable_sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Repeated names are signed once, their values joined by commas.
    std::vector<std::pair<std::string, std::string>> merged;
    for (auto& h : headers) {
        if (!merged.empty() && merged.back().first == h.first)
            merged.back().second += ',' + h.second;
        else
            merged.push_back(std::move(h));
    }
    return merged;
}

std::string signedHeaderNames(const SigV4Request& request)
{
    std::string names;
    for (const auto& header : canonicalHeaders(request)) names += (names.empty() ? "" : ";") + header.first;
    return names;
}

// Splits at '&', drops empty items and sorts by name, then value: "b=2&&a" becomes "a=&b=2". Only
// the first '=' separates, so later ones stay in the value. Nothing is encoded here; the items
// must arrive encoded.
std::string canonicalQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> items;
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const std::size_t eq = item.find('=');
            items.emplace_back(item.substr(0, eq), eq == std::string::npos ? std::string() : item.substr(eq + 1));
        }
        start = end + 1;
    }
    std::sort(items.begin(), items.end());
    std::string out;
    for (const auto& [name, value] : items) out += (out.empty() ? "" : "&") + name + '=' + value;
    return out;
}

}  // namespace

std::string sha256Hex(const std::string& bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    return hex(out.data(), size);
}

std::string awsUriEncode(const std::string& text, bool keepSlash)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: bytes of multi-byte UTF-8 text would be negative as plain char,
    // which isalnum and the digit lookup cannot take. A space becomes "%20", and byte 0xC3 becomes
    // "%C3" with the upper-case digits SigV4 requires.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// An empty query still leaves its own empty line. Each header line ends in a newline, and one more
// sets the list of signed names apart; any change to this layout changes the hash and the server
// rejects the request.
std::string SigV4Signer::canonicalRequest(const SigV4Request& request) const
{
    std::string out = request.method + '\n' + request.path + '\n' + canonicalQuery(request.query) + '\n';
    for (const auto& [name, value] : canonicalHeaders(request)) out += name + ':' + value + '\n';
    return out + '\n' + signedHeaderNames(request) + '\n' + request.payloadHash;
}

// The first eight characters are the day, so "20240102T030405Z" gives
// "20240102/region/s3/aws4_request" with the default service. sign() must derive its key from
// these same parts in this order.
std::string SigV4Signer::scope(const std::string& amzDate) const
{
    return amzDate.substr(0, 8) + '/' + key_.region + '/' + key_.service + "/aws4_request";
}

std::string SigV4Signer::stringToSign(const SigV4Request& request, const std::string& amzDate) const
{
    return "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope(amzDate) + '\n' + sha256Hex(canonicalRequest(request));
}

// Each step keys the next, which ties the final key to one day, region and service. Only the last
// result is turned into hex.
std::string SigV4Signer::sign(const std::string& stringToSign, const std::string& amzDate) const
{
    std::string k = hmac("AWS4" + key_.secretAccessKey, amzDate.substr(0, 8));
    k = hmac(k, key_.region);
    k = hmac(k, key_.service);
    k = hmac(k, "aws4_request");
    const std::string mac = hmac(k, stringToSign);
    return hex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

std::string SigV4Signer::signature(const SigV4Request& request, const std::string& amzDate) const
{
    return sign(stringToSign(request, amzDate), amzDate);
}

std::string SigV4Signer::authorization(const SigV4Request& request, const std::string& amzDate) const
{
    return "AWS4-HMAC-SHA256 Credential=" + key_.accessKeyId + '/' + scope(amzDate) +
           ",SignedHeaders=" + signedHeaderNames(request) + ",Signature=" + signature(request, amzDate);
}

// Takes just the method, path and host from `request`; its payload hash is replaced too, since a
// link's user sends no body hash.
std::string SigV4Signer::presignedQuery(const SigV4Request& request, const std::string& amzDate,
                                        std::int64_t seconds) const
{
    std::string host;
    for (const auto& [name, value] : request.headers)
        if (lower(name) == "host") host = value;
    // The signature covers all the other query items, so it is computed once they are in place and
    // appended last. The credential's slashes are encoded as %2F because it sits in a query value.
    SigV4Request presigned{request.method, request.path, {}, {{"host", host}}, "UNSIGNED-PAYLOAD"};
    presigned.query = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=" +
                      awsUriEncode(key_.accessKeyId + '/' + scope(amzDate), false) + "&X-Amz-Date=" + amzDate +
                      "&X-Amz-Expires=" + std::to_string(std::clamp<std::int64_t>(seconds, 1, kMaxPresignSeconds)) +
                      "&X-Amz-SignedHeaders=host";
    return presigned.query + "&X-Amz-Signature=" + signature(presigned, amzDate);
}
