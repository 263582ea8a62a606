// The manual page's COMMANDS section and `tarnwick --help` list the same
// commands with the same words, so neither can change alone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "cli/CommandLine.h"

namespace {

// roff to plain text for the few requests the section uses: "\-" is a minus
// and font changes (\fB, \fI, \fR, \fP) carry no words.
std::string plain(std::string line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
            out += '-';
            ++i;
        } else if (line[i] == '\\' && i + 2 < line.size() && line[i + 1] == 'f') {
            i += 2;
        } else {
            out += line[i];
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
}

// Each ".TP" / ".B synopsis" / text lines entry of the COMMANDS section, up to
// the first other request.
std::vector<std::pair<std::string, std::string>> manPageCommands(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> text;
    bool inSection = false;
    auto flush = [&] {
        if (!entries.empty()) entries.back().second = joined(text);
        text.clear();
    };
    bool tag = false;  // the line after ".TP" names the command
    for (std::string line; std::getline(in, line);) {
        if (line == ".SH COMMANDS") {
            inSection = true;
        } else if (!inSection) {
            continue;
        } else if (line == ".TP") {
            flush();
            tag = true;
        } else if (tag && line.rfind(".B ", 0) == 0) {
            entries.push_back({plain(line.substr(3)), ""});
            tag = false;
        } else if (line.empty() || line[0] == '.') {
            break;
        } else {
            text.push_back(plain(line));
        }
    }
    flush();
    return entries;
}

TEST(ManPage, CommandsMatchTheHelpText)
{
    const auto man = manPageCommands(MAN_PAGE_SOURCE);
    const auto& help = commandHelpTable();
    ASSERT_EQ(man.size(), help.size()) << MAN_PAGE_SOURCE;
    for (size_t i = 0; i < help.size(); ++i) {
        EXPECT_EQ(man[i].first, help[i].synopsis);
        EXPECT_EQ(man[i].second, joined(help[i].lines)) << help[i].synopsis;
        EXPECT_NE(helpText().find("  " + help[i].synopsis + " "), std::string::npos) << help[i].synopsis;
    }
}

}  // namespace
