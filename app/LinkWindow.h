#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// The link window "File URL": shows the last link, with a taskbar entry
// while it is shown.
class LinkWindow : public QWidget {
    Q_OBJECT
public:
    explicit LinkWindow(QWidget* parent = nullptr);

    QLabel* urlLabel;
    QLineEdit* linkEdit;

    // Replaces the text and shows the window in front.
    void showLink(const QString& link);
};
