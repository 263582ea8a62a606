#pragma once
// The one UI font of every form: an 8-point sans serif of 11 pixels. DejaVu
// Sans Condensed (Debian's fonts-dejavu-extra) comes closest to the narrow
// classic UI font the forms were laid out for; plain DejaVu Sans stands in
// where it is missing.
#include <QFont>
#include <QStringList>

inline QFont formFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}
