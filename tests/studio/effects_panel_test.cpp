// The studio's Effects panel in the offscreen main window: showing an area's wave
// parameters, every water and weather control and what it leaves modified, the
// weather kinds' defaults, the preset menu, the sound list, and Auto View.
#include "StudioFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/UiSeam.h"
#include "studio/FAddEditSound.h"
#include "studio/FEffectsPanel.h"
#include "studio/FStudio.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using kvtest::Mouse;

namespace {

// With a height of 48 the lower half begins at row 24. The tests rely on this when they pick a
// point outside area 1.
constexpr int kW = 64, kH = 48;

// The defaults are filled in first for the fields not passed here: vertical and perspective on,
// horizontal off, direction down. The argument order is that of the tests' tables, not that of
// presetFields().
TWaveParam wave(int amplitude, int frequency, int ripple, int speed, int distortion)
{
    TWaveParam w;
    TWaveSettingManager::SetDefaults(w);
    w.Amplitude = amplitude;
    w.Frequency = frequency;
    w.Ripple = ripple;
    w.Speed = speed;
    w.Distortion = distortion;
    return w;
}

// The nine fields a preset stores, as a tuple so that two areas compare in one check. Reflection
// is left out because loading a preset keeps the area's own value; tests that care about it
// compare it separately.
auto presetFields(const TWaveParam &w)
{
    return std::make_tuple(w.Vertical, w.Perspective, w.Horizontal, w.Ripple, w.Speed, w.Frequency, w.Amplitude,
                           w.Direction, w.Distortion);
}

// Each test starts from a small project written to the sandbox and opened by a studio that gets
// its path as an argument. Areas 1 and 2 have different valid settings, so a value that lands in
// the wrong area shows up.
class Effects : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        TProject p;
        kvtest::fillPlainProject(p, kW, kH);
        // Area 1 is the lower half of the picture.
        for (int y = kH / 2; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p.Mask.setPixel(x, y, 0xFF000000u | MaskColors[0]);
        p.WaveParams[0] = wave(8, 20, 360, 30, 0);
        p.WaveParams[1] = wave(5, 10, 300, 10, 3);
        // Areas 3 and 4 were never set up (all zero).
        file = box.path(QStringLiteral("work/Lake.kvp"));
        QDir().mkpath(box.path(QStringLiteral("work")));
        p.SaveToFile(file);
        open();
    }
    void TearDown() override
    {
        studio.reset();
        kv::setUi(nullptr);
    }
    // Also called by tests that need a second window, for example one that reads a preset file
    // written after SetUp. The old studio is destroyed by the assignment, so fx is fetched again
    // here, and pointers taken from the old window are no longer valid.
    void open()
    {
        studio = std::make_unique<TfmStudio>(QStringList{file});
        studio->show();
        studio->resize(900, 700);
        ASSERT_TRUE(studio->ProjectShown());
        fx = studio->Effects;
    }
    QStringList messages() { return kvtest::takeMessages(ui); }
    // Reads the preset name from the action's data and not from its text, where Qt treats an
    // ampersand as a shortcut mark.
    QStringList captions(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->data().toString();
        return out;
    }
    // The index counts from 0 while btnMaskClick counts from 1: btnMaskClick(3) shows area(2).
    TWaveParam &area(int i) { return studio->Project.WaveParams[size_t(i)]; }
    // Fills all the slots and empties those past the given names. Mode i and MinDelay 10 + i mark
    // each record with its original slot, so a test can tell whether a whole record moved or just
    // its name. The project is written directly, so the list has to be refilled afterwards.
    void setSounds(const QStringList &names)
    {
        for (int i = 0; i < kSoundSlots; ++i) {
            SetSoundFileName(studio->Project.Sounds[size_t(i)], i < names.size() ? names[i] : QString());
            studio->Project.Sounds[size_t(i)].Mode = i;
            studio->Project.Sounds[size_t(i)].MinDelay = 10 + i;
        }
        fx->FillSoundList();
    }
    // The names as the project stores them, including empty slots and full paths; lines() gives
    // what the user sees instead.
    QStringList slotNames()
    {
        QStringList out;
        for (const TSoundRecord &r : studio->Project.Sounds)
            out << SoundFileName(r);
        return out;
    }
    QStringList lines()
    {
        QStringList out;
        for (int i = 0; i < fx->lstSound->count(); ++i)
            out << fx->lstSound->item(i)->text();
        return out;
    }
    // True when some pixel of the worksheet's view carries area 1's mask colour
    // (the picture's blue channel is 90 everywhere, the mask ORs in 255).
    bool maskShown()
    {
        // The picture's blue is 90, or 0x5A, and ORing 0xFF into it gives 0xFF, so a full low byte
        // marks the mask. The background around the picture is excluded because its own blue must
        // not count as a hit.
        for (const uint32_t v : kvtest::valuesOf(studio->Worksheet->BackBuffer))
            if ((v & 0xFF) == 0xFF && v != (kBackgroundColor & 0xFFFFFF))
                return true;
        return false;
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmStudio> studio;
    TEffectsPanel *fx = nullptr;
    QString file;
};

} // namespace

