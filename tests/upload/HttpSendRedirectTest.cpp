// A custom uploader's request redirected to another origin (scheme, host or
// port): its own headers (the tokens) never go along, and a 307 or 308 that
// would resend its body there is refused. Within the origin everything goes.

#include "tests/upload/HttpFixture.h"
#include "upload/HostReply.h"

namespace {

// Adds a second server on the same address; its port alone makes it another origin.
class SendRedirectTest : public HttpTest {
protected:
    // Sends a request with recognisable values in its headers and its form, so a test can search
    // the received bytes for them. The request only points at the form, which therefore has to
    // live until send returns.
    HostReply send(const QString& url)
    {
        MultipartForm form(kFixedTime);
        form.addTextField("api_key", "form-s3cret");
        HttpRequest request;
        request.url = url;
        request.headers = {{"Authorization", "Bearer t0ken"}, {"X-Api-Key", "k3y"}, {"User-Agent", "mine/1"}};
        // Taken from the same form that is sent, because a multipart content type names the
        // boundary used in the body.
        request.contentType = form.contentType();
        request.form = &form;
        return http.send(request);
    }

    TestServer other;
};

TEST_F(SendRedirectTest, TheRequestsOwnHeadersAndBodyStayWithItsOrigin)
{
    struct Case {
        const char* what;
        std::string status;
        std::string location;  // "$OTHER": the other server, "$PORT": this one's port
        std::string error;     // empty: followed, the final reply from where it led
    };
    const Case cases[] = {
        {"307 to another port", "307 Temporary Redirect", "$OTHER/b",
         "Redirect to another site refused (307 to http://127.0.0.1:$OTHERPORT): it would resend the upload's "
         "headers and body there."},
        {"308 to another host name", "308 Permanent Redirect", "http://localhost:$PORT/b",
         "Redirect to another site refused (308 to http://localhost:$PORT): it would resend the upload's headers "
         "and body there."},
        {"307 to another scheme", "307 Temporary Redirect", "https://127.0.0.1:$PORT/b",
         "Redirect to another site refused (307 to https://127.0.0.1:$PORT): it would resend the upload's headers "
         "and body there."},
        {"301 to another port", "301 Moved Permanently", "$OTHER/b", ""},
        {"302 to another port", "302 Found", "$OTHER/b", ""},
        {"303 to another host name", "303 See Other", "http://localhost:$PORT/b", ""},
    };
    const auto fill = [&](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"$OTHERPORT", std::to_string(other.port())},
                                       {"$OTHER", other.url("").toStdString()},
                                       {"$PORT", std::to_string(server.port())}})
            for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both servers keep their requests from earlier rows, so the row counts from here.
        const std::size_t before = server.requests().size() + other.requests().size();
        server.script("HTTP/1.1 " + c.status, {"Location: " + fill(c.location), "Content-Length: 0"}, "");
        // Only a followed redirect gets a second reply; in a refused row it would stay queued and
        // answer the next one. The $PORT rows lead back to the first server.
        if (c.error.empty()) (c.location.starts_with("$OTHER") ? other : server).script("HTTP/1.1 200 OK", {}, "there");
        std::string error;
        try {
            // A refused redirect throws before the comparison, so error is filled; a followed one
            // leaves it empty.
            EXPECT_EQ(send(server.url("/a")).body, "there");
        } catch (const UploadError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, fill(c.error));

        std::vector<std::string> sent = server.requests();
        for (const std::string& r : other.requests()) sent.push_back(r);
        // A refusal must leave only the original request, on either server.
        ASSERT_EQ(sent.size(), before + (c.error.empty() ? 2 : 1));
        if (!c.error.empty()) continue;
        const std::string followed = (c.location.starts_with("$OTHER") ? other : server).requests().back();
        EXPECT_EQ(requestLine(followed), "GET /b HTTP/1.1");
        EXPECT_EQ(body(followed), "");
        // The request's own User-Agent counts among the values that must not go along; the
        // client's default takes its place, as checked below.
        for (const char* secret : {"t0ken", "k3y", "form-s3cret", "mine/1"})
            EXPECT_EQ(followed.find(secret), std::string::npos) << secret << " in\n" << followed;
        EXPECT_NE(followed.find("User-Agent: Tarnwick/"), std::string::npos) << followed;
    }

    // Within the origin a 307 resends it all, headers and body.
    server.script("HTTP/1.1 307 Temporary Redirect", {"Location: /again", "Content-Length: 0"}, "");
    server.script("HTTP/1.1 200 OK", {}, "here");
    EXPECT_EQ(send(server.url("/a")).body, "here");
    // The last request received is the redirected one, since the first server answers both.
    const std::string resent = server.requests().back();
    EXPECT_EQ(requestLine(resent), "POST /again HTTP/1.1");
    for (const char* secret : {"Authorization: Bearer t0ken\r\n", "X-Api-Key: k3y\r\n", "form-s3cret"})
        EXPECT_NE(resent.find(secret), std::string::npos) << secret;
}

}  // namespace
