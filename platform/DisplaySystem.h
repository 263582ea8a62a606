#pragma once
// Everything the program needs from the display system it runs on, as a few
// small interfaces: the screen, the pointer for the tracking tick, the
// special needs of its own windows (the ring, windows kept off the taskbar)
// and the global key grabs. One implementation per display system, chosen at
// start-up by OpenDisplaySystem(); nothing outside platform/ talks to a
// display server directly.

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ScreenSource.h"

class HotKeyBackend;
class QByteArray;
class QRect;
class QRegion;
class QString;
class QWidget;

// The pointer position for the 10 ms tracking tick, cheap to read often.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    // Desktop pixels; none when it cannot be read.
    virtual std::optional<QPoint> read() = 0;
    // The next read asks afresh (after a pause an answer kept ready is old).
    virtual void forget() = 0;
    // A descriptor that turns readable when the pointer may have moved or the
    // screens changed, so tracking needs no polling; -1 where the display
    // system cannot tell. Once it is asked for, read() answers for the
    // moment of the call rather than one tick before.
    virtual int motionDescriptor() { return -1; }
    // Takes what made the descriptor readable (never waits); true when the
    // pointer moved or the screens changed since the last call.
    virtual bool takeMotion() { return false; }
};

// What the program's own windows need beyond what Qt offers everywhere.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Places a top-level window and sets its visible shape, both in desktop
    // pixels (Qt's units scale and cannot express a one-pixel line at an odd
    // pixel then). Areas Qt does not paint are filled with `fill`.
    virtual void placeWindow(QWidget& window, const QRect& pixels, unsigned fillRgb) = 0;
    virtual void shapeWindow(QWidget& window, const QRegion& pixels) = 0;
    // From now on, remembers when another window covers part of the window.
    virtual void watchCovered(QWidget& window) = 0;
    // Whether the window was covered since the last call.
    virtual bool takeCovered(QWidget& window) = 0;
    // Also calls `covered`, from the event loop, each time another window
    // covers part of a watched window; where the display system cannot tell,
    // never (takeCovered is then asked on every tick).
    virtual void onCovered(QWidget& /*window*/, std::function<void()> /*covered*/) {}
    // Sends what is buffered for the display server now.
    virtual void flush() = 0;
    // Every time the window is shown, it asks for no taskbar and no
    // window-switcher entry.
    virtual void keepOffTaskbar(QWidget& window) = 0;
};

// What the display system lets an ordinary client do. Where something is
// missing, the controls that need it are disabled and say why, and the
// program does without (the fixed rectangle instead of the pointer's).
struct DisplayAbilities {
    bool globalPointer = true;   // the pointer's position over other programs
    bool overlayWindows = true;  // a window placed over other programs (the ring)
    bool keyGrabs = true;        // global hotkeys
    // The program pops its tray menu up itself; otherwise the notification
    // area's host shows the exported menu (StatusNotifierItem).
    bool traySelfPopup = true;
    // Captures can show the pointer ("Show cursor"): drawn by the program,
    // or painted in by the compositor where it is asked to.
    bool cursorInCaptures = true;
};

class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    virtual DisplayAbilities abilities() const { return {}; }
    virtual ScreenSource& screen() = 0;
    virtual PointerSource& pointer() = 0;
    virtual WindowSystem& windows() = 0;
    // The global key grabs; a backend that refuses every key where the
    // display system has none.
    virtual std::unique_ptr<HotKeyBackend> openHotKeys() = 0;
    // Puts text on the clipboard. False when it is not known to have got
    // there: the caller then shows it to the user to copy by hand.
    virtual bool copyText(const QString& text);
    // Puts a picture (PNG bytes) on the clipboard as image/png. Empty when
    // done, else why not.
    virtual QString copyPicture(const QByteArray& png);
};

// The display system chooseDisplaySystem() names: X11, Wayland, or the
// Qt-only one, which answers from Qt's screens and grabs no keys (tests on
// Qt's offscreen platform). Qt must run on the matching platform, as the tray
// program sees to (QtPlatformName). Needs a QGuiApplication.
std::unique_ptr<DisplaySystem> openDisplaySystem();
