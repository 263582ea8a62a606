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
// up after the timeout; past noticeAfterMs a line on standard error says
// that the service is starting (started on demand, it can take many
// seconds). Waits in a local event loop; needs a QCoreApplication.

#include "platform/wayland/ShotPicture.h"

class PortalShot : public ScreenshotTaker {
public:
    explicit PortalShot(int timeoutMs = 30000, int noticeAfterMs = 2000)
        : timeoutMs_(timeoutMs), noticeAfterMs_(noticeAfterMs)
    {
    }
    void take(bool pickWindow, bool withCursor, ShotPicture& into) override;
    bool canPickWindow() const override { return true; }

private:
    int timeoutMs_;
    int noticeAfterMs_;
};
