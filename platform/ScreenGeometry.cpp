#include "platform/ScreenGeometry.h"

#include <algorithm>
#include <limits>

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b)
{
    const int64_t l = std::max(a.left, b.left), t = std::max(a.top, b.top);
    const int64_t r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    if (a.empty() || b.empty() || l >= r || t >= btm) return {};
    return {int32_t(l), int32_t(t), int32_t(r - l), int32_t(btm - t)};
}

int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
