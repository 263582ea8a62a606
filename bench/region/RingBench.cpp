// Rect Capture tracking as the program runs it, for CPU measurements: the
// tracker and its ring on the X server in DISPLAY, Follow Mouse on, 300x300.
//   ring_bench SECONDS [--naive]
// --naive re-shapes, repaints and raises the ring on every tick as the
// original design did, for comparison.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/DisplaySystem.h"
#include "region/RectTracker.h"
#include "region/RingWindow.h"
#include "settings/Settings.h"

namespace {

// Only the rectangle options matter here.
class BenchSettings : public Settings {
public:
    std::string screenDir() const override { return {}; }
    void setScreenDir(const std::string&) override {}
    int server() const override { return -1; }
    void setServer(int) override {}
    std::string uploader() const override { return {}; }
    void setUploader(const std::string&) override {}
    bool showWindow() const override { return false; }
    void setShowWindow(bool) override {}
    bool copyLink() const override { return false; }
    void setCopyLink(bool) override {}
    int desktopKey() const override { return 20; }
    void setDesktopKey(int) override {}
    int windowKey() const override { return 101; }
    void setWindowKey(int) override {}
    bool showTaskbar() const override { return false; }
    void setShowTaskbar(bool) override {}
    bool startWindows() const override { return false; }
    void setStartWindows(bool) override {}
    bool drawCursor() const override { return false; }
    void setDrawCursor(bool) override {}
    bool followMouse() const override { return true; }
    void setFollowMouse(bool) override {}
    std::string rectX() const override { return "0"; }
    void setRectX(const std::string&) override {}
    std::string rectY() const override { return "0"; }
    void setRectY(const std::string&) override {}
    std::string rectWidth() const override { return "300"; }
    void setRectWidth(const std::string&) override {}
    std::string rectHeight() const override { return "300"; }
    void setRectHeight(const std::string&) override {}
    bool drawBorder() const override { return true; }
    void setDrawBorder(bool) override {}
    bool bitmapMarked() const override { return false; }
    bool jpegMarked() const override { return true; }
    void markFileType(bool) override {}
    void markQuality(int) override {}
    bool uploadScreen() const override { return false; }
    void setUploadScreen(bool) override {}
    bool rectCapture() const override { return true; }
    std::string serverHost(int) const override { return {}; }
    void setServerHosts(const std::string&, const std::string&) override {}
    int uploadTimeout() const override { return 0; }
    void setUploadTimeout(int) override {}
    int uploadConnectTimeout() const override { return 0; }
    void setUploadConnectTimeout(int) override {}
    std::string uploadCaFile() const override { return {}; }
    void setUploadCaFile(const std::string&) override {}
    int uploadMinSpeed() const override { return 0; }
    void setUploadMinSpeed(int) override {}
    int uploadSpeedWindow() const override { return 0; }
    void setUploadSpeedWindow(int) override {}
};

// What every tick did in the original: set the ring shape anew, repaint, raise.
void naiveTick(RingWindow& frame)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const int w = frame.width(), h = frame.height();
    const xcb_rectangle_t ring[] = {{0, 0, uint16_t(w), 1},
                                    {0, int16_t(h - 1), uint16_t(w), 1},
                                    {0, 0, 1, uint16_t(h)},
                                    {int16_t(w - 1), 0, 1, uint16_t(h)}};
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(frame.winId()), 0, 0, 4, ring);
    frame.repaint();
    frame.raise();
    xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const bool naive = argc > 2 && std::strcmp(argv[2], "--naive") == 0;

    BenchSettings settings;
    const auto display = OpenDisplaySystem();
    RingWindow frame(*display);
    RectTracker tracker(settings, frame, *display);
    if (naive)
        QObject::connect(&tracker.ticker, &QTimer::timeout, &frame, [&] {
            if (frame.isVisible()) naiveTick(frame);
        });
    tracker.setTracking(true);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    std::printf("shape changes: %d, raises: %d\n", frame.shapeChanges(), frame.raises());
    return 0;
}