TEST_F(Effects, StartsOnTheWaterPageShowingAreaOne)
{
    EXPECT_EQ(fx->pages->currentWidget(), fx->pgWater);
    EXPECT_EQ(fx->tabEffect->currentIndex(), 0);
    EXPECT_EQ(fx->tbAmplitude->value(), 8);
    EXPECT_EQ(fx->tbRipple->value(), 360);
    EXPECT_TRUE(fx->rbDown->isChecked());
    EXPECT_FALSE(studio->Modified);
    // Starts from 2 so that each step is a real change: tab 0 is already current, and selecting it
    // first would prove nothing.
    for (int tag : {2, 1, 0}) {
        fx->tabEffect->setCurrentIndex(tag);
        EXPECT_EQ(fx->pages->currentIndex(), tag);
    }
}

TEST_F(Effects, ShowingAnAreaStoresWhatItsControlsCanHold)
{
    // The rows give the ranges the controls hold: amplitude and speed 1 to 100, frequency 0 to
    // 100, ripple 180 to 360, distortion 0 to 50. A value outside is moved to the nearest limit,
    // so ripple 720 becomes 360 and 179 becomes 180. The project counts as modified exactly when a
    // value had to move.
    struct {
        const char *name;
        TWaveParam in;
        std::tuple<int, int, int, int, int> expected; // amplitude, frequency, ripple, speed, distortion
        bool modified;
    } const cases[] = {
        {"an area never set up", TWaveParam{}, {1, 0, 180, 1, 0}, true},
        {"a valid area", wave(8, 20, 360, 30, 4), {8, 20, 360, 30, 4}, false},
        {"the range limits", wave(1, 100, 180, 100, 50), {1, 100, 180, 100, 50}, false},
        {"above every range", wave(500, 101, 720, 1000, 80), {100, 100, 360, 100, 50}, true},
        {"below every range", wave(-3, -1, 179, 0, -5), {1, 0, 180, 1, 0}, true},
    };
    for (const auto &c : cases) {
        area(2) = c.in;
        // Set after the whole record was replaced, to show that storing the limited values keeps
        // the reflection.
        area(2).Reflection = 1;
        // Cleared after the direct writes, so the flag tells what btnMaskClick itself did.
        studio->Modified = false;
        studio->btnMaskClick(3);
        // A reference into the project, so the check after the switch to area 1 reads the record
        // as it is then. Area 1's ripple is 360, which would show if moving the sliders wrote to
        // the area just left.
        const TWaveParam &w = area(2);
        EXPECT_EQ(std::make_tuple(w.Amplitude, w.Frequency, w.Ripple, w.Speed, w.Distortion), c.expected) << c.name;
        EXPECT_EQ(std::make_tuple(fx->tbAmplitude->value(), fx->tbFrequency->value(), fx->tbRipple->value(),
                                  fx->tbSpeed->value(), fx->tbDistortion->value()),
                  c.expected)
            << c.name;
        EXPECT_EQ(studio->Modified, c.modified) << c.name;
        EXPECT_EQ(w.Reflection, 1) << c.name;
        EXPECT_TRUE(fx->cbMirror->isChecked()) << c.name;
        studio->btnMaskClick(1); // showing area 1 leaves area 3 alone
        EXPECT_EQ(w.Ripple, std::get<2>(c.expected)) << c.name;
    }

    // Two never-set areas in a row: each gets a ripple the generator can divide by.
    studio->Modified = false;
    // Area 3 now holds the lowest values, so the sliders already stand at 1, 0, 180, 1 and 0. Area
    // 4's zeros are limited to the same positions, and a Qt slider that does not move sends no
    // change signal. The values therefore have to be stored without relying on that signal.
    studio->btnMaskClick(3);
    area(3) = TWaveParam{};
    studio->btnMaskClick(4);
    EXPECT_EQ(area(3).Ripple, 180);
    EXPECT_EQ(area(3).Amplitude, 1);
    EXPECT_EQ(area(3).Speed, 1);
    EXPECT_TRUE(studio->Modified);
}

