#include "ui/DigitsOnly.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Typed text is refused when it holds a printable character that is not an
// ASCII digit; control characters (backspace, Ctrl+V, ...) pass on.
bool refusedText(const QString& text)
{
    for (QChar c : text)
        if (c.isPrint() && !(c >= u'0' && c <= u'9')) return true;
    return false;
}

class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste)) return false;
            if (refusedText(key->text())) return true;
        } else if (event->type() == QEvent::InputMethod) {
            if (refusedText(static_cast<QInputMethodEvent*>(event)->commitString())) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void makeDigitsOnly(QLineEdit* edit)
{
    edit->installEventFilter(new DigitsOnlyFilter(edit));
}
