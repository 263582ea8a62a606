// S3 destinations against a real Ceph RADOS Gateway (with-ceph starts one):
// `tarnwick upload` and Print Screen in the real tray program store the
// file as the object and deliver a link that serves it. What a bucket's
// readers see follows the acl (public-read objects are read anonymously,
// private ones refused), presigned links work until tampered with, both
// addressing styles reach the bucket, and a wrong secret or a missing
// bucket gives its sentence without the secret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/driver/ProgramDriver.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/WaitFor.h"

namespace {

struct Gateway {
    std::string endpoint, accessKey, secretKey;  // endpoint: http://127.0.0.1:PORT
};

Gateway gateway()
{
    const char* endpoint = std::getenv("TW_S3_ENDPOINT");
    const char* access = std::getenv("TW_S3_ACCESS_KEY");
    const char* secret = std::getenv("TW_S3_SECRET_KEY");
    if (!endpoint || !access || !secret) return {};
    return {endpoint, access, secret};
}

// The gateway answers virtual-hosted names under "localhost".
std::string byName(const std::string& endpoint)
{
    return "http://localhost" + endpoint.substr(endpoint.rfind(':'));
}

struct Reply {
    int status = 0;
    std::string body;
};

// An anonymous GET, as a browser given the link would send it.
Reply get(const std::string& url, const fs::path& scratch)
{
    if (url.find('\'') != std::string::npos) return {};
    const fs::path body = scratch / "got";
    const std::string status =
        shell("curl -s --max-time 10 -o '" + body.string() + "' -w '%{http_code}' '" + url + "'");
    return {std::atoi(status.c_str()), readFile(body)};
}

class Storage : public ::testing::Test {
protected:
    const Gateway gw = gateway();
    ProgramDriver app;
    const std::string capture = (app.dir() / "14.05.09.042 - 03-11-2026.jpg").string();
    std::string captureBytes;

    void SetUp() override
    {
        // Never skipped: the gateway comes with the test's command.
        ASSERT_FALSE(gw.endpoint.empty()) << "run under tests/s3/with-ceph";
        for (int i = 0; i < 200000; ++i) captureBytes += static_cast<char>((i * 7919) >> 3);
        writeFile(capture, captureBytes);
        fs::create_directories(app.dir() / "uploaders");
        app.writeConfig();
    }

    // A destination file in uploaders/ with `settings` after the gateway's own.
    void destination(const std::string& fileName, const std::string& settings, const std::string& secret = {}) const
    {
        writeFile(app.dir() / "uploaders" / fileName,
                  "[s3]\nname = Ceph test\nregion = us-east-1\naccess_key_id = " + gw.accessKey +
                      "\nsecret_access_key = " + (secret.empty() ? gw.secretKey : secret) + "\n" + settings);
    }

