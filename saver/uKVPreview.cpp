/*
 * Loads a picture or project file by its extension, resamples it onto a white bitmap of the
 * control's size and hands that to the image control; redrawing repeats the whole load.
 */
#include "saver/uKVPreview.h"

#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "platform/core/FilePaths.h"

TKVPreview::TKVPreview(QWidget *parent) : TImage(parent) {}

void TKVPreview::ShowFile(const QString &path)
{
    // Set before loading, so after a failed read Redraw tries this path again although the former
    // picture is still shown.
    FileName = path;
    setStretch(true);
    const QString ext = kv::extractFileExt(path).toUpper();
    QImage source;
    if (ext == QLatin1String(".KVP")) {
        // A project that cannot be loaded leaves the source empty: a blank picture.
        TProject project;
        if (project.LoadFromFile(path))
            source = project.Picture;
    } else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".BMP") || ext == QLatin1String(".GIF")) {
        TPicture loaded;
        loaded.loadFromFile(path); // decodes by content; raises when it cannot
        source = loaded.image().convertToFormat(QImage::Format_RGB32);
    }
    QImage bitmap;
    // A control without area skips the resampling and gets a null image.
    if (width() > 0 && height() > 0) {
        bitmap = QImage(width(), height(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        if (!source.isNull())
            ResampleBitmap(source, bitmap);
    }
    getPicture()->setImage(bitmap);
}

void TKVPreview::Redraw()
{
    if (FileName.isEmpty())
        return;
    ShowFile(FileName);
    update();
}
