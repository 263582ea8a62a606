// The Screenshot portal's client against a stand-in portal on a private
// session bus: the picture it hands back is read and its file removed, and
// every way a portal fails (no answer, cancel, refusal, no file, not a
// picture) is a clear error, never a hang.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QThread>
#include <QUrl>
#include <QVariantMap>
#include <filesystem>
#include <stdexcept>

#include "platform/wayland/PortalShot.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

// Answers each Screenshot call with its request path, then (unless told to
// stay silent) a Response with the code and URI it was given.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit FakePortal(QDBusConnection bus) : bus_(bus) {}
    bool answer = true;
    int delayMs = 0;  // before the reply, as a portal started on demand
    uint code = 0;
    QString uri;
    bool lastInteractive = false;

public slots:
    // Named as the portal names it: callers address it by this name.
    QDBusObjectPath Screenshot(const QString& /*parent*/, const QVariantMap& options,
                               const QDBusMessage& call)  // NOLINT(readability-identifier-naming)
    {
        lastInteractive = options.value(QStringLiteral("interactive")).toBool();
        QThread::msleep(ulong(delayMs));
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        if (answer) {
            QDBusMessage response =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), "Response");
            QVariantMap results;
            results[QStringLiteral("uri")] = uri;
            response << code << results;
            bus_.send(response);
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

class PortalShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isConnected()) << "needs a session bus (dbus-run-session)";
        portal = new FakePortal(bus);
        portal->moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        thread.quit();
        thread.wait();
        delete portal;
    }

    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    QThread thread;
    FakePortal* portal = nullptr;
    ScratchFolder folder;
};

TEST_F(PortalShotTest, PictureIsReadAndItsFileRemoved)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(4, 2, qRgb(200, 100, 50));
    const QString file = QString::fromStdString(folder / "Screenshot ä.png");
    ASSERT_TRUE(picture.save(file, "PNG"));
    portal->uri = QUrl::fromLocalFile(file).toString();

    for (const bool pick : {false, true}) {
        ASSERT_TRUE(picture.save(file, "PNG"));
        ShotPicture shot;
        PortalShot(2000).take(pick, false, shot);
        EXPECT_EQ(portal->lastInteractive, pick);
        ASSERT_EQ(shot.width, 5);
        ASSERT_EQ(shot.height, 3);
        uint8_t pixel[4];
        shot.copyBgrx({4, 2, 1, 1}, pixel, 4);
        EXPECT_EQ(pixel[0], 50);
        EXPECT_EQ(pixel[1], 100);
        EXPECT_EQ(pixel[2], 200);
        EXPECT_FALSE(std::filesystem::exists(file.toStdString()));
    }
}

TEST_F(PortalShotTest, EveryFailureIsAClearError)
{
    writeFile(folder.path() / "notes.png", "not a picture");
    struct Case {
        bool answer;
        uint code;
        std::string uri;
        const char* error;
    };
    const Case cases[] = {
        {false, 0, "", "did not answer within 1 seconds"},
        {true, 1, "", "was cancelled"},
        {true, 2, "", "refused the screenshot"},
        {true, 0, "https://example.invalid/a.png", "handed back no file"},
        {true, 0, "file://" + folder / "notes.png", "not a picture"},
    };
    for (const Case& c : cases) {
        portal->answer = c.answer;
        portal->code = c.code;
        portal->uri = QString::fromStdString(c.uri);
        ShotPicture shot;
        try {
            PortalShot(1000).take(false, false, shot);
            ADD_FAILURE() << "no error for: " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST_F(PortalShotTest, SlowPortalIsToldOnceAndAMissingOneNamesThePackages)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    const QString file = QString::fromStdString(folder / "shot.png");
    portal->uri = QUrl::fromLocalFile(file).toString();
    const std::string notice = "Tarnwick: the desktop's screenshot service is starting; waiting for it\n";
    for (const int delayMs : {0, 600}) {
        ASSERT_TRUE(picture.save(file, "PNG"));
        portal->delayMs = delayMs;
        ShotPicture shot;
        testing::internal::CaptureStderr();
        PortalShot(5000, 300).take(false, false, shot);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), delayMs ? notice : std::string()) << delayMs;
        EXPECT_EQ(shot.width, 2);
    }
    portal->delayMs = 0;

    // The name is there but nothing answers the Screenshot call (no backend).
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    ShotPicture shot;
    try {
        PortalShot(1000).take(false, false, shot);
        ADD_FAILURE() << "no error without a portal";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("install xdg-desktop-portal and the portal for this desktop: "
                                             "xdg-desktop-portal-wlr (sway and other wlroots compositors)"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "PortalShotTest.moc"
