#pragma once
// The entries of the two hotkey lists, in key-ordinal order (index = ordinal).
#include <QStringList>

enum class HotKeyList { Screen, Window };

// 103 texts; the lists differ only at ordinal 101 ("vkScroll" / "vkScrollLock").
QStringList hotKeyListTexts(HotKeyList list);
