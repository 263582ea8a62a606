/*
 * Builds a small fixed-size window once and reuses it, so a new link replaces the one shown
 * before.
 */
#include "app/LinkWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/FormFont.h"

LinkWindow::LinkWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("linkWindow"));
    setWindowTitle(QStringLiteral("File URL"));
    setFont(formFont());
    setFixedSize(455, 62);
    urlLabel = new QLabel(QStringLiteral("URL:"), this);
    urlLabel->move(8, 14);
    urlLabel->adjustSize();
    linkEdit = new QLineEdit(this);
    linkEdit->setObjectName(QStringLiteral("linkEdit"));
    linkEdit->setGeometry(8, 29, 437, 21);
    // Needs the fixed size set above: the window's own centre is subtracted from the screen's.
    // Without a screen the position is left alone.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void LinkWindow::showLink(const QString& link)
{
    linkEdit->setText(link);
    show();
    raise();
    activateWindow();
}
