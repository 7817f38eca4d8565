// The start style: the extension-button icons without the image-format plugins,
// pixel for pixel as Qt's own.
#include "platform/core/StartStyle.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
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

QImage pixels(const QIcon &icon, QSize size, QIcon::Mode mode)
{
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
        window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Go"));
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        EXPECT_FALSE(icon.isNull());
    }
    EXPECT_FALSE(imagePluginLoaded());
}

TEST(StartStyle, ExtensionIconsMatchQtsOwnPixelForPixel)
{
    std::unique_ptr<QStyle> qt(QStyleFactory::create(QStringLiteral("fusion")));
    ASSERT_TRUE(qt);
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "icon " << which << ", direction " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon expected = qt->standardIcon(which, &option);
            const QIcon ours = kv::extensionIcon(which, direction == Qt::RightToLeft);
            ASSERT_FALSE(ours.isNull());
            ASSERT_EQ(ours.availableSizes(), expected.availableSizes());
            for (const QSize size : expected.availableSizes() + QList<QSize>{{12, 12}, {24, 24}, {64, 40}}) {
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                    EXPECT_EQ(pixels(ours, size, mode), pixels(expected, size, mode))
                        << size.width() << "x" << size.height() << " mode " << mode;
                }
            }
        }
    }
    EXPECT_TRUE(kv::extensionIcon(QStyle::SP_DirIcon, false).isNull());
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
