#pragma once
// Watches how fast one connection's transfer moves, so a host that keeps
// trickling bytes (which the idle timeout never catches) cannot hold an
// upload for hours. Sending and receiving are measured apart: a window of
// the limit's length starts when bytes begin to move in one direction, and
// each window that ends having moved fewer than the minimum speed on average
// fails the transfer with TransferTooSlow. Time in which the client waits
// for a reply that has not begun is the idle timeout's business, not this.

#include <chrono>
#include <cstddef>

// Zero in either field: no limit.
struct SpeedLimit {
    std::size_t bytesPerSecond = 0;
    std::chrono::milliseconds window{0};
};

class SpeedMeter {
public:
    using Clock = std::chrono::steady_clock;
    enum class Direction { None, Sending, Receiving };

    explicit SpeedMeter(SpeedLimit limit) : limit_(limit) {}

    // `bytes` moved in `direction` (0 marks a send about to start); a change
    // of direction starts a new window.
    void moved(Direction direction, std::size_t bytes, Clock::time_point now = Clock::now());
    // Whether a window runs for `direction`: only then do waits check it.
    bool measuring(Direction direction) const { return enabled() && direction_ == direction; }
    // When the running window ends.
    Clock::time_point windowEnd() const { return start_ + limit_.window; }
    // Once a window has ended: throws TransferTooSlow when it moved too
    // little, else starts the next one.
    void check(Clock::time_point now = Clock::now());

private:
    bool enabled() const { return limit_.bytesPerSecond > 0 && limit_.window.count() > 0; }

    SpeedLimit limit_;
    Direction direction_ = Direction::None;
    Clock::time_point start_{};
    std::size_t bytes_ = 0;  // in the running window
};
