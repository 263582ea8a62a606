// libFuzzer target for the INI reader and writer: any bytes must parse,
// every key must read, writes must read back and survive a second round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/Ini.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const char* const kSections[] = {"settings", "general", "rect", "upload", "Settings", ""};
const char* const kKeys[] = {"screendir", "server", "x", "WIDTH", "drawborder", "server0", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini(text);
    for (const char* s : kSections)
        for (const char* k : kKeys) {
            std::string v = ini.readString(s, k, "default");
            Check(v.find('\0') == std::string::npos);
            ini.readInteger(s, k, 7);
        }

    // Integers: whatever parses prints back to the same value.
    if (auto n = parseInteger(text)) Check(parseInteger(std::to_string(*n)) == n);

    // The raw bytes (line breaks and all) as a value, then a plain value and
    // a number that must read back exactly.
    ini.writeString(kSections[size % 6], kKeys[size % 7], text);
    std::string value = text.substr(0, 64);
    for (char& c : value)
        if (c < '!' || c > '~') c = '_';
    ini.writeString("settings", "screendir", value);
    ini.writeInteger("rect", "x", int32_t(size) - 1000);

    const std::string out = ini.text();
    const IniFile again(out);
    Check(again.text() == out);  // a second parse changes nothing
    Check(again.readString("settings", "screendir", "") == value);
    Check(again.readInteger("rect", "x", 0) == int32_t(size) - 1000);
    return 0;
}
