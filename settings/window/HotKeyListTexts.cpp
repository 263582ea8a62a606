/*
 * Builds the key names shown in the two hotkey lists. An entry's index is what gets passed on when
 * a hotkey is bound, so the order must not change.
 */
#include "settings/window/HotKeyListTexts.h"

QStringList HotKeyListTexts(HotKeyList list) {
    QStringList texts = {
        "vkNone", "vkCancel", "vkBack", "vkTab", "vkClear", "vkReturn", "vkPause", "vkCapital",
        "vkEscape", "vkSpace", "vkPrior", "vkNext", "vkEnd", "vkHome", "vkLeft", "vkUp",
        "vkRight", "vkDown", "vkSelect", "vkExecute", "vkSnapshot", "vkInsert", "vkDelete", "vkHelp",
    };
    for (char c = '0'; c <= '9'; ++c) texts << QStringLiteral("vk%1").arg(QChar(c));
    for (char c = 'A'; c <= 'Z'; ++c) texts << QStringLiteral("vk%1").arg(QChar(c));
    for (int n = 0; n <= 9; ++n) texts << QStringLiteral("vkNumpad%1").arg(n);
    texts << "vkMultiply" << "vkAdd" << "vkSeparator" << "vkSubtract" << "vkDecimal" << "vkDivide";
    // F1 lands on index 76, after 24 named keys, 10 digits, 26 letters, 10 numpad digits and 6
    // operators; F3 is therefore 78 and vkScroll 101.
    for (int n = 1; n <= 24; ++n) texts << QStringLiteral("vkF%1").arg(n);
    texts << "vkNumlock" << "vkScroll" << "vkApps";
    // The lists' own spellings of two entries.
    texts[78] = QStringLiteral("VkF3");
    if (list == HotKeyList::Window) texts[101] = QStringLiteral("vkScrollLock");
    return texts;
}
