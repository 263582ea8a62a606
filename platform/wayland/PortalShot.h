#pragma once
// Screen pictures through the desktop's Screenshot portal
// (org.freedesktop.portal.Screenshot): the whole screen without asking, or
// the window the user picks in the portal's interactive mode. The portal
// writes a file that this process then owns: it is read and removed.
//
// The answer comes as a Request.Response signal, listened for on the request
// path known before the call (a fast backend may answer before the call
// returns), and only from the portal's own bus name. A portal that never
// answers (it does not when it cannot show its permission dialog) is given
// up after the timeout. Waits in a local event loop; needs a
// QCoreApplication.

#include "platform/wayland/ShotPicture.h"

class PortalShot : public ScreenshotTaker {
public:
    explicit PortalShot(int timeoutMs = 30000) : timeoutMs_(timeoutMs) {}
    void take(bool pickWindow, bool withCursor, ShotPicture& into) override;
    bool canPickWindow() const override { return true; }

private:
    int timeoutMs_;
};
