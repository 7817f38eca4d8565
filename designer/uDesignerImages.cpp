/*
 * Holds one process-wide folder setting from which the image paths are built, and draws the
 * default control pictures in code. WriteDesignerImages turns each drawing into BMP bytes and
 * saves it in the folder it is given, without consulting DesignerDir().
 */
#include "designer/uDesignerImages.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/vcl/VclPersistent.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QString &designerDirOverride()
{
    // A local static is constructed on first use, so the setting also works when called from
    // another file's static initialiser.
    static QString dir;
    return dir;
}

} // namespace

QString DesignerDir()
{
    const QString &dir = designerDirOverride();
    if (!dir.isEmpty())
        return dir;
    return kv::includeTrailingSeparator(QCoreApplication::applicationDirPath());
}

void SetDesignerDir(const QString &folder)
{
    designerDirOverride() = folder.isEmpty() ? QString() : kv::includeTrailingSeparator(folder);
}

QString DesignerImagePath(const QString &name)
{
    return DesignerDir() + QStringLiteral("images/") + name;
}

namespace kv {

QImage DrawBlankImage()
{
    QImage image(105, 105, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    // QRect outlines drawn with a one-pixel pen reach x + width, so 104 puts the frame on the
    // outermost pixels, 0 and 104.
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    return image;
}

QImage DrawDefaultButton(ButtonLook look)
{
    QImage image(75, 25, QImage::Format_RGB32);
    // The corners show the colour of a dialog's face.
    image.fill(QColor(212, 208, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top(120, 160, 220);
    QColor bottom(40, 80, 150);
    if (look == ButtonLook::Over) {
        top = top.lighter(120);
        bottom = bottom.lighter(130);
    } else if (look == ButtonLook::Down) {
        // Swapping the two ends makes the pressed button dark at the top, so it looks sunken.
        std::swap(top, bottom);
    }
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    QPainterPath shape;
    // The half-pixel offset centres the one-pixel outline on whole pixels: x runs from 0.5 to
    // 74.5, columns 0 to 74.
    shape.addRoundedRect(QRectF(0.5, 0.5, image.width() - 1, image.height() - 1), 6, 6);
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(20, 40, 80), 1));
    p.drawPath(shape);
    return image;
}

void WriteDesignerImages(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot make the folder \"%1\".").arg(folder));
    const QString dir = includeTrailingSeparator(folder);
    // Each picture is saved separately, so an error part-way leaves the earlier ones written.
    saveFileAtomically(dir + QStringLiteral("BlankImage.bmp"), bmpFileBytes(DrawBlankImage()));
    saveFileAtomically(dir + QStringLiteral("DefButtonUp.bmp"), bmpFileBytes(DrawDefaultButton(ButtonLook::Up)));
    saveFileAtomically(dir + QStringLiteral("DefButtonOver.bmp"), bmpFileBytes(DrawDefaultButton(ButtonLook::Over)));
    saveFileAtomically(dir + QStringLiteral("DefButtonDown.bmp"), bmpFileBytes(DrawDefaultButton(ButtonLook::Down)));
}

} // namespace kv
