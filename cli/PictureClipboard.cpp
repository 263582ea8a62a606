/*
 * Passes the PNG bytes to wl-copy on a Wayland session and to the X11 owner on any other.
 */
#include "cli/PictureClipboard.h"

#include "platform/SessionDisplay.h"
#include "platform/wayland/WlCopy.h"
#include "platform/x11/X11ClipboardOwner.h"

void leavePictureOnClipboard(const std::string& png)
{
    if (chooseDisplaySystem().kind == SessionKind::Wayland)
        copyWithWlCopy(png, "image/png");
    else
        keepOnClipboardAfterExit(png);
}
