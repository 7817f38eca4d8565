// The desktop background: the running desktop's tools, started from argument lists.
#include "platform/core/Desktop.h"
#include "platform/core/Registry.h"
#include "support/Sandbox.h"
#include "support/WallpaperTools.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Checks which commands SetDesktopWallpaper issues for each desktop, and what it returns when a
// tool fails or no desktop is known. A test names the desktop first, calls the function, then
// reads the commands that the tools object recorded. The sandbox supplies the file paths.
class Wallpaper : public ::testing::Test {
protected:
    static void desktop(const char *name) { kvtest::WallpaperTools::desktop(name); }

    kvtest::Sandbox sandbox;
    kvtest::WallpaperTools tools;
    // A reference to the list inside tools, so clearing it clears the recorder itself; it has to
    // stay declared after tools.
    std::vector<kv::TWallpaperCommand> &commands = tools.commands;
};

} // namespace

TEST_F(Wallpaper, DesktopCommandsAreArgumentLists)
{
    // The spaces, semicolon and $HOME would be split or expanded by a shell, so an exact match
    // shows the path travels as one argument.
    const QString file = sandbox.path("Windows/my wall; rm -rf $HOME.bmp");
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    struct Row {
        const char *desktop;
        std::vector<QStringList> expected; // program first
    };
    const QString gnome = QStringLiteral("org.gnome.desktop.background");
    // GNOME and Cinnamon take an encoded file URI, the others the plain path. XFCE first lists its
    // properties, then sets each last-image entry found, here one per monitor and workspace.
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
        // Without this, the commands of earlier rows would be counted again.
        commands.clear();
        desktop(r.desktop);
        EXPECT_TRUE(kv::SetDesktopWallpaper(file));
        // Fatal on purpose: the loop below indexes r.expected by the number of recorded commands.
        ASSERT_EQ(commands.size(), r.expected.size());
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(QStringList{commands[i].program} + commands[i].arguments, r.expected[i]);
    }
}

TEST_F(Wallpaper, FailingDesktopToolMeansNoBackground)
{
    desktop("GNOME");
    tools.failAll = true;
    EXPECT_FALSE(kv::SetDesktopWallpaper(sandbox.path("w.bmp")));
    // GNOME normally takes two commands; the first failure stops the second.
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(Wallpaper, WithoutASupportedDesktopOnlyTheTileValueIsStored)
{
    desktop("");
    EXPECT_FALSE(kv::SetDesktopWallpaper(sandbox.path("w.bmp")));
    EXPECT_TRUE(commands.empty());
    // A false result does not mean nothing was done: the tile setting is still written.
    EXPECT_EQ(kv::registryRead(QString::fromLatin1(kv::kDesktopKey), QStringLiteral("TileWallpaper")),
              std::optional<QString>(QStringLiteral("0")));
}
