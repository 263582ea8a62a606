// The launcher's one-shot captures as whole processes: a copy of it in a
// scratch folder (its config.ini and screenshots/ beside it) against a known
// picture on the test's own X server. Files are checked pixel for pixel
// (BMP) or byte for byte against the resident program's encoder (JPEG).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "capture/JpegEncoder.h"
#include "capture/ScreenGrab.h"
#include "settings/Options.h"
#include "tests/capture/CaptureChecks.h"
#include "tests/cli/CliPictures.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/TestScreen.h"
#include "tests/fixtures/X11Probe.h"

namespace {

// Runs a copy of the launcher as a child process and checks its exit status, its output and the
// files or clipboard it leaves, against a root picture whose pixels are known. Each test has its
// own scratch folder with the copy in it, while one X11Probe serves the whole suite. A test writes
// a config if it needs one, sets up the pointer or picture, starts the command and compares the
// result with that picture. Because the screen is shared, a test that changes the root picture has
// to put desktop back before it ends.
std::string readText(const std::string& file)
{
    const auto bytes = readBytes(file);
    return {bytes.begin(), bytes.end()};
}

// A status of -1 means the process did not exit by itself, for example because a signal ended it;
// a real exit code is never negative.
struct ProcessRun {
    int status = -1;
    std::string out, err;
};

class OneShotX11Test : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        x = new X11Probe;
        x->setRootPicture(desktop);
    }
    static void TearDownTestSuite() { delete x; }

    // The pointer is put back for each test because the screen outlives the test, and the
    // rectangle test moves the pointer.
    void SetUp() override
    {
        fs::copy_file(TARNWICK_EXE, exe());
        x->movePointer(5, 5);
    }

    std::string exe() const { return dir / "tarnwick"; }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a command starts.
    void config(const std::string& text) const { std::ofstream(dir / "config.ini") << text; }

    // Output goes to files, not pipes. The parent can thus wait first and read afterwards without
    // the child blocking on a full pipe, even when it writes a whole image, and a clipboard owner
    // that inherits the descriptors cannot hold up the reading.
    ProcessRun run(const std::vector<std::string>& args) const
    {
        const std::string out = dir / "stdout", err = dir / "stderr", program = exe();
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            if (chdir(dir.path().c_str()) != 0) _exit(126);  // relative paths land in the scratch folder
            // execv wants pointers to non-const characters but does not change them, hence the
            // casts. The strings live in program and args, which outlast the call, and the list
            // has to end with a null pointer.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed; the test then sees status 127. _exit keeps the
            // forked copy of the test program from running its exit handlers.
            _exit(127);
        }
        ProcessRun r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    // The JPEG the resident program writes for the same screen.
    static std::vector<uint8_t> residentJpeg(int quality)
    {
        Options settings;
        Image image;
        // Takes the screen as it is at this call, so the picture must not have changed since the
        // command captured it.
        grabScreen(false, settings, testScreen(), image);
        std::vector<uint8_t> bytes;
        encodeJpeg(image, quality, bytes);
        return bytes;
    }

    static X11Probe* x;
    ScratchFolder dir;
};
X11Probe* OneShotX11Test::x = nullptr;

