// The start style: the extension-button and toolbar icons without the
// image-format plugins, pixel for pixel as Qt's own.
#include "platform/core/StartStyle.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Whether any of Qt's image-format plugins is loaded into this process.
bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}

QImage pixels(const QIcon &icon, QSize size, QIcon::Mode mode, QIcon::State state = QIcon::Off)
{
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon painted into a rectangle of 'size' on a larger picture.
QImage painted(const QIcon &icon, QSize size, QIcon::Mode mode)
{
    QImage image(size + QSize(6, 6), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(3, 3), size), Qt::AlignCenter, mode);
    return image;
}

// The standard icons the suite's toolbars and windows ask for.
const QStyle::StandardPixmap kToolbarIcons[] = {
    QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
    QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_ArrowBack,
    QStyle::SP_ArrowForward, QStyle::SP_ArrowUp, QStyle::SP_ArrowDown, QStyle::SP_ComputerIcon,
    QStyle::SP_DesktopIcon, QStyle::SP_DriveHDIcon, QStyle::SP_DriveFDIcon, QStyle::SP_TrashIcon,
    QStyle::SP_MediaPlay, QStyle::SP_FileDialogContentsView, QStyle::SP_BrowserReload,
    QStyle::SP_TitleBarMaxButton,
};


// The threads of this process.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The start style installed for the application, and a fresh instance of the Qt
// style under it, to compare with.
std::unique_ptr<QStyle> installStartStyleBesideQts()
{
    kv::installStartStyle();
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    return proxy ? std::unique_ptr<QStyle>(QStyleFactory::create(proxy->baseStyle()->name())) : nullptr;
}

// What 'draw' paints into a picture of 'size' plus a 20-pixel margin, on a
// background of varied pixels so that every blend shows, moved by 'offset' and
// clipped to 'clip' when that is given.
template <typename Draw>
QImage paintedOnPattern(QSize size, QImage::Format format, QPoint offset, QRect clip, const Draw &draw)
{
    QImage image(size + QSize(20, 20), format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    QPainter painter(&image);
    painter.translate(offset);
    if (!clip.isNull())
        painter.setClipRect(clip);
    draw(painter);
    return image;
}

// Each case painted in the application's style is Qt's own picture, and the
// first one ('cases' holds the largest first) starts no thread.
template <typename Case, size_t N, typename Paint>
void expectQtsPixelsWithoutThreads(const QStyle &qt, const Case (&cases)[N], const Paint &paint)
{
    const auto before = threadCount();
    const QImage first = paint(*QApplication::style(), cases[0]);
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(first, paint(qt, cases[0]));
    for (const Case &c : cases)
        EXPECT_EQ(paint(*QApplication::style(), c), paint(qt, c)) << c.what;
}

} // namespace

// Runs first in the file: once a plugin is loaded it stays.
TEST(StartStyle, WindowsWithMenuAndToolBarsLoadNoImagePlugin)
{
    if (imagePluginLoaded())
        GTEST_SKIP() << "an image plugin was loaded before the test";
    const QString name = QApplication::style()->name();
    kv::installStartStyle();
    kv::installStartStyle(); // a second call changes nothing
    // The application's style, wrapped once.
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->baseStyle()->name(), name);
    EXPECT_FALSE(qobject_cast<QProxyStyle *>(proxy->baseStyle()));
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"));
        QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
        tools->addAction(QStringLiteral("Go"));
        // A toolbar of standard icons, as the studio's and the designer's.
        for (const QStyle::StandardPixmap which : kToolbarIcons)
            tools->addAction(window.style()->standardIcon(which), QString::number(which));
        // A subwindow of an MDI area, as the designer's form windows, with its title-bar buttons.
        auto *area = new QMdiArea(&window);
        window.setCentralWidget(area);
        area->addSubWindow(new QWidget)->show();
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        EXPECT_FALSE(icon.isNull());
    }
    EXPECT_FALSE(imagePluginLoaded());
}