TEST_F(Effects, EachControlWritesTheCurrentAreaAndMarksTheProject)
{
    studio->btnMaskClick(2); // area 2: amplitude 5, frequency 10, ripple 300, speed 10, distortion 3, down
    ASSERT_FALSE(studio->Modified);
    // A copy, not a reference, so that the comparison at the end can detect a write to area 1.
    const TWaveParam otherBefore = area(0);
    // field is a function because the value has to be read after act has run.
    struct Step {
        const char *name;
        std::function<void()> act;
        std::function<int()> field;
        int expected;
        bool modified;
    };
    // The steps build on each other, so their order matters. Amplitude is set to 40 and its arrow
    // then gives 41; ripple goes from 270 to 269. Frequency is already 0 when its down arrow is
    // clicked, so nothing changes and the project stays unmodified. Up comes before Down because
    // the area starts with Down. The weather kind is chosen before its values, since choosing it
    // brings defaults. The last step asks for 5000 particles and gets the limit of 1000.
    const Step steps[] = {
        {"amplitude", [&] { fx->tbAmplitude->setValue(40); }, [&] { return area(1).Amplitude; }, 40, true},
        {"frequency", [&] { fx->tbFrequency->setValue(0); }, [&] { return area(1).Frequency; }, 0, true},
        {"ripple", [&] { fx->tbRipple->setValue(270); }, [&] { return area(1).Ripple; }, 270, true},
        {"distortion", [&] { fx->tbDistortion->setValue(12); }, [&] { return area(1).Distortion; }, 12, true},
        {"speed", [&] { fx->tbSpeed->setValue(77); }, [&] { return area(1).Speed; }, 77, true},
        {"amplitude arrow up", [&] { fx->UpDown[0]->btnUp->click(); }, [&] { return area(1).Amplitude; }, 41, true},
        {"frequency arrow down at 0", [&] { fx->UpDown[1]->btnDown->click(); }, [&] { return area(1).Frequency; }, 0,
         false},
        {"ripple arrow down", [&] { fx->UpDown[2]->btnDown->click(); }, [&] { return area(1).Ripple; }, 269, true},
        {"distortion arrow up", [&] { fx->UpDown[3]->btnUp->click(); }, [&] { return area(1).Distortion; }, 13, true},
        {"speed arrow up", [&] { fx->UpDown[4]->btnUp->click(); }, [&] { return area(1).Speed; }, 78, true},
        {"up", [&] { fx->rbUp->click(); }, [&] { return area(1).Direction; }, 0, true},
        {"down", [&] { fx->rbDown->click(); }, [&] { return area(1).Direction; }, 1, true},
        {"vertical off", [&] { fx->cbVertical->click(); }, [&] { return int(area(1).Vertical); }, 0, true},
        {"horizontal on", [&] { fx->cbHorizontal->click(); }, [&] { return int(area(1).Horizontal); }, 1, true},
        {"perspective off", [&] { fx->cbPerspective->click(); }, [&] { return int(area(1).Perspective); }, 0, true},
        {"reflection on", [&] { fx->cbMirror->click(); }, [&] { return int(area(1).Reflection); }, 1, true},
        {"weather kind", [&] { fx->cbWeatherType->setCurrentIndex(2); }, [&] { return studio->Project.Weather.Kind; },
         2, true},
        {"particle count", [&] { fx->txtParam1->setValue(450); }, [&] { return studio->Project.Weather.Count; }, 450,
         true},
        {"weather speed", [&] { fx->tbSnowSpeed->setValue(3); }, [&] { return studio->Project.Weather.Speed; }, 3,
         true},
        {"wind", [&] { fx->tbWeatherParam3->setValue(5); }, [&] { return studio->Project.Weather.Wind; }, 5, true},
        {"length", [&] { fx->tbWeatherParam4->setValue(30); }, [&] { return studio->Project.Weather.Length; }, 30,
         true},
        {"particle count above 1000", [&] { fx->txtParam1->setValue(5000); },
         [&] { return studio->Project.Weather.Count; }, 1000, true},
    };
    for (const Step &s : steps) {
        studio->Modified = false;
        s.act();
        EXPECT_EQ(s.field(), s.expected) << s.name;
        EXPECT_EQ(studio->Modified, s.modified) << s.name;
    }
    EXPECT_EQ(presetFields(area(0)), presetFields(otherBefore)) << "area 1 untouched";
    // Compared on its own because presetFields() does not contain it.
    EXPECT_EQ(area(0).Reflection, otherBefore.Reflection);
    // Back on area 2 the controls show what was written.
    studio->btnMaskClick(1);
    studio->btnMaskClick(2);
    EXPECT_EQ(fx->tbAmplitude->value(), 41);
    EXPECT_TRUE(fx->rbDown->isChecked());
    EXPECT_FALSE(fx->cbVertical->isChecked());
    EXPECT_TRUE(fx->cbMirror->isChecked());
}