TEST_F(OneShotX11Test, CaptureIsNamedAndPlacedByTheOptionsAndItsPathPrinted)
{
    const std::string name = R"(\d\d\.\d\d\.\d\d\.\d\d\d - \d\d-\d\d-\d{4})";
    struct Case {
        const char* ini;  // config.ini; null: none
        std::vector<std::string> args;
        std::string folder, ext;
        int quality;  // 0: BMP
    };
    // Without a usable config the quality is 80. compression=5 stands for quality 50, and
    // --quality 30 wins over it. filetype=0 selects BMP unless --jpeg is given, and with --bmp the
    // quality has no effect on the pixels.
    const Case cases[] = {
        {nullptr, {"capture", "screen"}, "screenshots/", ".jpg", 80},
        {"\x01\xff[general\nfiletype=zz\n", {"capture", "screen"}, "screenshots/", ".jpg", 80},  // damaged
        {"[general]\nfiletype=0\ncompression=5\n[settings]\nscreendir=%program%/shots/here/\n",
         {"capture", "screen"},
         "shots/here/",
         ".bmp",
         0},
        {"[general]\nfiletype=0\ncompression=5\n", {"capture", "screen", "--jpeg"}, "screenshots/", ".jpg", 50},
        {"[general]\ncompression=5\n", {"capture", "screen", "--quality", "30"}, "screenshots/", ".jpg", 30},
        {nullptr, {"capture", "screen", "--bmp", "--quality", "30"}, "screenshots/", ".bmp", 0},
        {nullptr, {"capture", "window", "--bmp"}, "screenshots/", ".bmp", 0},  // no window: the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A case with a null ini must run without a config, so the one from the case before is
        // removed.
        fs::remove(dir / "config.ini");
        if (c.ini) config(c.ini);
        const ProcessRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::smatch m;
        // regex_match has to cover the whole output, so exactly one path and one newline may be
        // printed. The inner replace turns ".jpg" into "\.jpg", so that its dot matches only a
        // dot.
        ASSERT_TRUE(std::regex_match(r.out, m,
                                     std::regex(dir.path().string() + "/" + c.folder + name +
                                                std::regex_replace(c.ext, std::regex("\\."), "\\.") + "\n")))
            << r.out;
        const std::string file = r.out.substr(0, r.out.size() - 1);
        // BMP is lossless and can be compared with the known picture. JPEG is not, so its bytes
        // are compared with those the encoder gives for the same screen and quality.
        if (c.quality == 0)
            expectPixels(readBmp(file), desktop);
        else
            EXPECT_TRUE(readBytes(file) == residentJpeg(c.quality));
        fs::remove(file);
        if (c.ini) {
            EXPECT_EQ(readText(dir / "config.ini"), c.ini) << "config.ini is never written";
        }
    }
}