TEST(StartStyle, ToolbarIconsMatchQtsOwnPixelForPixel)
{
    std::unique_ptr<QStyle> qt(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(qt);
    kv::installStartStyle();
    QList<QStyle::StandardPixmap> icons(std::begin(kToolbarIcons), std::end(kToolbarIcons));
    // The title-bar buttons of MDI subwindows: the menu button is put together
    // from Qt's drawn pixmap and its logo, the others go to the wrapped style.
    icons << QStyle::SP_TitleBarMenuButton << QStyle::SP_TitleBarMinButton << QStyle::SP_TitleBarCloseButton
          << QStyle::SP_TitleBarNormalButton;
    for (const QStyle::StandardPixmap which : icons) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "icon " << which << ", direction " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon expected = qt->standardIcon(which, &option);
            if (std::find(std::begin(kToolbarIcons), std::end(kToolbarIcons), which) != std::end(kToolbarIcons)) {
                ASSERT_FALSE(kv::builtInIcon(which, direction == Qt::RightToLeft).isNull());
            }
            const QIcon ours = QApplication::style()->standardIcon(which, &option);
            ASSERT_EQ(ours.availableSizes(), expected.availableSizes());
            for (const QSize size : expected.availableSizes() + QList<QSize>{{12, 12}, {24, 24}, {64, 40}}) {
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                    EXPECT_EQ(pixels(ours, size, mode), pixels(expected, size, mode))
                        << size.width() << "x" << size.height() << " mode " << mode;
                    EXPECT_EQ(ours.actualSize(size, mode), expected.actualSize(size, mode));
                    EXPECT_EQ(painted(ours, size, mode), painted(expected, size, mode))
                        << size.width() << "x" << size.height() << " mode " << mode;
                }
                EXPECT_EQ(pixels(ours, size, QIcon::Normal, QIcon::On), pixels(expected, size, QIcon::Normal, QIcon::On));
            }
        }
    }
    // Icons that are not among Qt's plain PNGs are left to the style.
    EXPECT_TRUE(kv::builtInIcon(QStyle::SP_MessageBoxWarning, false).isNull());
}