TEST_F(Effects, WeatherKindsBringTheirDefaults)
{
    ASSERT_EQ(studio->Project.Weather.Kind, 0);
    // Each row starts from the state the row before it left. Kind 1 sets count 300 and speed 10
    // but leaves wind and length, so they are 0 the first time and 70 and 10 after kind 2 has set
    // them. Kind 0 changes the kind alone and hides the controls; the other values stay in the
    // record.
    struct {
        int index;
        std::tuple<int, int, int, int, int> expected; // kind, count, speed, wind, length
        bool countShown, windShown;
    } const cases[] = {
        {1, {1, 300, 10, 0, 0}, true, false},  {2, {2, 200, 10, 70, 10}, true, true},
        {1, {1, 300, 10, 70, 10}, true, false}, {0, {0, 300, 10, 70, 10}, false, false},
        {1, {1, 300, 10, 70, 10}, true, false},
    };
    for (const auto &c : cases) {
        studio->Modified = false;
        fx->cbWeatherType->setCurrentIndex(c.index);
        const TWeatherParam &w = studio->Project.Weather;
        EXPECT_EQ(std::make_tuple(w.Kind, w.Count, w.Speed, w.Wind, w.Length), c.expected) << c.index;
        EXPECT_TRUE(studio->Modified);
        // isHidden() is used because the water page is still the current one. A control on a page
        // that is not showing is not visible, whatever its own setting, so isVisible() would be
        // false in every row.
        EXPECT_EQ(!fx->txtParam1->isHidden(), c.countShown) << c.index;
        EXPECT_EQ(!fx->tbSnowSpeed->isHidden(), c.countShown) << c.index;
        EXPECT_EQ(!fx->tbWeatherParam3->isHidden(), c.windShown) << c.index;
        EXPECT_EQ(!fx->tbWeatherParam4->isHidden(), c.windShown) << c.index;
        if (c.index > 0) {
            EXPECT_EQ(fx->txtParam1->value(), w.Count);
            EXPECT_EQ(fx->tbSnowSpeed->value(), 10);
        }
    }
}

TEST_F(Effects, ShowWeatherShowsTheWholeRecordAndChangesNothing)
{
    // Moves the wind control away from the value it is to show, so that 33 below can come only
    // from the record.
    fx->tbWeatherParam3->setValue(150);
    studio->Project.Weather = {2, 640, 4, 33, 21, 0};
    studio->Modified = false;
    // The controls are set one after another while the rest still hold old values. If one of them
    // wrote its panel's state back, the record would take on stale numbers or the project would be
    // marked; the checks below cover both.
    fx->ShowWeather();
    EXPECT_EQ(fx->cbWeatherType->currentIndex(), 2);
    EXPECT_EQ(fx->txtParam1->value(), 640);
    EXPECT_EQ(fx->tbSnowSpeed->value(), 4);
    EXPECT_EQ(fx->tbWeatherParam3->value(), 33);
    EXPECT_EQ(fx->tbWeatherParam4->value(), 21);
    EXPECT_TRUE(!fx->tbWeatherParam3->isHidden());
    EXPECT_FALSE(studio->Modified);
    const TWeatherParam &w = studio->Project.Weather;
    EXPECT_EQ(std::make_tuple(w.Kind, w.Count, w.Speed, w.Wind, w.Length), std::make_tuple(2, 640, 4, 33, 21));
}

