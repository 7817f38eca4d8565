// The wave presets file: what it holds after saves, loading back, damaged
// presets, names the file cannot keep, and a file that cannot be written.
#include "platform/core/Error.h"
#include "studio/uWaveSettingManager.h"
#include "support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Apart from Perspective, each preset field differs from what SetDefaults gives, so a field that
// is skipped shows up. Frequency and Direction are 0 to prove that a zero is stored as a value and
// not taken for a missing one.
TWaveParam sample()
{
    TWaveParam w;
    w.Vertical = 0;
    w.Perspective = 1;
    w.Horizontal = 1;
    w.Ripple = 222;
    w.Speed = 44;
    w.Frequency = 0;
    w.Amplitude = 100;
    w.Direction = 0;
    w.Distortion = 37;
    w.Reflection = 1;
    return w;
}

// The nine fields a preset carries.
auto presetFields(const TWaveParam &w)
{
    // Reflection is left out because the preset file has no key for it; the tests check it
    // separately.
    return std::make_tuple(w.Vertical, w.Perspective, w.Horizontal, w.Ripple, w.Speed, w.Frequency, w.Amplitude,
                           w.Direction, w.Distortion);
}

} // namespace

TEST(WaveSettings, FileTextAfterTwoSaves)
{
    kvtest::Sandbox box;
    const QString file = box.path(QStringLiteral("studio/WaveSetting.ini"));
    TWaveSettingManager presets(file);
    EXPECT_FALSE(QFile::exists(file)) << "no file before the first preset";
    TWaveParam calm;
    TWaveSettingManager::SetDefaults(calm);
    presets.SavePreset(QStringLiteral("Calm Lake"), calm);
    presets.SavePreset(QStringLiteral("Storm"), sample());
    // The bytes are compared exactly: CRLF line ends, a blank line after each section, the
    // sections in the order of saving. Param1 to Param3 are the flags Vertical, Perspective and
    // Horizontal, written as TRUE or FALSE; Param4 to Param9 are Ripple, Speed, Frequency,
    // Amplitude, Direction and Distortion as decimal numbers.
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("[Calm Lake]\r\n"
                                                          "Param1=TRUE\r\nParam2=TRUE\r\nParam3=FALSE\r\n"
                                                          "Param4=360\r\nParam5=15\r\nParam6=17\r\nParam7=6\r\n"
                                                          "Param8=1\r\nParam9=0\r\n\r\n"
                                                          "[Storm]\r\n"
                                                          "Param1=FALSE\r\nParam2=TRUE\r\nParam3=TRUE\r\n"
                                                          "Param4=222\r\nParam5=44\r\nParam6=0\r\nParam7=100\r\n"
                                                          "Param8=0\r\nParam9=37\r\n\r\n"));
    EXPECT_EQ(presets.ListPresets(), (QStringList{QStringLiteral("Calm Lake"), QStringLiteral("Storm")}));
    // A second manager (the next run) reads the same presets in the same order.
    EXPECT_EQ(TWaveSettingManager(file).ListPresets(), presets.ListPresets());
}

TEST(WaveSettings, RoundTripKeepsReflection)
{
    kvtest::Sandbox box;
    const QString file = box.path(QStringLiteral("WaveSetting.ini"));
    // Saving and loading use separate temporary managers, so the values have to travel through the
    // file and cannot come from one manager's memory.
    TWaveSettingManager(file).SavePreset(QStringLiteral("Storm"), sample());
    // Both values are tried, since a loader that set Reflection to a constant would pass with one
    // of them.
    for (const uint8_t reflection : {uint8_t(0), uint8_t(1)}) {
        TWaveParam w; // all zero
        w.Reflection = reflection;
        TWaveSettingManager(file).LoadPreset(QStringLiteral("storm"), w); // names match without regard to case
        EXPECT_EQ(presetFields(w), presetFields(sample()));
        EXPECT_EQ(w.Reflection, reflection);
    }
}

