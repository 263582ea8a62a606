#pragma once
#include <QIcon>
#include <QPixmap>

inline constexpr const char* kProgramVersion = "1.1";

// The program's icon (16, 32 and 48 pixels), drawn rather than shipped.
QIcon ProgramIcon();
// The 380 x 267 splash picture with the program's name and version.
QPixmap SplashPicture();
