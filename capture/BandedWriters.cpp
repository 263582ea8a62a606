#include "capture/BandedWriters.h"

#include <algorithm>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"

namespace {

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
    std::vector<iovec> pieces{{header.data(), header.size()}};
    sink(pieces);
    // The file holds the rows bottom-up, so bands are taken from the bottom.
    Image band;
    for (int32_t end = height; end > 0;) {
        const int32_t first = std::max(0, end - bandRows);
        grabRows(plan, screen, first, end - first, cursor, band);
        if (tap) tap(first, band);
        const int32_t next = std::max(0, first - bandRows);
        if (first > 0) prefetchRows(plan, screen, next, first - next);
        pieces.clear();
        for (int32_t y = band.height - 1; y >= 0; --y) pieces.push_back({band.row(y), band.stride});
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
    int32_t bandTop = 0;
    const JpegRows rows = [&](int32_t y) -> const uint8_t* {
        if (band.empty() || y >= bandTop + band.height) {
            bandTop = y;
            grabRows(plan, screen, y, std::min(bandRows, height - y), cursor, band);
            if (tap) tap(y, band);
            const int32_t next = y + band.height;
            if (next < height) prefetchRows(plan, screen, next, std::min(bandRows, height - next));
        }
        return band.row(y - bandTop);
    };
    std::vector<iovec> pieces(1);
    encodeJpegRows(width, height, quality, rows, [&](const uint8_t* bytes, size_t size) {
        pieces.assign(1, {const_cast<uint8_t*>(bytes), size});
        sink(pieces);
    });
}
