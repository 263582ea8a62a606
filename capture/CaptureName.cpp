#include "capture/CaptureName.h"

#include <cstdio>
#include <ctime>
#include <string_view>

namespace {
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

std::string ExpandProgramFolder(const std::string& text, const std::string& programFolder)
{
    static constexpr std::string_view kToken = "%program%";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (EqualIgnoringCase(std::string_view(text).substr(i, kToken.size()), kToken)) {
            out += programFolder;  // the replacement is not searched again
            i += kToken.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string CaptureTimeText(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const auto sinceEpoch = moment.time_since_epoch();
    const auto secs = floor<seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
    const std::time_t t = secs.count();
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];  // room for any int the compiler can imagine in each field
    std::snprintf(text, sizeof text, "%02d.%02d.%02d.%03d - %02d-%02d-%04d", local.tm_hour, local.tm_min,
                  local.tm_sec, int(millis), local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}
