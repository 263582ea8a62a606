// Uploads one file through the program's upload queue (worker thread, HTTP
// client, S3 destination file: hashing, signing, one PUT) and prints the time
// it took and the link:
//   seconds=<s> bytes=<n> link=<link>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <openssl/evp.h>

#include "upload/UploadQueue.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <destination.s3.ini> <file>\n", argv[0]);
        return 2;
    }
    UploadQueue queue;
    QString link, error;
    QObject::connect(&queue, &UploadQueue::uploadFinished, [&](const QString&, const QString& l, const QString& e) {
        link = l;
        error = e;
        app.quit();
    });
    // OpenSSL's one-time start-up falls outside the timing, as it does for curl's.
    OPENSSL_init_crypto(0, nullptr);
    const QString file = QString::fromLocal8Bit(argv[2]);
    UploadOptions options;
    options.uploaderPath = QString::fromLocal8Bit(argv[1]);
    QElapsedTimer timer;
    timer.start();
    queue.enqueue(2, QString(), file, options);
    app.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("seconds=%.4f bytes=%lld link=%s\n", seconds, static_cast<long long>(QFileInfo(file).size()),
                qPrintable(link));
    return 0;
}
