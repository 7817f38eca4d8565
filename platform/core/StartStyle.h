#pragma once
// The application's style, made cheaper to start with. Qt's own styles give the
// toolbar and menu-bar extension button ("more items") an icon read from Qt's PNG
// resources by file name, and reading a picture by file name lets Qt ask every
// image-format plugin whether it knows the file: the first QMenuBar or QToolBar of
// a program loads all of them (with libtiff, libwebp and the rest) before the
// first window is painted. installStartStyle() wraps the application's style in a
// proxy that reads those same resources as PNG through Qt's built-in reader, which
// loads no plugin; every pixel of the icons stays as Qt's. Everything else goes to
// the wrapped style unchanged.
#include <QIcon>
#include <QImage>
#include <QStyle>

class QStyleOption;
class QWidget;

namespace kv {

// Wraps the application's current style (Fusion, or what -style / QT_STYLE_OVERRIDE
// chose). Needs a QApplication; call it before the first window is made. Calling it
// again does nothing more.
void installStartStyle();

// The extension-button icon ('which' is QStyle::SP_ToolBarHorizontalExtensionButton
// or SP_ToolBarVerticalExtensionButton) read without the image plugins, mirrored
// for right-to-left like Qt's; a null icon for any other 'which' or when Qt's
// resources are not there as expected.
QIcon extensionIcon(QStyle::StandardPixmap which, bool rightToLeft);

// Reads a PNG file or resource as PNG and nothing else: Qt's built-in reader,
// without asking the image-format plugins. A null image when it is not a PNG.
QImage readPngOnly(const QString &path);

} // namespace kv
