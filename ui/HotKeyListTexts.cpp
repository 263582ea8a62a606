#include "ui/HotKeyListTexts.h"

#include "hotkeys/VirtKeys.h"

QStringList HotKeyListTexts(HotKeyList list)
{
    QStringList texts;
    for (const std::string& t : list == HotKeyList::Screen ? ScreenKeyListTexts() : WindowKeyListTexts())
        texts << QString::fromStdString(t);
    return texts;
}
