#pragma once
// Runs uploads one at a time on one worker thread that owns the HTTP client,
// so the GUI thread never waits for the network. Files enqueued while an
// upload runs wait their turn; results come back on the object's thread in
// the order the files were enqueued.

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "upload/HostClients.h"
#include "upload/HttpClient.h"

// How an upload connects; zero time limits mean no limit.
struct UploadOptions {
    // How long the host may stay silent: "Read timed out." and the next upload starts.
    std::chrono::milliseconds readTimeout = HttpClient::kDefaultReadTimeout;
    // For the TCP connect and the TLS handshake together: "Connect timed out.".
    std::chrono::milliseconds connectTimeout = HttpClient::kDefaultConnectTimeout;
    // The slowest a transfer may move once it has begun: "Transfer too slow: ...".
    SpeedLimit speed{};  // none
    TlsSettings tls{};   // for https hosts
    // Server 2: the custom uploader (.sxcu) or S3 destination (.s3.ini)
    // file to upload through, read when the upload starts (a file removed
    // meanwhile gives its message then).
    QString uploaderPath{};
};

class UploadQueue : public QObject {
    Q_OBJECT
public:
    explicit UploadQueue(QObject* parent = nullptr, FormClock clock = {});
    // Cancels and waits for the worker, which never waits on the network
    // once cancelled.
    ~UploadQueue() override;

    // Returns at once. Server 0 or 1 uploads to `host` ("name[:port]",
    // "http://name[:port]" or "https://name[:port]"); server 2 through
    // `options.uploaderPath` (`host` unused); any other server makes no
    // upload and delivers the file path itself as the link, in its turn.
    // An upload whose host gave no error but no deliverable link either
    // (see DeliverableLink.h) reports kNoLinkMessage as its error.
    void enqueue(int server, const QString& host, const QString& filePath, const UploadOptions& options = {});

    // Drops every waiting upload and stops the one in progress; none of them
    // reports. Returns without waiting for the network.
    void cancelAll();

signals:
    void uploadFinished(QString filePath, QString link, QString errorMessage);
    // Sent just before uploadFinished, with every link of the result and how
    // long the upload took (the history records them).
    void uploadEnded(QString filePath, UploadResult result, qint64 milliseconds);

private:
    struct Job {
        int server;
        QString host;
        QString filePath;
        UploadOptions options;
        std::uint64_t generation;
    };

    void run();
    UploadResult perform(const Job& job);
    void deliver(const Job& job, const UploadResult& result, qint64 milliseconds);

    FormClock clock_;
    HttpClient http_;  // used by the worker only; cancel() from anywhere
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool inFlight_ = false;
    bool stopping_ = false;
    std::uint64_t generation_ = 0;  // raised by cancelAll(); older results are dropped
    std::thread worker_;
};
