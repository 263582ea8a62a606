/*
 * Answers geometry and pixel questions from one held picture, taken lazily. startCapture only
 * marks a picture as due; pictureRect, which the other questions go through, takes it and clears
 * the mark. takeMonitor therefore belongs after startCapture, which forgets the chosen output, and
 * before the first question, which fixes what the picture shows. A window capture either cuts a
 * frame from that picture or replaces it with one of the window the user picked.
 */
#include "platform/wayland/WaylandScreen.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/MonitorChoice.h"
#include "platform/wayland/SwayIpc.h"

WaylandScreen::WaylandScreen(std::unique_ptr<ScreenshotTaker> taker, FocusedWindow focused, SizeHint hint,
                             Outputs outputs)
    : taker_(std::move(taker)), focused_(std::move(focused)), hint_(std::move(hint)), outputs_(std::move(outputs))
{
}

void WaylandScreen::startCapture(bool withCursor)
{
    withCursor_ = withCursor;
    output_.reset();
    // Taken when the capture first asks, so that a window capture that lets
    // the user pick the window takes only that picture.
    due_ = true;
}

ScreenRect WaylandScreen::pictureRect()
{
    // Outside a capture the last picture still answers; with none held the hint does, and only
    // without a hint is a picture taken. The mark is cleared before the take, so a take that
    // throws does not leave the capture due.
    if (due_ || (!held_ && !hint_)) {
        due_ = false;
        held_ = false;  // a failed take leaves no stale picture behind
        if (output_)
            taker_->takeOutput(*output_, desktop_, withCursor_, picture_);
        else
            taker_->take(false, withCursor_, picture_);
        held_ = true;
    }
    if (!held_) return hint_().value_or(ScreenRect{});
    return {0, 0, picture_.width, picture_.height};
}

ScreenRect WaylandScreen::rootRect()
{
    return pictureRect();
}

ScreenRect WaylandScreen::primaryScreen()
{
    return pictureRect();
}

ScreenRect WaylandScreen::workArea()
{
    return pictureRect();
}

bool WaylandScreen::readOutputs(std::vector<OutputPlace>& outputs)
{
    outputs = outputs_ ? outputs_() : std::vector<OutputPlace>();
    if (outputs.empty()) return false;
    // The extent is summed in 64 bits so that right - left cannot overflow before clamping.
    // Outputs of 1920x1080 at x = -1920 and x = 0 give {-1920, 0, 3840, 1080}.
    int64_t left = outputs[0].layout.left, top = outputs[0].layout.top, right = left, bottom = top;
    for (const OutputPlace& o : outputs) {
        left = std::min<int64_t>(left, o.layout.left);
        top = std::min<int64_t>(top, o.layout.top);
        right = std::max(right, o.layout.right());
        bottom = std::max(bottom, o.layout.bottom());
    }
    desktop_ = {clamp32(left), clamp32(top), clamp32(right - left), clamp32(bottom - top)};
    return true;
}

bool WaylandScreen::takeMonitor(const std::string& choice)
{
    output_.reset();
    std::vector<OutputPlace> outputs;
    if (!readOutputs(outputs)) return false;
    if (choice == "all") return true;
    std::vector<Monitor> monitors;
    std::string focused;
    for (const OutputPlace& o : outputs) {
        monitors.push_back({o.name, o.layout, o.focused});
        if (o.focused) focused = o.name;
    }
    // "pointer" becomes the empty choice, the same one activeWindowFrame passes, with the focused
    // output's name as the guide.
    const MonitorPick pick =
        pickMonitor(choice == "pointer" ? std::string() : choice, monitors, desktop_, std::nullopt, focused);
    if (!pick.rect) throw std::runtime_error(pick.error);
    // The pick is a rectangle, so the output is found again by its place; of mirrored outputs
    // sharing one place, the first listed is taken.
    for (const OutputPlace& o : outputs)
        if (o.layout == *pick.rect) {
            output_ = o;
            break;
        }
    return true;
}

std::optional<ScreenRect> WaylandScreen::activeWindowFrame()
{
    if (focused_) {
        // The focused window lies on the focused output: cut from that
        // output's own picture.
        if (!output_) takeMonitor(std::string());
        const std::optional<ScreenRect> layout =
            output_ ? std::optional<ScreenRect>(output_->layout) : std::optional<ScreenRect>();
        const ScreenRect screen = pictureRect();
        const std::optional<ScreenRect> frame = focused_(screen, layout);
        // A frame wholly outside the picture counts as no window. One partly outside is returned
        // uncut, and copyArea refuses it until the caller trims it to the picture.
        if (frame && !intersect(*frame, screen).empty()) return frame;
        return std::nullopt;
    }
    // The picture stays due here, so the next question takes the whole screen.
    if (!taker_->canPickWindow()) return std::nullopt;
    due_ = false;
    held_ = false;
    try {
        taker_->take(true, withCursor_, picture_);
    } catch (const ShotPathMissing& e) {
        if (!fallback_) throw;
        std::fprintf(stderr,
                     "Tarnwick: %s. This compositor tells no program where its focused window is "
                     "(wlr-foreign-toplevel names windows but gives no place): the whole screen is taken.\n",
                     e.what());
        // The replacement is permanent and leaves fallback_ null, so a later ShotPathMissing is
        // passed on to the caller. Marking the picture due again makes the next question take the
        // whole screen through the new taker.
        taker_ = std::move(fallback_);
        due_ = true;
        return std::nullopt;
    }
    held_ = true;
    return ScreenRect{0, 0, picture_.width, picture_.height};
}

std::vector<ScreenRect> WaylandScreen::windowFrames()
{
    // Only a compositor that tells the focused window (sway) lists the others.
    if (!focused_) return {};
    return swayVisibleWindows(swaySocketPath(), pictureRect());
}

const uint8_t* WaylandScreen::viewColours(const ScreenRect& source, size_t& stride)
{
    const ScreenRect picture = pictureRect();
    // held_ is false when only the hint answered, and then there are no pixels to show. The source
    // must lie wholly inside: in a 1920x1080 picture {1900, 0, 40, 10} intersects to a width of
    // 20, differs from the source and is refused.
    if (!held_ || intersect(source, picture) != source) return nullptr;
    return picture_.rowsBgrx(source, stride);
}

bool WaylandScreen::copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride)
{
    const ScreenRect picture = pictureRect();
    if (!held_ || intersect(source, picture) != source) return false;
    picture_.copyBgrx(source, dst, dstStride);
    return true;
}
