// Which mode each KVScr command line starts.
#include "player/uScrCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    QStringList args;
    QString own;
    TScrMode mode;
    bool lock;
    bool settingsAfter;
};

const QString scr = QStringLiteral("/usr/share/kelvara/kelvara.scr");
const QString exe = QStringLiteral("/home/u/KVScr2.EXE");

} // namespace

TEST(ScrCommandLine, DispatchTable)
{
    const std::vector<Row> rows = {
        {{}, scr, TScrMode::Settings, true, true},
        {{"/c:123"}, scr, TScrMode::Settings, true, true},
        {{"-C"}, scr, TScrMode::Settings, true, true},
        {{"c"}, scr, TScrMode::Settings, true, true},
        {{"/s"}, scr, TScrMode::Show, true, false},
        {{"S"}, scr, TScrMode::Show, true, false},
        {{"/s"}, exe, TScrMode::Show, true, true},
        {{"/s"}, QStringLiteral("kvscr.exe"), TScrMode::Show, true, true},
        {{"/p", "1234"}, scr, TScrMode::Preview, true, false},
        {{"-P", "1234"}, scr, TScrMode::Preview, true, false},
        {{"/p", "1234"}, exe, TScrMode::Preview, true, false},
        {{"A", "1234"}, scr, TScrMode::ChangePassword, false, false},
        {{"/a", "1234"}, exe, TScrMode::ChangePassword, false, false},
        {{"AB", "1234"}, scr, TScrMode::Nothing, true, false},
        {{"AB", "1234"}, exe, TScrMode::Settings, true, true},
        {{"/install"}, scr, TScrMode::InstallSamples, false, false},
        {{"/INSTALL"}, exe, TScrMode::InstallSamples, false, false},
        {{"-INSTALL"}, scr, TScrMode::Nothing, true, false},
        {{"/installx"}, scr, TScrMode::Nothing, true, false},
        {{"/home/u/Pack.kvi"}, scr, TScrMode::InstallPackage, false, false},
        {{"C:\\Down\\sea.KvI"}, exe, TScrMode::InstallPackage, false, false},
        {{"/x"}, scr, TScrMode::Nothing, true, false},
        {{"/x"}, exe, TScrMode::Settings, true, true},
        {{"/"}, scr, TScrMode::Nothing, true, false},
    };
    for (const Row &r : rows) {
        const TScrDispatch d = DispatchScrCommandLine(r.args, r.own);
        SCOPED_TRACE((r.args.join(QLatin1Char(' ')) + QStringLiteral(" @ ") + r.own).toStdString());
        EXPECT_EQ(d.Mode, r.mode);
        EXPECT_EQ(d.UsesInstanceLock, r.lock);
        EXPECT_EQ(d.SettingsAfter, r.settingsAfter);
    }
}

TEST(ScrCommandLine, SwitchIsTheFirstTwoUpperCasedCharacters)
{
    EXPECT_EQ(DispatchScrCommandLine({"/c:1234"}, scr).Switch, QStringLiteral("/C"));
    EXPECT_EQ(DispatchScrCommandLine({"ab", "77"}, scr).Switch, QStringLiteral("AB"));
    EXPECT_EQ(DispatchScrCommandLine({"/p", "0x1f"}, scr).SecondArg, QStringLiteral("0X1F"));
    EXPECT_EQ(DispatchScrCommandLine({}, scr).Switch, QString());
}

TEST(ScrCommandLine, WindowIds)
{
    quint32 id = 0;
    EXPECT_TRUE(ParseWindowId(QStringLiteral("1234"), id));
    EXPECT_EQ(id, 1234u);
    EXPECT_TRUE(ParseWindowId(QStringLiteral("4294967295"), id));
    EXPECT_EQ(id, 4294967295u);
    for (const char *bad : {"", "abc", "12a", "-5", "0", "4294967296", "0x10", "1 2"})
        EXPECT_FALSE(ParseWindowId(QString::fromLatin1(bad), id)) << bad;
}
