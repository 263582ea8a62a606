// A Wayland client window of one colour, for the window capture tests:
//   tw-color-window RRGGBB
// Its app_id is tw-color-window, for the compositor's window rules.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tw-color-window"));
    QWidget window;
    QPalette palette;
    palette.setColor(QPalette::Window,
                     QColor(QStringLiteral("#") + QString::fromLatin1(argc > 1 ? argv[1] : "00ff00")));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("colour"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
