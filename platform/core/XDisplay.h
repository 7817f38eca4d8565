#pragma once
// Whether the window system that Qt is about to open can be reached. Qt ends the
// program with an abort when its X11 platform finds no display, so the start
// checks first and ends with a message instead.
#include <QString>

// True when Qt would open its X11 platform, chosen by "-platform", QT_QPA_PLATFORM
// or, with neither, by default outside a Wayland session.
bool QtOpensX11(int argc, char **argv);

// True when Qt would open its X11 platform and no X server answers on the display
// it would use ("-display" or DISPLAY). 'why' then says what is
// missing. Any other platform (offscreen, Wayland, a list with a fallback) is left
// to Qt.
bool XDisplayUnreachable(int argc, char **argv, QString &why);
