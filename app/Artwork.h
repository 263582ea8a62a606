#pragma once
#include <QIcon>
#include <QPixmap>

#include "common/Version.h"

// The program's icon (16, 32 and 48 pixels), rendered from its SVG built in.
QIcon programIcon();
// The 380 x 267 splash picture with the program's name and version.
QPixmap splashPicture();
