// Which mode each KVScr command line starts.
#include "player/uScrCommandLine.h"

#include <gtest/gtest.h>

namespace {

// One command line and its expected dispatch. The field own is the program's own path, which the
// result depends on as well as on the arguments.
struct Row {
    QStringList args;
    QString own;
    TScrMode mode;
    bool lock;
    bool settingsAfter;
};

// The two paths differ in their ending, and that decides some cases: /s is followed by the
// settings window for .exe but not for .scr. The upper-case ending here shows that letter case is
// ignored.
const QString scr = QStringLiteral("/usr/share/kelvara/kelvara.scr");
const QString exe = QStringLiteral("/home/u/KVScr2.EXE");

} // namespace

// An unknown switch does nothing under the .scr name but opens the settings under .exe. Install
// and help switches must match as a whole, so /installx is unknown, whereas /c:123 is recognised
// by its first two characters. A package is recognised by its ending, in any letter case.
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
        // Help: the whole argument, in any letter case, never followed by the settings window.
        {{"--help"}, scr, TScrMode::Help, false, false},
        {{"--HELP"}, exe, TScrMode::Help, false, false},
        {{"-h"}, scr, TScrMode::Help, false, false},
        {{"-H", "1234"}, exe, TScrMode::Help, false, false},
        {{"/?"}, exe, TScrMode::Help, false, false},
        {{"-help"}, scr, TScrMode::Nothing, true, false},
        {{"/?x"}, scr, TScrMode::Nothing, true, false},
        {{"/h"}, scr, TScrMode::Nothing, true, false},
    };
    for (const Row &r : rows) {
        const TScrDispatch d = DispatchScrCommandLine(r.args, r.own);
        // The trace names the command line and program path, since all the rows share the same
        // three checks.
        SCOPED_TRACE((r.args.join(QLatin1Char(' ')) + QStringLiteral(" @ ") + r.own).toStdString());
        EXPECT_EQ(d.Mode, r.mode);
        EXPECT_EQ(d.UsesInstanceLock, r.lock);
        EXPECT_EQ(d.SettingsAfter, r.settingsAfter);
    }
}

// The second argument is upper-cased in full, so 0x1f arrives as 0X1F. The window id parser
// therefore has to accept both forms of the prefix.
TEST(ScrCommandLine, SwitchIsTheFirstTwoUpperCasedCharacters)
{
    EXPECT_EQ(DispatchScrCommandLine({"/c:1234"}, scr).Switch, QStringLiteral("/C"));
    EXPECT_EQ(DispatchScrCommandLine({"ab", "77"}, scr).Switch, QStringLiteral("AB"));
    EXPECT_EQ(DispatchScrCommandLine({"/p", "0x1f"}, scr).SecondArg, QStringLiteral("0X1F"));
    EXPECT_EQ(DispatchScrCommandLine({}, scr).Switch, QString());
}

TEST(ScrCommandLine, WindowIds)
{
    // Decimal, or hexadecimal after 0x as xwininfo prints it (also upper-cased).
    struct Good {
        const char *text;
        quint32 id;
    };
    // The largest 32-bit value is accepted in both notations. Leading zeros don't mean octal: 0012
    // is 12.
    for (const Good g : {Good{"1234", 1234u}, Good{"4294967295", 4294967295u}, Good{"0x1a00003", 0x1a00003u},
                         Good{"0X1A00003", 0x1a00003u}, Good{"0x10", 16u}, Good{"0xFFFFFFFF", 0xFFFFFFFFu},
                         Good{"0x0000002a", 42u}, Good{"0012", 12u}}) {
        // Zero is itself a refused id, so a parser that returned true without storing a result
        // would fail the comparison.
        quint32 id = 0;
        EXPECT_TRUE(ParseWindowId(QString::fromLatin1(g.text), id)) << g.text;
        EXPECT_EQ(id, g.id) << g.text;
    }
    quint32 id = 7;
    // These cover zero in both notations, values one past 32 bits (4294967296 and 0x100000000),
    // hex digits without the prefix, and a sign or blank after the prefix, which a lenient number
    // parser might let through.
    for (const char *bad : {"", "abc", "12a", "-5", "0", "4294967296", "1 2", "0x", "0x0", "0x100000000", "0xg1",
                            "0x-1", "0x 10", "x10", "1a00003", "0x1a00003h", "00x10"})
        EXPECT_FALSE(ParseWindowId(QString::fromLatin1(bad), id)) << bad;
    // The same variable goes through every refused text, so a single stray write would show up
    // here.
    EXPECT_EQ(id, 7u) << "a refused id leaves the old value";
}