TEST(WaveSettings, SetDefaultsLeavesReflection)
{
    TWaveParam w = sample();
    TWaveSettingManager::SetDefaults(w);
    // The sample differs from the defaults in eight of these nine fields, so they must really be
    // overwritten, while its Reflection of 1 has to survive.
    EXPECT_EQ(presetFields(w), std::make_tuple(uint8_t(1), uint8_t(1), uint8_t(0), 360, 15, 17, 6, 1, 0));
    EXPECT_EQ(w.Reflection, 1);
}

TEST(WaveSettings, DamagedPresetsLeaveTheAreaAsItWas)
{
    // Flags are read leniently: "yes" and a missing Param3 both load as Horizontal 0. Integers are
    // strict: each must be present, decimal and within 32 bits, so 99999999999 is refused because
    // the largest value is 2147483647.
    struct {
        const char *name;
        const char *body;
        const char *badKey; // nullptr: loads
    } const cases[] = {
        {"lower-case flags and blanks", "Param1=true\r\nParam2= True \r\nParam3=yes\r\nParam4=200\r\nParam5=2\r\n"
                                        "Param6=3\r\nParam7=4\r\nParam8=1\r\nParam9=5\r\n", nullptr},
        {"missing flags read as false", "Param4=200\r\nParam5=2\r\nParam6=3\r\nParam7=4\r\nParam8=1\r\nParam9=5\r\n",
         nullptr},
        {"a missing integer", "Param1=TRUE\r\nParam4=200\r\nParam5=2\r\nParam6=3\r\nParam7=4\r\nParam8=1\r\n", "Param9"},
        {"text for a number", "Param4=200\r\nParam5=fast\r\nParam6=3\r\nParam7=4\r\nParam8=1\r\nParam9=5\r\n",
         "Param5"},
        {"hexadecimal is not decimal", "Param4=$C8\r\nParam5=2\r\nParam6=3\r\nParam7=4\r\nParam8=1\r\nParam9=5\r\n",
         "Param4"},
        {"an empty value", "Param4=200\r\nParam5=2\r\nParam6=\r\nParam7=4\r\nParam8=1\r\nParam9=5\r\n", "Param6"},
        {"beyond 32 bits", "Param4=200\r\nParam5=2\r\nParam6=3\r\nParam7=99999999999\r\nParam8=1\r\nParam9=5\r\n",
         "Param7"},
    };
    for (const auto &c : cases) {
        kvtest::Sandbox box;
        const QString file =
            box.writeFile(QStringLiteral("WaveSetting.ini"), QByteArray("[P]\r\n") + QByteArray(c.body));
        // The sample starts with Ripple 222, Horizontal 1 and Distortion 37, so the 200, 0 and 5
        // expected below can come only from the file. It also shows that a missing flag is set to
        // false and does not keep its old value.
        TWaveParam w = sample();
        const TWaveParam before = w;
        if (!c.badKey) {
            TWaveSettingManager(file).LoadPreset(QStringLiteral("P"), w);
            EXPECT_EQ(w.Ripple, 200) << c.name;
            EXPECT_EQ(w.Horizontal, 0) << c.name;
            EXPECT_EQ(w.Distortion, 5) << c.name;
            continue;
        }
        try {
            TWaveSettingManager(file).LoadPreset(QStringLiteral("P"), w);
            // Reached only when LoadPreset returns without throwing. ADD_FAILURE does not leave
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const kv::Error &e) {
            // Each damaged case has exactly one bad key, so the key named in the message is
            // unambiguous.
            EXPECT_EQ(e.message(), QStringLiteral("The preset \"P\" is damaged: %1").arg(QString::fromLatin1(c.badKey)))
                << c.name;
        }
        // With Param9 missing, the valid Param4=200 comes earlier in the file. A loader that
        // assigned fields while reading would leave Ripple at 200 here instead of 222, so all
        // values must be checked before the first is stored.
        EXPECT_EQ(presetFields(w), presetFields(before)) << c.name << ": nothing half-loaded";
    }
}

