#pragma once
// Size and position arithmetic of the player window: at what size a picture is
// animated, where its frames go on the screen, and how the scaled display fits
// its smaller frame onto the whole screen.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The display size of an IMAGEQUALITY setting: 0 1024 x 768, 1 800 x 600,
// 2 640 x 480; any other value keeps the picture's own size (nullopt).
std::optional<QSize> ImageQualitySize(int quality);

// The size a freshly loaded picture is resized to before it is animated, or nullopt
// when it keeps its own size: the image-quality size on the scaled display, the
// screen with 'stretch' (full screen) on the window display, else none.
std::optional<QSize> PictureTargetSize(bool directX, bool stretch, int imageQuality, QSize screen);

// Where a frame of 'frame' size is drawn on the window display: centred (truncating,
// so negative for a frame larger than the screen) when 'stretch' is off or
// 'keepAspect' on, otherwise at (0, 0).
QPoint FramePosition(bool stretch, bool keepAspect, QSize screen, QSize frame);

// The largest rectangle with the proportions of 'size' that fits 'bounds', centred.
QRect FitCentred(QSize size, QSize bounds);

// Where the scaled display puts a frame of 'frame' size on a screen of 'screen' size:
// a frame of an image-quality size ('scaled') fills the screen, keeping its
// proportions when 'keepAspect' (centred, black bars); any other frame is shown at
// its own size, centred.
QRect DisplayTargetRect(QSize frame, QSize screen, bool scaled, bool keepAspect);
