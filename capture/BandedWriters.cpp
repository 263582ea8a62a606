#include "capture/BandedWriters.h"

#include <algorithm>

#include "capture/BmpFormat.h"
#include "capture/JpegEncoder.h"

namespace {

std::optional<CursorImage> PlanCursor(const GrabPlan& plan, ScreenSource& screen)
{
    return plan.drawCursor ? screen.cursor() : std::nullopt;
}

}  // namespace

void WriteBandedBmp(const GrabPlan& plan, ScreenSource& screen, const FileSink& sink, int32_t bandRows)
{
    const int32_t width = plan.area.width, height = plan.area.height;
    Image::checkSize(width, height);
    if (width == 0 || height == 0) return;  // an empty picture is an empty file
    const auto cursor = PlanCursor(plan, screen);
    auto header = BmpHeader(width, height);
    std::vector<iovec> pieces{{header.data(), header.size()}};
    sink(pieces);
    // The file holds the rows bottom-up, so bands are taken from the bottom.
    Image band;
    for (int32_t end = height; end > 0;) {
        const int32_t first = std::max(0, end - bandRows);
        GrabRows(plan, screen, first, end - first, cursor, band);
        const int32_t next = std::max(0, first - bandRows);
        if (first > 0) PrefetchRows(plan, screen, next, first - next);
        pieces.clear();
        for (int32_t y = band.height - 1; y >= 0; --y) pieces.push_back({band.row(y), band.stride});
        sink(pieces);
        end = first;
    }
}

void WriteBandedJpeg(const GrabPlan& plan, int quality, ScreenSource& screen, const FileSink& sink, int32_t bandRows)
{
    const int32_t width = plan.area.width, height = plan.area.height;
    Image::checkSize(width, height);
    const auto cursor = PlanCursor(plan, screen);
    Image band;
    int32_t bandTop = 0;
    const JpegRows rows = [&](int32_t y) -> const uint8_t* {
        if (band.empty() || y >= bandTop + band.height) {
            bandTop = y;
            GrabRows(plan, screen, y, std::min(bandRows, height - y), cursor, band);
            const int32_t next = y + band.height;
            if (next < height) PrefetchRows(plan, screen, next, std::min(bandRows, height - next));
        }
        return band.row(y - bandTop);
    };
    std::vector<iovec> pieces(1);
    EncodeJpegRows(width, height, quality, rows, [&](const uint8_t* bytes, size_t size) {
        pieces.assign(1, {const_cast<uint8_t*>(bytes), size});
        sink(pieces);
    });
}