TEST_F(OneShotX11Test, RectIsTheTrackedRectangleNow)
{
    struct Case {
        const char* rect;
        int pointerX, pointerY;
        int left, top;
    };
    // With followmouse the rectangle is centred on the pointer: 500 - 200/2 = 400 and 400 - 120/2
    // = 340. In the last case the centre would give a left edge of 3 - 100 = -97 and a bottom edge
    // below the screen, so the rectangle is moved to 0 and height - 120 and keeps its full size.
    const Case cases[] = {
        {"followmouse=0\nx=100\ny=50\nwidth=200\nheight=120\n", 5, 5, 100, 50},
        {"followmouse=1\nwidth=200\nheight=120\n", 500, 400, 400, 340},
        {"followmouse=1\nwidth=200\nheight=120\n", 3, x->height() - 1, 0, x->height() - 120},  // pushed on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        config(std::string("[rect]\n") + c.rect);
        // Set before the command starts, since the command has to find the pointer there by
        // itself.
        x->movePointer(c.pointerX, c.pointerY);
        const std::string file = dir / "rect.bmp";
        const ProcessRun r = run({"capture", "rect", "--bmp", "--output", file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, file + "\n");
        const Picture p = readBmp(file);
        EXPECT_EQ(p.width, 200);
        EXPECT_EQ(p.height, 120);
        // Pixel (0, 0) of the file has to equal desktop at (left, top).
        expectPixels(p, desktop, c.left, c.top);
    }
}

TEST_F(OneShotX11Test, OutputDashGivesTheImageBytesOnStandardOutput)
{
    const ProcessRun toFile = run({"capture", "screen", "--jpeg", "--output", "relative.jpg"});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    // A relative path is written where the caller stands and printed in full.
    EXPECT_EQ(toFile.out, dir / "relative.jpg\n");
    const auto fileBytes = readBytes(dir / "relative.jpg");
    for (const char* format : {"--jpeg", "--bmp"}) {
        SCOPED_TRACE(format);
        const ProcessRun r = run({"capture", "screen", format, "--output", "-"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (std::string(format) == "--jpeg") {
            // Equal bytes also show that no path or other text was mixed into the image on
            // standard output.
            EXPECT_TRUE(std::vector<uint8_t>(r.out.begin(), r.out.end()) == fileBytes);
        } else {
            std::ofstream(dir / "piped.bmp", std::ios::binary) << r.out;
            expectPixels(readBmp(dir / "piped.bmp"), desktop);
        }
    }
    // With --output given, in either form, the default folder is not even created.
    EXPECT_FALSE(fs::exists(dir / "screenshots"));
}

TEST_F(OneShotX11Test, FailuresGiveTheErrorTextAndExitCodes)
{
    // An ordinary file where the configured folder path needs a folder, which makes the first case
    // fail with "Not a directory".
    std::ofstream(dir / "plainfile") << "x";
    struct Case {
        const char* ini;
        std::vector<std::string> args;
        int status;
        std::string err;  // regex
    };
    // Status 1 is for a capture that failed, status 2 for a command line that was not understood,
    // which also prints the usage line. The large rectangle asks for 100000 x 100000, or ten
    // thousand million pixels. In these patterns a dot does not match a newline, so each ".*"
    // stays within one line.
    const Case cases[] = {
        {"[settings]\nscreendir=%program%/plainfile/sub/\n",
         {"capture", "screen"},
         1,
         "Cannot create file \"" + dir.path().string() + "/plainfile/sub/[^\"]+\\.jpg\"\\. Not a directory\n"},
        {"",
         {"capture", "screen", "--output", "/sys/oneshot.bmp", "--bmp"},
         1,
         "Cannot create file \"/sys/oneshot.bmp\"\\. .+\n"},
        {"[rect]\nfollowmouse=0\nwidth=100000\nheight=100000\n",
         {"capture", "rect", "--output", "big.jpg"},
         1,
         "Out of system resources\n"},
        {"", {"capture", "everything"}, 2, "tarnwick: unknown capture kind 'everything'\nusage: tarnwick .*\n"},
        {"", {"capture", "screen", "--quality", "5"}, 2, "tarnwick: --quality takes .*\nusage: tarnwick .*\n"},
        {"", {"--verbose"}, 2, "tarnwick: unknown command '--verbose'\nusage: tarnwick .*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        config(c.ini);
        const ProcessRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
    }
    // The failed captures must leave neither an image file nor a folder behind.
    EXPECT_FALSE(fs::exists(dir / "big.jpg"));
    EXPECT_FALSE(fs::exists(dir / "plainfile/sub"));
}

// Processes running the test's copy of the launcher (the clipboard's owner
// once the command has ended).
int processesOf(const std::string& exe)
{
    // Entries of /proc that are not processes, or whose exe link cannot be read, give an error
    // code and an empty path, which matches nothing. The scratch path belongs to one test, so
    // other copies of the launcher are not counted.
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == exe) ++count;
    }
    return count;
}

// The clipboard's image/png as another program pastes it.
QImage pastedPicture()
{
    // If nothing can be pasted, the image is null and the size check in expectPicture reports it.
    const std::string png = shell("xclip -selection clipboard -t image/png -o 2>/dev/null");
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
}

// Copies the pasted image row by row into a Picture, dropping the alpha byte, so that the check
// for BMP files serves here too. dx and dy say where in the expected picture the top left pixel
// lies. A failed size check leaves only this function; the calling test goes on.
void expectPicture(const QImage& pasted, int width, int height, const std::function<uint32_t(int, int)>& expected,
                   int dx = 0, int dy = 0)
{
    ASSERT_EQ(pasted.size(), QSize(width, height));
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels.push_back(pasted.pixel(x, y) & 0xFFFFFF);
    expectPixels(p, expected, dx, dy);
}

TEST_F(OneShotX11Test, ClipboardHoldsThePictureAfterTheCommandHasEnded)
{
    config("[rect]\nfollowmouse=0\nx=100\ny=50\nwidth=200\nheight=120\n");
    const ProcessRun rect = run({"capture", "rect", "--clipboard"});  // a JPEG file; the paste is lossless
    ASSERT_EQ(rect.status, 0) << rect.err;
    EXPECT_TRUE(fs::exists(rect.out.substr(0, rect.out.size() - 1)));
    // run() has already waited for the command itself, so the one process left is the clipboard's
    // owner.
    EXPECT_EQ(processesOf(exe()), 1) << "the owner stays after the command";
    const std::string targets = shell("xclip -selection clipboard -t TARGETS -o");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    expectPicture(pastedPicture(), 200, 120, desktop, 100, 50);
    expectPicture(pastedPicture(), 200, 120, desktop, 100, 50);  // pasted as often as wanted

    // Another program's copy ends the owner.
    shell("echo text | xclip -selection clipboard >/dev/null 2>&1");
    // The owner learns of its loss through the X server and ends a little later, so this polls for
    // up to 100 x 50 ms, or 5 seconds.
    for (int i = 0; i < 100 && processesOf(exe()) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(processesOf(exe()), 0);
}

TEST_F(OneShotX11Test, LargePicturesArePastedInPieces)
{
    // Noise does not compress: the PNG is far larger than one piece.
    std::mt19937 random(7);
    // Widened to size_t before multiplying, so the pixel count is not computed in int. The fixed
    // seed gives the same noise on every run.
    std::vector<uint32_t> noise(size_t(x->width()) * x->height());
    for (uint32_t& p : noise) p = random() & 0xFFFFFF;
    const auto noisy = [&](int px, int py) { return noise[size_t(py) * x->width() + px]; };
    x->setRootPicture(noisy);
    const ProcessRun r = run({"capture", "screen", "--bmp", "--clipboard", "--output", dir / "noise.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = shell("xclip -selection clipboard -t image/png -o 2>/dev/null");
    // 4 MiB. Noise takes about three bytes a pixel, so the screen needs roughly 1.4 million pixels
    // or more; 1920 x 1080 gives about 6 MB.
    EXPECT_GT(png.size(), size_t(4) << 20);
    expectPicture(QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"), x->width(),
                  x->height(), noisy);
    expectPixels(readBmp(dir / "noise.bmp"), noisy);
    // Another program takes the clipboard so that the owner ends and does not outlive the test.
    shell("echo text | xclip -selection clipboard >/dev/null 2>&1");
    x->setRootPicture(desktop);
}

TEST_F(OneShotX11Test, DelayWaitsBeforeThePictureIsTaken)
{
    const std::string file = dir / "later.bmp";
    const std::string program = exe();
    // Forked here and not through run(), which would return only after the command had ended; the
    // screen has to change while it is waiting.
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), "capture", "screen", "--bmp", "--delay", "2", "--output", file.c_str(),
              nullptr);
        _exit(127);
    }
    // What is on screen once the command has started is what it captures.
    const auto changed = [](int px, int py) { return desktop(px + 1, py) ^ 0x808080; };
    // This has to finish within the two seconds of delay. A command that captured at once could
    // still find the old picture.
    x->setRootPicture(changed);
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectPixels(readBmp(file), changed);
    x->setRootPicture(desktop);
}

TEST_F(OneShotX11Test, VersionAndHelp)
{
    const ProcessRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tarnwick ") + TARNWICK_VERSION + "\n");
    const ProcessRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 looks only at the start, so this asks whether the text begins with the
    // usage line.
    EXPECT_EQ(help.out.rfind("usage: tarnwick ", 0), 0u);
    EXPECT_NE(help.out.find("\n  tarnwick capture "), std::string::npos);
}

// A one-shot capture is the launcher's hot path: it loads neither Qt nor the
// bus library, which only a command for the running program needs, nor the
// Wayland client library on X11, nor libpng, which only a picture for the
// clipboard needs, nor the shared C++ runtime, whose loading
// and binding cost more than the rest of its start (the dynamic loader lists
// every library it opens).
TEST_F(OneShotX11Test, OneShotLoadsOnlyWhatItNeeds)
{
    // Set in the test process, because the child inherits it through fork and exec. The loader
    // then reports on standard error, which run() collects. It is unset straight after the run, as
    // other tests expect that stream to be empty.
    setenv("LD_DEBUG", "files", 1);
    const ProcessRun r = run({"capture", "screen", "--jpeg", "--output", "shot.jpg"});
    unsetenv("LD_DEBUG");
    EXPECT_EQ(r.status, 0) << r.err;
    // Proves that the loader did report. Without this, the checks below would also pass on an
    // empty text.
    EXPECT_NE(r.err.find("file=libc.so.6"), std::string::npos) << "the loader said nothing:\n" << r.err;
    // The names carry no version suffix, so a library is found whatever its version.
    for (const char* library : {"libQt6", "libsystemd", "libwayland", "libffi", "libpng", "libstdc++"})
        EXPECT_EQ(r.err.find(library), std::string::npos) << library << " was loaded:\n" << r.err;
}

}  // namespace
