#pragma once
// The suite's user-interface font. The windows keep the pixel sizes they were laid
// out for with an 11-pixel "Tahoma" (8 points at 96 dots per inch); the desktop's
// default font on this system (DejaVu Sans, 9 points) is about a third wider and
// clips their texts. Every program calls initUiFont() right after creating its
// QApplication, so every window, and every test that opens one, measures its texts
// with the same font.
//
// "Tahoma" comes from Debian's fonts-wine (installed by scripts/install-deps.sh),
// whose metrics match the Windows font of that name. fonts-wine does not register
// its fonts with fontconfig, so initUiFont() adds them to the application's font
// database from their folder. Without them a "Tahoma" installed on the system is
// used, and without that the default font stays as it was.
#include <QFont>

namespace kv {

// Adds the packaged "Tahoma" (regular and bold) to the font database, or without
// those files looks for one on the system, and makes it the application's default
// font; returns whether "Tahoma" is now there.
// Needs a QGuiApplication. Calling it again does nothing more.
bool initUiFont();

// The suite's default font: "Tahoma" at 8.25 points, 11 pixels at 96 dots per inch.
QFont uiFont();

// The folder the packaged fonts are read from; KV_UI_FONT_DIR moves it (tests).
QString uiFontDir();

} // namespace kv
