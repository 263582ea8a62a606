#pragma once
// The frozen desktop picture as a screen source, so that a region picked on
// it is written by the usual capture path with exactly the pixels the user
// saw: the desktop (and "primary screen") is the picture, its top-left
// corner (0, 0). No cursor and no active window: the picture has neither.

#include <QImage>

#include "platform/ScreenSource.h"

class FrozenScreen : public ScreenSource {
public:
    // `picture`: the whole desktop, screen pixels, B G R X (Format_RGB32).
    explicit FrozenScreen(QImage picture);

    ScreenRect rootRect() override { return whole(); }
    ScreenRect primaryScreen() override { return whole(); }
    ScreenRect workArea() override { return whole(); }
    std::optional<ScreenRect> activeWindowFrame() override { return std::nullopt; }
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override;
    std::optional<CursorImage> cursor() override { return std::nullopt; }

private:
    ScreenRect whole() const { return {0, 0, picture_.width(), picture_.height()}; }
    QImage picture_;
};
