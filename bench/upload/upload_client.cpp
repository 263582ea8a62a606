// Uploads one file through the program's upload queue (worker thread, HTTP
// client, server 1's form) to a host ("host:port" or "https://host:port",
// trusting an optional CA file) and prints the time it took and the process's
// memory before and at its peak:
//   seconds=<s> bytes=<n> idle_rss_kb=<kb> peak_rss_kb=<kb> link=<link>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <openssl/ssl.h>

#include "upload/UploadQueue.h"

namespace {

long statusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <[https://]host:port> <file> [CA file]\n", argv[0]);
        return 2;
    }
    const QString host = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);

    UploadQueue queue;
    QString link, error;
    QObject::connect(&queue, &UploadQueue::uploadFinished, [&](const QString&, const QString& l, const QString& e) {
        link = l;
        error = e;
        app.quit();
    });
    const long idle = statusKb("VmRSS:");
    // OpenSSL's one-time start-up (configuration, providers) falls outside
    // the timing, as it does for curl's time_total; its memory still counts.
    OPENSSL_init_ssl(0, nullptr);
    QElapsedTimer timer;
    timer.start();
    UploadOptions options;
    if (argc == 4) options.tls.caFile = argv[3];
    queue.enqueue(1, host, file, options);
    app.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("seconds=%.4f bytes=%lld idle_rss_kb=%ld peak_rss_kb=%ld link=%s\n", seconds,
                static_cast<long long>(QFileInfo(file).size()), idle, statusKb("VmHWM:"), qPrintable(link));
    return 0;
}
