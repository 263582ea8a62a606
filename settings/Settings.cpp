/*
 * Defines the two program-wide variables that the header declares extern.
 */
#include "settings/Settings.h"

int JpegQuality = 80;
ScreenRect CaptureRect;
