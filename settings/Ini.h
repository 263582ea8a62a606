#pragma once
// The INI text of config.ini: reading and writing keys with the rules of the
// classic private-profile routines, while every line the program does not own
// (comments, unknown keys and sections, duplicates, even binary junk) is kept
// as it stands. Plain C++, no I/O: callers hand in and take out the file text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Numbers.h"

// Longest text a read gives back, in characters; longer values are cut.
inline constexpr std::size_t kIniMaxText = 2047;

// Strict conversion of an edit's text (the same forms); throws
// std::runtime_error "''<text>'' is not a valid integer value".
int32_t StrToInt(const std::string& text);

class IniFile {
public:
    IniFile() = default;
    // Parses file text; never fails (LF or CR LF line ends, UTF-8 BOM kept).
    explicit IniFile(std::string_view text);

    // The key's value (blanks around it dropped, cut at a NUL and at
    // kIniMaxText characters), or nothing when the key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, const std::string& def) const;
    int32_t readInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    // Replaces the value of the key's first occurrence in place, or appends
    // the key at the end of its (first) section, or the section at the end of
    // the file. Line breaks and NULs in the value become blanks: one line per key.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    // The file text, every line ended by LF.
    std::string text() const;

private:
    struct Line {
        std::string raw;      // without its line end
        std::string section;  // for a section header: its name, else empty
        std::string key;      // for a key line: its name, else empty
        bool header = false;
        std::size_t valueAt = 0;  // key line: offset just after '='
    };
    static Line parseLine(std::string raw);
    // Index of the key's first line, or -1.
    long findLine(std::string_view section, std::string_view key) const;

    std::vector<Line> lines_;
    bool bom_ = false;
};
