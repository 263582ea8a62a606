/*
 * Gives one test a private directory and moves whole files in and out of it as unchanged bytes.
 * The constructor makes the directory, operator/ turns a name into a path inside it, and the
 * destructor deletes the tree.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TestFolder {
public:
    TestFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tw-settings-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TestFolder()
    {
        std::error_code ec;
        // Restores the owner's rights first, since removal fails inside a folder that a test made
        // read-only.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
