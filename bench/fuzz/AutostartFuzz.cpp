// libFuzzer target for the autostart entry's Exec= quoting. The input is a
// program path; the entry's text must bring GLib (which desktops use to read
// entries and start them) back to exactly that path as the only argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <string>

#include "settings/Autostart.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// "%%" is the only field code the entry writes: GLib's launcher expands
// codes in each argument after splitting the line.
std::string ExpandFieldCodes(const char* arg)
{
    std::string out;
    for (const char* p = arg; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') ++p;
        out += *p;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string program(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    // An entry is UTF-8 text: a path that is not cannot be written into one.
    if (program.empty() || !g_utf8_validate(program.data(), gssize(program.size()), nullptr)) return 0;

    const std::string entry = "[Desktop Entry]\nType=Application\nName=T\nExec=" + desktopExecValue(program) + "\n";
    GKeyFile* file = g_key_file_new();
    Check(g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    Check(exec != nullptr);
    gint argc = 0;
    gchar** argv = nullptr;
    Check(g_shell_parse_argv(exec, &argc, &argv, nullptr));
    Check(argc == 1 && ExpandFieldCodes(argv[0]) == program);
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(file);
    return 0;
}
