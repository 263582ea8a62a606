/*
 * Intersects rectangles in 64 bits and narrows results back to 32.
 */
#include "platform/ScreenGeometry.h"

#include <algorithm>
#include <limits>

WideRect WideRect::intersected(const WideRect& o) const
{
    const int64_t l = std::max(x, o.x), t = std::max(y, o.y);
    // Spans 0 to 100 and 90 to 140 overlap by 10; disjoint spans give a negative difference,
    // raised to 0 below.
    const int64_t r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    return {l, t, std::max<int64_t>(0, r - l), std::max<int64_t>(0, b - t)};
}

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b)
{
    if (a.empty() || b.empty()) return {};
    const WideRect r = WideRect(a).intersected(WideRect(b));
    if (r.empty()) return {};
    // Each value fits, since the overlap lies within both 32-bit inputs.
    return {int32_t(r.x), int32_t(r.y), int32_t(r.w), int32_t(r.h)};
}

int32_t clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
