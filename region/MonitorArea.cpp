#include "region/MonitorArea.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

MonitorArea::MonitorArea(const ScreenRect& logical, double scale) : logical_(logical), scale_(scale > 0 ? scale : 1) {}

double MonitorArea::scaleFor(int32_t picturePixels, int32_t layoutUnits)
{
    if (picturePixels <= 0 || layoutUnits <= 0) return 1;
    return double(picturePixels) / layoutUnits;
}

ScreenRect MonitorArea::pixels() const
{
    // Edges are rounded, not sizes, so neighbouring monitors meet without a
    // gap or an overlap.
    auto at = [this](int64_t units) { return int32_t(std::lround(double(units) * scale_)); };
    const int32_t left = at(logical_.left), top = at(logical_.top);
    return {left, top, at(logical_.right()) - left, at(logical_.bottom()) - top};
}

ScreenPoint MonitorArea::toPixels(double localX, double localY) const
{
    const ScreenRect p = pixels();
    // Floor: a point inside a pixel's square is that pixel. Points past the
    // monitor stay where they are (a drag held across to the next monitor).
    auto pin = [](double v) { return int32_t(std::clamp<double>(std::floor(v), INT32_MIN, INT32_MAX)); };
    return {pin(p.left + localX * scale_), pin(p.top + localY * scale_)};
}