TEST_F(Effects, PresetsThroughTheMenu)
{
    const QString presetFile = GetStudioDir() + QStringLiteral("WaveSetting.ini");
    EXPECT_TRUE(captions(fx->mnuLoad).isEmpty());
    // Empty submenus are shut.
    const auto submenusOpen = [this] {
        return fx->mnuLoad->menuAction()->isEnabled() && fx->mnuDelete->menuAction()->isEnabled();
    };
    // Checked one by one: a false submenusOpen() would also be satisfied if just one of the two
    // were shut.
    EXPECT_FALSE(fx->mnuLoad->menuAction()->isEnabled());
    EXPECT_FALSE(fx->mnuDelete->menuAction()->isEnabled());

    // Add "Storm" from area 1.
    ui.inputs = {QStringLiteral("Storm")};
    fx->Add1Click();
    // The caption has to be read before messages() is called, as that empties ui.shown.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].caption, QStringLiteral("Water Setting"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Name :")});
    EXPECT_EQ(captions(fx->mnuLoad), QStringList{QStringLiteral("Storm")});
    EXPECT_EQ(captions(fx->mnuDelete), QStringList{QStringLiteral("Storm")});
    EXPECT_TRUE(QFile::exists(presetFile));
    EXPECT_TRUE(submenusOpen());

    // Cancel and an empty answer do nothing.
    ui.inputs = {std::nullopt, QString()};
    // This call takes the nullopt, a cancelled box, and the next one the empty text. Each shows
    // the name prompt and nothing more.
    fx->Add1Click();
    fx->Add1Click();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Name :"), QStringLiteral("Name :")}));

    // The same name in another case asks; No keeps the file as it is.
    studio->btnMaskClick(2);
    const QByteArray before = kvtest::Sandbox::readFile(presetFile);
    ui.answers = {kv::Answer::No};
    // Goes past the name prompt, so the overwrite question is the only message. It quotes the name
    // as given, while the stored section keeps its first spelling, Storm.
    fx->AddPreset(QStringLiteral("STORM"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Water setting with name of 'STORM' already exists.\r\n"
                                                     "Do you want to overwrite ?")});
    EXPECT_EQ(kvtest::Sandbox::readFile(presetFile), before);
    // Yes rewrites the existing section with area 2's values; it is listed once.
    ui.answers = {kv::Answer::Yes};
    // Area 2 has been current since btnMaskClick(2), so its values replace those saved from area
    // 1.
    fx->AddPreset(QStringLiteral("STORM"));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(captions(fx->mnuLoad), QStringList{QStringLiteral("Storm")});
    EXPECT_EQ(captions(fx->mnuDelete), QStringList{QStringLiteral("Storm")});
    // Starts zeroed, so the nonzero values compared below must have come from the file.
    TWaveParam stored{};
    studio->Presets.LoadPreset(QStringLiteral("Storm"), stored);
    EXPECT_EQ(presetFields(stored), presetFields(area(1)));

    // Loading into area 1 writes its nine fields, keeps its reflection, shows them.
    studio->btnMaskClick(1);
    area(0).Reflection = 1;
    studio->Modified = false;
    fx->LoadPresetClick(QStringLiteral("Storm"));
    EXPECT_EQ(presetFields(area(0)), presetFields(area(1)));
    EXPECT_EQ(area(0).Reflection, 1);
    // Ripple 300 and distortion 3 are area 2's values; area 1 had 360 and 0 before the load.
    EXPECT_EQ(fx->tbRipple->value(), 300);
    EXPECT_EQ(fx->tbDistortion->value(), 3);
    EXPECT_TRUE(studio->Modified);
    // Loading what the area already holds changes nothing.
    studio->Modified = false;
    fx->LoadPresetClick(QStringLiteral("Storm"));
    EXPECT_FALSE(studio->Modified);

    // Names the file cannot keep are refused with a message.
    for (const char *bad : {"a]b", " padded"}) {
        // In an INI file a closing bracket ends the section name early, and a leading blank can be
        // lost on reading, so neither name would come back as typed.
        ui.inputs = {QString::fromLatin1(bad)};
        fx->Add1Click();
        const QStringList shown = messages();
        // The name prompt is the first message and the refusal the second. The size has to be
        // asserted before shown[1] is read.
        ASSERT_EQ(shown.size(), 2) << bad;
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("A water setting cannot be named"))) << bad;
    }
    EXPECT_EQ(captions(fx->mnuLoad), QStringList{QStringLiteral("Storm")});

    // Deleting: No keeps it, Yes empties both submenus.
    ui.answers = {kv::Answer::No};
    fx->DeletePresetClick(QStringLiteral("Storm"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Are you sure you want to delete 'Storm' ?")});
    EXPECT_EQ(captions(fx->mnuLoad), QStringList{QStringLiteral("Storm")});
    EXPECT_TRUE(submenusOpen());
    ui.answers = {kv::Answer::Yes};
    fx->DeletePresetClick(QStringLiteral("Storm"));
    EXPECT_TRUE(captions(fx->mnuLoad).isEmpty());
    EXPECT_TRUE(captions(fx->mnuDelete).isEmpty());
    EXPECT_FALSE(fx->mnuLoad->menuAction()->isEnabled());
    EXPECT_FALSE(fx->mnuDelete->menuAction()->isEnabled());
    // A second manager opened on the same path checks that the preset is gone from the file and
    // not just from the menus.
    EXPECT_TRUE(TWaveSettingManager(presetFile).ListPresets().isEmpty());
}

TEST_F(Effects, ADamagedPresetLeavesTheAreaWithAMessage)
{
    const QString presetFile = GetStudioDir() + QStringLiteral("WaveSetting.ini");
    // writeFile takes a path relative to the sandbox, so the absolute one is converted. The first
    // four values can be read and Param5 is not a number: a loader that stored values as it went
    // would leave the area half changed.
    box.writeFile(QDir(box.root()).relativeFilePath(presetFile),
                  "[Broken]\r\nParam1=FALSE\r\nParam2=FALSE\r\nParam3=TRUE\r\nParam4=200\r\nParam5=x\r\n");
    // The first window filled its menus before this file existed.
    open();
    EXPECT_EQ(captions(fx->mnuLoad), QStringList{QStringLiteral("Broken")});
    const TWaveParam before = area(0);
    studio->Modified = false;
    // The menu item's click, as the menu runs it.
    fx->mnuLoad->actions().first()->trigger();
    // Lets anything the click has queued run before the messages are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The preset \"Broken\" is damaged: Param5")});
    EXPECT_EQ(presetFields(area(0)), presetFields(before));
    EXPECT_FALSE(studio->Modified);
    EXPECT_EQ(fx->tbRipple->value(), before.Ripple);
}

TEST_F(Effects, APresetFileThatCannotBeWrittenIsReported)
{
    // A folder with the file's name makes writing fail whatever rights the test runs with; a
    // read-only file would not stop a privileged user.
    QDir().mkpath(GetStudioDir() + QStringLiteral("WaveSetting.ini")); // a folder in its place
    open();
    ui.inputs = {QStringLiteral("Storm")};
    fx->Add1Click();
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("WaveSetting.ini"))) << shown[1].toStdString();
    EXPECT_TRUE(captions(fx->mnuLoad).isEmpty());
}

