#pragma once
// A balloon hint: when the mouse rests on a control for the delay, a tip with
// a bold title over its text. The hint text is "title|text", split at the "|".
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

class BalloonHint : public QObject {
    Q_OBJECT
public:
    explicit BalloonHint(int delayMs, QObject* parent = nullptr);

    // Serve this control with this hint text.
    void attach(QWidget* control, const QString& hint);

    // The rich text shown for a hint, e.g. "<b>Notice</b><br>...".
    static QString balloonText(const QString& hint);

    QTimer Delay;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBalloon();

    QPointer<QWidget> control_;
    QString hint_;
};
