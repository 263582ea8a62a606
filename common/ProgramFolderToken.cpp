#include "common/ProgramFolderToken.h"

#include <string_view>

namespace {
bool equalIgnoringCase(std::string_view a, std::string_view b)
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

std::string expandProgramFolder(const std::string& text, const std::string& programFolder)
{
    static constexpr std::string_view kToken = "%program%";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (equalIgnoringCase(std::string_view(text).substr(i, kToken.size()), kToken)) {
            out += programFolder;  // the replacement is not searched again
            i += kToken.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}
