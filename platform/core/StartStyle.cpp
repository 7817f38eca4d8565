#include "platform/core/StartStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <array>

namespace kv {
namespace {

const QString kImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

// Qt's common style gives these standard icons from its own PNG resources, one
// file per size; an arrow that points along the text has its mirror image for
// right-to-left ('rtlStem'; empty when the icon stays the same).
struct BuiltInIcon {
    QStyle::StandardPixmap which;
    const char *stem;
    const char *rtlStem;
    std::array<int, 3> sizes; // 0: no more sizes
};

const BuiltInIcon kBuiltInIcons[] = {
    {QStyle::SP_ToolBarHorizontalExtensionButton, "toolbar-ext-h-", "toolbar-ext-h-rtl-", {8, 16, 32}},
    {QStyle::SP_ToolBarVerticalExtensionButton, "toolbar-ext-v-", "", {5, 10, 20}},
    {QStyle::SP_FileIcon, "file-", "", {16, 32, 128}},
    {QStyle::SP_DialogOpenButton, "standardbutton-open-", "", {16, 32, 128}},
    {QStyle::SP_DialogSaveButton, "standardbutton-save-", "", {16, 32, 128}},
    {QStyle::SP_ArrowBack, "left-", "right-", {16, 32, 128}},
    {QStyle::SP_ArrowForward, "right-", "left-", {16, 32, 128}},
    {QStyle::SP_ArrowUp, "up-", "", {16, 32, 128}},
    {QStyle::SP_ArrowDown, "down-", "", {16, 32, 128}},
    {QStyle::SP_ComputerIcon, "computer-", "", {16, 0, 0}},
    {QStyle::SP_DesktopIcon, "desktop-", "", {16, 0, 0}},
    {QStyle::SP_DriveHDIcon, "harddrive-", "", {16, 0, 0}},
    {QStyle::SP_DriveFDIcon, "floppy-", "", {16, 0, 0}},
    {QStyle::SP_TrashIcon, "trash-", "", {16, 32, 128}},
    {QStyle::SP_MediaPlay, "media-play-", "", {16, 32, 0}},
    {QStyle::SP_FileDialogContentsView, "filecontents-", "", {16, 32, 128}},
    {QStyle::SP_BrowserReload, "refresh-", "", {24, 32, 0}},
    {QStyle::SP_TitleBarMaxButton, "titlebar-max-", "", {16, 32, 48}},
};

class StartStyle final : public QProxyStyle {
public:
    explicit StartStyle(QStyle *base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        // The direction as Qt's common style takes it.
        const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        QIcon icon = builtInIcon(which, rtl);
        if (!icon.isNull())
            return icon;
        if (which == SP_TitleBarMenuButton) {
            // A window's menu button (every subwindow of an MDI area asks for it): Qt's
            // small drawn pixmap with its logo beside it.
            const QImage logo = readPngOnly(QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
            if (!logo.isNull()) {
                icon.addPixmap(baseStyle()->standardPixmap(which, option, widget));
                icon.addPixmap(QPixmap::fromImage(logo));
                return icon;
            }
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

QIcon builtInIcon(QStyle::StandardPixmap which, bool rightToLeft)
{
    for (const BuiltInIcon &entry : kBuiltInIcons) {
        if (entry.which != which)
            continue;
        const QString stem = QLatin1String(rightToLeft && *entry.rtlStem ? entry.rtlStem : entry.stem);
        QIcon icon;
        for (const int size : entry.sizes) {
            if (size == 0)
                break;
            const QImage image = readPngOnly(kImages + stem + QString::number(size) + QStringLiteral(".png"));
            if (image.isNull())
                return {}; // not the resources expected: leave the icon to Qt
            icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
    return {};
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
