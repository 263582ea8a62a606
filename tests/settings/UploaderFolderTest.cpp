// The uploaders folder: what it lists, how an uploader is found by name or
// path, and adding files privately, replacing one of the same name.
#include <gtest/gtest.h>

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fixtures/ScratchFolder.h"
#include "upload/custom/UploaderFile.h"
#include "upload/custom/UploaderFolder.h"

namespace {

// Builds the JSON of an uploader the tests expect to be accepted. Name and token are pasted in
// unescaped, so neither may hold a quote or a backslash. Another token changes the content but not
// the name, which is how the replacing test tells the new file from the old one.
std::string usableFile(const std::string& name, const std::string& token = "tok-0123456789")
{
    return R"({"Version": "14.0.0", "Name": ")" + name +
           R"(", "RequestURL": "https://pics.example.test/api", "Body": "MultipartFormData",
              "FileFormName": "file", "Headers": {"Authorization": ")" +
           token + R"("}, "URL": "{json:url}"})";
}

// Asks the user for a value, which no capture can wait for.
const std::string kUnusable =
    R"({"Version": "14.0.0", "Name": "Asker", "RequestURL": "https://a.example.test/", "Body": "MultipartFormData",
        "FileFormName": "file", "Arguments": {"caption": "{input}"}, "URL": "{response}"})";

// Gives the permission bits without the file type. When stat fails the result is 0, so a missing
// file fails a comparison with 0600 or 0700.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The members are initialised in the order written, so dir must stay first: folderPath and folder
// are both built from it.
class UploaderFolderTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::string folderPath = dir / "conf/uploaders";
    UploaderFolder folder = UploaderFolder::besideConfig(dir / "conf/config.ini");

    // Writes straight into the folder without going through folder.add, so a test can place files
    // that add would refuse or give another name.
    void put(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(folderPath);
        writeFile(folderPath + "/" + name, text);
    }
};

// The expected order is by file name without regard to case: a case-sensitive sort would put
// Upper.SXCU first, and a sort by display name would put Asker first.
TEST_F(UploaderFolderTest, ListsTheSxcuFilesByFileNameWithTheirNamesAndWhetherUsable)
{
    EXPECT_EQ(folder.path().toStdString(), folderPath);
    EXPECT_TRUE(folder.list().empty()) << "no folder yet";

    put("b.sxcu", usableFile("Zeta"));
    put("a.sxcu", usableFile(""));  // no Name: its host
    put("Upper.SXCU", usableFile("Shouting"));
    put("asker.sxcu", kUnusable);
    put("notes.txt", usableFile("Not an uploader"));
    // A directory with the right suffix; it has no row below, so the suffix alone must not get it
    // listed.
    std::filesystem::create_directories(folderPath + "/dir.sxcu");

    struct Row {
        const char* fileName;
        const char* displayName;
        bool usable;
    };
    const Row expected[] = {
        {"a.sxcu", "pics.example.test", true},
        {"asker.sxcu", "Asker", false},
        {"b.sxcu", "Zeta", true},
        {"Upper.SXCU", "Shouting", true},
    };
    const std::vector<UploaderEntry> found = folder.list();
    // The loop indexes expected by the size of found, and found[1] is read after it, so a wrong
    // count has to end the test here.
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].fileName);
        EXPECT_EQ(found[i].fileName, expected[i].fileName);
        EXPECT_EQ(found[i].displayName, expected[i].displayName);
        EXPECT_EQ(found[i].usable(), expected[i].usable);
    }
    // Entry 1 is asker.sxcu: an unusable uploader must also say why.
    EXPECT_FALSE(found[1].problems.isEmpty());
}

