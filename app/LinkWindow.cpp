#include "app/LinkWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/FormFont.h"

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("File URL"));
    setFont(FormFont());
    setFixedSize(455, 62);
    Label1 = new QLabel(QStringLiteral("URL:"), this);
    Label1->move(8, 14);
    Label1->adjustSize();
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 29, 437, 21);
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TForm4::ShowLink(const QString& link)
{
    Edit1->setText(link);
    show();
    raise();
    activateWindow();
}