TEST_F(Effects, PresetMenuOpensBesideTheButton)
{
    // The call returns while the menu is still open, so its position can be read from here.
    fx->btnSetClick();
    ASSERT_TRUE(fx->mnuWaveSetting->isVisible());
    // The menu's corner belongs at the button's right edge, 25 pixels below its top. The button is
    // mapped to the panel first because it need not be the panel's direct child.
    const QPoint expected = fx->mapToGlobal(fx->btnSet->mapTo(fx, QPoint(0, 0)) + QPoint(fx->btnSet->width(), 25));
    EXPECT_EQ(fx->mnuWaveSetting->pos(), expected);
    fx->mnuWaveSetting->hide();
    QStringList items;
    for (QAction *a : fx->mnuWaveSetting->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Load"), QStringLiteral("-"), QStringLiteral("Add"),
                                  QStringLiteral("Delete")}));
}

TEST_F(Effects, DeletingSoundsMovesTheOthersUp)
{
    // The selection stays on the same row, which then holds the next sound. If the last row was
    // deleted it moves up one, from 2 to 1, and with nothing left it is -1.
    struct {
        const char *name;
        int count;
        int row;
        QStringList slotsAfter; // the first four slots
        QStringList linesAfter;
        int selected;
    } const cases[] = {
        {"first of three", 3, 0, {"b.wav", "/x/c.wav", "", ""}, {"b.wav", "c.wav"}, 0},
        {"middle of three", 3, 1, {"a.wav", "/x/c.wav", "", ""}, {"a.wav", "c.wav"}, 1},
        {"last of three", 3, 2, {"a.wav", "b.wav", "", ""}, {"a.wav", "b.wav"}, 1},
        {"the only one", 1, 0, {"", "", "", ""}, {}, -1},
    };
    const QStringList names = {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("/x/c.wav")};
    for (const auto &c : cases) {
        setSounds(names.mid(0, c.count));
        // A copy taken before the deletion, which changes the slot itself. When row 0 is deleted,
        // this record, with mode 2 and delay 12, has to turn up in slot 1.
        const TSoundRecord movedFrom = studio->Project.Sounds[2];
        fx->lstSound->setCurrentRow(c.row);
        studio->Modified = false;
        fx->ToolButton10Click();
        EXPECT_EQ(slotNames().mid(0, 4), c.slotsAfter) << c.name;
        EXPECT_EQ(lines(), c.linesAfter) << c.name;
        EXPECT_EQ(fx->lstSound->currentRow(), c.selected) << c.name;
        EXPECT_TRUE(studio->Modified) << c.name;
        if (c.count == 3 && c.row == 0) {
            // Whole records move; the emptied last slot keeps its mode and times.
            EXPECT_EQ(studio->Project.Sounds[1].Mode, movedFrom.Mode);
            EXPECT_EQ(studio->Project.Sounds[1].MinDelay, movedFrom.MinDelay);
            EXPECT_EQ(studio->Project.Sounds[2].Mode, 2);
            EXPECT_EQ(studio->Project.Sounds[2].MinDelay, 12);
        }
    }
    // Without a selection Delete and Edit do nothing.
    setSounds(names);
    fx->lstSound->setCurrentRow(-1);
    studio->Modified = false;
    bool shown = false;
    // Replaces the modal dialog, so an unwanted one would set the flag and not block the test.
    fx->ExecSoundDialog = [&](TfmAddEditSound &) {
        shown = true;
        return int(QDialog::Rejected);
    };
    fx->ToolButton10Click();
    fx->ToolButton6Click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(slotNames().mid(0, 3), names);
    EXPECT_FALSE(studio->Modified);
}

