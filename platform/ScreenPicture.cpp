#include "platform/ScreenPicture.h"

QImage primaryScreenPicture(ScreenSource& screen)
{
    screen.startCapture(false);  // the selection screen draws no cursor
    const ScreenRect area = intersect(screen.primaryScreen(), screen.rootRect());
    if (area.empty()) return {};
    // B, G, R, X bytes are QImage's RGB32 on the little-endian machines we run on.
    QImage picture(area.width, area.height, QImage::Format_RGB32);
    if (picture.isNull() || !screen.copyArea(area, picture.bits(), size_t(picture.bytesPerLine()))) return {};
    return picture;
}
