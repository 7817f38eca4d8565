#include "platform/core/StartStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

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

// An icon of one picture per size, each PNG read only when a size that it serves is
// first asked for (a toolbar shows its 16 or 24 pixel icons; the large ones are
// seldom wanted). For each request it picks the picture Qt's own pixmap icons
// pick — the smallest at least as large as asked, else the largest — and lets an
// icon holding that one picture make the pixmap, so every pixel is as Qt makes it.
class LazyPngIconEngine final : public QIconEngine {
public:
    struct Picture {
        QString path; // read when first wanted
        QSize size;
        QIcon icon; // null until read (or given at once, without a path)
    };

    explicit LazyPngIconEngine(QList<Picture> pictures) : m_pictures(std::move(pictures)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Picture *picture = best(size);
        return picture ? picture->icon.pixmap(size, 1.0, mode, state) : QPixmap();
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const Picture *picture = bestBySize(size);
        if (!picture)
            return {};
        QSize actual = picture->size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * dpr, mode, state, dpr));
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const Picture &picture : m_pictures)
                sizes << picture.size;
        }
        return sizes;
    }

    QIconEngine *clone() const override { return new LazyPngIconEngine(m_pictures); }
    QString key() const override { return QStringLiteral("KvLazyPngIconEngine"); }
    bool isNull() override { return m_pictures.isEmpty(); }

private:
    static qint64 area(QSize size) { return qint64(size.width()) * size.height(); }

    const Picture *bestBySize(const QSize &size) const
    {
        const qint64 wanted = area(size);
        const Picture *chosen = nullptr;
        for (const Picture &picture : m_pictures) {
            if (!chosen) {
                chosen = &picture;
                continue;
            }
            const qint64 a = area(chosen->size), b = area(picture.size);
            const qint64 pick = std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b);
            if (pick != a)
                chosen = &picture;
        }
        return chosen;
    }

    Picture *best(const QSize &size)
    {
        auto *picture = const_cast<Picture *>(bestBySize(size));
        if (picture && picture->icon.isNull() && !picture->path.isEmpty())
            picture->icon.addPixmap(QPixmap::fromImage(readPngOnly(picture->path)));
        return picture;
    }

    QList<Picture> m_pictures;
};


// A picture of the icon read from the PNG 'path' when first wanted; its size from
// the file's header. No picture when the file is not a PNG there.
std::optional<LazyPngIconEngine::Picture> lazyPng(const QString &path)
{
    const QSize size = pngSize(path);
    if (!size.isValid())
        return std::nullopt;
    return LazyPngIconEngine::Picture{path, size, QIcon()};
}