TEST_F(Effects, AddAndEditSounds)
{
    const QString sounds = GetCommonDir() + QStringLiteral("Sounds/");
    QDir().mkpath(sounds);
    box.writeFile(QDir(box.root()).relativeFilePath(sounds + QStringLiteral("Bird1.wav")), "RIFF....WAVE");
    QString typed;
    int opened = 0;
    // Plays the user: types the current value of typed, which is captured by reference so each
    // step can change it, and presses OK. If OK refuses the name, the result stays Rejected and
    // the panel sees a cancelled dialog.
    fx->ExecSoundDialog = [&](TfmAddEditSound &d) {
        ++opened;
        d.setResult(QDialog::Rejected); // as exec() starts
        d.show();
        d.cbFileName->setEditText(typed);
        d.btnOK->click();
        d.hide();
        return d.result();
    };

    // Eight sounds: the message and no dialog.
    setSounds({"1.wav", "2.wav", "3.wav", "4.wav", "5.wav", "6.wav", "7.wav", "8.wav"});
    fx->ToolButton5Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You have reached maximum count of sound effects.")});
    EXPECT_EQ(opened, 0);

    setSounds({"a.wav"});
    studio->Modified = false;
    // The bare name is accepted because the file lies in the common sounds folder, and it is
    // stored as typed, without the folder. The new sound goes into the first empty slot.
    typed = QStringLiteral("Bird1.wav");
    fx->ToolButton5Click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(slotNames().mid(0, 3), (QStringList{"a.wav", "Bird1.wav", ""}));
    EXPECT_EQ(lines(), (QStringList{"a.wav", "Bird1.wav"}));
    EXPECT_TRUE(studio->Modified);

    // Edit the first line to a full path: the line shows its file name.
    fx->lstSound->setCurrentRow(0);
    // Names the same file as the second sound, but the record keeps the whole path while the list
    // shows the file name alone. That is why both lines read alike.
    typed = sounds + QStringLiteral("Bird1.wav");
    studio->Modified = false;
    fx->ToolButton6Click();
    EXPECT_EQ(SoundFileName(studio->Project.Sounds[0]), typed);
    EXPECT_EQ(lines(), (QStringList{"Bird1.wav", "Bird1.wav"}));
    EXPECT_TRUE(studio->Modified);

    // A dialog that is not confirmed changes nothing.
    typed = QStringLiteral("missing.wav");
    studio->Modified = false;
    fx->ToolButton5Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Sound file doesn't exist.")});
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(studio->Project.GetSoundCount(), 2);
    EXPECT_FALSE(studio->Modified);

    // Showing the project fills the list.
    studio->ShowProject();
    EXPECT_EQ(lines(), (QStringList{"Bird1.wav", "Bird1.wav"}));
}

// ---------------------------------------------------------------------------
// Auto View