TEST_F(UploaderFolderTest, FindsByFileNameNameOrPath)
{
    put("zipline.sxcu", usableFile("Zipline"));
    put("twin-a.sxcu", usableFile("Twin"));
    put("twin-b.sxcu", usableFile("Twin"));
    put("plain", usableFile("No suffix"));  // not listed, so not found by name
    // This file lies outside the uploaders folder, so its full path is the way to reach it.
    const std::string outside = dir / "elsewhere.sxcu";
    writeFile(outside, usableFile("Elsewhere"));
    const QString in = QString::fromStdString(folderPath) + u'/';

    struct Case {
        QString asked;
        QString path;   // empty: not found
        QString error;  // a part of the message
    };
    // The form of the request decides the message: "plain" has no slash and is answered as an
    // unknown name, while the two failing requests with a slash are answered as missing files.
    // "twin-b" is found although its Name is shared, because the file name without its suffix is
    // unique.
    const Case cases[] = {
        {"zipline.sxcu", in + "zipline.sxcu", {}},
        {"zipline", in + "zipline.sxcu", {}},
        {"ZIPLINE", in + "zipline.sxcu", {}},  // by Name, in any case
        {"twin-b", in + "twin-b.sxcu", {}},
        {QString::fromStdString(outside), QString::fromStdString(outside), {}},
        {"Twin", {}, "Several uploaders are named \"Twin\" (twin-a.sxcu, twin-b.sxcu)"},
        {"plain", {}, "No uploader \"plain\" in " + QString::fromStdString(folderPath)},
        {"../uploaders", {}, "There is no uploader file ../uploaders"},
        {QString::fromStdString(dir / "missing.sxcu"), {}, "There is no uploader file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        const UploaderLookup found = folder.find(c.asked);
        EXPECT_EQ(found.path, c.path);
        // This holds trivially for the cases with no expected message, so the next line is the one
        // that requires their error to be empty.
        EXPECT_TRUE(found.error.contains(c.error)) << found.error.toStdString();
        EXPECT_EQ(found.error.isEmpty(), c.error.isEmpty());
    }
}

// A FIFO there, or a link to one, would block whoever opens it (the tray
// program at start-up, `uploader list`): listed with the reason, never
// waited on. A hang here ends at the test's own time limit.
TEST_F(UploaderFolderTest, AFifoOrALinkToOneIsListedAsUnusableWithoutBlocking)
{
    // A good file next to the pipes shows that they do not spoil the rest of the listing.
    put("good.sxcu", usableFile("Good"));
    ASSERT_EQ(::mkfifo((folderPath + "/pipe.sxcu").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "elsewhere").c_str(), 0600), 0);
    // A relative link target counts from the folder holding the link: from conf/uploaders,
    // ../../elsewhere is the FIFO just made in dir.
    ASSERT_EQ(::symlink("../../elsewhere", (folderPath + "/link.sxcu").c_str()), 0);

    const std::vector<UploaderEntry> found = folder.list();
    ASSERT_EQ(found.size(), 3u);
    for (const UploaderEntry& e : found) {
        SCOPED_TRACE(e.fileName.toStdString());
        EXPECT_EQ(e.usable(), e.fileName == "good.sxcu");
        if (!e.usable()) {
            EXPECT_EQ(e.problems, QStringList("cannot be read: not a regular file"));
        }
    }
    // Loading is a second way to open the file, so it must return as well; a plain open of a FIFO
    // for reading waits until someone opens it for writing.
    EXPECT_FALSE(loadUploaderFile(folder.find("link").path).usable());
}

