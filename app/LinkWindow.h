#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// The link window "File URL": shows the last link, with a taskbar entry
// while it is shown.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;

    // Replaces the text and shows the window in front.
    void ShowLink(const QString& link);
};
