// `upload` and `uploader add|check|list` as the tray program runs them
// without a display: what they print, where, and their exit codes; never a
// token. Uploads go to a scripted host on 127.0.0.1.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QTextStream>
#include <filesystem>

#include "app/UploaderCommands.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/upload/TestServer.h"

namespace fs = std::filesystem;

namespace {

// Planted in the uploader files below as a key, a header value, an argument and a password. run()
// searches both output streams for this exact text, so a new test file must embed this constant,
// not a token of its own, to be covered by that check.
const std::string kToken = "tok-secret-5f4e3d2c1b";

// Builds an uploader file that passes the check, with the token in two places: the query of the
// RequestURL and the Authorization header. The name is pasted into the JSON unescaped, so it must
// hold no quote or backslash.
std::string usableFile(const std::string& name)
{
    return R"({"Version": "14.0.0", "Name": ")" + name + R"(", "RequestURL": "https://pics.example.test/api?key=)" +
           kToken +
           R"(", "Body": "MultipartFormData", "FileFormName": "image", "Arguments": {"album": "screens"},
              "Headers": {"Authorization": "Bearer )" +
           kToken + R"("}, "URL": "{json:url}"})";
}

// Asks the user a question, and carries the token in that very argument.
const std::string kUnusable =
    R"({"Version": "14.0.0", "Name": "Asker", "RequestURL": "https://a.example.test/", "Body": "MultipartFormData",
        "FileFormName": "file", "Arguments": {"caption": "{input})" +
    kToken + R"("}, "URL": "{response}"})";

// What one command left behind. The code starts at -1 so that a result that was not filled in
// cannot pass for the 0 or 1 the tests expect.
struct Outcome {
    int code = -1;
    QString out, err;
};

// Gives each test its own scratch folder, with config.ini and the uploaders folder side by side in
// it. Neither exists at the start: a test makes them through config() and put(), or lets `uploader
// add` do its work, so the state of a fresh installation can be tested too.
class UploaderCommandsTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path uploaders = dir.path() / "uploaders";

    // Takes the arguments through the real command line parser, then runs the command with string
    // streams in place of standard output and standard error. The token check sits here so that
    // each command a test runs is covered without asking for it. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value; after a failed parse the command
    // therefore still runs.
    Outcome run(const std::vector<std::string>& args)
    {
        const ParsedCommandLine parsed = parseCommandLine(args);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        Outcome r;
        QTextStream out(&r.out), err(&r.err);
        r.code = runUploaderCommand(parsed.line, dir / "config.ini", out, err);
        EXPECT_FALSE(r.out.contains(QString::fromStdString(kToken))) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(QString::fromStdString(kToken))) << r.err.toStdString();
        return r;
    }
    // Tests call this again between runs to change the settings; run() passes the path of the file
    // anew each time.
    void config(const std::string& text) { writeFile(dir / "config.ini", text); }
    // Places a file in the uploaders folder directly, without the checks of `uploader add`, so
    // that unusable files can be put there as well.
    void put(const std::string& name, const std::string& text)
    {
        fs::create_directories(uploaders);
        writeFile(uploaders / name, text);
    }
};

TEST_F(UploaderCommandsTest, UploadFailuresAreClearAndOnStandardError)
{
    // Only the first three bytes are those of a JPEG; the rest is plain text that is easy to find
    // again in a request.
    writeFile(dir / "shot.jpg", "\xff\xd8\xff jpeg");
    const std::string shot = dir / "shot.jpg";
    // A port with no listener, so that connecting is refused at once and the test needs no host.
    const std::string unreachable = "127.0.0.1:" + std::to_string(unusedPort());
    struct Case {
        std::string ini;
        std::vector<std::string> args;
        std::string error;
    };
    // Each error is compared as the start of what is printed, so a message may go on after the
    // part given here.
    const Case cases[] = {
        {"[settings]\nserver=-1\n", {"upload", shot}, "No image host is chosen: choose one in the settings window"},
        {"[settings]\nserver=2\n[upload]\nuploader=gone.sxcu\n",
         {"upload", shot},
         "The uploader \"gone.sxcu\" chosen in the settings is not in " + (dir / "uploaders")},
        {"[settings]\nserver=1\n", {"upload", dir / "missing.jpg"}, "Cannot read " + (dir / "missing.jpg")},
        {"[settings]\nserver=1\n", {"upload", shot, "--uploader", "nothing"}, "No uploader \"nothing\" in"},
        // A stored name that climbs out of the folder is refused, not followed.
        {"[settings]\nserver=2\n[upload]\nuploader=../outside.sxcu\n",
         {"upload", shot},
         "The uploader \"../outside.sxcu\" chosen in the settings is not a file name in " + (dir / "uploaders")},
        // Printed on one line: its line break is a control character too.
        {"[settings]\nserver=1\n[upload]\nserver1=" + unreachable + "\n",
         {"upload", shot},
         "Socket Error # 10061\\r\\nConnection refused."},
    };
    // A well-formed uploader just outside the folder. If the stored name were followed, the upload
    // would get as far as the unreachable host and fail with a socket error, so the expected
    // message shows that the name itself was refused.
    writeFile(dir / "outside.sxcu", R"({"Version": "14.0.0", "RequestURL": "http://)" + unreachable +
                                        R"(/", "Body": "Binary", "URL": "{response}"})");
    fs::create_directories(uploaders);  // so that "../outside.sxcu" would reach that file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        config(c.ini);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.startsWith(QString::fromStdString(c.error))) << r.err.toStdString();
    }
}

