#pragma once
// Runs one scripted host (hosts.py beside this file) on 127.0.0.1 for a
// test, reads the requests it logged, and fetches what its links serve. The
// host prints its base address once it accepts connections; the host ends
// with the object. A TestHostCa makes the certificate authority and the
// 127.0.0.1 certificate of an HTTPS host (make-ca, openssl).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"

// The interpreter of the Debian package tools/setup installs: a shim that
// another Python manager puts first on PATH may start slowly or not at all.
inline constexpr const char* kHostPython = "/usr/bin/python3";

inline std::string hostsFile(const std::string& name)
{
    return std::string(TW_HOSTS_DIR "/") + name;
}

struct TestHostCa {
    std::filesystem::path folder;
    std::string caFile() const { return (folder / "ca.pem").string(); }
    std::string cert() const { return (folder / "host.pem").string(); }
    std::string key() const { return (folder / "host.key").string(); }

    explicit TestHostCa(std::filesystem::path where) : folder(std::move(where))
    {
        if (system(("'" + hostsFile("make-ca") + "' '" + folder.string() + "'").c_str()) != 0)
            throw std::runtime_error("make-ca failed");
    }
};

class ScriptedHost {
public:
    // `kind` as hosts.py takes it; an HTTPS host when `ca` is given.
    ScriptedHost(const std::string& kind, const std::filesystem::path& folder, const std::string& token,
                 const TestHostCa* ca = nullptr)
        : log_(folder / (kind + "-requests.log"))
    {
        std::vector<std::string> args = {kHostPython, hostsFile("hosts.py"), kind, "--token", token,
                                         "--log",     log_.string()};
        if (ca) args.insert(args.end(), {"--tls", ca->cert(), ca->key()});
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no host behind
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        base_ = firstLine(out[0], 15000);
        close(out[0]);
        if (base_.empty()) {
            stop();
            throw std::runtime_error("the scripted " + kind + " host did not start");
        }
    }
    ~ScriptedHost() { stop(); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // "http://127.0.0.1:PORT" or "https://...".
    const std::string& base() const { return base_; }

    // Every request the host received, in order.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> all;
        for (const QByteArray& line : QByteArray::fromStdString(readFile(log_)).split('\n'))
            if (!line.isEmpty()) all.push_back(QJsonDocument::fromJson(line).object());
        return all;
    }
    // The uploads among them (POST and PUT).
    std::vector<QJsonObject> uploads() const
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& r : requests())
            if (r["method"].toString() != "GET") found.push_back(r);
        return found;
    }

private:
    static std::string firstLine(int fd, int ms)
    {
        std::string line;
        pollfd p{fd, POLLIN, 0};
        char c;
        while (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return {};
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::string base_;
};

// What a link serves, fetched as a browser would (trusting `caFile` too).
inline std::string fetch(const std::string& link, const std::string& caFile = {})
{
    if (link.find('\'') != std::string::npos) return {};
    return shell("curl -s --fail --max-time 10 " + (caFile.empty() ? "" : "--cacert '" + caFile + "' ") + "'" + link +
                 "'");
}

// An uploader file of hosts/uploaders/ with its host's base address in
// place of "@BASE@".
inline std::string uploaderFor(const std::string& name, const std::string& base)
{
    std::string text = readFile(hostsFile("uploaders/" + name));
    for (auto at = text.find("@BASE@"); at != std::string::npos; at = text.find("@BASE@", at + base.size()))
        text.replace(at, 6, base);
    return text;
}
