#include "settings/Settings.h"

int JpegQuality = 80;
TCaptureRect CaptureRect;
