#include "upload/SpeedMeter.h"

#include "upload/UploadErrors.h"

void SpeedMeter::moved(Direction direction, std::size_t bytes, Clock::time_point now)
{
    if (!enabled()) return;
    if (direction != direction_) {
        direction_ = direction;
        start_ = now;
        bytes_ = 0;
    }
    bytes_ += bytes;
    check(now);
}

void SpeedMeter::check(Clock::time_point now)
{
    if (!enabled() || direction_ == Direction::None || now < windowEnd()) return;
    // Averaged over the time that really passed, which a late check makes
    // longer than the window.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    if (static_cast<double>(bytes_) * 1000.0 <
        static_cast<double>(limit_.bytesPerSecond) * static_cast<double>(elapsed))
        throw TransferTooSlow(limit_.bytesPerSecond, limit_.window);
    start_ = now;
    bytes_ = 0;
}
