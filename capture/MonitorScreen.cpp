#include "capture/MonitorScreen.h"

#include <stdexcept>

#include "platform/MonitorChoice.h"

MonitorScreen::MonitorScreen(ScreenSource& inner, std::string choice) : inner_(inner), choice_(std::move(choice)) {}

void MonitorScreen::startCapture(bool withCursor)
{
    inner_.startCapture(withCursor);
    chosen_.reset();
    byInner_ = inner_.takeMonitor(choice_);
}

ScreenRect MonitorScreen::primaryScreen()
{
    if (byInner_) return inner_.primaryScreen();
    if (!chosen_) {
        // The pointer is read only when it decides.
        const std::optional<ScreenPoint> pointer =
            choice_ == "pointer" ? inner_.pointerPosition() : std::optional<ScreenPoint>();
        const MonitorPick pick =
            pickMonitor(choice_, inner_.monitors(), inner_.rootRect(), pointer, inner_.focusedMonitor());
        if (!pick.rect) throw std::runtime_error(pick.error);
        chosen_ = *pick.rect;
    }
    return *chosen_;
}

ScreenRect MonitorScreen::workArea()
{
    if (byInner_) return inner_.workArea();
    const ScreenRect chosen = primaryScreen();
    // The source's work area lies on its primary screen: elsewhere the
    // monitor is taken whole.
    const ScreenRect onChosen = intersect(inner_.workArea(), chosen);
    return onChosen.empty() ? chosen : onChosen;
}
