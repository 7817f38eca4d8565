#pragma once
// The application's style, made cheaper to start with. Qt's own styles give the
// toolbar and menu-bar extension button ("more items") and the standard icons of
// the toolbars (file, open, save, arrows, drives, ...) pictures read from Qt's PNG
// resources by file name, and reading a picture by file name lets Qt ask every
// image-format plugin whether it knows the file: the first toolbar of a program
// loads all of them (with libtiff, libwebp and the rest) before the first window
// is painted, and the desktop's icon theme is searched first. installStartStyle()
// wraps the application's style in a proxy that reads those same resources as PNG
// through Qt's built-in reader, which loads no plugin; every pixel of the icons is
// Qt's own, so the suite's toolbars look the same on every desktop. The title-bar
// buttons of MDI subwindows are Qt's drawn ones, also without the theme search.
// A main window's toolbar is painted in tiles, with the same pixels, so that its
// first paint does not wait on Qt's thread pool. Everything else goes to the
// wrapped style unchanged.
#include <QByteArrayView>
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

// The standard icon 'which' from Qt's built-in PNG resources, read without the
// image plugins, mirrored for right-to-left like Qt's; a null icon for an icon
// that is not among them or when Qt's resources are not there as expected.
QIcon builtInIcon(QStyle::StandardPixmap which, bool rightToLeft);

// The width and height a PNG's header declares: the IHDR chunk right after the
// signature. Invalid when 'bytes' do not start that way or give a size of 0 or
// over 2^31 - 1.
QSize pngHeaderSize(QByteArrayView bytes);

// The size of the PNG file or resource 'path', as Qt's PNG reader gives it; a
// resource stored uncompressed is read in place, anything else by the reader.
// Invalid when it is not a PNG.
QSize pngSize(const QString &path);

// Reads a PNG file or resource as PNG and nothing else: Qt's built-in reader,
// without asking the image-format plugins. A null image when it is not a PNG.
QImage readPngOnly(const QString &path);

} // namespace kv
