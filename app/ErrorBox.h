#pragma once
#include <QString>
#include <functional>
#include <optional>

// The application's title: the executable's file name up to its first full
// stop, its first letter in upper case and every later one in lower case.
QString applicationTitle();
QString titleFromExecutable(const QString& path);

// The text an error box shows: a full stop is added when the message's last
// character sorts after '.'.
QString errorBoxText(const QString& message);

// Shows an error the way every handler's failure is shown: error icon,
// application title as caption, one OK button, the text as plain text
// (never as markup). Modal; returns when closed.
void showErrorBox(const QString& message);

// Shows an upload failure: the plain message box without an icon.
void showPlainBox(const QString& message);

// Runs a handler body; an exception leaving it is shown in the error box and
// the program carries on.
void runHandler(const std::function<void()>& body);

// Runs a handler body; the text of an exception leaving it, none if it ran
// through. For callers that report the failure themselves.
std::optional<QString> failureOf(const std::function<void()>& body);
