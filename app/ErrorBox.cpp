#include "app/ErrorBox.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include "platform/ProgramFolder.h"

QString ApplicationTitle()
{
    // The tray program is started through the command line's "tarnwick" and
    // carries its name, not that of its own executable.
    QString path = QString::fromStdString(ExecutablePath());
    if (path.endsWith(QLatin1String("-tray"))) path.chop(5);
    return TitleFromExecutable(path);
}

QString TitleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    int dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    // A program's name is capitalised, however its executable is spelt
    // ("tarnwick" on Linux): the boxes carry the program's name.
    if (!name.isEmpty()) name = name.left(1).toUpper() + name.mid(1).toLower();
    return name;
}

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

static void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok);
    // Messages carry hosts' status lines and reply text: never let them
    // render as markup or links.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowErrorBox(const QString& message)
{
    ShowBox(QMessageBox::Critical, ErrorBoxText(message));
}

void ShowPlainBox(const QString& message)
{
    ShowBox(QMessageBox::NoIcon, message);
}

void RunHandler(const std::function<void()>& body)
{
    if (auto error = FailureOf(body)) ShowErrorBox(*error);
}

std::optional<QString> FailureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return std::nullopt;
}
