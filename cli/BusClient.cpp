#include "cli/BusClient.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/SdBusLibrary.h"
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
        case CaptureKind::Region:
            return "region";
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

// Frees with the loaded library's own function.
template <class T>
using Owned = std::unique_ptr<T, std::function<void(T*)>>;

// Connects to the session bus and waits for the bus to name this client, so
// that a bus that refuses us is told apart from the program's own errors.
// Empty when connected, else why not.
std::string connectSessionBus(const SdBusLibrary& sd, sd_bus*& bus)
{
    int r = sd.openUser(&bus);
    const char* unique = nullptr;
    if (r >= 0) r = sd.getUniqueName(bus, &unique);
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
    // The program cannot be reached: a capture is made here when it may be,
    // anything else says so.
    auto unreachable = [&](const std::string& why, const std::string& text) {
        if (capture && captureHere) return captureInstead(why);
        printLine(stderr, text);
        return 1;
    };
    SdBusLibrary sd;
    std::string problem = sd.load();
    sd_bus* rawBus = nullptr;
    if (problem.empty()) problem = connectSessionBus(sd, rawBus);
    const Owned<sd_bus> bus(rawBus, [&sd](sd_bus* b) { sd.flushCloseUnref(b); });
    if (!problem.empty()) {
        const std::string why = "no session bus (" + problem + ")";
        return unreachable(why, "Tarnwick cannot be reached: " + why + ".");
    }

    const std::string name = busServiceName(display);
    // A capture with --delay, --clipboard or --monitor goes through
    // CaptureWith; a plain one through Capture, which every running version
    // answers.
    const bool withOptions = capture && (command.clipboard || command.delaySeconds != 0 || command.monitor);
    const char* method = withOptions                            ? "CaptureWith"
                         : capture                              ? "Capture"
                         : command.command == Command::Settings ? "ShowSettings"
                                                                : "Quit";
    const auto unref = [&sd](sd_bus_message* m) { sd.messageUnref(m); };
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const Owned<sd_bus_error> errorOwner(&error, [&sd](sd_bus_error* e) { sd.errorFree(e); });
    sd_bus_message* rawCall = nullptr;
    int r = sd.newMethodCall(bus.get(), &rawCall, name.c_str(), kBusPath, kBusInterface, method);
    const Owned<sd_bus_message> call(rawCall, unref);
    // The map's count says how many entries are read: "monitor" goes last so
    // that it is left out when not given.
    if (r >= 0 && withOptions)
        r = sd.append(call.get(), "ssia{sv}", kindWord(command.kind), formatWord(command.format),
                      command.quality.value_or(0), command.monitor ? 3 : 2, "delay", "u",
                      uint32_t(command.delaySeconds), "clipboard", "b", int(command.clipboard), "monitor", "s",
                      command.monitor ? command.monitor->c_str() : "");
    else if (r >= 0 && capture)
        r = sd.append(call.get(), "ssi", kindWord(command.kind), formatWord(command.format),
                      command.quality.value_or(0));
    sd_bus_message* rawReply = nullptr;
    // The reply of a delayed capture comes after the delay: the bus's usual
    // 25 s would end the wait before a long delay has. A region waits for the
    // user, who may take minutes: no timeout then (the program answers when
    // its picker closes).
    const uint64_t timeoutUsec = capture && command.kind == CaptureKind::Region ? UINT64_MAX
                                 : withOptions ? (uint64_t(command.delaySeconds) + 30) * 1000000
                                               : 0;  // 0: the bus's default
    if (r >= 0) r = sd.call(bus.get(), call.get(), timeoutUsec, &error, &rawReply);
    const Owned<sd_bus_message> reply(rawReply, unref);
    if (r < 0) {
        if (sd.errorHasName(&error, kBusCancelledError)) {
            printLine(stderr, kCancelledText);
            return kCancelledExit;
        }
        // Nothing owns the display's name on this bus: no program runs for
        // it, or it runs on another bus.
        if (sd.errorHasName(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
            sd.errorHasName(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
            return unreachable("it is not on this session bus", "Tarnwick is not running.");
        printLine(stderr, error.message && *error.message
                              ? std::string(error.message)
                              : "Tarnwick cannot be reached: " + std::string(std::strerror(-r)) + ".");
        return 1;
    }
    if (capture) {
        // Success without a path would tell the caller of a file that is not
        // there.
        const char* path = nullptr;
        if (sd.read(reply.get(), "s", &path) < 0 || !path) {
            printLine(stderr, "Tarnwick answered the capture without naming its file.");
            return 1;
        }
        printLine(stdout, path);
    }
    return 0;
}
