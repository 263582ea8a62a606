#pragma once
// One monitor as the selection screen's window on it sees it: the monitor's
// rectangle in Qt's units and the factor from those to screen pixels. The
// frozen picture and the selection are in screen pixels; Qt's units are used
// only to talk to Qt. No Qt here.

#include "platform/ScreenGeometry.h"

class MonitorArea {
public:
    // `logical`: the monitor in Qt's units (its top-left in the desktop's
    // layout); `scale`: screen pixels per unit.
    MonitorArea(const ScreenRect& logical, double scale);

    // The factor for a desktop whose picture is `picturePixels` wide and whose
    // layout in Qt's units is `layoutUnits` wide: Qt scales every monitor's
    // place and size alike, and Wayland compositors give the whole layout's
    // picture at the largest output scale. 1 when either is unknown.
    static double scaleFor(int32_t picturePixels, int32_t layoutUnits);

    // The monitor in screen pixels.
    ScreenRect pixels() const;
    // A point of the window on this monitor, in Qt's units from its top-left,
    // as the screen pixel under it; a point past the monitor's edge maps past
    // it too (a drag held across monitors reports to the window it began on).
    ScreenPoint toPixels(double localX, double localY) const;

private:
    ScreenRect logical_;
    double scale_;
};
