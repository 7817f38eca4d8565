#include "platform/core/StartStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace kv {
namespace {

const QString kImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

class StartStyle final : public QProxyStyle {
public:
    explicit StartStyle(QStyle *base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
            const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
            const QIcon icon = extensionIcon(which, rtl);
            if (!icon.isNull())
                return icon;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

QImage readPngOnly(const QString &path)
{
    // Without format detection QImageReader goes straight to its built-in reader.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon extensionIcon(QStyle::StandardPixmap which, bool rightToLeft)
{
    // The files Qt's common style adds for these icons, one per size.
    QStringList names;
    if (which == QStyle::SP_ToolBarHorizontalExtensionButton) {
        const QString stem = rightToLeft ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
        for (const char *size : {"8", "16", "32"})
            names << stem + QLatin1String(size) + QStringLiteral(".png");
    } else if (which == QStyle::SP_ToolBarVerticalExtensionButton) {
        for (const char *size : {"5", "10", "20"})
            names << QStringLiteral("toolbar-ext-v-") + QLatin1String(size) + QStringLiteral(".png");
    } else {
        return {};
    }
    QIcon icon;
    for (const QString &name : names) {
        const QImage image = readPngOnly(kImages + name);
        if (image.isNull())
            return {}; // not the resources expected: leave the icon to Qt
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void installStartStyle()
{
    QStyle *current = QApplication::style();
    if (!current || dynamic_cast<StartStyle *>(current))
        return;
    // A fresh instance of the same style: the application deletes its current one
    // when it is replaced.
    QStyle *base = QStyleFactory::create(current->name());
    if (base)
        QApplication::setStyle(new StartStyle(base));
}

} // namespace kv
