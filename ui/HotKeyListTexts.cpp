/*
 * Converts the chosen list's std::string texts into a QStringList, in the same order.
 */
#include "ui/HotKeyListTexts.h"

#include "hotkeys/VirtKeys.h"

QStringList hotKeyListTexts(HotKeyList list)
{
    QStringList texts;
    for (const std::string& t : list == HotKeyList::Screen ? screenKeyListTexts() : windowKeyListTexts())
        texts << QString::fromStdString(t);
    return texts;
}
