// What a start of an exported copy does, where its settings live and how they read.
#include "solo/uSoloCommandLine.h"
#include "solo/uSoloSettings.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SoloCommandLine, SwitchAndOwnNameDecideTheMode)
{
    using M = TSoloMode;
    // One expected mode for each name the copy can have. S, A and P decide alone, whatever the
    // name. Otherwise the extension counts: .exe plays, while .scr opens the dialog for /c or for
    // no argument, and a name without an extension does nothing. "AB" is not taken for "A", though
    // "/c:123" is accepted as c.
    struct Row {
        const char *arg; // nullptr: no argument
        M scr, SCR, exe, none;
    };
    const Row rows[] = {
        {"/s", M::Player, M::Player, M::Player, M::Player},
        {"-S", M::Player, M::Player, M::Player, M::Player},
        {"s", M::Player, M::Player, M::Player, M::Player},
        {"/c:123", M::Config, M::Config, M::Player, M::Nothing},
        {"AB", M::Nothing, M::Nothing, M::Player, M::Nothing},
        {"A", M::ChangePassword, M::ChangePassword, M::ChangePassword, M::ChangePassword},
        {"P", M::Preview, M::Preview, M::Preview, M::Preview},
        {nullptr, M::Config, M::Config, M::Player, M::Nothing},
    };
    for (const Row &r : rows) {
        // With a switch a second argument always goes along, as a window id would; without one the
        // list is empty, so the dispatcher must cope with having no first argument.
        const QStringList args = r.arg ? QStringList{QString::fromLatin1(r.arg), QStringLiteral("123")} : QStringList{};
        const struct {
            const char *own;
            M want;
        } names[] = {{"/x/Lake.scr", r.scr}, {"/x/Lake.SCR", r.SCR}, {"/x/Lake.exe", r.exe}, {"/x/Lake", r.none}};
        for (const auto &n : names)
            EXPECT_EQ(DispatchSoloCommandLine(args, QString::fromLatin1(n.own)).Mode, n.want)
                << (r.arg ? r.arg : "(none)") << " as " << n.own;
    }
    // Any case of ".exe" plays in a window.
    EXPECT_TRUE(DispatchSoloCommandLine({QStringLiteral("/s")}, QStringLiteral("/x/Lake.ExE")).Windowed);
    EXPECT_FALSE(DispatchSoloCommandLine({QStringLiteral("/s")}, QStringLiteral("/x/Lake.scr")).Windowed);
    // The preview's window id is the second argument, as given.
    EXPECT_EQ(
        DispatchSoloCommandLine({QStringLiteral("/p"), QStringLiteral("0x1a")}, QStringLiteral("/x/L.scr")).SecondArg,
        QStringLiteral("0x1a"));
}

TEST(SoloSettings, FileSitsBesideTheProgramNamedAfterIt)
{
    // Only an extension of the file name itself is replaced, and only the last one, so a.b.scr
    // becomes a.b.ini. A dot in a folder is no extension: cutting "/home/u/my.folder/Saver" at its
    // last dot would give "/home/u/my.ini", a file in another folder.
    const struct {
        const char *own, *ini;
    } rows[] = {
        {"/home/u/MySaver.scr", "/home/u/MySaver.ini"},
        {"/home/u/a.b.scr", "/home/u/a.b.ini"},
        {"/home/u/my.folder/Saver", "/home/u/my.folder/Saver.ini"},
        {"/home/u/my.folder/Saver.exe", "/home/u/my.folder/Saver.ini"},
        {"/home/u/Lake", "/home/u/Lake.ini"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(SoloSettingsPath(QString::fromUtf8(r.own)), QString::fromUtf8(r.ini)) << r.own;
}

TEST(SoloSettings, ReadsDefaultsForWhatIsMissingOrNoInteger)
{
    kvtest::Sandbox box;
    struct Row {
        const char *content; // nullptr: no file
        int speed;
        bool stretch, proportional, sound;
    };
    // Section and key names match in any case, spaces around the equals sign and bare line feeds
    // are accepted, and keys of another section do not count. A switch is on for any integer but
    // 0: Proportional=7 reads as true although its default is false. Text that is no integer
    // leaves the default, as if the key were missing.
    const Row rows[] = {
        {nullptr, 100, true, false, true},
        {"[Config]\r\n", 100, true, false, true},
        {"[Config]\r\nSpeed=abc\r\nStretch=abc\r\nProportional=abc\r\nSound=abc\r\n", 100, true, false, true},
        {"[config]\r\nspeed=45\r\nSTRETCH=0\r\nproportional=7\r\nSound=0\r\n", 45, false, true, false},
        {"[Config]\nSpeed = 95\nStretch=-1\n", 95, true, false, true},
        {"[Other]\r\nSpeed=45\r\n", 100, true, false, true},
    };
    for (const Row &r : rows) {
        const QString path = box.path(QStringLiteral("Saver.ini"));
        // Clears what the row before wrote, so that the row without content meets a missing file
        // wherever it stands in the table.
        QFile::remove(path);
        if (r.content)
            box.writeFile(QStringLiteral("Saver.ini"), r.content);
        const TSoloSettings s = ReadSoloSettings(path);
        const char *what = r.content ? r.content : "(no file)";
        EXPECT_EQ(s.Speed, r.speed) << what;
        EXPECT_EQ(s.Stretch, r.stretch) << what;
        EXPECT_EQ(s.Proportional, r.proportional) << what;
        EXPECT_EQ(s.Sound, r.sound) << what;
    }
}

TEST(SoloSettings, WritesAllFourKeysKeepingOtherContent)
{
    kvtest::Sandbox box;
    const QString path = box.writeFile(QStringLiteral("Saver.ini"), "[Mine]\r\nKeep=1\r\n[CONFIG]\r\nSPEED=20\r\n");
    // All four values differ from the defaults, so reading them back cannot succeed by falling
    // back on defaults.
    TSoloSettings s;
    s.Speed = 240;
    s.Stretch = false;
    s.Proportional = true;
    s.Sound = false;
    WriteSoloSettings(path, s);
    // The existing section is found in spite of its capitals and keeps its heading, while SPEED=20
    // is replaced by Speed=240 instead of standing beside it. Each section ends with a blank line,
    // so the foreign one gains a blank line but keeps its key.
    EXPECT_EQ(
        kvtest::Sandbox::readFile(path).toStdString(),
        std::string("[Mine]\r\nKeep=1\r\n\r\n[CONFIG]\r\nSpeed=240\r\nStretch=0\r\nProportional=1\r\nSound=0\r\n\r\n"));
    const TSoloSettings back = ReadSoloSettings(path);
    EXPECT_EQ(back.Speed, 240);
    EXPECT_FALSE(back.Stretch);
    EXPECT_TRUE(back.Proportional);
    EXPECT_FALSE(back.Sound);
}

TEST(SoloSettings, SpeedPositionIsTheTableIndexOrZero)
{
    // Speeds that are not in the table are not rounded to a neighbour: 95 gives 0, the same as 10,
    // and not the place of 100. ReadSoloSettings does hand on such a speed unchanged, so this case
    // can come from a settings file.
    EXPECT_EQ(SoloSpeedPosition(10), 0);
    EXPECT_EQ(SoloSpeedPosition(100), 10);
    EXPECT_EQ(SoloSpeedPosition(500), 20);
    EXPECT_EQ(SoloSpeedPosition(95), 0);
    EXPECT_EQ(SoloSpeedPosition(-100), 0);
}
