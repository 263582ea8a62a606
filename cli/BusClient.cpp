#include "cli/BusClient.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <systemd/sd-bus.h>

#include "common/PrintableText.h"

namespace {

// Bus replies carry the program's messages, which quote hosts and files:
// their control characters are shown escaped.
void printLine(FILE* to, const std::string& text)
{
    std::fprintf(to, "%s\n", printableText(text).c_str());
}

// The words the bus interface takes.
const char* kindWord(CaptureKind kind)
{
    switch (kind) {
        case CaptureKind::Window:
            return "window";
        case CaptureKind::Rect:
            return "rect";
        case CaptureKind::Screen:
            break;
    }
    return "screen";
}

const char* formatWord(FormatChoice format)
{
    switch (format) {
        case FormatChoice::Bmp:
            return "bmp";
        case FormatChoice::Jpeg:
            return "jpeg";
        case FormatChoice::Configured:
            break;
    }
    return "";
}

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
struct ErrorFree {
    void operator()(sd_bus_error* e) const { sd_bus_error_free(e); }
};

// Connects to the session bus and waits for the bus to name this client, so
// that a bus that refuses us is told apart from the program's own errors.
// Empty when connected, else why not.
std::string connectSessionBus(std::unique_ptr<sd_bus, BusCloser>& bus)
{
    sd_bus* raw = nullptr;
    int r = sd_bus_open_user(&raw);
    bus.reset(raw);
    const char* unique = nullptr;
    if (r >= 0) r = sd_bus_get_unique_name(raw, &unique);
    if (r >= 0) return {};
    return std::strerror(-r);
}

}  // namespace

std::string busServiceName(const SessionDisplay& display)
{
    return "org.tarnwick.Tarnwick." + busNameSuffix(display);
}

int runClientCommand(const CommandLine& command, const std::function<int()>& captureHere)
{
    const SessionDisplay display = chooseDisplaySystem();
    if (display.name.empty()) {
        printLine(stderr, "Tarnwick cannot be reached: DISPLAY is not set.");
        return 1;
    }
    const bool capture = command.command == Command::Capture;
    // The program runs but this caller cannot talk to it (a terminal
    // without the program's bus): the capture is still wanted.
    auto captureInstead = [&](const std::string& why) {
        printLine(stderr, "Tarnwick is running but cannot be reached: " + why +
                              ". This command makes the capture itself, with the options in config.ini and "
                              "without uploading.");
        return captureHere();
    };
    std::unique_ptr<sd_bus, BusCloser> bus;
    if (const std::string problem = connectSessionBus(bus); !problem.empty()) {
        const std::string why = "no session bus (" + problem + ")";
        if (capture && captureHere) return captureInstead(why);
        printLine(stderr, "Tarnwick cannot be reached: " + why + ".");
        return 1;
    }

    const std::string name = busServiceName(display);
    // A monitor needs the newer method; without one the older call still
    // reaches a program that predates it.
    const bool onMonitor = capture && command.monitor;
    const char* method = onMonitor                              ? "CaptureMonitor"
                         : capture                              ? "Capture"
                         : command.command == Command::Settings ? "ShowSettings"
                                                                : "Quit";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::unique_ptr<sd_bus_error, ErrorFree> errorOwner(&error);
    sd_bus_message* rawReply = nullptr;
    const int r =
        onMonitor ? sd_bus_call_method(bus.get(), name.c_str(), kBusPath, kBusInterface, method, &error, &rawReply,
                                       "ssis", kindWord(command.kind), formatWord(command.format),
                                       command.quality.value_or(0), command.monitor->c_str())
        : capture
            ? sd_bus_call_method(bus.get(), name.c_str(), kBusPath, kBusInterface, method, &error, &rawReply, "ssi",
                                 kindWord(command.kind), formatWord(command.format), command.quality.value_or(0))
            : sd_bus_call_method(bus.get(), name.c_str(), kBusPath, kBusInterface, method, &error, &rawReply, "");
    const std::unique_ptr<sd_bus_message, MessageUnref> reply(rawReply);
    if (r < 0) {
        // Nothing owns the display's name on this bus: no program runs for
        // it, or it runs on another bus.
        if (sd_bus_error_has_names(&error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
            if (capture && captureHere) return captureInstead("it is not on this session bus");
            printLine(stderr, "Tarnwick is not running.");
        } else if (error.message && *error.message) {
            printLine(stderr, error.message);
        } else {
            printLine(stderr, "Tarnwick cannot be reached: " + std::string(std::strerror(-r)) + ".");
        }
        return 1;
    }
    if (capture) {
        // Success without a path would tell the caller of a file that is not
        // there.
        const char* path = nullptr;
        if (sd_bus_message_read(reply.get(), "s", &path) < 0 || !path) {
            printLine(stderr, "Tarnwick answered the capture without naming its file.");
            return 1;
        }
        printLine(stdout, path);
    }
    return 0;
}
