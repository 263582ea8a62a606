#pragma once
// Which of the program's windows get an entry in the desktop's taskbar and
// window switcher. A tray program's windows have none, except the link
// window, which the user may want to find again.

class QWidget;

// From now on, every time the window is shown it asks the window manager
// for no taskbar and no pager / Alt+Tab entry (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER). Does nothing where the program does not run
// on X11.
void KeepOffTaskbar(QWidget& window);
