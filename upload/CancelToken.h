#pragma once
// A stop request another thread can raise while an upload waits. It is an
// eventfd, so every poll() of the upload wakes up at once when it is raised.

#include <atomic>

class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel();  // any thread
    void reset();   // only while no wait is in progress
    bool cancelled() const { return cancelled_.load(); }
    // Throws UploadCancelled when raised.
    void check() const;
    // Readable while raised; for poll().
    int fd() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> cancelled_{false};
};
