#include "app/ErrorBox.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include "platform/ProgramFolder.h"

QString applicationTitle()
{
    // The tray program is started through the command line's "tarnwick" and
    // carries its name, not that of its own executable.
    QString path = QString::fromStdString(executablePath());
    if (path.endsWith(QLatin1String("-tray"))) path.chop(5);
    return titleFromExecutable(path);
}

QString titleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    int dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    // A program's name is capitalised, however its executable is spelt
    // ("tarnwick" on Linux): the boxes carry the program's name.
    if (!name.isEmpty()) name = name.left(1).toUpper() + name.mid(1).toLower();
    return name;
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

static void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok);
    // Messages carry hosts' status lines and reply text: never let them
    // render as markup or links.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void showErrorBox(const QString& message)
{
    showBox(QMessageBox::Critical, errorBoxText(message));
}

void showPlainBox(const QString& message)
{
    showBox(QMessageBox::NoIcon, message);
}

void runHandler(const std::function<void()>& body)
{
    if (auto error = failureOf(body)) showErrorBox(*error);
}

std::optional<QString> failureOf(const std::function<void()>& body)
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
