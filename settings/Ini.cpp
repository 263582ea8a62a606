#include "settings/Ini.h"

#include <climits>
#include <stdexcept>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Cuts UTF-8 text after `limit` characters without splitting a sequence.
std::string CutToCharacters(std::string_view s, std::size_t limit)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool continuation = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == limit) return std::string(s.substr(0, i));
    }
    return std::string(s);
}

}  // namespace

int32_t StrToInt(const std::string& text)
{
    if (text.find('\0') == std::string::npos)
        if (auto v = ParseInteger(text)) return *v;
    throw std::runtime_error("''" + text + "'' is not a valid integer value");
}

IniFile::Line IniFile::parseLine(std::string raw)
{
    Line line;
    line.raw = std::move(raw);
    std::string_view t = Trim(line.raw);
    if (t.empty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        t.remove_prefix(1);
        auto close = t.find(']');
        line.header = true;
        line.section = std::string(Trim(t.substr(0, close)));
        return line;
    }
    auto eq = line.raw.find('=');
    if (eq == std::string::npos) return line;
    line.key = std::string(Trim(std::string_view(line.raw).substr(0, eq)));
    line.valueAt = eq + 1;  // a replaced value keeps the blanks that led it
    while (line.valueAt < line.raw.size() && IsBlank(line.raw[line.valueAt])) ++line.valueAt;
    return line;
}

IniFile::IniFile(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF")) {
        bom_ = true;
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // CR LF ends (and stray CRs before them) go: lines are written with LF.
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines_.push_back(parseLine(std::string(raw)));
    }
}

long IniFile::findLine(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.header)
            inSection = SameName(l.section, section);
        else if (inSection && !l.key.empty() && SameName(l.key, key))
            return long(i);
    }
    return -1;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const
{
    long i = findLine(section, key);
    if (i < 0) return std::nullopt;
    const Line& l = lines_[std::size_t(i)];
    std::string_view value = std::string_view(l.raw).substr(l.valueAt);
    value = value.substr(0, value.find('\0'));  // the classic routines stop at a NUL
    return CutToCharacters(Trim(value), kIniMaxText);
}

std::string IniFile::readString(std::string_view section, std::string_view key, const std::string& def) const
{
    auto v = find(section, key);
    return v ? *v : def;
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key, int32_t def) const
{
    auto v = find(section, key);
    if (!v) return def;
    auto n = ParseInteger(*v);
    return n ? *n : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string v(value);
    for (char& c : v)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';

    long at = findLine(section, key);
    if (at >= 0) {
        Line& l = lines_[std::size_t(at)];
        l.raw = l.raw.substr(0, l.valueAt) + v;
        return;
    }
    Line added = parseLine(std::string(key) + "=" + v);

    // The key goes after the last non-blank line of the first such section.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (!lines_[i].header || !SameName(lines_[i].section, section)) continue;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < lines_.size() && !lines_[j].header; ++j)
            if (!Trim(lines_[j].raw).empty()) last = j;
        lines_.insert(lines_.begin() + long(last + 1), std::move(added));
        return;
    }
    if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(parseLine(""));
    // Appended rather than "[" + string: GCC 12 gives a false -Wrestrict on that form.
    lines_.push_back(parseLine(std::string("[").append(section).append("]")));
    lines_.push_back(std::move(added));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

std::string IniFile::text() const
{
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Line& l : lines_) {
        out += l.raw;
        out += '\n';
    }
    return out;
}
