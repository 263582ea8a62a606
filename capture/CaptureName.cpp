/*
 * Splits a moment into whole seconds, converted to local time, and a millisecond rest, then prints
 * both as one text.
 */
#include "capture/CaptureName.h"

#include <cstdio>
#include <ctime>

std::string captureTimeText(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const auto sinceEpoch = moment.time_since_epoch();
    // Rounding down keeps the milliseconds in 0..999 before 1970 too: -0.25 s becomes second -1
    // plus 750 ms.
    const auto secs = floor<seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
    const std::time_t t = secs.count();
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];  // room for any int the compiler can imagine in each field
    std::snprintf(text, sizeof text, "%02d.%02d.%02d.%03d - %02d-%02d-%04d", local.tm_hour, local.tm_min, local.tm_sec,
                  int(millis), local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}
