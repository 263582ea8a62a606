#pragma once
// Image files written straight from the screen, a band of rows at a time,
// the next band asked of the screen while the one before is encoded. Every
// capture to a file takes this path, the resident program's and the
// one-shot command's. Only one band's pixels are ever held (the buffer is
// reused from band to band), so little fresh memory is touched; the bytes
// are exactly those of WriteBmpFile / WriteJpegFile on the whole image of
// the same plan.
//
// Failures raise std::runtime_error with the writers' texts; a picture too
// large to hold in memory is refused up front ("Out of system resources"),
// as the whole-image routines refuse it, before anything is written.

#include <cstdint>
#include <functional>
#include <sys/uio.h>
#include <vector>

#include "capture/OutputFile.h"
#include "capture/ScreenGrab.h"

// Takes the file's bytes in order; the pieces may be used up.
using FileSink = std::function<void(std::vector<iovec>& pieces)>;

// Rows per band: half a megabyte on a 4K screen, and few enough requests
// that the round trips to the X server stay cheap.
inline constexpr int32_t kBandRows = 32;

// Sees each band as it is grabbed: its first row's index in the picture, its
// row count, and its pixels (rows `stride` bytes apart, valid only during the
// call), for a second use of the same pixels.
using BandTap = std::function<void(int32_t firstRow, int32_t rows, const uint8_t* pixels, size_t stride)>;

// A tap that copies every band into picture, sized to the plan's area.
BandTap keepPicture(const GrabPlan& plan, Image& picture);

void writeBandedBmp(const GrabPlan& plan, ScreenSource& screen, const FileSink& sink, int32_t bandRows = kBandRows,
                    const BandTap& tap = {});
void writeBandedJpeg(const GrabPlan& plan, int quality, ScreenSource& screen, const FileSink& sink,
                     int32_t bandRows = kBandRows, const BandTap& tap = {});

// The whole file: the plan's picture as a BMP (bitmap) or a JPEG of the given
// quality. open() is called when the first bytes are ready, so a capture that
// fails before (a picture too large) leaves no file behind; an empty picture
// gives an empty file. On a failure after it, the begun file is discarded
// (a regular file is removed, never a device or a borrowed descriptor).
void writeBandedFile(const GrabPlan& plan, bool bitmap, int quality, ScreenSource& screen,
                     const std::function<OutputFile()>& open, const BandTap& tap = {});
