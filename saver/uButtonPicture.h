#pragma once
// What the suite's picture buttons (the skin's TMyButton, the creator's TMyButton2)
// share: the accelerator of a caption and a picture drawn with its ground colour
// see-through.
#include <QChar>
#include <QImage>
#include <QString>

// The character after the first single '&' ("&&" is a plain '&'), or a null one.
QChar CaptionAccelChar(const QString &caption);

// Whether 'ch' (letter case ignored) is the accelerator of 'caption'.
bool IsCaptionAccel(const QString &caption, QChar ch);

// The image as 32-bit ARGB with every pixel of its lower-left pixel's colour (alpha
// ignored) see-through; a null image stays null.
QImage KeyedBitmap(const QImage &image);