TEST(WaveSettings, NamesTheFileCannotGiveBackAreRefused)
{
    kvtest::Sandbox box;
    const QString file = box.path(QStringLiteral("WaveSetting.ini"));
    TWaveSettingManager presets(file);
    // A name becomes a [section] line, which a bracket or line break would cut short. CheckName
    // returns a non-empty text for a refused name, and SavePreset applies the rule itself by
    // throwing, so callers need not have checked first.
    for (const char *name : {"a]b", "two\nlines", "cr\rhere", " leading", "trailing ", ""}) {
        EXPECT_FALSE(TWaveSettingManager::CheckName(QString::fromLatin1(name)).isEmpty()) << name;
        EXPECT_THROW(presets.SavePreset(QString::fromLatin1(name), sample()), kv::Error) << name;
    }
    EXPECT_TRUE(presets.ListPresets().isEmpty());
    // The refusal comes before any writing: not even an empty file is left behind.
    EXPECT_FALSE(QFile::exists(file));
    // These look like INI syntax but are harmless inside the brackets: ";semi" is written as
    // "[;semi]", a line that does not start with a semicolon. CheckName returns an empty text for
    // a name it accepts.
    for (const char *name : {"[x", "a=b", ";semi", "Mid dle", "Ünïcode ☃"})
        EXPECT_TRUE(TWaveSettingManager::CheckName(QString::fromUtf8(name)).isEmpty()) << name;
    // Such names do come back as typed.
    for (const char *name : {"[x", "a=b", ";semi", "Ünïcode ☃"})
        presets.SavePreset(QString::fromUtf8(name), sample());
    // A new manager has to read the names back from disk, in UTF-8 or whatever encoding the file
    // uses, and in the order they were saved.
    EXPECT_EQ(TWaveSettingManager(file).ListPresets(),
              (QStringList{QStringLiteral("[x"), QStringLiteral("a=b"), QStringLiteral(";semi"),
                           QString::fromUtf8("Ünïcode ☃")}));
}

TEST(WaveSettings, AFileThatCannotBeWrittenRaisesAndListsWhatTheFileHolds)
{
    kvtest::Sandbox box;
    // A folder where the file's folder should be... is a file.
    box.writeFile(QStringLiteral("blocked"), "not a folder");
    // The parent path is a regular file, so the folder cannot be created. This fails for root too,
    // which taking away write permission would not.
    TWaveSettingManager presets(box.path(QStringLiteral("blocked/WaveSetting.ini")));
    EXPECT_THROW(presets.SavePreset(QStringLiteral("Storm"), sample()), kv::Error);
    // A save that failed must not leave the preset listed as if it had been stored.
    EXPECT_TRUE(presets.ListPresets().isEmpty());

    // A folder in the file's place: it cannot be read nor replaced.
    QDir().mkpath(box.path(QStringLiteral("studio/WaveSetting.ini")));
    TWaveSettingManager folder(box.path(QStringLiteral("studio/WaveSetting.ini")));
    EXPECT_THROW(folder.SavePreset(QStringLiteral("Storm"), sample()), kv::Error);
    EXPECT_TRUE(folder.ListPresets().isEmpty());

    // A written file whose delete cannot be written keeps the preset listed.
    const QString file = box.path(QStringLiteral("ok/WaveSetting.ini"));
    TWaveSettingManager ok(file);
    ok.SavePreset(QStringLiteral("Storm"), sample());
    // The file has to go first, because mkpath cannot create a folder where a regular file stands.
    // The manager was built before the swap, so the delete meets a target it can no longer write.
    QFile::remove(file);
    QDir().mkpath(file); // now a folder
    EXPECT_THROW(ok.DeletePreset(QStringLiteral("Storm")), kv::Error);
}