    // `tarnwick upload` of the capture; its link, checked to be one line.
    std::string upload(const std::string& uploader)
    {
        const auto r = app.run("upload '" + capture + "' --uploader " + uploader);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
        return r.out.empty() ? std::string() : r.out.substr(0, r.out.size() - 1);
    }
};

struct AddressingCase {
    const char* name;
    bool path;
};

TEST_F(Storage, PublicObjectIsTheFileAtTheLinkInBothAddressingStyles)
{
    const AddressingCase cases[] = {{"path", true}, {"virtual", false}};
    for (const AddressingCase& c : cases) {
        SCOPED_TRACE(c.name);
        destination(std::string(c.name) + ".s3.ini",
                    "endpoint = " + (c.path ? gw.endpoint : byName(gw.endpoint)) +
                        "\nbucket = shots\nkey = {year}/{name}.{ext}\naddressing = " + c.name + "\n");
        const std::string link = upload(std::string(c.name) + ".s3.ini");
        const std::string host = c.path ? gw.endpoint + "/shots/" : "http://shots.localhost:";
        EXPECT_EQ(link.rfind(host, 0), 0u) << link;
        EXPECT_TRUE(link.ends_with("/14.05.09.042%20-%2003-11-2026.jpg")) << link;
        const Reply r = get(link, app.dir());
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(r.body == captureBytes) << r.body.size() << " bytes served";
    }
}

TEST_F(Storage, PrivateObjectIsRefusedAndItsPresignedLinkWorksUntilTampered)
{
    destination("private.s3.ini", "endpoint = " + gw.endpoint + "\nbucket = shots\naddressing = path\nacl = private\n");
    const Reply plain = get(upload("private.s3.ini"), app.dir());
    EXPECT_EQ(plain.status, 403) << plain.body;

    destination("signed.s3.ini",
                "endpoint = " + gw.endpoint + "\nbucket = shots\naddressing = path\nacl = private\npresign_days = 7\n");
    const std::string link = upload("signed.s3.ini");
    EXPECT_NE(link.find("X-Amz-Expires=604800"), std::string::npos) << link;
    const Reply signed_ = get(link, app.dir());
    EXPECT_EQ(signed_.status, 200) << signed_.body;
    EXPECT_TRUE(signed_.body == captureBytes);

    std::string tampered = link;
    char& last = tampered.back();
    last = last == '0' ? '1' : '0';
    EXPECT_EQ(get(tampered, app.dir()).status, 403);
    std::string otherKey = link;
    otherKey.replace(otherKey.find("/shots/") + 7, 1, "x");
    EXPECT_EQ(get(otherKey, app.dir()).status, 403);
}

TEST_F(Storage, RefusalsGiveTheirSentenceWithoutTheSecret)
{
    const std::string wrongSecret = "WrongSecretWrongSecretWrongSecret0123456";
    destination("wrong-secret.s3.ini", "endpoint = " + gw.endpoint + "\nbucket = shots\naddressing = path\n",
                wrongSecret);
    destination("no-bucket.s3.ini", "endpoint = " + gw.endpoint + "\nbucket = nothere\naddressing = path\n");
    const std::pair<const char*, const char*> cases[] = {
        {"wrong-secret.s3.ini", "check secret_access_key"},
        {"no-bucket.s3.ini", "There is no bucket \"nothere\""},
    };
    for (const auto& [file, sentence] : cases) {
        const auto r = app.run("upload '" + capture + "' --uploader " + file);
        EXPECT_EQ(r.code, 1) << file;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(sentence), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(wrongSecret), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(gw.secretKey), std::string::npos) << r.err;
    }
}

TEST_F(Storage, AddedDestinationIsPrivateCheckedWithoutItsSecretAndChosenBySettings)
{
    const fs::path source = app.dir() / "ceph.s3.ini";
    writeFile(source, "[s3]\nname = Team bucket\nendpoint = " + gw.endpoint +
                          "\nregion = us-east-1\nbucket = shots\naddressing = path\naccess_key_id = " + gw.accessKey +
                          "\nsecret_access_key = " + gw.secretKey + "\n");
    const auto added = app.run("uploader add '" + source.string() + "'");
    EXPECT_EQ(added.code, 0) << added.err;
    struct stat st {};
    ASSERT_EQ(::stat((app.dir() / "uploaders" / "ceph.s3.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto checked = app.run("uploader check ceph.s3.ini");
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_EQ(checked.out.rfind("Team bucket\nPUT " + gw.endpoint + "/shots/", 0), 0u) << checked.out;
    EXPECT_EQ(checked.out.find(gw.secretKey), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("Signature=***"), std::string::npos) << checked.out;

    const auto listed = app.run("uploader list");
    EXPECT_NE(listed.out.find("ceph.s3.ini  Team bucket"), std::string::npos) << listed.out;

    // Without --uploader: server=2 and the file name in the settings.
    app.writeConfig("server=2\n[upload]\nuploader=ceph.s3.ini\n");
    const auto r = app.run("upload '" + capture + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(get(r.out.substr(0, r.out.size() - 1), app.dir()).body == captureBytes);
}

TEST_F(Storage, PrintScreenPutsTheLinkOfTheCaptureOnTheClipboard)
{
    destination("ceph.s3.ini", "endpoint = " + byName(gw.endpoint) + "\nbucket = shots\n");
    app.writeConfig(
        "server=2\ncopylink=1\nshowwindow=0\nstartwindows=0\n"
        "[general]\nfiletype=1\nuploadscreen=1\n"
        "[upload]\nuploader=ceph.s3.ini\n");
    app.start();
    ASSERT_TRUE(app.waitForTrayIcon());
    app.pressKeys("Print");
    ASSERT_TRUE(waitFor([&] { return app.clipboard().starts_with("http://shots.localhost:"); }, 30000))
        << "clipboard: " << app.clipboard();
    const auto shots = app.captures();
    ASSERT_EQ(shots.size(), 1u);
    const Reply r = get(app.clipboard(), app.dir());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body == readFile(shots[0])) << r.body.size() << " bytes served";
    EXPECT_TRUE(app.clipboard().ends_with(".jpg")) << app.clipboard();
}

}  // namespace
