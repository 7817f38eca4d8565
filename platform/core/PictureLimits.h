#pragma once
// The largest picture the programs take, and Qt's image readers set to take it.
#include <QtGlobal>

// The largest picture a project may hold, in pixels: the writer refuses larger ones
// and the reader rejects them before allocating anything for them. A 32-bit bitmap
// of this size takes 400 MB.
inline constexpr qint64 kMaxPicturePixels = 100'000'000;
// The longest side a JPEG image can have.
inline constexpr int kMaxPictureSide = 65500;

namespace kv {

// The allocation limit, in megabytes, that a picture of kMaxPicturePixels needs at
// 32 bits a pixel.
inline constexpr int kPictureAllocationLimitMb = int((kMaxPicturePixels * 4 + (1 << 20) - 1) / (1 << 20));

// Qt's image readers refuse any image above a process-wide allocation limit, by
// default 128 MB, which a picture of about 33 megapixels already exceeds. Every
// program calls this first thing in main(): it raises the limit to
// kPictureAllocationLimitMb, so that every place that opens a picture takes what a
// project may hold. A higher limit, or none, set before (QT_IMAGEIO_MAXALLOC) is kept.
void allowLargePictures();

} // namespace kv