// The settings keep a file name; one that climbs out of the folder names
// no file at all.
TEST_F(UploaderFolderTest, OnlyAPlainFileNameIsAChosenUploader)
{
    // No file is created in this test, yet two paths are expected: chosenPath must judge the name
    // alone, whether or not the file exists.
    const QString in = QString::fromStdString(folderPath) + u'/';
    // A leading dot does not rule a name out: .hidden.sxcu is a plain file name, while "." and
    // ".." name directories.
    const std::pair<QString, QString> cases[] = {
        {"host.sxcu", in + "host.sxcu"},
        {".hidden.sxcu", in + ".hidden.sxcu"},
        {"../x.sxcu", ""},
        {"../../somewhere/x.sxcu", ""},
        {"/etc/x.sxcu", ""},
        {"sub/x.sxcu", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(folder.chosenPath(name), path) << name.toStdString();
}

// The umask belongs to the whole process. The checks here are EXPECTs, so a failing one still
// reaches the line that restores it; an ASSERT would return early and leave the mask at 0 for
// later tests.
TEST_F(UploaderFolderTest, AddingMakesAPrivateFolderAndFileAndReplacesOneOfTheSameName)
{
    const mode_t umaskBefore = ::umask(0);  // the modes must not depend on the user's umask
    const std::string source = dir / "zipline.sxcu";
    writeFile(source, usableFile("Zipline"));
    ::chmod(source.c_str(), 0644);

    AddedUploader added = folder.add(QString::fromStdString(source));
    EXPECT_EQ(added.fileName, "zipline.sxcu");
    EXPECT_FALSE(added.replaced);
    EXPECT_TRUE(added.problems.isEmpty()) << added.problems.join(u'\n').toStdString();
    EXPECT_EQ(modeOf(dir / "conf"), 0700u) << "the configuration folder made on the way";
    EXPECT_EQ(modeOf(folderPath), 0700u);
    // The source was set to 0644, so the copy must not inherit its mode.
    EXPECT_EQ(modeOf(folderPath + "/zipline.sxcu"), 0600u);
    EXPECT_EQ(readFile(folderPath + "/zipline.sxcu"), usableFile("Zipline"));

    // Edited and added again: replaced in place, still private; nothing else left behind.
    writeFile(source, usableFile("Zipline", "tok-new-9876543210"));
    added = folder.add(QString::fromStdString(source));
    EXPECT_TRUE(added.replaced);
    EXPECT_EQ(readFile(folderPath + "/zipline.sxcu"), usableFile("Zipline", "tok-new-9876543210"));
    EXPECT_EQ(modeOf(folderPath + "/zipline.sxcu"), 0600u);

    // A file named otherwise gets the suffix the listing looks for.
    const std::string json = dir / "host.json";
    writeFile(json, usableFile("Host"));
    EXPECT_EQ(folder.add(QString::fromStdString(json)).fileName, "host.json.sxcu");
    // Hidden files are included so that a leftover temporary file with a leading dot would show up
    // too.
    EXPECT_EQ(QDir(QString::fromStdString(folderPath)).entryList(QDir::Files | QDir::Hidden),
              QStringList({"host.json.sxcu", "zipline.sxcu"}));
    ::umask(umaskBefore);
}

TEST_F(UploaderFolderTest, AddingRefusesWhatCannotBeUsedAndWritesNothing)
{
    const std::string unusable = dir / "asker.sxcu";
    writeFile(unusable, kUnusable);
    const std::string fifo = dir / "pipe.sxcu";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir / "huge.sxcu";
    // The padding alone is 1048576 bytes, so the JSON in front pushes the file over the limit.
    // Spaces after a JSON value are legal, which leaves the size as the reason to refuse it.
    writeFile(huge, usableFile("Huge") + std::string(1 << 20, ' '));

    struct Case {
        std::string source;
        // True when the content is what is refused; a wrong file kind, an excessive size or a
        // missing file expects false.
        bool unusable;
        const char* reason;
    };
    const Case cases[] = {
        {unusable, true, "asks the user a question"},
        {fifo, false, "is not a regular file"},
        {huge, false, "is larger than 1048576 bytes"},
        {dir / "missing.sxcu", false, "cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AddedUploader added = folder.add(QString::fromStdString(c.source));
        EXPECT_TRUE(added.fileName.isEmpty());
        EXPECT_EQ(added.unusable, c.unusable);
        EXPECT_TRUE(added.problems.join(u'\n').contains(QLatin1String(c.reason)))
            << added.problems.join(u'\n').toStdString();
    }
    // A refusal must not leave even an empty folder behind.
    EXPECT_FALSE(std::filesystem::exists(folderPath)) << "nothing was added";
}

// S3 destination files share the folder: listed by their name, found
// without their suffix, added under their own name (no ".sxcu" added) and
// privately, refused with reasons that never quote the secret.
TEST_F(UploaderFolderTest, S3DestinationFilesAreListedFoundAndAddedLikeUploaders)
{
    const std::string secret = "Zq9/Secret+Key";
    const std::string s3 =
        "[s3]\nname = Team bucket\nendpoint = https://s3.example.test\nregion = auto\n"
        "bucket = shots\naccess_key_id = AK\nsecret_access_key = " +
        secret + "\n";
    put("a.sxcu", usableFile("Zipline"));
    put("team.s3.ini", s3);
    // One added line turns the good file into a refused one; it falls in the [s3] section because
    // that section is the last.
    put("broken.s3.ini", s3 + "acl = world\n");
    // The same content under a plain .ini name has no row below: the .s3.ini ending decides, not
    // what the file holds.
    put("other.ini", s3);

    std::vector<std::string> rows;
    for (const UploaderEntry& e : folder.list())
        rows.push_back(e.fileName.toStdString() + " | " + e.displayName.toStdString() + " | " +
                       e.problems.join(u';').toStdString());
    // A row that ends after its second bar has no problems, so only broken.s3.ini is unusable.
    EXPECT_EQ(rows, (std::vector<std::string>{"a.sxcu | Zipline | ",
                                              "broken.s3.ini | Team bucket | acl must be public-read or private, "
                                              "not \"world\"",
                                              "team.s3.ini | Team bucket | "}));
    // Both listed S3 files are named "Team bucket", so the file name without .s3.ini is what tells
    // them apart.
    EXPECT_EQ(folder.find("team").path.toStdString(), folderPath + "/team.s3.ini");

    const std::string source = dir / "r2.s3.ini";
    writeFile(source, s3);
    const AddedUploader added = folder.add(QString::fromStdString(source));
    EXPECT_EQ(added.fileName, "r2.s3.ini");
    EXPECT_EQ(modeOf(folderPath + "/r2.s3.ini"), 0600u);

    // Reusing the source keeps the target name r2.s3.ini, so a wrongly accepted file would
    // overwrite the good copy. The secret stays in the text to give the reasons something they
    // could leak.
    writeFile(source, "[s3]\nsecret_access_key = " + secret + "\n");
    const AddedUploader refused = folder.add(QString::fromStdString(source));
    EXPECT_TRUE(refused.unusable);
    const std::string reasons = refused.problems.join(u';').toStdString();
    EXPECT_NE(reasons.find("endpoint is missing"), std::string::npos) << reasons;
    EXPECT_EQ(reasons.find(secret), std::string::npos) << reasons;
    EXPECT_EQ(readFile(folderPath + "/r2.s3.ini"), s3) << "a refused file replaces nothing";
}

}  // namespace
