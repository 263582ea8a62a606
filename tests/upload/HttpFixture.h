#pragma once
// The HTTP client tests' fixture: a client, a scripted server on 127.0.0.1,
// a small image file, and helpers that post a one-field form.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "tests/upload/TestServer.h"
#include "upload/HttpClient.h"
#include "upload/UploadErrors.h"

using Then = ScriptedReply::Then;

inline const QDateTime kFixedTime(QDate(2025, 1, 3), QTime(9, 5, 7, 42));
inline const std::string kImage("\xff\xd8\xff\xe0\0\x10JFIF\r\n--fake--\r\n\xff\xd9", 26);

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        imagePath = dir.filePath("14.05.09.042 - 03-11-2024.jpg");
        QFile f(imagePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kImage.data(), static_cast<qint64>(kImage.size()));
    }

    // Posts a one-field form to the test server.
    QString post(const char* target = "/")
    {
        MultipartForm form(kFixedTime);
        form.addTextField("f", "v");
        return http.postForm(server.url(target), form);
    }

    // The message of the failure a post ends with, empty when it succeeds.
    std::string postError(const QString& url)
    {
        MultipartForm form(kFixedTime);
        form.addTextField("f", "v");
        try {
            http.postForm(url, form);
        } catch (const UploadError& e) {
            return e.what();
        }
        return {};
    }

    static std::string head(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 4); }
    static std::string body(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }
    static std::string requestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

    QTemporaryDir dir;
    QString imagePath;
    TestServer server;
    HttpClient http;
};