class StartStyle final : public QProxyStyle {
public:
    explicit StartStyle(QStyle *base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        // The direction as Qt's common style takes it.
        const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        const QIcon icon = builtInIcon(which, rtl);
        if (!icon.isNull())
            return icon;
        switch (which) {
        case SP_TitleBarMenuButton: {
            // A window's menu button (every subwindow of an MDI area asks for it): Qt's
            // small drawn pixmap with its logo beside it.
            const auto logo = lazyPng(QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
            if (!logo)
                break;
            const QPixmap drawn = baseStyle()->standardPixmap(which, option, widget);
            return QIcon(new LazyPngIconEngine({{QString(), drawn.size(), QIcon(drawn)}, *logo}));
        }
        case SP_TitleBarMinButton:
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
            // The other title-bar buttons of an MDI subwindow: Qt's drawn pixmaps, without
            // searching the desktop's icon theme first.
            return QIcon(baseStyle()->standardPixmap(which, option, widget));
        default:
            break;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ToolBar && option && painter && paintInTiles(painter)) {
            // The toolbar's background ends in translucent lines along its length.
            // Qt's raster engine blends such a line pixel by pixel, handing each
            // batch of more than 95 pixels to the thread pool and waiting for it:
            // a toolbar across a maximized window starts the pool's threads and
            // waits on them batch after batch in its first paint. Painted a tile at a
            // time, no batch is that large; each pixel is still drawn by the same
            // operations, only clipped to its tile. The outer tiles reach past the
            // toolbar's rectangle, so that whatever the style draws beyond it stays.
            drawTiled(option->rect, kToolBarTile, kToolBarTile, painter,
                      [&] { QProxyStyle::drawControl(element, option, painter, widget); });
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameTabWidget && option && painter && paintInTiles(painter)) {
            // A tab widget's frame has translucent lines down its sides: two
            // one-pixel runs a row, which the raster engine blends in the thread
            // pool once a call holds more than 95 of them. Painted in bands of rows
            // too short for that, it is drawn on this thread alone, by the same
            // operations, each clipped to its band.
            drawTiled(option->rect, kFar, kFrameBand, painter,
                      [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    // A tile's side, in pixels: well below the batch the engine shares out.
    static constexpr int kToolBarTile = 64;
    // A band's height, in rows: two runs a row stay well below that batch.
    static constexpr int kFrameBand = 32;
    // Beyond any picture.
    static constexpr int kFar = 1 << 24;

    // Calls 'draw' once a tile of 'all' (tiles of 'width' x 'height' pixels from its
    // top left corner, kFar for one tile across), with the painter clipped to the
    // tile. The outer tiles reach past 'all', so that whatever is drawn beyond it
    // stays.
    template <typename Draw>
    static void drawTiled(const QRect &all, int width, int height, QPainter *painter, const Draw &draw)
    {
        const auto edges = [](int from, int length, int step) {
            QList<int> at{-kFar};
            for (int i = step; i < length; i += step)
                at << from + i;
            return at << kFar;
        };
        const QList<int> xs = edges(all.left(), all.width(), width), ys = edges(all.top(), all.height(), height);
        for (qsizetype row = 0; row + 1 < ys.size(); ++row) {
            for (qsizetype column = 0; column + 1 < xs.size(); ++column) {
                painter->save();
                painter->setClipRect(QRect(QPoint(xs[column], ys[row]), QPoint(xs[column + 1] - 1, ys[row + 1] - 1)),
                                     Qt::IntersectClip);
                draw();
                painter->restore();
            }
        }
    }

    // Tiles only where clipping cannot change a pixel: Qt's raster engine, moved
    // but neither scaled nor turned.
    static bool paintInTiles(const QPainter *painter)
    {
        const QPaintEngine *engine = painter->paintEngine();
        return engine && engine->type() == QPaintEngine::Raster &&
               painter->deviceTransform().type() <= QTransform::TxTranslate;
    }
};

} // namespace

QSize pngHeaderSize(QByteArrayView bytes)
{
    // The signature, then the IHDR chunk: its length (13), its type, then the
    // width and the height as 32-bit big-endian numbers.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    static constexpr char kHeader[] = "\0\0\0\x0dIHDR";
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 8, kHeader, 8) != 0)
        return {};
    const quint32 width = qFromBigEndian<quint32>(bytes.data() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.data() + 20);
    // The format allows 1 to 2^31 - 1 each way.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return {};
    return {int(width), int(height)};
}

QSize pngSize(const QString &path)
{
    // A resource stored as it is lies in memory: its header is read in place,
    // without opening a device or setting up the decoder.
    if (path.startsWith(u':')) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
            const QSize size =
                pngHeaderSize(QByteArrayView(reinterpret_cast<const char *>(resource.data()), resource.size()));
            if (size.isValid())
                return size;
        }
    }
    // Anything else (a file, a compressed resource, an unexpected header) goes
    // to the PNG reader.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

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
        QList<LazyPngIconEngine::Picture> pictures;
        for (const int size : entry.sizes) {
            if (size == 0)
                break;
            const QString path = kImages + stem + QString::number(size) + QStringLiteral(".png");
            const auto picture = lazyPng(path);
            if (!picture)
                return {}; // not the resources expected: leave the icon to Qt
            pictures.append(*picture);
        }
        return QIcon(new LazyPngIconEngine(std::move(pictures)));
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
