#pragma once
// Image files written straight from the screen, a band of rows at a time,
// for a process that makes one capture and ends. Only one band's pixels are
// ever held (the buffer is reused from band to band), so little fresh memory
// is touched; the bytes are exactly those of WriteBmpFile / WriteJpegFile on
// the whole image of the same plan.
//
// Failures raise std::runtime_error with the writers' texts; a picture too
// large to hold in memory is refused up front ("Out of system resources"),
// as the whole-image routines refuse it, before anything is written.

#include <cstdint>
#include <functional>
#include <sys/uio.h>
#include <vector>

#include "capture/ScreenGrab.h"

// Takes the file's bytes in order; the pieces may be used up.
using FileSink = std::function<void(std::vector<iovec>& pieces)>;

// Rows per band: half a megabyte on a 4K screen, and few enough requests
// that the round trips to the X server stay cheap.
inline constexpr int32_t kBandRows = 32;

// Sees each band as it is grabbed (its first row's index in the picture),
// for a second use of the same pixels.
using BandTap = std::function<void(int32_t firstRow, const Image& band)>;

void writeBandedBmp(const GrabPlan& plan, ScreenSource& screen, const FileSink& sink, int32_t bandRows = kBandRows,
                    const BandTap& tap = {});
void writeBandedJpeg(const GrabPlan& plan, int quality, ScreenSource& screen, const FileSink& sink,
                     int32_t bandRows = kBandRows, const BandTap& tap = {});
