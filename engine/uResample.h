#pragma once
// Smooth (bilinear) bitmap resampling shared by the resizer, the exports and the
// picture previews.
#include <QImage>

// Scales 'source' into the whole of 'destination' with bilinear interpolation over
// the 24-bit colour of the pixels. The destination keeps its size and pixel format
// (the caller sizes it beforehand); the aspect ratio is not kept. A destination of
// the source's size receives an exact copy of the colours; a destination or source
// without pixels is left as it is. Throws kv::Error, leaving the destination as it
// is, when there is no memory for the work.
void ResampleBitmap(const QImage &source, QImage &destination);

// Nearest-pixel stretch without any blending: every target pixel takes the value
// of the source pixel under its centre. Used for masks, whose values must survive.
// A null image when the source is empty, the size is below 1 x 1 or there is no
// memory for the result.
QImage StretchNearest(const QImage &source, int width, int height);
