#pragma once
// The program's own windows on X11, where Qt's cross-platform calls fall
// short: a window placed and shaped in X pixels (the ring), told when another
// window covers it, and kept off the taskbar. Works on Qt's own X connection,
// so its requests are ordered with Qt's.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>

#include "platform/DisplaySystem.h"

struct xcb_connection_t;

class X11Windows : public WindowSystem, private QAbstractNativeEventFilter {
public:
    X11Windows();
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    void placeWindow(QWidget& window, const QRect& pixels, unsigned fillRgb) override;
    void shapeWindow(QWidget& window, const QRegion& pixels) override;
    void watchCovered(QWidget& window) override;
    bool takeCovered(QWidget& window) override;
    void onCovered(QWidget& window, std::function<void()> covered) override;
    void flush() override;
    void keepOffTaskbar(QWidget& window) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* c_ = nullptr;     // Qt's; none when Qt does not run on X11
    std::map<uint32_t, bool> covered_;  // watched window -> covered since last asked
    std::map<uint32_t, std::function<void()>> onCovered_;
    std::map<uint32_t, unsigned> filled_;  // window -> background pixel set
};
