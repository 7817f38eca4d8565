#pragma once
// The still preview of the display settings: the program's preview picture drawn
// once over a foreign X11 window, where it stays until that window repaints.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <functional>

enum class TPreviewResult {
    Drawn,        // the picture is on the window
    WindowGone,   // the window disappeared (or never existed) before it was shown
    NoDisplay,    // no X display to draw on
    Unsupported,  // the window's pixel format is none this program draws
    NotShown,     // the window was not shown within the wait
    Declined,     // 'whenShown' answered false: nothing was drawn
};

// A window id given as decimal text, or as hexadecimal text after "0x" (as
// xwininfo prints it); false when the text is no such number or 0.
bool ParseWindowId(const QString &text, quint32 &id);

// How long the preview waits for its window to be shown.
inline constexpr int kPreviewWaitMs = 10000;

struct TPreviewWait {
    int PollMs = 20;
    int TimeoutMs = kPreviewWaitMs;
    // May end the wait early, which counts as WindowGone.
    std::function<bool()> KeepWaiting;
    // Runs once the window is shown, before drawing; false leaves the window alone.
    std::function<bool()> WhenShown;
};

// Waits until the window is mapped (at most wait.TimeoutMs, polling every
// wait.PollMs), then draws 'picture' stretched over the whole window.
TPreviewResult DrawStillPreview(quint32 windowId, const QImage &picture, const TPreviewWait &wait = {});
