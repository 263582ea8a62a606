/*
 * Starts a launch script as a child process, waits until its server answers, and inspects or stops
 * it through signals and /proc. The constructor fixes port, environment and TLS mode first, since
 * the script gets them at start and the later polling depends on them. Process lists are
 * snapshots: a test that checks what became of the servers has to take the list before it calls
 * stop(). The free functions fetch pages, measure memory and judge replies for the tests.
 */
#include "tests/upload/ReceiverProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <map>

#include "tests/upload/TestServer.h"

namespace {

// The parent and state of a process from /proc, or {-1, 0} when it is gone.
std::pair<pid_t, char> parentAndState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {-1, 0};
    // "pid (name) state ppid ...": the name may hold anything, so read from
    // its closing parenthesis.
    const QByteArray text = stat.readAll();
    // Skips the parenthesis and the space after it, so "42 (a) b) S 7 ..." leaves "S 7 ..." and
    // gives parent 7, state S.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // A process can end between opening and reading its file, which leaves no fields to use.
    if (fields.size() < 2 || fields[0].isEmpty()) return {-1, 0};
    return {fields[1].toInt(), fields[0][0]};
}

}  // namespace

ReceiverProcess::ReceiverProcess(const QString& script, const QString& storageFolder, const Settings& settings)
{
    port_ = unusedPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_RECEIVER_ECHO", "1");
    env.insert("TARNWICK_RECEIVER_TLS", "off");
    // Inserted last, so the caller's settings win over the two defaults above; the TLS mode is
    // read from the merged result.
    for (const auto& [name, value] : settings) env.insert(name, value);
    // A bare name is a script of this tree's receiver; a path is a copy
    // elsewhere (staged where the test's user can run it).
    const QString path = script.contains('/') ? script : TW_SOURCE_DIR "/tools/receiver/" + script;
    tls_ = script.endsWith(QLatin1String("serve.sh")) && env.value("TARNWICK_RECEIVER_TLS") == QLatin1String("on");
    process_.setProcessEnvironment(env);
    // Errors go straight to the test's own error output, while standard output stays readable for
    // the CA line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(path, {storageFolder, QString::number(port_)});
    if (!process_.waitForStarted()) return;
    // The script names the CA file once the server is up.
    while (tls_ && caFile_.isEmpty() && process_.waitForReadyRead(30000))
        while (process_.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
            if (line.startsWith(QLatin1String("CA file: "))) caFile_ = line.mid(9);
        }
    // The receiver's own 404 page, not a front server's error about a
    // back end that is not up yet.
    for (int i = 0; i < 400 && !ready_ && running(); ++i) {
        ready_ = tls_ ? curlGet(base() + "/", caFile_).contains("Not found.")
                      : rawGet(port_, "/").find("Not found.") != std::string::npos;
        if (!ready_) QThread::msleep(25);
    }
}

ReceiverProcess::~ReceiverProcess()
{
    // SIGTERM goes first because the script can handle it and end its servers; SIGKILL leaves it
    // no chance to do so.
    if (running() && stop(SIGTERM) < 0) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString ReceiverProcess::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString ReceiverProcess::base() const
{
    return (tls_ ? QStringLiteral("https://") : QStringLiteral("http://")) + host();
}

// Reads /proc once into a map from parent to children, then walks down from the script. A process
// whose parent has ended is listed under its new parent, so it is no longer found here.
std::vector<pid_t> ReceiverProcess::descendants() const
{
    std::multimap<pid_t, pid_t> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number) children.emplace(parentAndState(pid).first, pid);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> parents{static_cast<pid_t>(process_.processId())};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            found.push_back(it->second);
            parents.push_back(it->second);
        }
    }
    return found;
}

std::vector<pid_t> ReceiverProcess::processes() const
{
    std::vector<pid_t> all = descendants();
    all.push_back(static_cast<pid_t>(process_.processId()));
    return all;
}

// Call it only while running(), as the destructor does: afterwards processId() is 0, which kill()
// takes for the caller's own process group. A script that dies from the signal also gives -1, so a
// result of 0 proves an orderly exit.
int ReceiverProcess::stop(int signal)
{
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(30000)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArray curlGet(const QString& url, const QString& caFile)
{
    // Without -f curl also succeeds on an HTTP error status, so the body of a 404 page is
    // returned. Its limit of 30 seconds is below the wait of 40, so curl reports a timeout itself.
    QStringList args{"-s", "--max-time", "30"};
    if (!caFile.isEmpty()) args << "--cacert" << caFile;
    QProcess curl;
    curl.start("curl", args << url);
    curl.waitForFinished(40000);
    return curl.exitCode() == 0 ? curl.readAllStandardOutput() : QByteArray();
}

// The peaks may lie at different moments and shared pages count once per process, so the sum is an
// upper bound for the real use.
long peakResidentKiB(const std::vector<pid_t>& pids)
{
    long total = 0;
    for (const pid_t pid : pids) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) total += line.mid(6).trimmed().split(' ')[0].toLong();
        }
    }
    return total;
}

bool processAlive(pid_t pid)
{
    // A zombie has already ended and only waits for its parent to collect it.
    const char state = parentAndState(pid).second;
    return state != 0 && state != 'Z';
}

bool hasStatus(const std::string& reply, const std::string& status)
{
    // Both prefixes are 9 characters long, so the code starts at index 9. Checking them first also
    // keeps compare() from throwing on a shorter reply.
    return (reply.starts_with("HTTP/1.0 ") || reply.starts_with("HTTP/1.1 ")) &&
           reply.compare(9, status.size(), status) == 0;
}

QByteArray jpegLikeBytes(int size)
{
    QByteArray bytes("\xff\xd8\xff\xe0", 4);
    const QByteArray traps("\r\n--\r\n\r\n\0\"--------", 20);
    while (bytes.size() < size) {
        bytes += traps;
        for (int i = 0; i < 200; ++i) bytes += static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    // The loop adds whole rounds and may overshoot, so the end is cut to the exact size. The
    // random bytes differ on each call: keep the result to compare against.
    bytes.truncate(size);
    return bytes;
}
