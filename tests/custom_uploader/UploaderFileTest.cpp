#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/custom_uploader/Uploaders.h"

namespace {

struct UsableCase {
    const char* file;
    const char* displayName;
    const char* method;
    BodyKind body;
    TemplateSyntax syntax;
    const char* url;  // the URL template as read
};

TEST(UploaderFile, ReadsEachSupportedFeature)
{
    const UsableCase cases[] = {
        {"json-api.sxcu", "Picture shelf", "POST", BodyKind::MultipartFormData, TemplateSyntax::Newer,
         "{json:data.files[0].url}"},
        {"older-token.sxcu", "Backbone box", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older, "$json:url$"},
        {"binary-put.sxcu", "Bucket PUT", "PUT", BodyKind::Binary, TemplateSyntax::Newer, "{response}"},
        {"text-regex.sxcu", "Plain paste", "POST", BodyKind::MultipartFormData, TemplateSyntax::Newer,
         "{regex:https?://\\S+}"},
        {"older-regexlist.sxcu", "Old list host", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older,
         "$regex:1,1$"},
        // No Name: the RequestURL's host stands for it.
        {"xml-reply.sxcu", "xml.example.test", "POST", BodyKind::MultipartFormData, TemplateSyntax::Newer,
         "{xml:/upload/links/original}"},
        {"location-header.sxcu", "Redirect host", "POST", BodyKind::Binary, TemplateSyntax::Newer, "{header:location}"},
        {"older-location.sxcu", "Old redirect host", "PUT", BodyKind::MultipartFormData, TemplateSyntax::Older,
         "$response$"},
        {"form-urlencoded.sxcu", "Form poster", "POST", BodyKind::FormUrlEncoded, TemplateSyntax::Newer, "{json:link}"},
        {"parameters.sxcu", "Query host", "POST", BodyKind::MultipartFormData, TemplateSyntax::Newer, "{json:link}"},
        {"random-base64.sxcu", "{random:eu|us}.mirror.example.test", "POST", BodyKind::MultipartFormData,
         TemplateSyntax::Newer, "https://{random:eu|us}.mirror.example.test/i/{json:id}"},
        // Up to 13.7.1, and without a version, files are of the older spelling.
        {"version-13.0.sxcu", "Gallery 13.0", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older,
         "$json:image.url$"},
        {"version-13.7.1.sxcu", "Gallery 13.7.1", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older,
         "$json:image.url$"},
        {"no-version-older.sxcu", "Gallery unversioned", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older,
         "$json:image.url$"},
        {"version-13.7.2.sxcu", "Gallery 13.7.2", "POST", BodyKind::MultipartFormData, TemplateSyntax::Newer,
         "{json:image.url}"},
        {"version-14.sxcu", "Gallery 14", "PUT", BodyKind::Binary, TemplateSyntax::Newer, "{json:image.url}"},
        // No URL: the whole reply is the link.
        {"bare-link-older.sxcu", "Null pointer older", "POST", BodyKind::MultipartFormData, TemplateSyntax::Older, ""},
        {"bare-link-newer.sxcu", "Null pointer newer", "PUT", BodyKind::Binary, TemplateSyntax::Newer, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const UploaderFile f = uploader(c.file);
        EXPECT_TRUE(f.usable()) << f.problems.join(u'\n').toStdString();
        EXPECT_EQ(f.displayName(), QString::fromUtf8(c.displayName));
        EXPECT_EQ(f.method, QLatin1String(c.method));
        EXPECT_EQ(f.body, c.body);
        EXPECT_EQ(f.syntax, c.syntax);
        EXPECT_EQ(f.url, QString::fromUtf8(c.url));
    }
}

TEST(UploaderFile, KeepsTheFieldsOfBothGenerations)
{
    const UploaderFile newer = uploader("json-api.sxcu");
    EXPECT_EQ(newer.headers, (NamedValues{{"Authorization", "shelf-token-7f3a9c21e4"}, {"X-Embed", "true"}}));
    EXPECT_EQ(newer.arguments, (NamedValues{{"album", "screens"}}));
    EXPECT_EQ(newer.fileFormName, "file");
    EXPECT_EQ(newer.errorMessage, "{json:error.message}");
    EXPECT_EQ(newer.deletionUrl, "{json:data.files[0].delete}");

    // Byte order mark, RequestType, ResponseType.
    const UploaderFile older = uploader("older-token.sxcu");
    EXPECT_EQ(older.arguments, (NamedValues{{"token", "token_5cd1e0a7b98f"}}));
    EXPECT_EQ(older.responseKind, ResponseKind::Text);
    EXPECT_EQ(uploader("older-location.sxcu").responseKind, ResponseKind::LocationHeader);
    EXPECT_EQ(uploader("older-regexlist.sxcu").regexList, (QStringList{"^\\d+,([^,]+),", "(?<del>del/\\w+)"}));
    // A number written by hand goes out as its text.
    EXPECT_EQ(uploader("parameters.sxcu").parameters,
              (NamedValues{{"apikey", "query-key-1123581321"}, {"expiry", "3600"}}));
    // null is the empty text; numbers and true/false their JSON text, in each of the three lists.
    EXPECT_EQ(uploader("version-13.7.1.sxcu").arguments,
              (NamedValues{{"album", "12"}, {"expiration", ""}, {"key", "gallery-key-5a7c9e1b3d"}, {"nsfw", "false"}}));
    EXPECT_EQ(uploader("version-13.7.2.sxcu").headers,
              (NamedValues{{"X-Api-Key", "gallery-key-5a7c9e1b3d"}, {"X-Expiry", ""}, {"X-Private", "true"}}));
    EXPECT_EQ(uploader("version-14.sxcu").parameters,
              (NamedValues{{"expires", "3600"}, {"folder", ""}, {"public", "true"}}));
}

struct RefusedCase {
    const char* file;
    const char* reason;  // part of the one reason given
};

TEST(UploaderFile, RefusesWhatItCannotDoWithTheReason)
{
    const RefusedCase cases[] = {
        {"ask-input.sxcu", "Arguments caption: {input} asks the user a question"},
        {"ask-prompt.sxcu", "RequestURL: {prompt} asks the user a question"},
        {"ask-select.sxcu", "Parameters folder: {select} asks the user a question"},
        {"oauth.sxcu", "asks for an OAuth sign-in (OAuth2Info)"},
        {"body-json.sxcu", "Body JSON is not supported"},
        {"method-get.sxcu", "RequestMethod GET is not supported"},
        {"no-request-url.sxcu", "has no RequestURL"},
        {"ftp-url.sxcu", "RequestURL must be an http:// or https:// address"},
        {"bad-json.sxcu", "at line 4, column 4"},
        {"header-break.sxcu", "the value of header X-Note has a line break"},
        {"framing-header.sxcu", "sets the Content-Length header"},
        {"url-shortener.sxcu", "is a URLShortener, not an image or file uploader"},
        {"unknown-call.sxcu", "URL: unknown template call {jsn:...}"},
        {"bad-regex.sxcu", "URL: {regex}: bad regular expression (unclosed"},
        {"regexlist-missing.sxcu", "URL: $regex$: RegexList has no entry 3"},
        {"no-body.sxcu", "has neither Body nor FileFormName"},
        {"reply-in-request.sxcu", "RequestURL: {json} reads the host's reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const UploaderFile f = uploader(c.file);
        ASSERT_EQ(f.problems.size(), 1) << f.problems.join(u'\n').toStdString();
        EXPECT_TRUE(f.problems[0].contains(QString::fromUtf8(c.reason))) << f.problems[0].toStdString();
    }
}

TEST(UploaderFile, ListsEveryReasonAtOnce)
{
    const UploaderFile f = readUploaderFile(R"({"RequestMethod": "DELETE", "Body": "XML",
        "Arguments": {"a": "{input}", "b": [true]}, "URL": "{prompt}"})");
    const QStringList expected{"Arguments: the value of \"b\" must be text",
                               "RequestMethod DELETE is not supported",
                               "has no RequestURL",
                               "Body XML is not supported",
                               "Arguments a: {input} asks",
                               "URL: {prompt} asks"};
    EXPECT_EQ(f.problems.size(), expected.size()) << f.problems.join(u'\n').toStdString();
    for (const QString& e : expected)
        EXPECT_TRUE(std::any_of(f.problems.begin(), f.problems.end(), [&](const QString& p) { return p.contains(e); }))
            << e.toStdString();
}

struct MalformedCase {
    QByteArray bytes;
    const char* reason;
};

TEST(UploaderFile, MalformedFilesGiveAReasonNeverACrash)
{
    const MalformedCase cases[] = {
        {"", "not a JSON uploader file"},
        {"\xEF\xBB\xBF", "not a JSON uploader file"},
        {"[1, 2]", "the JSON is not an object"},
        {"{\n  \"URL\": \"{response}\",\n  \"Body\": 3\n}", "Body must be text"},
        {"{\"Headers\": [\"a\"], \"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{response}\"}",
         "Headers must be a JSON object"},
        {"{\"RegexList\": \"x\", \"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{response}\"}",
         "RegexList must be a list of texts"},
        {"{\"ResponseType\": \"Cookies\", \"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": "
         "\"$response$\"}",
         "ResponseType Cookies is unknown"},
        {"{\"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{json:a\"}", "{json is not closed"},
        {"{\"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{json:a..b}\"}", "malformed JSON path"},
        {"{\"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{xml:/a/@}\"}", "malformed XML path"},
        {"{\"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{json:{header:X}|a}\"}",
         "{json} reads only the reply"},
        {"{\"RequestURL\": \"https://h/\", \"Body\": \"Binary\", \"URL\": \"{regex:(a)|2}\"}", "has no group 2"},
        {"{\"RequestURL\": \"https://h/\",\n\"Body\": \"Binary\", \"URL\": \"\u00e9\" \"x\"}", "at line 2, column 31"},
    };
    for (const auto& c : cases) {
        const UploaderFile f = readUploaderFile(c.bytes);
        EXPECT_TRUE(std::any_of(f.problems.begin(), f.problems.end(),
                                [&](const QString& p) { return p.contains(QString::fromUtf8(c.reason)); }))
            << c.bytes.toStdString() << " gave: " << f.problems.join(u'\n').toStdString();
    }
}

TEST(UploaderFile, ReadsFieldNamesInAnyLetterCase)
{
    const UploaderFile f = readUploaderFile(R"({"requesturl": "https://h.example.test/", "body": "binary",
        "headers": {"Authorization": "t0ken-abc"}, "url": "{response}"})");
    EXPECT_TRUE(f.usable()) << f.problems.join(u'\n').toStdString();
    EXPECT_EQ(f.body, BodyKind::Binary);
    EXPECT_EQ(f.headers, (NamedValues{{"Authorization", "t0ken-abc"}}));
}

TEST(UploaderFile, TellsTheSpellingWithoutAVersion)
{
    const auto syntaxOf = [](const char* url) {
        return readUploaderFile(QByteArray(R"({"RequestURL": "https://h/", "Body": "Binary", "URL": ")") + url + "\"}")
            .syntax;
    };
    EXPECT_EQ(syntaxOf("$json:a.b$"), TemplateSyntax::Older);
    EXPECT_EQ(syntaxOf("https://h/$5"), TemplateSyntax::Older);
    // Written by hand in the newer spelling only.
    EXPECT_EQ(syntaxOf("{json:a.b}"), TemplateSyntax::Newer);
    // A version decides, whatever the templates look like: up to 13.7.1 older.
    const struct {
        const char* version;
        TemplateSyntax syntax;
    } versions[] = {
        {"12.4.1", TemplateSyntax::Older}, {"13", TemplateSyntax::Older},       {"13.7", TemplateSyntax::Older},
        {"13.7.1", TemplateSyntax::Older}, {"13.7.1.1", TemplateSyntax::Newer}, {"13.7.2", TemplateSyntax::Newer},
        {"13.8.0", TemplateSyntax::Newer}, {"14.0.0", TemplateSyntax::Newer},   {"9.9", TemplateSyntax::Older},
    };
    for (const auto& v : versions) {
        const QByteArray file = QByteArray(R"({"Version": ")") + v.version + R"(", "URL": "{json:a}"})";
        EXPECT_EQ(readUploaderFile(file).syntax, v.syntax) << v.version;
    }
}

TEST(UploaderFile, AFileThatCannotBeReadSaysWhy)
{
    QTemporaryDir dir;
    QFile large(dir.filePath("large.sxcu"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(QByteArray(kMaxUploaderFileSize + 1, ' '));
    large.close();
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {uploaderPath("missing.sxcu"), "cannot be read: "},
        {dir.path(), "cannot be read: "},
        {large.fileName(), "is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const QStringList problems = loadUploaderFile(c.path).problems;
        ASSERT_EQ(problems.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(problems[0].startsWith(QLatin1String(c.reason))) << problems[0].toStdString();
    }
}

}  // namespace
