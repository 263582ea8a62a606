// Times the capture request as the resident program runs it: in one
// process, request after request, each writing a new file. Prints the
// median milliseconds per capture of the runs after the first (the first
// opens the display connection and touches the buffers).
//   capture_loop jpeg|bmp RUNS FOLDER
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "capture/CaptureAction.h"
#include "platform/x11/X11Screen.h"
#include "settings/Options.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s jpeg|bmp RUNS FOLDER\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1];
    const int runs = std::max(2, std::atoi(argv[2]));
    Options settings;
    settings.screenDir = std::string(argv[3]) + "/";
    settings.jpeg = format == "jpeg";
    settings.jpegQuality = 80;
    X11Screen screen;
    std::vector<double> ms;
    try {
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::string name = captureRequest(false, settings, screen);
            const auto end = std::chrono::steady_clock::now();
            std::remove(name.c_str());  // outside the timing, keeps the disk use flat
            if (i > 0) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "capture failed: %s\n", e.what());
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.3f\n", ms[ms.size() / 2]);
    return 0;
}