TEST(StartStyle, ReadPngOnlyReadsPngsAsQtDoesAndNothingElse)
{
    const QString png = QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-32.png");
    const QImage ours = kv::readPngOnly(png);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours, QImage(png));

    // A picture of another format, even under a ".png" name, is not read.
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "BMP");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("not.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    file.close();
    EXPECT_TRUE(kv::readPngOnly(file.fileName()).isNull());
    EXPECT_TRUE(kv::readPngOnly(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST(StartStyle, PngSizesAreTheReadersWithoutRunningIt)
{
    // Every picture among Qt's style resources, and a file on disk (read by the
    // reader itself), give the size Qt's PNG reader gives.
    const auto readerSize = [](const QString &path) {
        QImageReader reader(path, QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        return reader.size();
    };
    QStringList paths{QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png")};
    for (QDirIterator it(QStringLiteral(":/qt-project.org/styles/commonstyle/images")); it.hasNext();)
        paths << it.next();
    ASSERT_GT(paths.size(), 30);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onDisk = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(QImage(37, 5, QImage::Format_ARGB32).save(onDisk, "PNG"));
    paths << onDisk;
    for (const QString &path : paths) {
        EXPECT_TRUE(readerSize(path).isValid()) << path.toStdString();
        EXPECT_EQ(kv::pngSize(path), readerSize(path)) << path.toStdString();
    }
    // Not a PNG, or not there: no size.
    QFile bmp(dir.filePath(QStringLiteral("not.png")));
    ASSERT_TRUE(bmp.open(QIODevice::WriteOnly));
    QImage(4, 4, QImage::Format_RGB32).save(&bmp, "BMP");
    bmp.close();
    EXPECT_FALSE(kv::pngSize(bmp.fileName()).isValid());
    EXPECT_FALSE(kv::pngSize(dir.filePath(QStringLiteral("missing.png"))).isValid());
    EXPECT_FALSE(kv::pngSize(QStringLiteral(":/no/such/picture.png")).isValid());
}

TEST(StartStyle, PngHeaderSizeTakesOnlyAWellFormedHeader)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImage(3, 5, QImage::Format_RGB32).save(&buffer, "PNG"));
    }
    const auto changed = [&png](int at, QByteArray bytes) { return QByteArray(png).replace(at, bytes.size(), bytes); };
    const struct {
        const char *what;
        QByteArray bytes;
        QSize size; // invalid: no size
    } cases[] = {
        {"a PNG", png, {3, 5}},
        {"its first 24 bytes", png.left(24), {3, 5}},
        {"its first 23 bytes", png.left(23), {}},
        {"nothing", QByteArray(), {}},
        {"another signature", changed(1, "JNG"), {}},
        {"a header chunk of another length", changed(11, QByteArray(1, '\x0c')), {}},
        {"another first chunk", changed(12, "IDAT"), {}},
        {"no width", changed(16, QByteArray(4, '\0')), {}},
        {"no height", changed(20, QByteArray(4, '\0')), {}},
        {"the largest width", changed(16, QByteArray("\x7f\xff\xff\xff", 4)), {0x7FFFFFFF, 5}},
        {"a width beyond the format", changed(16, QByteArray("\x80\0\0\0", 4)), {}},
        {"a height beyond the format", changed(20, QByteArray("\xff\xff\xff\xff", 4)), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::pngHeaderSize(c.bytes), c.size) << c.what;
}

TEST(StartStyle, ToolBarsArePaintedAsQtsOwnWithoutItsThreadPool)
{
    const std::unique_ptr<QStyle> qt = installStartStyleBesideQts();
    ASSERT_TRUE(qt);

    struct Case {
        const char *what;
        QSize size;
        Qt::ToolBarArea area;
        QStyleOptionToolBar::ToolBarPosition line, within;
        QImage::Format format;
        QPoint offset;
        QRect clip; // the painter's own clip, if any
    };
    using P = QStyleOptionToolBar;
    const Case cases[] = {
        {"across a maximized window", {1920, 56}, Qt::TopToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {}, {}},
        {"first of two lines", {1920, 56}, Qt::TopToolBarArea, P::Beginning, P::Beginning, QImage::Format_RGB32, {3, 5}, {}},
        {"last in its line", {777, 41}, Qt::TopToolBarArea, P::End, P::End, QImage::Format_ARGB32_Premultiplied, {9, 0}, {}},
        {"in the middle", {640, 130}, Qt::TopToolBarArea, P::Middle, P::Middle, QImage::Format_RGB32, {0, 2}, {}},
        {"at the bottom", {1500, 33}, Qt::BottomToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {1, 1}, {}},
        {"on the left", {40, 1000}, Qt::LeftToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {2, 7}, {}},
        {"on the right", {65, 129}, Qt::RightToolBarArea, P::End, P::Beginning, QImage::Format_ARGB32_Premultiplied, {}, {}},
        {"under a clip of its own", {1000, 50}, Qt::TopToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {4, 4}, {70, 10, 300, 30}},
        {"one pixel", {1, 1}, Qt::TopToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {}, {}},
        {"empty", {0, 20}, Qt::TopToolBarArea, P::OnlyOne, P::OnlyOne, QImage::Format_RGB32, {}, {}},
    };
    // A toolbar as its widget paints it, a few pixels into a larger picture.
    const auto paint = [](const QStyle &style, const Case &c) {
        return paintedOnPattern(c.size, c.format, c.offset, c.clip, [&](QPainter &painter) {
            QStyleOptionToolBar option;
            option.rect = QRect(QPoint(5, 5), c.size);
            option.palette = QApplication::palette();
            option.state = QStyle::State_Enabled;
            if (c.area == Qt::TopToolBarArea || c.area == Qt::BottomToolBarArea)
                option.state |= QStyle::State_Horizontal;
            option.toolBarArea = c.area;
            option.positionOfLine = c.line;
            option.positionWithinLine = c.within;
            style.drawControl(QStyle::CE_ToolBar, &option, &painter, nullptr);
        });
    };
    // The first paint, of the widest toolbar, starts no thread.
    expectQtsPixelsWithoutThreads(*qt, cases, paint);
}

TEST(StartStyle, TabWidgetFramesArePaintedAsQtsOwnWithoutItsThreadPool)
{
    const std::unique_ptr<QStyle> qt = installStartStyleBesideQts();
    ASSERT_TRUE(qt);

    struct Case {
        const char *what;
        QSize size;
        QTabBar::Shape shape;
        QImage::Format format;
        QPoint offset;
        QRect clip; // the painter's own clip, if any
    };
    const Case cases[] = {
        {"a settings window's pages", {576, 446}, QTabBar::RoundedNorth, QImage::Format_RGB32, {}, {}},
        {"tabs below", {400, 300}, QTabBar::RoundedSouth, QImage::Format_RGB32, {3, 5}, {}},
        {"tabs on the left", {300, 700}, QTabBar::RoundedWest, QImage::Format_ARGB32_Premultiplied, {0, 2}, {}},
        {"tabs on the right", {97, 33}, QTabBar::TriangularEast, QImage::Format_RGB32, {1, 1}, {}},
        {"under a clip of its own", {500, 500}, QTabBar::RoundedNorth, QImage::Format_RGB32, {4, 4}, {70, 10, 300, 200}},
        {"one band and a row", {200, 33}, QTabBar::RoundedNorth, QImage::Format_RGB32, {}, {}},
        {"one pixel", {1, 1}, QTabBar::RoundedNorth, QImage::Format_RGB32, {}, {}},
        {"empty", {20, 0}, QTabBar::RoundedNorth, QImage::Format_RGB32, {}, {}},
    };
    // A frame as QTabWidget paints it, a few pixels into a larger picture.
    const auto paint = [](const QStyle &style, const Case &c) {
        return paintedOnPattern(c.size, c.format, c.offset, c.clip, [&](QPainter &painter) {
            QStyleOptionTabWidgetFrame option;
            option.rect = QRect(QPoint(5, 5), c.size);
            option.palette = QApplication::palette();
            option.state = QStyle::State_Enabled;
            option.shape = c.shape;
            option.tabBarSize = QSize(120, 22);
            option.tabBarRect = QRect(2, 0, 120, 22);
            style.drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, nullptr);
        });
    };
    // The first paint, of the settings window's frame, starts no thread.
    expectQtsPixelsWithoutThreads(*qt, cases, paint);
}
