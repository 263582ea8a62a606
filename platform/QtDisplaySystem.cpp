/*
 * Implements the display interfaces on Qt alone. Callers work in device pixels and Qt in logical
 * units, so geometry is multiplied by the primary screen's ratio on the way out and divided by it
 * on the way in. QtDisplaySystem holds its screen, pointer and window parts by value and hands out
 * references that last only as long as it does, while openHotKeys gives the caller an object of
 * its own. Cover tracking, taskbar hints and key grabs do nothing or answer false.
 */
#include "platform/QtDisplaySystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cstring>

#include "hotkeys/HotKeyBackend.h"

namespace {

qreal ratio()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

ScreenRect toPixels(const QRect& r)
{
    const qreal k = ratio();
    return {int32_t(qRound(r.x() * k)), int32_t(qRound(r.y() * k)), int32_t(qRound(r.width() * k)),
            int32_t(qRound(r.height() * k))};
}

// Rounds outward, so the result covers at least the pixels asked for: at ratio 2, x 3 with width 1
// spans 1.5 to 2, which aligns to x 1 with width 1, that is pixels 2 and 3.
QRect toLogical(const QRect& r)
{
    const qreal k = ratio();
    return QRectF(r.x() / k, r.y() / k, r.width() / k, r.height() / k).toAlignedRect();
}

class QtScreen : public ScreenSource {
public:
    ScreenRect rootRect() override
    {
        return screen([](QScreen& s) { return s.virtualGeometry(); });
    }
    ScreenRect primaryScreen() override
    {
        return screen([](QScreen& s) { return s.geometry(); });
    }
    ScreenRect workArea() override
    {
        return screen([](QScreen& s) { return s.availableGeometry(); });
    }
    std::optional<ScreenRect> activeWindowFrame() override { return std::nullopt; }
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        // An empty area counts as copied even without a screen; a missing screen is a failure only
        // when there are pixels to copy.
        if (!screen || source.empty()) return source.empty();
        const QImage picture = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = QRect(source.left, source.top, source.width, source.height);
        // The rows below are read through raw pointers, so an area reaching past the picture has
        // to be refused here. A null picture contains nothing and is refused too.
        if (!picture.rect().contains(inside)) return false;
        // Goes row by row because the two strides may differ; RGB32 takes 4 bytes a pixel.
        for (int y = 0; y < source.height; ++y)
            std::memcpy(dst + size_t(y) * dstStride, picture.constScanLine(source.top + y) + size_t(source.left) * 4,
                        size_t(source.width) * 4);
        return true;
    }
    std::optional<CursorImage> cursor() override { return std::nullopt; }

private:
    template <class Fn>
    static ScreenRect screen(Fn geometry)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? toPixels(geometry(*screen)) : ScreenRect{};
    }
};

class QtPointer : public PointerSource {
public:
    std::optional<QPoint> read() override
    {
        const qreal k = ratio();
        const QPoint p = QCursor::pos();
        return QPoint(qRound(p.x() * k), qRound(p.y() * k));
    }
    void forget() override {}
};

class QtWindows : public WindowSystem {
public:
    void placeWindow(QWidget& window, const QRect& pixels, unsigned) override { window.setGeometry(toLogical(pixels)); }
    void shapeWindow(QWidget& window, const QRegion& pixels) override
    {
        QRegion logical;
        // Each rectangle is rounded outward on its own, so neighbours may overlap; the union
        // absorbs that.
        for (const QRect& r : pixels) logical += toLogical(r);
        window.setMask(logical);
    }
    void watchCovered(QWidget&) override {}
    bool takeCovered(QWidget&) override { return false; }
    void flush() override {}
    void keepOffTaskbar(QWidget&) override {}
};

class NoHotKeys : public HotKeyBackend {
public:
    bool grab(int, ModifierSet, VirtualKey) override { return false; }
    bool ungrab(int) override { return false; }
};

class QtDisplaySystem : public DisplaySystem {
public:
    ScreenSource& screen() override { return screen_; }
    PointerSource& pointer() override { return pointer_; }
    WindowSystem& windows() override { return windows_; }
    std::unique_ptr<HotKeyBackend> openHotKeys() override { return std::make_unique<NoHotKeys>(); }

private:
    QtScreen screen_;
    QtPointer pointer_;
    QtWindows windows_;
};

}  // namespace

std::unique_ptr<DisplaySystem> openQtDisplaySystem()
{
    return std::make_unique<QtDisplaySystem>();
}

std::unique_ptr<WindowSystem> openQtWindows()
{
    return std::make_unique<QtWindows>();
}

std::unique_ptr<HotKeyBackend> openNoHotKeys()
{
    return std::make_unique<NoHotKeys>();
}

std::optional<ScreenRect> qtPrimaryScreenPixels()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Keeps a missing screen distinct, where QtScreen::primaryScreen() gives an empty rectangle.
    if (!screen) return std::nullopt;
    return toPixels(screen->geometry());
}
