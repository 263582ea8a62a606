#include <gtest/gtest.h>

#include "tests/custom_uploader/Uploaders.h"
#include "upload/custom/ResultTemplate.h"

namespace {

HostReply reply(const QByteArray& body)
{
    HostReply r;
    r.status = 200;
    r.body = body;
    r.url = QStringLiteral("https://h.example.test/after-redirect");
    r.headers = {{"Content-Type", "application/json"},
                 {"Location", "https://h.example.test/i/abc.jpg"},
                 {"X-Delete", " https://h.example.test/d/abc "}};
    return r;
}

const QByteArray kJson = R"({"data": {"files": [{"url": "https://h.example.test/i/a.jpg", "size": 1024,
    "ok": true, "gone": null, "tags": ["x", "y"], "meta": {"w": 2}}], "id": "a b"},
    "dotted.name": "dot", "error": {"message": "Token rejected"}})";
const QByteArray kXml = R"(<?xml version="1.0"?>
<upload xmlns:m="urn:m"><links><original>https://h.example.test/i/x.png</original>
<thumb href="https://h.example.test/t/x.png"/><thumb href="https://h.example.test/t/2.png">second</thumb>
<m:delete>https://h.example.test/d/x</m:delete></links><note>a <b>bold</b> word</note></upload>)";
const QByteArray kText = "OK\nhttps://h.example.test/p/Zx81 size=9\ndelete=Q7tk2 id=41\n";

struct Case {
    TemplateSyntax syntax;
    const char* templ;
    QByteArray body;
    const char* expected;
    int notFound = 0;
};

constexpr auto Newer = TemplateSyntax::Newer;
constexpr auto Older = TemplateSyntax::Older;

TEST(ResultTemplate, EvaluatesCallsOverTheReply)
{
    const Case cases[] = {
        // JSON: nested names, arrays, every value type, both spellings.
        {Newer, "{json:data.files[0].url}", kJson, "https://h.example.test/i/a.jpg"},
        {Older, "$json:data.files[0].url$", kJson, "https://h.example.test/i/a.jpg"},
        {Newer, "{json:$.data.files[0].size}", kJson, "1024"},
        {Newer, "{json:data.files[0].ok}", kJson, "true"},
        {Newer, "{json:data.files[0].tags[1]}", kJson, "y"},
        {Newer, "{json:data.files[0].tags}", kJson, "[\"x\",\"y\"]"},
        {Newer, "{json:data.files[0].meta}", kJson, "{\"w\":2}"},
        {Newer, "{json:['dotted.name']}", kJson, "dot"},
        {Newer, "id={json:data.id}!", kJson, "id=a b!"},
        {Newer, "{json:data.files[1].url}", kJson, "", 1},
        {Newer, "{json:data.files[0].gone}", kJson, "", 1},
        {Newer, "{json:data.nothing}", kJson, "", 1},
        {Newer, "{json:data.id[0]}", kJson, "", 1},
        {Newer, "https://h/{json:url}", kText, "https://h/", 1},
        // XML paths.
        {Newer, "{xml:/upload/links/original}", kXml, "https://h.example.test/i/x.png"},
        {Older, "$xml:/upload/links/original$", kXml, "https://h.example.test/i/x.png"},
        {Newer, "{xml://thumb/@href}", kXml, "https://h.example.test/t/x.png"},
        {Newer, "{xml://thumb[2]}", kXml, "second"},
        {Newer, "{xml://links/*[1]/text()}", kXml, "https://h.example.test/i/x.png"},
        {Newer, "{xml://m:delete}", kXml, "https://h.example.test/d/x"},
        {Newer, "{xml://delete}", kXml, "https://h.example.test/d/x"},
        {Newer, "{xml:/upload/note}", kXml, "a bold word"},
        {Newer, "{xml:/upload/missing}", kXml, "", 1},
        {Newer, "{xml://thumb/@src}", kXml, "", 1},
        {Newer, "{xml:/a}", "<a><b></a>", "", 1},
        // Regular expressions: whole match, group numbers and names.
        {Newer, "{regex:https?://\\S+}", kText, "https://h.example.test/p/Zx81"},
        {Newer, "{regex:delete=(\\w+)|1}", kText, "Q7tk2"},
        {Newer, "{regex:id=(?<num>\\d+)|num}", kText, "41"},
        {Newer, "{regex:size=(\\d){1,3}}", kText, "size=9"},
        {Newer, "{regex:nope|zip}", kText, "", 1},
        {Newer, "{regex:(x)?OK|1}", kText, "", 1},
        // "a|b" with no group named b is one pattern.
        {Newer, "{regex:delete|size}", kText, "size"},
        {Newer, "{regex:delete\\|size}", kText, "size"},
        // The whole reply, a header, the address.
        {Newer, "{response}", "plain link", "plain link"},
        {Older, "$response$", "plain link", "plain link"},
        {Newer, "{header:location}", "", "https://h.example.test/i/abc.jpg"},
        {Older, "$header:X-Delete$", "", "https://h.example.test/d/abc"},
        {Newer, "{header:X-Missing}", "", "", 1},
        {Newer, "{responseurl}", "", "https://h.example.test/after-redirect"},
        // No reply needed.
        {Newer, "{filename}", "", "14.05.09.042 - 03-11-2026.jpg"},
        {Older, "$filename$", "", "14.05.09.042 - 03-11-2026.jpg"},
        {Newer, "{random:a|b|c}", "", "b"},
        {Older, "$random:a|b|c$", "", "b"},
        {Newer, "Basic {base64:user:pw}", "", "Basic dXNlcjpwdw=="},
        {Newer, "{base64:{filename}}", "", "MTQuMDUuMDkuMDQyIC0gMDMtMTEtMjAyNi5qcGc="},
        // Escapes and what is not a call stays text.
        {Newer, "\\{json:a\\} \\| \\\\ \\d", kJson, "{json:a} | \\ \\d"},
        {Older, "\\$json:a\\$ costs $5", kJson, "$json:a$ costs $5"},
        {Newer, "{unknown} {2,3} $json:a$", kJson, "{unknown} {2,3} $json:a$"},
        {Older, "{json:data.id}", kJson, "{json:data.id}"},
    };
    for (const auto& c : cases) {
        const HostReply hostReply = reply(c.body);
        TemplateContext context;
        context.reply = &hostReply;
        context.fileName = QStringLiteral("14.05.09.042 - 03-11-2026.jpg");
        context.pick = [](qsizetype n) { return n / 2; };
        const TemplateResult r = evaluateTemplate(QString::fromUtf8(c.templ), c.syntax, context);
        EXPECT_EQ(r.text, QString::fromUtf8(c.expected)) << c.templ;
        EXPECT_EQ(r.notFound.size(), c.notFound) << c.templ << ": " << r.notFound.join(u';').toStdString();
        EXPECT_TRUE(r.errors.isEmpty()) << c.templ << ": " << r.errors.join(u';').toStdString();
    }
}

