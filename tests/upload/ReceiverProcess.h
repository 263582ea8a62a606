#pragma once
// Runs one of the receiver's launch scripts from tools/receiver (run.sh:
// PHP's built-in server; serve.sh: nginx with PHP-FPM), or the copy a path
// names, on 127.0.0.1 at a free port for a test, and stops it again. The constructor returns once the
// receiver itself answers (not just a listener), or after a generous wait;
// ready() tells which. The destructor stops whatever still runs. serve.sh
// runs with plain HTTP, so that tests can talk to it over raw sockets,
// unless the settings hold TARNWICK_RECEIVER_TLS=on; then it serves HTTPS
// with the script's local CA, whose file caFile() names.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class ReceiverProcess {
public:
    using Settings = std::vector<std::pair<QString, QString>>;

    // `settings` are environment variables on top of the test's own.
    ReceiverProcess(const QString& script, const QString& storageFolder, const Settings& settings = {});
    ~ReceiverProcess();
    ReceiverProcess(const ReceiverProcess&) = delete;
    ReceiverProcess& operator=(const ReceiverProcess&) = delete;

    bool ready() const { return ready_; }
    std::uint16_t port() const { return port_; }
    QString host() const;  // "127.0.0.1:<port>"
    QString base() const;  // "http://" or "https://" and host()
    QString caFile() const { return caFile_; }
    bool running() const { return process_.state() == QProcess::Running; }

    // Every process the script started, and theirs, as they are now.
    std::vector<pid_t> descendants() const;
    // The script's own process and its descendants.
    std::vector<pid_t> processes() const;

    // Sends `signal` to the script and waits for it to end; returns its exit
    // code, or -1 when it did not end.
    int stop(int signal);

private:
    QProcess process_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
    bool tls_ = false;
    QString caFile_;
};

// A GET of `url` by curl, trusting `caFile` (empty: the system's store);
// the body, empty when it fails.
QByteArray curlGet(const QString& url, const QString& caFile = {});

// Peak resident memory of the given processes added up, in KiB (those that
// are gone count nothing).
long peakResidentKiB(const std::vector<pid_t>& pids);

// True while the process exists (and is no zombie).
bool processAlive(pid_t pid);

// True when `reply` starts with an HTTP/1.0 or HTTP/1.1 status line whose
// code (and reason, when given) is `status`, e.g. "404 Not Found" or "413 ":
// a server answers in the version it speaks, which need not be the request's.
bool hasStatus(const std::string& reply, const std::string& status);

// A JPEG-looking file body full of bytes a multipart parser could trip on.
QByteArray jpegLikeBytes(int size);
