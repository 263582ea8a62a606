// Uploads through custom uploader files against a scripted host: the exact
// request each body kind sends, reading the reply (chunked, any status),
// redirects, and failures that name the problem without showing a token.
#include <QDir>
#include <QFile>
#include <functional>

#include "tests/upload/HttpFixture.h"
#include "upload/CustomUpload.h"

namespace {

const std::string kBoundary = MultipartForm::boundaryFor(kFixedTime);

class CustomUploadTest : public HttpTest {
protected:
    // Writes an uploader file whose "$URL" is the test server's address.
    QString uploader(std::string json)
    {
        for (std::size_t at; (at = json.find("$URL")) != std::string::npos;)
            json.replace(at, 4, server.url("/").toStdString());
        const QString path = dir.filePath(QStringLiteral("host.sxcu"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(json.data(), static_cast<qint64>(json.size()));
        return path;
    }

    UploadResult upload(const std::string& json)
    {
        return uploadWithUploader(http, uploader(json), imagePath, [] { return kFixedTime; });
    }
};

std::string chunked(const std::vector<std::string>& pieces)
{
    std::string body;
    for (const std::string& piece : pieces) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        body += size + piece + "\r\n";
    }
    return body + "0\r\n\r\n";
}

const std::string kFileName = "14.05.09.042 - 03-11-2024.jpg";

TEST_F(CustomUploadTest, EachBodyKindSendsItsExactRequest)
{
    struct Case {
        const char* name;
        std::string json;
        std::string request;  // "$PORT" is the server's
    };
    const Case cases[] = {
        {"multipart with a token header and a field",
         R"J({"RequestMethod":"POST","RequestURL":"$URLapi/upload","Body":"MultipartFormData",
             "FileFormName":"file","Arguments":{"album":"shots"},"Headers":{"Authorization":"Bearer s3cr3t-t0ken"},
             "URL":"{json:files[0]}"})J",
         "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1:$PORT\r\nAuthorization: Bearer s3cr3t-t0ken\r\n"
         "Accept: */*\r\nAccept-Encoding: identity\r\nUser-Agent: Tarnwick/" TARNWICK_VERSION "\r\n"
         "Content-Type: multipart/form-data; boundary=" +
             kBoundary + "\r\nContent-Length: $LEN\r\nConnection: close\r\n\r\n--" + kBoundary +
             "\r\nContent-Disposition: form-data; name=\"album\"\r\n\r\nshots\r\n--" + kBoundary +
             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + kFileName +
             "\"\r\nContent-Type: image/jpeg\r\n\r\n" + kImage + "\r\n--" + kBoundary + "--\r\n"},
        {"binary PUT with parameters in the query",
         R"J({"RequestMethod":"PUT","RequestURL":"$URLput/{filename}","Body":"Binary",
             "Parameters":{"key":"a b"},"URL":"{json:files[0]}"})J",
         "PUT /put/14.05.09.042%20-%2003-11-2024.jpg?key=a%20b HTTP/1.1\r\nHost: 127.0.0.1:$PORT\r\n"
         "Accept: */*\r\nAccept-Encoding: identity\r\nUser-Agent: Tarnwick/" TARNWICK_VERSION "\r\n"
         "Content-Type: image/jpeg\r\nContent-Length: $LEN\r\nConnection: close\r\n\r\n" +
             kImage},
        {"form-urlencoded with the file's own user agent",
         R"J({"RequestURL":"$URLshorten","Body":"FormURLEncoded","Arguments":{"name":"{filename}","x":"1&2"},
             "Headers":{"User-Agent":"curl/8"},"URL":"{json:files[0]}"})J",
         "POST /shorten HTTP/1.1\r\nHost: 127.0.0.1:$PORT\r\nUser-Agent: curl/8\r\nAccept: */*\r\n"
         "Accept-Encoding: identity\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: $LEN\r\nConnection: close\r\n\r\n"
         "name=14.05.09.042%20-%2003-11-2024.jpg&x=1%262"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("HTTP/1.1 200 OK", {}, R"J({"files":["http://h/a.jpg"]})J");
        const std::size_t before = server.requests().size();
        const UploadResult result = upload(c.json);
        ASSERT_EQ(server.requests().size(), before + 1) << result.errorMessage.toStdString();
        std::string expected = c.request;
        expected.replace(expected.find("$PORT"), 5, std::to_string(server.port()));
        expected.replace(expected.find("$LEN"), 4, std::to_string(body(expected).size()));
        EXPECT_EQ(server.requests().back(), expected);
        EXPECT_TRUE(result.errorMessage.isEmpty()) << result.errorMessage.toStdString();
    }
}