TEST_F(UploaderCommandsTest, UploadPrintsTheLinkFromTheChosenHost)
{
    TestServer host;
    // The link is taken from the href in the page. Its host need not exist, since the command only
    // prints the link.
    host.script("HTTP/1.1 200 OK", {"Content-Type: text/html"},
                "<p style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='http://h/i/abc.jpg'>link</a>");
    config("[settings]\nserver=1\n[upload]\nserver1=" + host.host().toStdString() + "\ntimeout=5\n");
    writeFile(dir / "shot.jpg", "\xff\xd8\xff jpeg");
    const Outcome r = run({"upload", dir / "shot.jpg"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "http://h/i/abc.jpg\n");
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(host.requests().size(), 1u);
    // The file's bytes must stand unchanged in the request body, including those that are not
    // valid text.
    EXPECT_NE(host.requests()[0].find("\xff\xd8\xff jpeg"), std::string::npos);
}

TEST_F(UploaderCommandsTest, UploadGoesThroughTheChosenOrTheGivenUploader)
{
    TestServer host;
    // The link is read from data.link and the complaint from error, matching the two shapes of
    // reply scripted below. The replies are used up in order, one for each upload.
    put("shelf.sxcu", R"({"Version": "14.0.0", "Name": "Shelf", "RequestURL": ")" + host.url("/api").toStdString() +
                          R"(", "Body": "Binary", "Headers": {"X-Token": ")" + kToken +
                          R"("}, "URL": "{json:data.link}", "ErrorMessage": "{json:error}"})");
    writeFile(dir / "shot.jpg", "\xff\xd8\xff jpeg");
    const std::string json = "Content-Type: application/json";
    host.script("HTTP/1.1 200 OK", {json}, R"({"data": {"link": "http://h/one.jpg"}})");
    host.script("HTTP/1.1 200 OK", {json}, R"({"data": {"link": "http://h/two.jpg"}})");
    // A host that echoes the token in its complaint.
    host.script("HTTP/1.1 401 Unauthorized", {json}, R"({"error": "bad token )" + kToken + R"("})");

    config("[settings]\nserver=2\n[upload]\nuploader=shelf.sxcu\n");
    Outcome r = run({"upload", dir / "shot.jpg"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "http://h/one.jpg\n");

    // With -1 no host is chosen, which fails a plain upload, so success here shows that --uploader
    // works without the setting. The name is given without its extension and still finds
    // shelf.sxcu.
    config("[settings]\nserver=-1\n");
    r = run({"upload", dir / "shot.jpg", "--uploader", "shelf"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "http://h/two.jpg\n");

    // The same uploader given by its full path. This upload gets the 401 reply, and the host's own
    // message is printed with the token masked.
    r = run({"upload", dir / "shot.jpg", "--uploader", uploaders / "shelf.sxcu"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.startsWith("bad token ***")) << r.err.toStdString();

    ASSERT_EQ(host.requests().size(), 3u);
    for (const std::string& request : host.requests()) {
        // rfind with position 0 matches only at the very start, so this tests a prefix.
        EXPECT_EQ(request.rfind("POST /api HTTP/1.1\r\n", 0), 0u) << request;
        EXPECT_NE(request.find("X-Token: " + kToken), std::string::npos) << request;
    }
}

TEST_F(UploaderCommandsTest, CheckPrintsThePlanMaskedOrTheReasons)
{
    writeFile(dir / "good.sxcu", usableFile("Pictures"));
    Outcome r = run({"uploader", "check", dir / "good.sxcu"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Values are masked whether or not they are secret: the album is "screens" in the file but
    // prints as ***. The file field is matched only up to its value, which depends on the clock
    // and is checked by the pattern below.
    for (const char* line : {"Pictures\n", "Method: POST\n", "URL: https://pics.example.test/api?key=***\n",
                             "Header: Authorization: ***\n", "Field: album = ***\n", "File field: image = "})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " in\n" << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(R"(image = \d\d\.\d\d\.\d\d\.\d\d\d - \d\d-\d\d-\d{4}\.jpg)")))
        << r.out.toStdString();

    writeFile(dir / "asker.sxcu", kUnusable);
    r = run({"uploader", "check", dir / "asker.sxcu"});
    // A file that was read but cannot be used has its own exit code; a missing file, further down,
    // gives 1.
    EXPECT_EQ(r.code, kUnusableUploaderExit);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains("asks the user a question")) << r.err.toStdString();

    r = run({"uploader", "check", dir / "missing.sxcu"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("There is no uploader file")) << r.err.toStdString();
}

// The password of user:password@ in the RequestURL, also where a template
// makes the host, so that the host stands for the missing Name.
TEST_F(UploaderCommandsTest, ListAndCheckNeverShowThePasswordOfTheHost)
{
    // The first host holds a template, which the list must show as written, not filled in with one
    // of its choices.
    for (const std::string host : {"{random:eu|us}.pics.example.test", "pics.example.test"}) {
        SCOPED_TRACE(host);
        put("creds.sxcu", R"({"Version": "14.0.0", "RequestURL": "https://alice:)" + kToken + "@" + host +
                              R"(/up", "Body": "Binary", "URL": "{json:url}"})");
        Outcome r = run({"uploader", "list"});  // run() checks that the password shows nowhere
        EXPECT_EQ(r.code, 0);
        // The row starts with two spaces instead of "* " because no settings were written, so no
        // uploader is chosen.
        EXPECT_TRUE(r.out.contains(QStringLiteral("  creds.sxcu  %1\n").arg(QString::fromStdString(host))))
            << r.out.toStdString();
        r = run({"uploader", "check", uploaders / "creds.sxcu"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("URL: https://")) << r.out.toStdString();
    }
}

TEST_F(UploaderCommandsTest, AddCopiesUsableFilesAndListMarksTheChosenOne)
{
    // The uploaders folder does not exist yet; listing must cope with that and not only with an
    // empty folder.
    EXPECT_EQ(run({"uploader", "list"}).out,
              QStringLiteral("No uploaders in %1.\n").arg(QString::fromStdString(uploaders.string())));

    writeFile(dir / "pics.sxcu", usableFile("Pictures"));
    writeFile(dir / "asker.sxcu", kUnusable);
    Outcome r = run({"uploader", "add", dir / "pics.sxcu"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Added pics.sxcu in %1.\n").arg(QString::fromStdString(uploaders.string())));
    // Adding the same file name a second time overwrites the copy and says so.
    EXPECT_TRUE(run({"uploader", "add", dir / "pics.sxcu"}).out.startsWith("Replaced pics.sxcu in "));
    r = run({"uploader", "add", dir / "asker.sxcu"});
    EXPECT_EQ(r.code, kUnusableUploaderExit);
    EXPECT_TRUE(r.err.contains("asks the user a question")) << r.err.toStdString();
    // A refused file must leave no copy behind.
    EXPECT_FALSE(fs::exists(uploaders / "asker.sxcu"));
    EXPECT_EQ(run({"uploader", "add", dir / "missing.sxcu"}).code, 1);

    put("broken.sxcu", kUnusable);  // put there by hand
    config("[settings]\nserver=2\n[upload]\nuploader=pics.sxcu\n");
    r = run({"uploader", "list"});
    EXPECT_EQ(r.code, 0);
    const QString expected =
        QStringLiteral("Uploaders in %1 (* chosen):\n").arg(QString::fromStdString(uploaders.string())) +
        "  broken.sxcu  Asker (cannot be used: ";
    EXPECT_TRUE(r.out.startsWith(expected)) << r.out.toStdString();
    // Names are padded to the longest one: broken.sxcu has 11 characters and pics.sxcu 9, so two
    // spaces of padding and two of gap make the four before the title.
    EXPECT_TRUE(r.out.endsWith("\n* pics.sxcu    Pictures\n")) << r.out.toStdString();

    // The chosen file gone: still shown as the choice.
    fs::remove(uploaders / "pics.sxcu");
    EXPECT_TRUE(run({"uploader", "list"}).out.endsWith("\n* pics.sxcu    (missing)\n"));
    // A stored name outside the folder is no choice there, as uploads see it.
    writeFile(dir / "pics.sxcu", usableFile("Pictures"));
    // The name leads to a file that exists and is usable, so the note in the list can only come
    // from the name. At 12 characters it is now the longest, which leaves just the gap of two
    // spaces.
    config("[settings]\nserver=2\n[upload]\nuploader=../pics.sxcu\n");
    r = run({"uploader", "list"});
    EXPECT_TRUE(r.out.endsWith("\n* ../pics.sxcu  (not a file name in the folder)\n")) << r.out.toStdString();
}

}  // namespace
