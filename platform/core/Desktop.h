#pragma once
// Handing things to the desktop: web pages and the programs' help pages open in the
// user's browser through one opener, which tests replace with their own.
#include <QString>
#include <QUrl>
#include <functional>

namespace kv {

// Opens a URL; returns whether the desktop took it.
using TUrlOpener = std::function<bool(const QUrl &)>;
// Installs 'opener'; an empty one restores the desktop's (QDesktopServices).
void SetUrlOpener(TUrlOpener opener);
bool OpenUrl(const QUrl &url);

// Opens the HTML help page at 'path' (each program ships one beside itself). A
// missing page, or one the desktop does not open, is reported in a message box
// naming the page; returns whether it was opened.
bool OpenHelpPage(const QString &path);

} // namespace kv