TEST_F(Effects, AutoViewAnimatesOnTheWorksheetUntilStopped)
{
    // Brings the view's buffer up to date before its pixels are read.
    studio->Worksheet->Redraw();
    ASSERT_TRUE(maskShown());
    studio->tbAuto->trigger();
    EXPECT_TRUE(studio->tbAuto->isChecked());
    EXPECT_TRUE(studio->AutoPreview1->isChecked());
    EXPECT_TRUE(studio->Worksheet->AutoView);
    EXPECT_TRUE(studio->AutoViewRunning());
    // Compares addresses: the worksheet shows the generator's own buffer and not a copy, so it has
    // to be pointed at another one when weather comes on.
    EXPECT_EQ(studio->Worksheet->Frame, &studio->Generator.GetOutput());
    EXPECT_EQ(studio->Generator.Speed, 100);

    // The wait below runs the event loop and ends as soon as the phase changes; 5000 milliseconds
    // is just the upper limit for a slow machine.
    const int32_t phase = studio->Generator.Phase[0];
    EXPECT_TRUE(QTest::qWaitFor([&] { return studio->Generator.Phase[0] != phase; }, 5000)) << "frames advance";
    EXPECT_FALSE(maskShown()) << "the worksheet shows the frame, not the mask";
    EXPECT_NE(studio->Generator.Output, studio->Project.Picture) << "the water ripples";

    // A stroke of area 1 in the upper half joins the animation at the next frame.
    ASSERT_EQ(studio->Generator.AreaAt(8, 32), -1);
    Mouse mouse{studio->Worksheet, Qt::NoButton};
    // AreaAt takes the row first and QPoint takes x first, so AreaAt(8, 32) and QPoint(32, 8) name
    // the same pixel. Row 8 lies above row 24, where area 1 begins, hence the -1 before the
    // stroke. The worksheet's offset turns picture coordinates into widget ones.
    const QPoint at = QPoint(studio->Worksheet->OffsetX, studio->Worksheet->OffsetY) + QPoint(32, 8);
    studio->tbPenSize->setValue(2);
    mouse.stroke({at, at + QPoint(4, 0)});
    EXPECT_EQ(studio->Generator.AreaAt(8, 32), 0);
    EXPECT_TRUE(studio->AutoViewRunning());
    EXPECT_TRUE(studio->Modified);

    // A wave change shows in the frames without a restart.
    fx->tbAmplitude->setValue(30);
    // Gives the animation time to make frames with the new amplitude; a frame that fails would
    // stop Auto View.
    QTest::qWait(100);
    EXPECT_TRUE(studio->AutoViewRunning());

    // A weather change restarts the animation with the weather.
    fx->tabEffect->setCurrentIndex(1);
    fx->cbWeatherType->setCurrentIndex(1);
    EXPECT_TRUE(studio->AutoViewRunning());
    EXPECT_TRUE(studio->Generator.WeatherOn);
    // Asserted because the lines below dereference Snow.
    ASSERT_TRUE(studio->Generator.Snow);
    EXPECT_EQ(studio->Worksheet->Frame, &studio->Generator.WeatherOutput);
    EXPECT_EQ(studio->Generator.Snow->Flakes.size(), 300u);
    fx->txtParam1->setValue(40);
    // Checked without running the event loop, so the change from 300 to 40 flakes cannot be
    // waiting for the next frame.
    EXPECT_EQ(studio->Generator.Snow->Flakes.size(), 40u) << "the count applies at once";
    // The weather has its own buffer beside the plain water frame, so a difference between the two
    // means that flakes have been drawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return studio->Generator.WeatherOutput != studio->Generator.Output; }, 5000))
        << "snow falls";

    // The toolbar button again stops it; picture and mask are back.
    studio->tbAuto->trigger();
    EXPECT_FALSE(studio->AutoViewRunning());
    EXPECT_FALSE(studio->Worksheet->AutoView);
    EXPECT_FALSE(studio->AutoPreview1->isChecked());
    EXPECT_TRUE(studio->StopRequested);
    EXPECT_TRUE(maskShown());
    // The phase must stay the same through 100 milliseconds of running event loop, in which a
    // timer left active would move it on.
    const int32_t stopped = studio->Generator.Phase[0];
    QTest::qWait(100);
    EXPECT_EQ(studio->Generator.Phase[0], stopped);
}

TEST_F(Effects, F9TogglesAutoViewAndFileCommandsStopIt)
{
    // Starts from the menu action, where the test before started from the toolbar button. Both
    // have to show the same state whichever one was used.
    studio->AutoPreview1->trigger();
    EXPECT_TRUE(studio->tbAuto->isChecked());
    EXPECT_TRUE(studio->AutoPreview1->isChecked());
    EXPECT_TRUE(studio->AutoViewRunning());
    studio->AutoPreview1->trigger();
    EXPECT_FALSE(studio->tbAuto->isChecked());
    EXPECT_FALSE(studio->AutoPreview1->isChecked());
    EXPECT_FALSE(studio->AutoViewRunning());
    EXPECT_FALSE(studio->Worksheet->AutoView);

    studio->AutoPreview1->trigger();
    ASSERT_TRUE(studio->AutoViewRunning());
    studio->Close1Click();
    EXPECT_FALSE(studio->AutoViewRunning());
    EXPECT_FALSE(studio->tbAuto->isChecked());
}

TEST_F(Effects, ReflectionDuringAutoViewPreparesTheGeneratorAgain)
{
    studio->tbAuto->trigger();
    ASSERT_FALSE(studio->Generator.Reflect);
    // The generator holds its own Reflect flag, so the change in the project has no effect until
    // the generator is prepared again. The animation has to survive that.
    fx->cbMirror->click();
    EXPECT_TRUE(studio->Generator.Reflect);
    EXPECT_TRUE(studio->AutoViewRunning());
}

TEST_F(Effects, AFrameThatCannotBeMadeStopsAutoViewWithAMessage)
{
    studio->tbAuto->trigger();
    ASSERT_TRUE(studio->AutoViewRunning());
    // Written straight to the project, since the panel would raise it to 180. Area 1 is the one
    // with pixels in the mask, so the next frame has to use this ripple.
    area(0).Ripple = 0; // as a damaged project could hold
    // The failure happens in a frame made from the event loop, so it has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !studio->AutoViewRunning(); }, 5000));
    EXPECT_FALSE(studio->tbAuto->isChecked());
    const QStringList shown = messages();
    // Exactly one message: the animation stops at the first failed frame and does not report each
    // one that follows.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("ripple of 0")));
}
