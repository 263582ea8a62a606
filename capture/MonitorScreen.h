#pragma once
// A screen source whose "primary screen" is the monitor a screen capture
// was asked to take (platform/MonitorChoice.h); everything else is the
// source it wraps. The grab routines then take that monitor as they take
// the primary screen: the cursor lands where it stands on it, and
// "Show taskbar on screenshot" keeps the work area's rows where the work
// area lies on it. The choice is made when the capture starts, so it sees
// the layout of that capture; a source that takes monitors itself
// (ScreenSource::takeMonitor) is left to do so. An unknown monitor name
// raises std::runtime_error listing the names there are.

#include <string>

#include "platform/ScreenSource.h"

class MonitorScreen : public ScreenSource {
public:
    MonitorScreen(ScreenSource& inner, std::string choice);

    void startCapture(bool withCursor) override;
    ScreenRect rootRect() override { return inner_.rootRect(); }
    ScreenRect primaryScreen() override;
    ScreenRect workArea() override;
    std::optional<ScreenRect> activeWindowFrame() override { return inner_.activeWindowFrame(); }
    std::vector<ScreenRect> windowFrames() override { return inner_.windowFrames(); }
    bool copyArea(const ScreenRect& source, uint8_t* dst, size_t dstStride) override
    {
        return inner_.copyArea(source, dst, dstStride);
    }
    const uint8_t* viewArea(const ScreenRect& source, size_t& stride) override
    {
        return inner_.viewArea(source, stride);
    }
    const uint8_t* viewColours(const ScreenRect& source, size_t& stride) override
    {
        return inner_.viewColours(source, stride);
    }
    void prefetchArea(const ScreenRect& source) override { inner_.prefetchArea(source); }
    std::optional<CursorImage> cursor() override { return inner_.cursor(); }
    std::vector<Monitor> monitors() override { return inner_.monitors(); }
    std::string focusedMonitor() override { return inner_.focusedMonitor(); }
    bool takeMonitor(const std::string& choice) override { return inner_.takeMonitor(choice); }
    std::optional<ScreenPoint> pointerPosition() override { return inner_.pointerPosition(); }

private:
    ScreenSource& inner_;
    std::string choice_;
    std::optional<ScreenRect> chosen_;  // made at the first question of a capture
    bool byInner_ = false;              // the source took the monitor itself
};
