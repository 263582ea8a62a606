// "Select by hand" on a real X server with a window manager: the settings
// window goes away, the frozen screen comes up pixel for pixel, a real drag
// (XTest) writes X, Y, Width and Height, and the settings window comes back.
// Also leaves pictures of both settings pages and of a drag in artifacts/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "region/Selection.h"
#include "region/SelectionScreen.h"
#include "settings/Options.h"
#include "tests/fixtures/TestDisplay.h"
#include "tests/fixtures/X11Probe.h"
#include "tests/settings_window/FakeHost.h"
#include "ui/SettingsWindow.h"

namespace {

QString artifact(const char* name)
{
    QDir().mkpath(TW_ARTIFACTS_DIR);
    return QStringLiteral(TW_ARTIFACTS_DIR "/%1").arg(QLatin1String(name));
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        spin(10);
    }
    return true;
}

QRgb rgbAt(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

bool hasState(X11Probe& probe, QWidget& window, const char* state)
{
    const auto states = probe.windowStates(uint32_t(window.winId()));
    return std::find(states.begin(), states.end(), state) != states.end();
}

class SelectByHandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        X11Probe probe;
        probe.setRootPicture(patternPixel);
    }
    void SetUp() override
    {
        host.selection = &select;
        form.show();
        ASSERT_TRUE(waitFor([&] { return form.isVisible() && !form.visibleRegion().isEmpty(); }));
        spin(200);
    }

    // Runs "Select by hand"; `during` runs once the selection screen is up.
    void selectByHand(const std::function<void()>& during)
    {
        bool ran = false;
        QElapsedTimer since;
        since.start();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool up = select.isVisible() && select.isActiveWindow();
            if (!up && since.elapsed() < 8000) return;
            poll.stop();
            EXPECT_TRUE(up) << "the selection screen did not come up";
            if (up) {
                spin(300);  // the window manager settles the full-screen window
                during();
            }
            ran = true;
            if (select.isVisible()) select.close();  // never leave the test stuck in the modal loop
        });
        poll.start();
        form.selectByHandButton->click();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(select.isVisible());
    }

    // Puts the pointer on a control and waits until the X server routes the
    // pointer to it (a busy window manager may still be settling).
    void pointAt(QWidget* control, QPoint at)
    {
        probe.movePointer(at.x(), at.y());
        EXPECT_TRUE(waitFor([&] { return control->underMouse(); })) << "pointer never reached the control";
        spin(30);
    }

    // `drawn`, when given, tells when the redraw ticks have caught up (a
    // loaded machine may need more than a few of them).
    void drag(QPoint from, QPoint to, const std::function<void()>& beforeRelease = {},
              const std::function<bool()>& drawn = {})
    {
        pointAt(select.view, from);
        probe.press();
        spin(60);
        const QPoint mid = (from + to) / 2;
        probe.movePointer(mid.x(), mid.y());
        spin(60);
        probe.movePointer(to.x(), to.y());
        spin(150);  // a few redraw ticks
        if (drawn) waitFor(drawn);
        if (beforeRelease) beforeRelease();
        probe.release();
        spin(100);
    }

    // Qt's units to screen pixels: the tests also run with the widgets
    // scaled (QT_SCALE_FACTOR), where the selection must still be in pixels.
    QPoint px(QPoint logical) const { return logical * select.devicePixelRatio(); }
    QRect px(QRect logical) const
    {
        const int r = int(select.devicePixelRatio());
        return {logical.topLeft() * r, logical.size() * r};
    }

    QStringList rectTexts() const
    {
        return {form.rectXEdit->text(), form.rectYEdit->text(), form.rectWidthEdit->text(),
                form.rectHeightEdit->text()};
    }

    FakeHost host;
    Options options;
    SettingsWindow form{host, options, testDisplay()};
    SelectionScreen select{&form, testDisplay().windows()};
    X11Probe probe;
};

// Like the rest of the tray program's windows (the link window aside), the
// settings window and the selection screen have no taskbar or switcher
// entry, also when shown again.
TEST_F(SelectByHandTest, NoTaskbarEntries)
{
    for (int showing = 0; showing < 2; ++showing) {
        EXPECT_TRUE(hasState(probe, form, "_NET_WM_STATE_SKIP_TASKBAR")) << "showing " << showing;
        EXPECT_TRUE(hasState(probe, form, "_NET_WM_STATE_SKIP_PAGER")) << "showing " << showing;
        form.hide();
        spin(100);
        form.show();
        ASSERT_TRUE(waitFor([&] { return form.isVisible() && !form.visibleRegion().isEmpty(); }));
        spin(100);
    }
    selectByHand([&] { EXPECT_TRUE(hasState(probe, select, "_NET_WM_STATE_SKIP_TASKBAR")); });
}

