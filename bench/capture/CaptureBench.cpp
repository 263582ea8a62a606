// The capture path on the X display the benchmark runs on: grab, encode and
// write, against the floor of grab and encode alone (no file). Run it under
// tests/x11/with-xvfb --size WxH (bench/capture/compare.sh does) with a
// picture on the screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "capture/Image.h"
#include "capture/JpegEncoder.h"
#include "capture/ScreenGrab.h"
#include "settings/Options.h"
#include "tests/fixtures/TestScreen.h"

namespace {

std::string outputName(const char* ext)
{
    const char* dir = std::getenv("TW_BENCH_DIR");
    return std::string(dir ? dir : "/tmp") + "/tw-bench" + ext;
}

void captureJpegToFile(benchmark::State& state)
{
    Options settings;
    settings.jpegQuality = 80;
    const std::string name = outputName(".jpg");
    for (auto _ : state) saveScreenJpeg(false, name, settings, testScreen(), settings.jpegQuality);
    std::remove(name.c_str());
}

void captureBmpToFile(benchmark::State& state)
{
    Options settings;
    const std::string name = outputName(".bmp");
    for (auto _ : state) saveScreenBmp(false, name, settings, testScreen());
    std::remove(name.c_str());
}

// The floor: the same grab into a kept image, encoded into kept memory.
void grabEncodeJpegFloor(benchmark::State& state)
{
    Options settings;
    Image image;
    std::vector<uint8_t> encoded;
    for (auto _ : state) {
        grabScreen(false, settings, testScreen(), image);
        encodeJpeg(image, 80, encoded);
        benchmark::DoNotOptimize(encoded.data());
    }
}

// A BMP needs no encoding: its floor is the grab alone.
void grabBmpFloor(benchmark::State& state)
{
    Options settings;
    Image image;
    for (auto _ : state) {
        grabScreen(false, settings, testScreen(), image);
        benchmark::DoNotOptimize(image.row(0));
    }
}

// The floor a BMP cannot go below: the grab and its bytes reaching the file
// in one write (in screen order, so without the bottom-up row order).
void grabBmpWriteFloor(benchmark::State& state)
{
    Options settings;
    Image image;
    const std::string name = outputName(".raw");
    for (auto _ : state) {
        grabScreen(false, settings, testScreen(), image);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, image.row(0), image.byteSize()) != ssize_t(image.byteSize())) {
            state.SkipWithError("cannot write the floor's file");
            if (fd >= 0) close(fd);
            break;
        }
        close(fd);
    }
    std::remove(name.c_str());
}

}  // namespace

BENCHMARK(captureJpegToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(grabEncodeJpegFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(captureBmpToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(grabBmpFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(grabBmpWriteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
