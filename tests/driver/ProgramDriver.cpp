/*
 * Runs copies of the two programs from a scratch folder, under variables that the chosen display
 * session supplies. start() forks one long-lived process and keeps its id in pid_, while run()
 * sends one-shot commands through a shell with the same variables. waitExit() and kill() both reap
 * pid_ and reset it to -1, and the other waits poll until a condition holds or time runs out.
 */
#include "tests/driver/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/driver/WaylandDesktop.h"
#include "tests/driver/X11Desktop.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace {

// Where the programs come from: with-sway stages them for the session's
// user, who may not read the build tree.
fs::path programSource(const char* name, const char* built)
{
    return std::getenv("TW_STAGE") ? WaylandDesktop::staged(name) : fs::path(built);
}

// A normal exit keeps its own code and death by a signal gives 128 plus its number, as shells
// report it: SIGKILL (9) becomes 137.
int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Keeps the shell from splitting or expanding the text, which must hold no single quote itself.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

}  // namespace

ProgramDriver::ProgramDriver()
{
    if (std::getenv("WAYLAND_DISPLAY"))
        desktop_ = std::make_unique<WaylandDesktop>();
    else
        desktop_ = std::make_unique<X11Desktop>();
    fs::copy_file(programSource("tarnwick", TW_LAUNCHER_EXE), dir_ / "tarnwick");
    fs::copy_file(programSource("tarnwick-tray", TW_TRAY_EXE), dir_ / "tarnwick-tray");
    // Needs desktop_ and dir_ ready: the X11 session also creates folders under dir_ here.
    environment_ = desktop_->programEnvironment(dir_);
}

ProgramDriver::~ProgramDriver()
{
    kill();
    const std::string said = trayErrors();
    if (::testing::Test::HasFailure() && !said.empty()) std::fprintf(stderr, "tray program said:\n%s", said.c_str());
}

void ProgramDriver::writeConfig(const std::string& extraSettings) const
{
    std::ofstream(dir_ / "config.ini") << "[settings]\nscreendir=" << shots().string() << "/\n" << extraSettings;
}

void ProgramDriver::setEnvironment(const std::string& name, const std::string& value)
{
    std::erase_if(environment_, [&](const auto& variable) { return variable.first == name; });
    environment_.emplace_back(name, value);
}

void ProgramDriver::start()
{
    // pid_ holds a single process, so an earlier one must be waited for or killed first.
    pid_ = launch();
}

pid_t ProgramDriver::launch() const
{
    const std::string exe = (dir_ / "tarnwick").string();
    const std::string errors = (dir_ / "tray-stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // This runs in the child, so the test's own environment stays as it was; the 1 lets these
        // values replace inherited ones.
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        // Append mode keeps the output of copies started earlier.
        if (!freopen(errors.c_str(), "a", stderr)) _exit(127);
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

int ProgramDriver::waitExit(int ms)
{
    int status = 0;
    // WNOHANG makes waitpid return 0 while the process runs, so waitFor can keep polling. The
    // result is also -1 when there is no process to wait for.
    if (pid_ <= 0 || !waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
    pid_ = -1;
    return exitCode(status);
}

void ProgramDriver::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string ProgramDriver::trayErrors() const
{
    return readFile(dir_ / "tray-stderr");
}

ProgramDriver::Command ProgramDriver::run(const std::string& args, const CommandOptions& options) const
{
    const fs::path errors = dir_ / "command-stderr";
    std::string variables;
    for (const auto& [name, value] : environment_) variables += " " + name + "=" + quoted(value);
    // options.env stands first because env takes -u only before assignments; for a name set in
    // both places, the later value from environment_ wins.
    const std::string cmd = "cd " + quoted(dir_.string()) + " && " + options.wrap + " env " + options.env + variables +
                            " ./" + options.program + " " + args + " 2>" + quoted(errors.string());
    Command r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = pclose(p);
        // The code is -1 when the shell itself died by a signal, and stays -1 when popen failed.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.err = readFile(errors);
    return r;
}

bool ProgramDriver::onBus() const
{
    return shell(
               "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method "
               "org.freedesktop.DBus.NameHasOwner " +
               busName() + " 2>&1")
               .find("true") != std::string::npos;
}

bool ProgramDriver::waitForBus(int ms) const
{
    return waitFor([&] { return onBus(); }, ms);
}

bool ProgramDriver::waitForTrayIcon(int ms) const
{
    return waitFor([&] { return desktop_->trayIconShown(); }, ms);
}

bool ProgramDriver::waitForCaptures(size_t count, int ms) const
{
    // The count must match exactly: with three files and a count of 2, this waits out the time and
    // returns false.
    return waitFor([&] { return captures().size() == count; }, ms);
}
