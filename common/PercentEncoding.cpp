#include "common/PercentEncoding.h"

std::string percentEncoded(std::string_view utf8, std::string_view alsoEncoded)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c <= 0x20 || c >= 0x7F || alsoEncoded.find(byte) != std::string_view::npos)
            out.append({'%', kHex[c >> 4], kHex[c & 15]});
        else
            out += byte;
    }
    return out;
}
