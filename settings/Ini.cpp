#include "settings/Ini.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Cuts UTF-8 text after `limit` characters without splitting a sequence.
std::string cutToCharacters(std::string_view s, std::size_t limit)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool continuation = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == limit) return std::string(s.substr(0, i));
    }
    return std::string(s);
}

}  // namespace

int32_t strToInt(const std::string& text)
{
    if (text.find('\0') == std::string::npos)
        if (auto v = parseInteger(text)) return *v;
    throw std::runtime_error("''" + text + "'' is not a valid integer value");
}

namespace {

struct ParsedLine {
    bool header = false;
    std::string_view name;    // the section's name, or the key's name
    std::size_t valueAt = 0;  // key line: where the value starts in the line
};

// One line without its LF. Comments and lines without '=' are neither
// header nor key (an empty name).
ParsedLine parseLine(std::string_view raw)
{
    ParsedLine line;
    std::string_view t = trim(raw);
    if (t.empty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        t.remove_prefix(1);
        line.header = true;
        line.name = trim(t.substr(0, t.find(']')));
        return line;
    }
    const auto eq = raw.find('=');
    if (eq == std::string_view::npos) return line;
    line.name = trim(raw.substr(0, eq));
    line.valueAt = eq + 1;  // a replaced value keeps the blanks that led it
    while (line.valueAt < raw.size() && isBlank(raw[line.valueAt])) ++line.valueAt;
    return line;
}

// Only a header can start with '[' after blanks: lines outside the wanted
// section need no further look.
bool mayBeHeader(std::string_view raw)
{
    const auto first = raw.find_first_not_of(" \t");
    return first != std::string_view::npos && raw[first] == '[';
}

}  // namespace

IniFile::IniFile(std::string text) : text_(std::move(text))
{
    if (std::string_view(text_).starts_with("\xEF\xBB\xBF")) body_ = 3;
    // Line ends become LF in place: CR LF ends (and stray CRs before them)
    // go, and a last line gets its LF. Nothing is copied.
    std::size_t from = body_, to = body_;
    const std::size_t size = text_.size();
    while (from < size) {
        std::size_t nl = text_.find('\n', from);
        const bool last = nl == std::string::npos;
        if (last) nl = size;
        std::size_t end = nl;
        while (end > from && text_[end - 1] == '\r') --end;
        if (to != from) std::memmove(&text_[to], &text_[from], end - from);  // moves left only
        to += end - from;
        if (last) {
            text_.resize(to);
            text_ += '\n';
            return;
        }
        text_[to++] = '\n';
        from = nl + 1;
    }
    text_.resize(to);
}

std::optional<IniFile::KeyLine> IniFile::findLine(std::string_view section, std::string_view key) const
{
    const std::string_view all(text_);
    bool inSection = false;
    for (std::size_t at = body_; at < all.size();) {
        const std::size_t nl = all.find('\n', at);
        const std::string_view raw = all.substr(at, nl - at);
        if (inSection || mayBeHeader(raw)) {
            const ParsedLine l = parseLine(raw);
            if (l.header)
                inSection = sameName(l.name, section);
            else if (inSection && !l.name.empty() && sameName(l.name, key))
                return KeyLine{at + l.valueAt, nl};
        }
        at = nl + 1;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const
{
    const auto line = findLine(section, key);
    if (!line) return std::nullopt;
    std::string_view value = std::string_view(text_).substr(line->valueAt, line->end - line->valueAt);
    value = value.substr(0, value.find('\0'));  // the classic routines stop at a NUL
    return cutToCharacters(trim(value), kIniMaxText);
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
    auto n = parseInteger(*v);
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

    if (const auto line = findLine(section, key)) {
        text_.replace(line->valueAt, line->end - line->valueAt, v);
        return;
    }
    // Appended rather than key + "=": GCC 12 gives a false -Wrestrict on that form.
    const std::string added = std::string(key).append("=").append(v).append("\n");

    // The key goes after the last non-blank line of the first such section.
    const std::string_view all(text_);
    std::optional<std::size_t> insertAt;
    for (std::size_t at = body_; at < all.size();) {
        const std::size_t nl = all.find('\n', at);
        const std::string_view raw = all.substr(at, nl - at);
        const bool header = mayBeHeader(raw) && parseLine(raw).header;
        if (insertAt && header) break;
        if (!insertAt && header && sameName(parseLine(raw).name, section))
            insertAt = nl + 1;
        else if (insertAt && !trim(raw).empty())
            insertAt = nl + 1;
        at = nl + 1;
    }
    if (insertAt) {
        text_.insert(*insertAt, added);
        return;
    }
    // A blank line before a new section, unless the last line is blank already.
    if (text_.size() > body_) {
        const std::size_t lastEnd = text_.size() - 1;  // the last line's LF
        std::size_t from = lastEnd;
        while (from > body_ && text_[from - 1] != '\n') --from;
        if (!trim(std::string_view(text_).substr(from, lastEnd - from)).empty()) text_ += '\n';
    }
    text_.append("[").append(section).append("]\n").append(added);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}
