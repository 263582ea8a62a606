#include "platform/ScreenPicture.h"

namespace {

QImage pictureOf(ScreenSource& screen, const ScreenRect& area)
{
    if (area.empty()) return {};
    // B, G, R, X bytes are QImage's RGB32 on the little-endian machines we run on.
    QImage picture(area.width, area.height, QImage::Format_RGB32);
    if (picture.isNull() || !screen.copyArea(area, picture.bits(), size_t(picture.bytesPerLine()))) return {};
    return picture;
}

}  // namespace

QImage primaryScreenPicture(ScreenSource& screen)
{
    screen.startCapture(false);  // the selection screen draws no cursor
    return pictureOf(screen, intersect(screen.primaryScreen(), screen.rootRect()));
}

QImage desktopPicture(ScreenSource& screen)
{
    screen.startCapture(false);
    return pictureOf(screen, screen.rootRect());
}
