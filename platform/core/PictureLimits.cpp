/*
 * Raises Qt's image allocation limit when it is lower than needed; 0 means no limit.
 */
#include "platform/core/PictureLimits.h"

#include <QImageReader>

namespace kv {

void allowLargePictures()
{
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < kPictureAllocationLimitMb)
        QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
}

} // namespace kv