TEST(ResultTemplate, OlderRegexListEntriesAndResponseTypes)
{
    const HostReply hostReply = reply("0,https://h.example.test/q/Zz9,del/Zz9key,1\n");
    TemplateContext context;
    context.reply = &hostReply;
    context.regexList = {QStringLiteral("^\\d+,([^,]+),"), QStringLiteral("(?<del>del/\\w+)")};
    const struct {
        const char* templ;
        ResponseKind kind;
        const char* expected;
    } cases[] = {
        {"$regex:1,1$", ResponseKind::Text, "https://h.example.test/q/Zz9"},
        {"$regex:1|1$", ResponseKind::Text, "https://h.example.test/q/Zz9"},
        {"$regex:2$", ResponseKind::Text, "del/Zz9key"},
        {"$regex:2|del$", ResponseKind::Text, "del/Zz9key"},
        {"$1,1$", ResponseKind::Text, "https://h.example.test/q/Zz9"},
        {"$response$", ResponseKind::LocationHeader, "https://h.example.test/i/abc.jpg"},
        {"$response$", ResponseKind::RedirectionUrl, "https://h.example.test/after-redirect"},
        {"$regex:1,1$", ResponseKind::Headers, ""},
    };
    for (const auto& c : cases) {
        context.responseKind = c.kind;
        EXPECT_EQ(evaluateTemplate(QString::fromUtf8(c.templ), Older, context).text, QString::fromUtf8(c.expected))
            << c.templ;
    }
    context.responseKind = ResponseKind::Headers;
    EXPECT_TRUE(
        evaluateTemplate("$response$", Older, context).text.contains("X-Delete:  https://h.example.test/d/abc"));
    EXPECT_EQ(evaluateTemplate("$regex:3$", Older, context).errors, QStringList{"RegexList has no entry 3"});
}

TEST(ResultTemplate, CallsThatCannotRunHereAreErrorsNotText)
{
    TemplateContext noReply;
    const struct {
        const char* templ;
        const char* error;
    } cases[] = {
        {"a{input}b", "{input} asks the user a question"}, {"{prompt:Title|x}", "{prompt} asks the user a question"},
        {"{json:a}", "{json} reads the host's reply"},     {"{header:Location}", "{header} reads the host's reply"},
        {"x{filename", "{filename is not closed"},
    };
    for (const auto& c : cases) {
        const TemplateResult r = evaluateTemplate(QString::fromUtf8(c.templ), Newer, noReply);
        ASSERT_EQ(r.errors.size(), 1) << c.templ;
        EXPECT_TRUE(r.errors[0].contains(QString::fromUtf8(c.error))) << r.errors[0].toStdString();
    }
}

TEST(ResultTemplate, UrlEncodingCoversOnlyWhatCallsGive)
{
    TemplateContext context;
    context.fileName = QStringLiteral("a b#c.jpg");
    context.urlEncodeCalls = true;
    EXPECT_EQ(evaluateTemplate("https://h/up/{filename}?x=1", Newer, context).text, "https://h/up/a%20b%23c.jpg?x=1");
}

}  // namespace