TEST_F(SelectByHandTest, SettingsPagesAreReadable)
{
    // Every caption fits its control in the form font as this X server renders it.
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty()) continue;
        SCOPED_TRACE(b->text().toStdString());
        int textStart = 4;  // a push button's own margin, at least
        if (auto* box = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            opt.text = box->text();
            textStart = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).x();
        }
        EXPECT_LE(textStart + b->fontMetrics().horizontalAdvance(b->text()), b->width() - (textStart == 4 ? 4 : 0));
    }

    form.pages->setCurrentIndex(0);
    spin(100);
    EXPECT_TRUE(form.grab().save(artifact("settings-main.png")));
    form.pages->setCurrentIndex(1);
    spin(100);
    EXPECT_TRUE(form.grab().save(artifact("settings-rect-capture.png")));
}

TEST_F(SelectByHandTest, DragWritesTheRectangleOnAFaithfulFrozenScreen)
{
    const QRect settingsArea = px(form.frameGeometry());
    selectByHand([&] {
        EXPECT_FALSE(form.isVisible()) << "the settings window is hidden while selecting";
        EXPECT_EQ(px(select.geometry()), QRect(0, 0, probe.width(), probe.height()));
        EXPECT_EQ(select.view->mapToGlobal(QPoint(0, 0)), QPoint(0, 0));
        const auto outlined = [&] {
            const QImage corner = probe.grab(QRect(395, 245, 12, 12));
            return rgbAt(corner, 5, 4) == 0xFF0000u && rgbAt(corner, 11, 11) == 0xFFFFFFu;
        };
        drag(
            {100, 50}, {400, 250},
            [&] {
                const QImage screen = probe.grab();
                screen.save(artifact("selection-drag.png"));
                // The outline, as the redraw tick draws it.
                for (auto [x, y] : {std::pair{100, 50}, {399, 50}, {400, 249}, {100, 249}, {399, 250}})
                    EXPECT_EQ(rgbAt(screen, x, y), 0xFF0000u) << x << "," << y;
                EXPECT_EQ(rgbAt(screen, 406, 256), 0xFFFFFFu) << "inside the number box";
                EXPECT_EQ(rgbAt(screen, 405, 255), 0u) << "the number box's edge";
                // Elsewhere the frozen picture shows the screen exactly where it
                // was: no offset, no frame, and no settings window in it.
                int checked = 0;
                for (int y = 0; y < screen.height(); y += 7)
                    for (int x = 0; x < screen.width(); x += 13) {
                        const bool drawn = QRect(100, 50, 420, 250).contains(x, y);
                        const bool button = px(select.closeButton->geometry().adjusted(-4, -4, 4, 4)).contains(x, y);
                        if (drawn || button) continue;
                        ASSERT_EQ(rgbAt(screen, x, y), patternPixel(x, y) & 0xFFFFFF) << x << "," << y;
                        ++checked;
                    }
                EXPECT_GT(checked, 10000);
                EXPECT_EQ(rgbAt(screen, settingsArea.center().x(), settingsArea.center().y()),
                          patternPixel(settingsArea.center().x(), settingsArea.center().y()) & 0xFFFFFF);
            },
            outlined);
    });
    EXPECT_EQ(rectTexts(), (QStringList{"100", "50", "300", "200"}));
    EXPECT_TRUE(form.isVisible()) << "the settings window comes back";
    EXPECT_EQ(host.calls, std::vector<std::string>{"end rect capture"});
}

TEST_F(SelectByHandTest, DragTowardUpperLeftAndPlainClickWriteNothing)
{
    form.takeSelection(1, 2, 3, 4);
    selectByHand([&] {
        drag({500, 500}, {300, 300}, [&] {
            const QImage around = probe.grab(QRect(250, 250, 300, 300));
            for (int y = 0; y < around.height(); ++y)
                for (int x = 0; x < around.width(); ++x)
                    ASSERT_EQ(rgbAt(around, x, y), patternPixel(250 + x, 250 + y) & 0xFFFFFF)
                        << "nothing is drawn toward the upper left";
        });
    });
    EXPECT_EQ(rectTexts(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_TRUE(form.isVisible());

    selectByHand([&] {
        pointAt(select.view, {600, 600});
        probe.press();
        probe.release();
        spin(100);
    });
    EXPECT_EQ(rectTexts(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(select.drag.start.x, 600) << "the selection state is kept";
    EXPECT_EQ(select.drag.start.y, 600);
}

TEST_F(SelectByHandTest, CloseButtonReturnsWithoutAChange)
{
    form.takeSelection(5, 6, 7, 8);
    selectByHand([&] {
        const QPoint c = px(select.closeButton->mapToGlobal(select.closeButton->rect().center()));
        EXPECT_EQ(px(select.closeButton->mapToGlobal(QPoint(75, 25))),
                  px(QPoint(4, 4)) * -1 + QPoint(probe.width(), probe.height()));
        pointAt(select.closeButton, c);
        probe.press();
        probe.release();
        spin(100);
    });
    EXPECT_EQ(rectTexts(), (QStringList{"5", "6", "7", "8"}));
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
