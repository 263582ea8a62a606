/*
 * Turns a grab plan into a BMP or JPEG by pulling bands of rows from the screen and passing the
 * encoded bytes to a sink. The BMP writer walks the picture from the bottom up, while the JPEG
 * writer lets the encoder pull rows from the top down; both show each band to the optional tap
 * before its bytes go on. writeBandedFile supplies a sink that opens the file on its first call,
 * and discards that file if anything throws.
 */
#include "capture/BandedWriters.h"

#include <algorithm>
#include <cstring>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"

namespace {

// Read once per picture, so all bands draw the same pointer at the same place even if it moves
// meanwhile.
std::optional<CursorImage> planCursor(const GrabPlan& plan, ScreenSource& screen)
{
    return plan.drawCursor ? screen.cursor() : std::nullopt;
}

}  // namespace

void writeBandedBmp(const GrabPlan& plan, ScreenSource& screen, const FileSink& sink, int32_t bandRows,
                    const BandTap& tap)
{
    const int32_t width = plan.area.width, height = plan.area.height;
    Image::checkSize(width, height);
    if (width == 0 || height == 0) return;  // an empty picture is an empty file
    const auto cursor = planCursor(plan, screen);
    auto header = bmpHeader(width, height);
    // The header reaches the sink before any pixels are read, so the sink of writeBandedFile opens
    // the file here.
    std::vector<iovec> pieces{{header.data(), header.size()}};
    sink(pieces);
    // The file holds the rows bottom-up, so bands are taken from the bottom.
    Image band;
    const size_t rowBytes = size_t(width) * 4;
    for (int32_t end = height; end > 0;) {
        // With 70 rows and bands of 32, the passes take rows 38-69, 6-37 and 0-5; the short band
        // comes last, at the top.
        const int32_t first = std::max(0, end - bandRows);
        size_t stride = 0;
        const uint8_t* rows = viewRows(plan, screen, first, end - first, cursor, band, stride);
        if (tap) tap(first, end - first, rows, stride);
        // Must name the same rows the next pass will view: after first = 38 that is row 6 and 32
        // rows, after first = 6 row 0 and 6 rows.
        const int32_t next = std::max(0, first - bandRows);
        if (first > 0) prefetchRows(plan, screen, next, first - next);
        // The sink may have used up the pieces, so the list is built anew for each band.
        pieces.clear();
        // The rows are flipped by listing them last to first, without copying, so they must stay
        // valid until the sink returns.
        for (int32_t y = end - first - 1; y >= 0; --y)
            pieces.push_back({const_cast<uint8_t*>(rows + size_t(y) * stride), rowBytes});
        sink(pieces);
        end = first;
    }
}

void writeBandedJpeg(const GrabPlan& plan, int quality, ScreenSource& screen, const FileSink& sink, int32_t bandRows,
                     const BandTap& tap)
{
    const int32_t width = plan.area.width, height = plan.area.height;
    Image::checkSize(width, height);
    const auto cursor = planCursor(plan, screen);
    Image band;
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    int32_t bandTop = 0, bandHeight = 0;
    // Rows must be asked for in ascending order: a y above the current band would not reload it,
    // and the offset would wrap. A returned row holds until the next band is fetched.
    const JpegRows rows = [&](int32_t y) -> const uint8_t* {
        if (!pixels || y >= bandTop + bandHeight) {
            bandTop = y;
            // At height 70, y = 64 starts a last band of 6 rows.
            bandHeight = std::min(bandRows, height - y);
            pixels = viewRows(plan, screen, y, bandHeight, cursor, band, stride, true);
            if (tap) tap(y, bandHeight, pixels, stride);
            const int32_t next = y + bandHeight;
            if (next < height) prefetchRows(plan, screen, next, std::min(bandRows, height - next));
        }
        return pixels + size_t(y - bandTop) * stride;
    };
    std::vector<iovec> pieces(1);
    encodeJpegRows(width, height, quality, rows, [&](const uint8_t* bytes, size_t size) {
        pieces.assign(1, {const_cast<uint8_t*>(bytes), size});
        sink(pieces);
    });
}

BandTap keepPicture(const GrabPlan& plan, Image& picture)
{
    // The tap keeps a reference to picture, which must outlive it and keep this size. Bands land
    // by their row index, so either writer's order works.
    picture.resizeUninitialised(plan.area.width, plan.area.height);
    return [&picture](int32_t firstRow, int32_t rows, const uint8_t* pixels, size_t stride) {
        const size_t rowBytes = size_t(picture.width) * 4;
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(picture.row(firstRow + y), pixels + size_t(y) * stride, rowBytes);
    };
}

void writeBandedFile(const GrabPlan& plan, bool bitmap, int quality, ScreenSource& screen,
                     const std::function<OutputFile()>& open, const BandTap& tap)
{
    std::optional<OutputFile> file;
    const FileSink sink = [&](std::vector<iovec>& pieces) {
        if (!file) file.emplace(open());
        file->write(pieces);
    };
    try {
        if (bitmap)
            writeBandedBmp(plan, screen, sink, kBandRows, tap);
        else
            writeBandedJpeg(plan, quality, screen, sink, kBandRows, tap);
        // An empty bitmap sends nothing to the sink, so its empty file is created here.
        if (!file) file.emplace(open());
        // Closed inside the try, so that a failing close discards the file too.
        file->close();
    } catch (...) {
        if (file) file->discard();
        throw;
    }
}
