// A new picture for a project: the studio's new-project and properties dialogs.
#include "engine/uKVProject.h"
#include "platform/core/Error.h"

#include <QImageReader>

// Everything that can fail happens on local images first, and the members are assigned only at the
// end, so a throw leaves the project as it was. With 'createMask' the picture may have any size
// and brings a mask of that size; without it the existing Mask stays, so the new picture must
// match it.
void TProject::LoadPicture(const QString &fileName, bool createMask)
{
    QImageReader reader(fileName);
    QImage loaded = reader.read();
    if (loaded.isNull())
        throw kv::Error(QStringLiteral("The picture \"%1\" cannot be read: %2").arg(fileName, reader.errorString()));
    if (!createMask && loaded.size() != Mask.size())
        throw kv::Error(QStringLiteral("The picture \"%1\" (%2 x %3) does not have the size of the project's "
                                       "picture (%4 x %5)")
                            .arg(fileName)
                            .arg(loaded.width())
                            .arg(loaded.height())
                            .arg(Mask.width())
                            .arg(Mask.height()));
    // The project's opaque 32-bit format; transparent parts of a picture come out
    // black.
    QImage picture = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         .convertToFormat(QImage::Format_RGB32);
    // A format conversion that cannot get its memory yields a null image rather than an exception,
    // so it is tested here.
    if (picture.isNull())
        throw kv::Error(QStringLiteral("Not enough memory for the picture \"%1\"").arg(fileName));
    QImage mask;
    if (createMask) {
        mask = QImage(picture.size(), QImage::Format_RGB32);
        if (mask.isNull())
            throw kv::Error(QStringLiteral("Not enough memory for the picture \"%1\"").arg(fileName));
        // A new QImage holds undefined pixels, so the mask must be filled before use.
        mask.fill(0u);
    }

    HasFile = false;
    Picture = std::move(picture);
    if (createMask)
        Mask = std::move(mask);
    Loaded = true;
}
