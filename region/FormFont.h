#pragma once
// The one UI font of every form: an 8-point sans serif of 11 pixels. DejaVu
// Sans stands in for the original UI font; it comes with Debian's base fonts.
#include <QFont>

inline QFont FormFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}
