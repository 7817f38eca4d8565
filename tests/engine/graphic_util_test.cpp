// Wallpaper stand-in and the two small bitmap routines.
#include "engine/uGraphicUtil.h"
#include "platform/core/Error.h"
#include "platform/core/Registry.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>
#include <climits>

namespace {

class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadDesktop = qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP");
        m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
        SetWallpaperRunner([this](const TWallpaperCommand &c) -> std::optional<QByteArray> {
            commands.push_back(c);
            if (failAll)
                return std::nullopt;
            if (c.program == QLatin1String("xfconf-query") && c.arguments.contains(QStringLiteral("-l")))
                return QByteArray("/backdrop/screen0/monitor0/workspace0/last-image\n"
                                  "/backdrop/screen0/monitor0/workspace0/image-style\n"
                                  "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n");
            return QByteArray();
        });
        picture = QImage(32, 24, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
    }
    void TearDown() override
    {
        SetWallpaperRunner(nullptr);
        if (m_hadDesktop)
            qputenv("XDG_CURRENT_DESKTOP", m_desktop);
        else
            qunsetenv("XDG_CURRENT_DESKTOP");
    }
    static void desktop(const char *name) { qputenv("XDG_CURRENT_DESKTOP", name); }

    kvtest::Sandbox sandbox;
    std::vector<TWallpaperCommand> commands;
    bool failAll = false;
    QImage picture;

private:
    bool m_hadDesktop = false;
    QByteArray m_desktop;
};

TEST_F(Wallpaper, FileAndTileValueWithoutASupportedDesktop)
{
    desktop("");
    const QString file = sandbox.path("Windows/wall.bmp");
    QString note;
    EXPECT_FALSE(SetWallpaper(picture, file, &note));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(note.contains(QLatin1String("only the file was written"))) << note.toStdString();
    QImage back(file, "BMP");
    ASSERT_EQ(back.size(), QSize(32, 24));
    EXPECT_EQ(back.pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_EQ(kv::registryRead(QString::fromLatin1(kv::kDesktopKey), QStringLiteral("TileWallpaper")),
              std::optional<QString>(QStringLiteral("0")));
    // an existing file is replaced
    picture.fill(qRgb(9, 9, 9));
    SetWallpaper(picture, file);
    EXPECT_EQ(QImage(file, "BMP").pixel(0, 0), qRgb(9, 9, 9));
}

TEST_F(Wallpaper, DesktopCommandsAreArgumentLists)
{
    const QString file = sandbox.path("Windows/my wall; rm -rf $HOME.bmp");
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    struct Row {
        const char *desktop;
        std::vector<QStringList> expected; // program first
    };
    const QString gnome = QStringLiteral("org.gnome.desktop.background");
    const Row rows[] = {
        {"ubuntu:GNOME",
         {{"gsettings", "set", gnome, "picture-uri", uri}, {"gsettings", "set", gnome, "picture-uri-dark", uri}}},
        {"X-Cinnamon", {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri}}},
        {"MATE", {{"gsettings", "set", "org.mate.background", "picture-filename", file}}},
        {"KDE", {{"plasma-apply-wallpaperimage", file}}},
        {"LXQt", {{"pcmanfm-qt", "--set-wallpaper", file}}},
        {"LXDE", {{"pcmanfm", "--set-wallpaper", file}}},
        {"XFCE",
         {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s",
           file},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "-s",
           file}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.desktop);
        commands.clear();
        desktop(r.desktop);
        QString note;
        EXPECT_TRUE(SetWallpaper(picture, file, &note));
        EXPECT_TRUE(note.isEmpty());
        ASSERT_EQ(commands.size(), r.expected.size());
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(QStringList{commands[i].program} + commands[i].arguments, r.expected[i]);
    }
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(Wallpaper, FailingDesktopToolMeansFileOnly)
{
    desktop("GNOME");
    failAll = true;
    QString note;
    EXPECT_FALSE(SetWallpaper(picture, sandbox.path("w.bmp"), &note));
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_FALSE(note.isEmpty());
}

TEST_F(Wallpaper, UnwritableTargetRaises)
{
    desktop("GNOME");
    EXPECT_THROW(SetWallpaper(picture, sandbox.path("missing/folder/w.bmp")), kv::Error);
    EXPECT_THROW(SetWallpaper(QImage(), sandbox.path("w.bmp")), kv::Error);
    EXPECT_TRUE(commands.empty());
}

TEST(BitmapRoutines, SetBitmapFormatAndColorDepth)
{
    QImage bmp(4, 4, QImage::Format_RGB32);
    bmp.fill(qRgb(255, 0, 0));
    SetBitmapFormat(bmp, 6, 2, QImage::Format_RGB888);
    EXPECT_EQ(bmp.size(), QSize(6, 2));
    EXPECT_EQ(bmp.format(), QImage::Format_RGB888);
    EXPECT_EQ(bmp.pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_EQ(bmp.pixel(5, 0), qRgb(0, 0, 0));

    QImage none;
    SetBitmapFormat(none, 3, 3, QImage::Format_RGB32);
    EXPECT_EQ(none.size(), QSize(3, 3));
    EXPECT_EQ(none.pixel(2, 2), qRgb(0, 0, 0));

    EXPECT_EQ(GetColorDepth(nullptr), 16);
    const QImage rgb32(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(GetColorDepth(&rgb32), 32);
    const QImage rgb16(2, 2, QImage::Format_RGB16);
    EXPECT_EQ(GetColorDepth(&rgb16), 16);
    EXPECT_GT(GetColorDepth(), 0);
}

} // namespace

TEST(ShadeColor, DarkensTheSecondColourByTheFirstOnesDarkness)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor teal(10, 128, 200);
    // White has no darkness: the second colour comes back for every percentage.
    for (int p : {-300, 0, 37, 100, 250})
        EXPECT_EQ(ShadeColor(white, teal, p), teal) << p;
    struct Case {
        QColor first, second;
        int percent;
        QColor expected;
    };
    const Case cases[] = {
        {black, white, 100, black},
        {black, white, 50, QColor(128, 128, 128)}, // 255 - 12750 div 100
        {black, white, 10, QColor(230, 230, 230)},
        {QColor(10, 36, 106), white, 100, QColor(10, 36, 106)},
        // Truncation toward zero: 255 - (245 * 3 + 0) div 100 = 255 - 7.
        {QColor(10, 10, 10), white, 3, QColor(248, 248, 248)},
        // Out-of-range percentages stay within 0..255, also far beyond 32 bits.
        {black, white, 1000, black},
        {black, teal, -100, white},
        {black, white, INT_MAX, black},
        {black, white, INT_MIN, white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(ShadeColor(c.first, c.second, c.percent), c.expected);
    }
    EXPECT_EQ(ShadeChannel(0, 255, 50), 128);
}
