#include "upload/UploadQueue.h"

#include "upload/CustomUpload.h"
#include "upload/S3Upload.h"
#include "upload/UploadErrors.h"
#include "upload/custom/DeliverableLink.h"
#include "upload/s3/S3Destination.h"

UploadQueue::UploadQueue(QObject* parent, FormClock clock)
    : QObject(parent), clock_(std::move(clock)), worker_([this] { run(); })
{
}

UploadQueue::~UploadQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancelAll();
    wake_.notify_all();
    worker_.join();
}

void UploadQueue::enqueue(int server, const QString& host, const QString& filePath, const UploadOptions& options)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({server, host, filePath, options, generation_});
    }
    wake_.notify_one();
}

void UploadQueue::cancelAll()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    jobs_.clear();
    if (inFlight_) http_.cancel();
}

void UploadQueue::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = jobs_.front();
            jobs_.pop_front();
            // Under the lock, so a cancelAll() cannot fall between the
            // reset and the start of this upload.
            http_.clearCancel();
            http_.setReadTimeout(job.options.readTimeout);
            const auto connect = job.options.connectTimeout;
            http_.setConnectTimeout(connect.count() > 0 ? connect : std::chrono::milliseconds(-1));
            http_.setTlsSettings(job.options.tls);
            http_.setSpeedLimit(job.options.speed);
            inFlight_ = true;
        }
        try {
            const auto start = std::chrono::steady_clock::now();
            const UploadResult result = perform(job);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            deliver(job, result, took.count());
        } catch (const UploadCancelled&) {
            // Nobody waits for a cancelled upload.
        }
        std::lock_guard lock(mutex_);
        inFlight_ = false;
    }
}

UploadResult UploadQueue::perform(const Job& job)
{
    UploadResult result;
    switch (job.server) {
        case 0:
            result = uploadToServer0(http_, job.host, job.filePath, clock_);
            break;
        case 1:
            result = uploadToServer1(http_, job.host, job.filePath, clock_);
            break;
        case 2:
            result = isS3DestinationFile(job.options.uploaderPath)
                         ? uploadToS3(http_, job.options.uploaderPath, job.filePath)
                         : uploadWithUploader(http_, job.options.uploaderPath, job.filePath, clock_);
            break;
        default:
            return {job.filePath, QString()};
    }
    // The clipboard, the link window and standard output take a link as it
    // is: what a host gave is delivered only when it is one, and an upload
    // that brought none is an error the user sees.
    if (result.errorMessage.isEmpty() && !isDeliverableLink(result.link)) return {QString(), kNoLinkMessage};
    return result;
}

void UploadQueue::deliver(const Job& job, const UploadResult& result, qint64 milliseconds)
{
    // Queued calls to this object run on its thread in the order posted.
    QMetaObject::invokeMethod(
        this,
        [this, job, result, milliseconds] {
            bool current;
            {
                std::lock_guard lock(mutex_);
                current = job.generation == generation_;
            }
            if (!current) return;
            emit uploadEnded(job.filePath, result, milliseconds);
            emit uploadFinished(job.filePath, result.link, result.errorMessage);
        },
        Qt::QueuedConnection);
}