TEST_F(CustomUploadTest, RepliesAreReadWhateverTheirFramingAndStatus)
{
    const std::string json = R"J({"RequestURL":"$URLup","FileFormName":"f","Headers":{"X-Api-Key":"k3y-0f-the-user"},
        "URL":"{json:data.files[0].url}","ErrorMessage":"{json:error} ({response})"})J";
    struct Case {
        const char* name;
        std::string statusLine;
        std::vector<std::string> headers;
        std::string body;
        QString link, error;
    };
    const Case cases[] = {
        {"chunked JSON, link nested",
         "HTTP/1.1 200 OK",
         {"Transfer-Encoding: chunked"},
         chunked({R"J({"data":{"files":)J", R"J([{"url":"http://h/x"}]}})J"}),
         "http://h/x",
         ""},
        {"body until the host closes",
         "HTTP/1.1 201 Created",
         {},
         R"J({"data":{"files":[{"url":"http://h/y"}]}})J",
         "http://h/y",
         ""},
        {"401 whose body echoes the token",
         "HTTP/1.1 401 Unauthorized",
         {},
         R"J({"error":"Invalid token","got":"k3y-0f-the-user"})J",
         "",
         R"J(Invalid token ({"error":"Invalid token","got":"***"}))J"},
        {"early hints before the reply",
         "HTTP/1.1 103 Early Hints",
         {"Link: </s.css>; rel=preload"},
         "HTTP/1.1 200 OK\r\nContent-Length: 41\r\n\r\n"
         R"J({"data":{"files":[{"url":"http://h/z"}]}})J",
         "http://h/z",
         ""},
        {"200 without the link",
         "HTTP/1.1 200 OK",
         {},
         "{}",
         "",
         "The URL template found nothing in the host's reply: the JSON path data.files[0].url found nothing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(c.statusLine, c.headers, c.body);
        const UploadResult result = upload(json);
        EXPECT_EQ(result.link, c.link);
        EXPECT_EQ(result.errorMessage, c.error);
    }
}

TEST_F(CustomUploadTest, RedirectsKeepOrDropTheBodyByTheirStatus)
{
    const std::string json = R"J({"RequestMethod":"PUT","RequestURL":"$URLa","Body":"Binary","URL":"{responseurl}"})J";
    server.script("HTTP/1.1 307 Temporary Redirect", {"Location: /b", "Content-Length: 0"}, "");
    server.script("HTTP/1.1 303 See Other", {"Location: /c", "Content-Length: 0"}, "");
    server.script("HTTP/1.1 200 OK", {"Content-Length: 2"}, "ok");
    const UploadResult result = upload(json);
    EXPECT_EQ(result.link, server.url("/c"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requestLine(requests[1]), "PUT /b HTTP/1.1");
    EXPECT_EQ(body(requests[1]), kImage);
    EXPECT_EQ(requestLine(requests[2]), "GET /c HTTP/1.1");
    EXPECT_EQ(body(requests[2]), "");
    EXPECT_EQ(head(requests[2]).find("Content-Length"), std::string::npos);
    EXPECT_EQ(server.connections(), 3);  // "Connection: close": never reused

    server.script("HTTP/1.1 302 Found", {"Location: ftp://elsewhere/", "Content-Length: 0"}, "");
    EXPECT_EQ(upload(json).errorMessage, "Unknown Protocol");
}

TEST_F(CustomUploadTest, FailuresNameTheProblemAndNeverTheToken)
{
    const std::string good =
        R"J({"RequestURL":"$URLup?token=abcdef12345","FileFormName":"f","Headers":{"Authorization":"Bearer abcdef12345"},"URL":"{response}"})J";
    struct Case {
        const char* name;
        std::function<UploadResult()> run;
        QString error;
    };
    const Case cases[] = {
        {"uploader file gone", [&] { return uploadWithUploader(http, dir.filePath("gone.sxcu"), imagePath); },
         QStringLiteral("The uploader file \"%1\" is missing.").arg(dir.filePath("gone.sxcu"))},
        {"uploader file unusable",
         [&] {
             return upload(
                 R"J({"Name":"Mine","RequestMethod":"GET","RequestURL":"$URL","FileFormName":"f","URL":"{response}"})J");
         },
         "The uploader \"Mine\" cannot be used: RequestMethod GET is not supported (POST or PUT)."},
        {"capture gone", [&] { return uploadWithUploader(http, uploader(good), dir.filePath("none.jpg")); },
         QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(dir.filePath("none.jpg"))},
        {"host closes without answering",
         [&] {
             server.script({"", Then::Close});
             return upload(good);
         },
         "Connection Closed Gracefully."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UploadResult result = c.run();
        EXPECT_EQ(result.link, "");
        EXPECT_EQ(result.errorMessage, c.error);
        EXPECT_FALSE(result.errorMessage.contains("abcdef12345"));
    }
}

// Hosts that echo the request in their complaint, in the forms replies
// carry text in: the message shows none of the secrets the request carried.
TEST_F(CustomUploadTest, HostsEchoingTheRequestNeverShowItsSecrets)
{
    const std::string json = R"J({"Version":"14.0.0","RequestURL":"$URLup?key=url-token-31337","Body":"Binary",
        "Headers":{"Authorization":"Basic {base64:alice:s3cret-pw}","X-Token":"abc/def+ghi=="},
        "URL":"{json:url}","ErrorMessage":"{response}"})J";
    struct Case {
        const char* name;
        std::string statusLine;
        std::string body;
        QString error;
    };
    const Case cases[] = {
        {"400 text with the request line and header", "HTTP/1.1 400 Bad Request",
         "Bad request: PUT /up?key=url-token-31337 with Authorization: Basic YWxpY2U6czNjcmV0LXB3",
         "Bad request: PUT /up?key=*** with Authorization: ***"},
        {"401 JSON echo, '/' escaped", "HTTP/1.1 401 Unauthorized",
         R"J({"error":"unauthorized","headers":{"x-token":"abc\/def+ghi==","authorization":"Basic YWxpY2U6czNjcmV0LXB3"}})J",
         R"J({"error":"unauthorized","headers":{"x-token":"***","authorization":"***"}})J"},
        {"500 page, decoded and percent-encoded", "HTTP/1.1 500 Internal Server Error",
         "<pre>alice:s3cret-pw url-token-31337 abc%2Fdef%2Bghi%3D%3D</pre>", "<pre>*** *** ***</pre>"},
        {"200 JSON error", "HTTP/1.1 200 OK", R"J({"error":"url-token-31337 is expired","echo":"s3cret-pw"})J",
         R"J({"error":"*** is expired","echo":"***"})J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(c.statusLine, {}, c.body);
        const UploadResult result = upload(json);
        EXPECT_EQ(result.link, "");
        EXPECT_EQ(result.errorMessage, c.error);
    }
}

}  // namespace
