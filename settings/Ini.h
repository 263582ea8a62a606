#pragma once
// The INI text of config.ini: reading and writing keys with the rules of the
// classic private-profile routines, while every line the program does not own
// (comments, unknown keys and sections, duplicates, even binary junk) is kept
// as it stands. Plain C++, no I/O: callers hand in and take out the file text.
// The text is kept once, as given (line ends made LF in place), and read
// line by line at each lookup: a file of any size costs about its own size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Numbers.h"

// Longest text a read gives back, in characters; longer values are cut.
inline constexpr std::size_t kIniMaxText = 2047;

// Strict conversion of an edit's text (the same forms); throws
// std::runtime_error "''<text>'' is not a valid integer value".
int32_t strToInt(const std::string& text);

class IniFile {
public:
    IniFile() = default;
    // Takes over file text; never fails (LF or CR LF line ends, UTF-8 BOM kept).
    explicit IniFile(std::string text);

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
    const std::string& text() const { return text_; }

private:
    struct KeyLine {
        std::size_t valueAt;  // offset of the value, blanks after '=' skipped
        std::size_t end;      // offset of the line's LF
    };
    // The key's first line, or nothing.
    std::optional<KeyLine> findLine(std::string_view section, std::string_view key) const;

    std::string text_;      // BOM (if any), then lines each ended by LF
    std::size_t body_ = 0;  // where the first line starts
};
