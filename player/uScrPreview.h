#pragma once
// The still preview of the display settings: the program's preview picture drawn
// once over a foreign X11 window, where it stays until that window repaints.
#include <QImage>
#include <QtGlobal>
#include <functional>

enum class TPreviewResult {
    Drawn,        // the picture is on the window
    WindowGone,   // the window disappeared (or never existed) before it was shown
    NoDisplay,    // no X display to draw on
    Unsupported,  // the window's pixel format is none this program draws
};

// Waits until the window is mapped (polling every 'pollMs'; 'keepWaiting' may end the
// wait early, which counts as WindowGone), then draws 'picture' stretched over the
// whole window.
TPreviewResult DrawStillPreview(quint32 windowId, const QImage &picture, int pollMs = 20,
                                const std::function<bool()> &keepWaiting = {});
