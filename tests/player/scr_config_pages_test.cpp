// KVScr's settings window beyond its pictures list: every [CONFIG] key through its
// control and back, the enable rules of the settings page, the transition
// selection, the effect preview under a fake clock, the music list, the test
// sound through recording players and the small animated preview.
#include "PlayerFixtures.h"

#include "engine/uCommonConst.h"
#include "engine/uConfig.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "platform/effects/TransitionDemo.h"
#include "platform/effects/Transitions.h"
#include "platform/media/FakeSound.h"
#include "engine/uProjectPreload.h"
#include "player/uScrConfig.h"
#include "player/uScrSvr.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>

namespace {

// googletest streams take a std::string but have no operator for a QString, so failure messages
// and comparisons convert through this.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Runs the real settings window against a sandboxed settings file, with message boxes and file
// dialogs answered by `ui` and sound sent to `sounds`. A test writes the file, opens the window,
// works its controls and reads the file back through a fresh TConfig.
class SettingsPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both hooks are global and point into this fixture, so they are set before a window
        // exists and taken back in TearDown.
        kv::setUi(&ui);
        savedEffects = TfmScrSvr::MakeEffects;
        TfmScrSvr::MakeEffects = [this] { return std::make_unique<TSoundEffect>(sounds); };
        files = GetCommonDir() + QStringLiteral("Files/");
        kv::ensureFolder(files);
    }
    void TearDown() override
    {
        kv::setUi(nullptr);
        // The replacement factory captured `this`; left in place it would hand the next test a
        // reference to a destroyed `sounds`.
        TfmScrSvr::MakeEffects = savedEffects;
    }

    // Writes a small 96 x 64 project into the sandbox's Files folder and returns its path, which
    // the tests use as a [CATALOG] key. A weather kind of 0 leaves the picture without weather.
    QString project(const QString &name, int weather = 0)
    {
        kvtest::ProjectShape s;
        s.width = 96;
        s.height = 64;
        s.waterTop = 20;
        s.weatherKind = weather;
        return kvtest::writeTestProject(files + name, s);
    }
    // The tests count on a call replacing the whole file: the preload test drops its RUN key by
    // writing the catalog alone.
    void settings(const QByteArray &text) { box.writeFile("Windows/Kelvara.ini", text); }
    // Gives the raw bytes, for checks on key spelling and line order that the TConfig getters
    // cannot show.
    static QByteArray ini() { return kvtest::Sandbox::readFile(TConfig::DefaultFileName()); }

    std::unique_ptr<TfmScrConfig> open()
    {
        auto w = std::make_unique<TfmScrConfig>();
        w->show();
        // Delivers the events that show() posted, so a test does not look at a half-set-up window.
        QCoreApplication::processEvents();
        return w;
    }
    // Opens the window and presses "OK".
    void openAndOk()
    {
        auto w = open();
        w->Button1->click();
        // A failed ASSERT in a helper leaves the helper but not the test that called it. The text
        // of the first message box is added because a box is the likely reason for the window
        // staying open.
        ASSERT_FALSE(w->isVisible()) << str(ui.shown.empty() ? QString() : ui.shown.front().text);
    }
    static QStringList selectedNames(TfmScrConfig &w) { return w.SelectedEffectNames(); }
    // Adds to the selection rather than replacing it, so a test that wants only the new names
    // calls clearSelection() first.
    static void select(QListWidget *list, const QString &name)
    {
        const auto items = list->findItems(name, Qt::MatchExactly);
        // Stops before first() is called on an empty list, which Qt does not allow.
        ASSERT_FALSE(items.isEmpty()) << str(name);
        items.first()->setSelected(true);
    }

    // Declared first and therefore destroyed last, after the other members that may still refer to
    // the sandbox.
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::FakeSoundFactory sounds;
    std::function<std::unique_ptr<TSoundEffect>()> savedEffects;
    QString files;
};

TEST_F(SettingsPages, AnEmptyFileGivesTheDefaultsAndOkWritesThem)
{
    auto w = open();
    // The bar holds a position in SpeedTable, not a percentage: position 10 stands for the speed
    // of 100 that is read back below.
    EXPECT_EQ(w->tbSpeed->value(), 10);
    EXPECT_TRUE(w->rbFullScreen->isChecked());
    EXPECT_TRUE(w->rbPlaylist->isChecked());
    EXPECT_EQ(w->txtDuration->value(), 60);
    EXPECT_EQ(w->tbSoundLevel->value(), 80);
    EXPECT_EQ(w->txtTransTime->value(), 2000);
    EXPECT_EQ(w->cbImageQuality->currentIndex(), 1);
    // Some effect numbers share a name, and the selected list shows a name once. 21 and 36 are
    // both "Expand from bottom", so the full selection has two rows fewer than there are effects,
    // while the list of available effects has a row per number.
    EXPECT_EQ(w->lbSelectedTrans->count(), kv::kTransitionCount - 2);
    EXPECT_EQ(w->lbTransitionEffect->count(), kv::kTransitionCount);
    // Filling the controls from the file fires their change handlers, and that must not count as
    // an edit by the user.
    EXPECT_FALSE(w->btnApply->isEnabled());
    w->Button1->click();

    // Made after the click, so it reads what "OK" wrote.
    const TConfig c;
    EXPECT_TRUE(c.GetStretch());
    EXPECT_FALSE(c.GetProportional());
    EXPECT_TRUE(c.GetRandom());
    EXPECT_FALSE(c.GetSequential());
    EXPECT_EQ(c.GetDuration(), 60);
    EXPECT_EQ(c.GetSpeed(), 100);
    EXPECT_TRUE(c.GetSound());
    EXPECT_EQ(c.GetSoundVolume(), 80);
    EXPECT_TRUE(c.GetTransitionEffect());
    EXPECT_EQ(c.GetTransitionTime(), 2000);
    EXPECT_FALSE(c.GetAutoWallpaper());
    EXPECT_TRUE(c.GetMusic());
    EXPECT_TRUE(c.GetMusicRandom());
    EXPECT_FALSE(c.GetDirectX());
    EXPECT_EQ(c.GetImageQuality(), 1);
    QStringList numbers = c.GetTransitionEffects().split(u',');
    // The set shows that no number repeats and the size check that nothing was added. With three
    // effects, "1,2,2" would fail here with a set of 2, and "1,2,3,3" would pass here but fail on
    // its length of 4.
    EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()).size(), size_t(kv::kTransitionCount));
    EXPECT_EQ(numbers.size(), kv::kTransitionCount);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SettingsPages, EveryKeyIsReadIntoItsControlAndWrittenBack)
{
    // One key off its default per row, so a control tied to the wrong key shows.
    struct Row {
        const char *line;
        // Judges the settings as read back after "OK", so a key that was loaded but not saved, or
        // saved from another control, returns false.
        std::function<bool(const TConfig &)> check;
    };
    // SPEED appears with values above and below 100 to cover both halves of the bar. The DIRECTX
    // row also asks for stretch, because ticking DirectX forces the full-screen choice.
    const Row rows[] = {
        {"STRETCH=0", [](const TConfig &c) { return !c.GetStretch(); }},
        {"PROPORTIONAL=1", [](const TConfig &c) { return c.GetProportional(); }},
        {"RANDOM=0", [](const TConfig &c) { return !c.GetRandom(); }},
        {"SEQUENTIAL=1", [](const TConfig &c) { return c.GetSequential(); }},
        {"DURATION=17", [](const TConfig &c) { return c.GetDuration() == 17; }},
        {"SPEED=240", [](const TConfig &c) { return c.GetSpeed() == 240; }},
        {"SPEED=10", [](const TConfig &c) { return c.GetSpeed() == 10; }},
        {"SOUND=0", [](const TConfig &c) { return !c.GetSound(); }},
        {"SoundVolume=35", [](const TConfig &c) { return c.GetSoundVolume() == 35; }},
        {"TRANSITION EFFECT=0", [](const TConfig &c) { return !c.GetTransitionEffect(); }},
        {"TransitionTime=750", [](const TConfig &c) { return c.GetTransitionTime() == 750; }},
        {"AUTOWALLPAPER=1", [](const TConfig &c) { return c.GetAutoWallpaper(); }},
        {"MUSIC=0", [](const TConfig &c) { return !c.GetMusic(); }},
        {"MUSICRANDOM=0", [](const TConfig &c) { return !c.GetMusicRandom(); }},
        {"DIRECTX=1", [](const TConfig &c) { return c.GetDirectX() && c.GetStretch(); }},
        {"IMAGEQUALITY=2", [](const TConfig &c) { return c.GetImageQuality() == 2; }},
        {"TransitionEffects=9,4,150", [](const TConfig &c) { return c.GetTransitionEffects() == "9,4,150"; }},
        // Not in the speed table: the bar stays at 100 percent and saves that.
        {"SPEED=95", [](const TConfig &c) { return c.GetSpeed() == 100; }},
    };
    for (const Row &r : rows) {
        // The file holds this one key, so the other settings come from their defaults and a stray
        // change in one of them can be blamed on this row.
        settings(QByteArray("[CONFIG]\r\n") + r.line + "\r\n");
        openAndOk();
        const TConfig c;
        EXPECT_TRUE(r.check(c)) << r.line << "\n" << ini().toStdString();
        // Everything else keeps its default.
        if (!QByteArray(r.line).startsWith("SPEED")) {
            EXPECT_EQ(c.GetSpeed(), 100) << r.line;
        }
        // The comparison is case-sensitive: "SOUND=0" is skipped, but "SoundVolume=35" does not
        // match the prefix, so that row still proves that the volume leaves the sound switch
        // alone.
        if (!QByteArray(r.line).startsWith("SOUND")) {
            EXPECT_TRUE(c.GetSound()) << r.line;
        }
        // The prefix also covers MUSICRANDOM, so both music rows are left out of a check that
        // needs both switches on.
        if (!QByteArray(r.line).startsWith("MUSIC")) {
            EXPECT_TRUE(c.GetMusic() && c.GetMusicRandom()) << r.line;
        }
    }
}

// Saving must change values where they stand and not move keys to the end of the section. The
// three keys are written in an order of their own and looked up again as neighbouring lines.
TEST_F(SettingsPages, RunRowAndTransitionTimeKeepTheirPlaceInTheFile)
{
    const QString a = project("a.kvp"), b = project("b.kvp");
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n[CONFIG]\r\nSPEED=50\r\n"
             "TransitionTime=1500\r\nDURATION=9\r\nRUN=" + b.toUtf8() + "\r\n");
    auto w = open();
    // RUN names b, the second catalog entry, so the window opens on row 1 and not on the first
    // row.
    EXPECT_EQ(w->SelectedRow(), 1);
    EXPECT_EQ(w->tbSpeed->value(), 4);
    EXPECT_EQ(w->PreviewProject->Speed, 50); // the bar set the preview's speed
    // Choosing the other row is what makes "OK" write a new RUN value, checked at the end of the
    // test.
    w->SelectRow(0);
    w->Button1->click();
    // The file uses CR LF, so splitting at the line feed leaves a "\r" on every line, and the
    // texts searched for carry it too.
    const QList<QByteArray> lines = ini().split('\n');
    const int spd = int(lines.indexOf("SPEED=50\r")), time = int(lines.indexOf("Transitiontime=1500\r")),
              dur = int(lines.indexOf("DURATION=9\r"));
    EXPECT_TRUE(spd >= 0 && time == spd + 1 && dur == time + 1) << ini().toStdString();
    // The key comes back spelled "Transitiontime". This case-sensitive search makes sure that the
    // old spelling was replaced and not kept as a second key.
    EXPECT_FALSE(ini().contains("TransitionTime=")) << ini().toStdString();
    EXPECT_EQ(TConfig().GetRunFile(), a);
}

// Follows the controls through a chain of changes in one window, so each step starts from the
// state the previous one left. The order matters when adding a check.
TEST_F(SettingsPages, EnableRulesOfTheSettingsPage)
{
    settings("[CONFIG]\r\nSTRETCH=0\r\nRANDOM=0\r\nDIRECTX=0\r\nSPEED=480\r\n");
    auto w = open();
    // Single picture: no duration, no shuffle.
    EXPECT_FALSE(w->txtDuration->isEnabled());
    EXPECT_FALSE(w->lblSeconds->isEnabled());
    EXPECT_FALSE(w->lblDuration->isEnabled());
    EXPECT_FALSE(w->cbShuffle->isEnabled());
    EXPECT_FALSE(w->cbImageQuality->isEnabled());
    EXPECT_FALSE(w->lblImageQuality->isEnabled());
    EXPECT_TRUE(w->rbActualSize->isChecked());
    // Without DirectX the set-up leaves "Keep Aspect Ratio" enabled, also for "Actual Size".
    EXPECT_TRUE(w->cbProportional->isEnabled());
    EXPECT_FALSE(w->btnApply->isEnabled());

    // Changes that leave "Apply" alone, then one per handler that enables it.
    w->cbShuffle->setChecked(!w->cbShuffle->isChecked());
    // Both boxes are flipped relative to their loaded state, so a change really happens whichever
    // way they started.
    w->cbMusicRandom->setChecked(!w->cbMusicRandom->isChecked());
    EXPECT_FALSE(w->btnApply->isEnabled());
    // The box is disabled at this point, but a value set from code still emits valueChanged,
    // provided it differs from the present 60.
    w->txtDuration->setValue(5);
    EXPECT_TRUE(w->btnApply->isEnabled());

    w->rbPlaylist->setChecked(true);
    EXPECT_TRUE(w->txtDuration->isEnabled());
    EXPECT_TRUE(w->cbShuffle->isEnabled());

    w->rbFullScreen->setChecked(true);
    EXPECT_TRUE(w->cbProportional->isEnabled());
    w->rbActualSize->setChecked(true);
    // The same choice left this box enabled when the window was set up; here the radio button's
    // own handler has run and disables it.
    EXPECT_FALSE(w->cbProportional->isEnabled());

    // DirectX overrides the choice made just before: the window jumps from actual size to full
    // screen and locks both alternatives, while the image quality becomes available.
    w->cbDirectX->setChecked(true);
    EXPECT_TRUE(w->rbFullScreen->isChecked());
    EXPECT_FALSE(w->rbActualSize->isEnabled());
    EXPECT_FALSE(w->cbProportional->isEnabled());
    EXPECT_TRUE(w->cbImageQuality->isEnabled());
    w->cbDirectX->setChecked(false);
    EXPECT_TRUE(w->rbActualSize->isEnabled());
    EXPECT_TRUE(w->cbProportional->isEnabled());
    EXPECT_FALSE(w->cbImageQuality->isEnabled());

    // SPEED=480 from the file sits at position 19 of the bar. The reset below brings it back to
    // the position whose table entry is 100, and the preview follows at once.
    EXPECT_EQ(w->tbSpeed->value(), 19);
    w->SpeedButton6->click();
    EXPECT_EQ(SpeedTable[size_t(w->tbSpeed->value())], 100);
    EXPECT_EQ(w->PreviewProject->Speed, 100);
    EXPECT_EQ(w->SpeedButton6->toolTip(), "Reset Speed");
    // The trailing space belongs to the item's text, and the comparison is exact.
    EXPECT_EQ(w->cbImageQuality->itemText(1), "Normal ");
}

// Effects are stored as numbers but shown as names, and two numbers may share a name. Each row
// loads a stored list, optionally edits it, and checks that saving turns names back into numbers
// without losing or repeating one.
TEST_F(SettingsPages, TheEffectSelectionLoadsAndSavesEachNumberOnce)
{
    struct Row {
        const char *stored;                                // "" means the key is absent
        // Runs in the first round only, after the loaded names were checked. It gets the fixture
        // as a parameter because the table's lambdas capture nothing.
        std::function<void(SettingsPages &, TfmScrConfig &)> act;
        QStringList shown;                                 // after loading
        const char *saved;
    };
    const auto none = [](SettingsPages &, TfmScrConfig &) {};
    // "21,36" loads as one name and saves as both numbers. In "1,x,3" the part that is not a
    // number is dropped. In "5,7" the list is emptied before "OK", yet the stored value stays: an
    // empty selection does not overwrite it.
    const Row rows[] = {
        {"21,36", none, {"Expand from bottom"}, "21,36"},
        {"1", [](SettingsPages &t, TfmScrConfig &w) {
             t.select(w.lbTransitionEffect, "Expand from bottom");
             // Adding the one name "Expand from bottom" to "Fade" brings both of its numbers,
             // hence the saved "1,21,36".
             w.SpeedButton7->click();
         }, {"Fade"}, "1,21,36"},
        {"1,x,3", none, {"Fade", "Dissolve"}, "1,3"},
        {"5,7", [](SettingsPages &, TfmScrConfig &w) { w.SpeedButton9->click(); }, {"Expand from left", "Slide in from left"}, "5,7"},
        {"9,2", [](SettingsPages &t, TfmScrConfig &w) {
             // Empties the list first, so the stored 9 and 2 are gone and the result "1,3" comes
             // entirely from the names added below.
             w.SpeedButton9->click();
             t.select(w.lbTransitionEffect, "Fade");
             w.SpeedButton7->click();
             // Without this, "Fade" would still be selected from the first addition; the test
             // wants to select it again on purpose, together with a new name.
             w.lbTransitionEffect->clearSelection();
             t.select(w.lbTransitionEffect, "Dissolve");
             t.select(w.lbTransitionEffect, "Fade"); // already listed: not twice
             w.SpeedButton7->click();
         }, {"Reveal from right", "Pixelate"}, "1,3"},
        {"4,5,6", [](SettingsPages &t, TfmScrConfig &w) {
             t.select(w.lbSelectedTrans, "Expand from left");
             w.SpeedButton8->click();
         }, {"Expand from right", "Expand from left", "Slide in from right"}, "4,6"},
        {"TransitionEffects=", none, {}, "TransitionEffects=\r"},
    };
    for (const Row &r : rows) {
        // A stored text with an equals sign is a complete line and is written as it stands; the
        // others are bare number lists and get the key put in front.
        const bool raw = QByteArray(r.stored).contains('=');
        settings(QByteArray("[CONFIG]\r\n") + (raw ? QByteArray(r.stored) : QByteArray("TransitionEffects=") + r.stored) + "\r\n");
        // Three rounds of OK: the stored value must not grow.
        for (int round = 0; round < 3; ++round) {
            auto w = open();
            // Later rounds load what the round before saved. If the two numbers of a shared name
            // were written once per number, "21,36" would become "21,36,21,36" here.
            if (round == 0) {
                EXPECT_EQ(selectedNames(*w), r.shown) << r.stored;
                r.act(*this, *w);
            }
            w->Button1->click();
        }
        if (raw) {
            // Looks at the line itself, to show that the empty key is still in the file as
            // written. The expected text ends in "\r" because of the split.
            EXPECT_TRUE(ini().split('\n').contains(QByteArray(r.saved))) << ini().toStdString();
        } else {
            EXPECT_EQ(str(TConfig().GetTransitionEffects()), r.saved) << r.stored;
        }
    }

    // ">>" lists every name once and saves every number once.
    settings("[CONFIG]\r\nTransitionEffects=3\r\n");
    auto w = open();
    // Switched off by hand, so that the check after the click can only pass if the button's own
    // handler enables it.
    w->btnApply->setEnabled(false);
    w->SpeedButton5->click();
    EXPECT_TRUE(w->btnApply->isEnabled());
    EXPECT_EQ(w->lbSelectedTrans->count(), kv::kTransitionCount - 2);
    w->Button1->click();
    const QStringList numbers = TConfig().GetTransitionEffects().split(u',');
    // Effect 3 was listed already, so a ">>" that appended blindly would give one number too many.
    EXPECT_EQ(numbers.size(), kv::kTransitionCount);
    EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()).size(), size_t(kv::kTransitionCount));
}

// Adds a clock that moves only when a stage is shown, so the number of stages in a run depends on
// the transition time and not on the machine's speed.
class EffectPreview : public SettingsPages {
protected:
    void SetUp() override
    {
        SettingsPages::SetUp();
        kv::setClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member, so the global pointer is cleared before the fixture goes. The
        // windows are locals of the test bodies and are gone by then.
        kv::setClock(nullptr);
        SettingsPages::TearDown();
    }
    // Each stage "takes" 50 ms on the fake clock; ends are counted.
    void instrument(TfmScrConfig &w, int pauseMs)
    {
        kv::TTransitionDemo &demo = w.TransitionDemo();
        demo.StagePauseMs = pauseMs;
        auto show = demo.OnShow;
        demo.OnShow = [this, show](const QImage &frame) {
            clock.advance(50);
            ++frames;
            show(frame);
        };
        auto end = demo.OnEnd;
        demo.OnEnd = [this, &demo, end] {
            // Taken before the window's own handler gets control, so the count belongs to the run
            // that just ended.
            runs.push_back(demo.StagesShown());
            end();
        };
    }
    kv::FakeClock clock;
    int frames = 0;
    // One entry per run that reported its end, holding the number of stages it showed.
    std::vector<int> runs;
};

TEST_F(EffectPreview, AClickPlaysTheEffectAndTheSamplePicturesSwapRoles)
{
    settings("[CONFIG]\r\nTransitionTime=1000\r\n");
    auto w = open();
    instrument(*w, 0);
    // The two sample pictures are the program's own small renders.
    EXPECT_EQ(w->imgSample1.size(), QSize(kConfigPreviewWidth, kConfigPreviewHeight));
    EXPECT_EQ(w->imgSample2.size(), QSize(kConfigPreviewWidth, kConfigPreviewHeight));
    // Two distant pixels differ, so the sample is a real picture and not a single flat colour.
    EXPECT_NE(w->imgSample1.pixel(5, 5), w->imgSample1.pixel(100, 130));
    EXPECT_NE(w->imgSample1, w->imgSample2);
    EXPECT_FALSE(w->TransitionBusy());
    w->lbTransitionEffectClick(2);
    // The click takes a row counted from 0, while effects are numbered from 1: row 2 is effect 3.
    EXPECT_EQ(w->TransitionEffect, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 1; }, 5000));
    EXPECT_EQ(runs[0], 21); // 1000 ms / 50 ms per stage, after the first
    // The run ends on the second picture and sets the flip, so the next run goes back from the
    // second to the first.
    EXPECT_EQ(w->PreviewImage(), w->imgSample2);
    EXPECT_EQ(w->PreviewImage().size(), QSize(kConfigPreviewWidth, kConfigPreviewHeight));
    EXPECT_TRUE(w->TransitionFlip);

    // The selected list: the highest number of the name.
    settings("");
    select(w->lbSelectedTrans, "Expand from bottom");
    // A mouse click both selects a row and makes it current; the handler is called directly here,
    // so both are done by hand.
    w->lbSelectedTrans->setCurrentRow(w->lbSelectedTrans->row(w->lbSelectedTrans->findItems("Expand from bottom", Qt::MatchExactly).first()));
    w->lbSelectedTransClick();
    EXPECT_EQ(w->TransitionEffect, 36);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 2; }, 5000));
    EXPECT_EQ(w->PreviewImage(), w->imgSample1);
    // Playing a preview is not a change of the settings.
    EXPECT_FALSE(w->btnApply->isEnabled());
}

TEST_F(EffectPreview, ASecondClickStopsTheRunningPreviewAndPlaysItsOwn)
{
    settings("[CONFIG]\r\nTransitionTime=2000\r\n");
    auto w = open();
    instrument(*w, 20); // 40 stages of 20 ms: the first run is still going when clicked again
    w->lbTransitionEffectClick(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->TransitionBusy() && frames >= 3; }, 5000));
    w->lbTransitionEffectClick(4);
    // The click merely asks the running preview to stop and returns; the new effect starts once
    // the old run has ended.
    EXPECT_TRUE(w->TransitionStop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 2; }, 10000));
    EXPECT_LT(runs[0], 41); // stopped early
    // 2000 ms at 50 ms a stage make 40 steps, plus the first stage.
    EXPECT_EQ(runs[1], 41); // the second one ran whole
    EXPECT_EQ(w->TransitionEffect, 5);
    EXPECT_EQ(w->PreviewImage(), w->imgSample1); // second run: the pictures swapped
}

TEST_F(EffectPreview, ClosingTheWindowStopsARunningPreview)
{
    settings("[CONFIG]\r\nTransitionTime=2000\r\n");
    auto w = open();
    instrument(*w, 20);
    w->lbTransitionEffectClick(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 5000));
    w->Button3->click();
    // Checked straight after the click, without an event loop in between: closing must have
    // stopped the run already.
    EXPECT_FALSE(w->TransitionBusy());
    const int seen = frames;
    // Five times the 20 ms pause between stages, enough for a surviving run to show another frame.
    QTest::qWait(100);
    EXPECT_EQ(frames, seen);
    // A run cut off by closing does not report an end, unlike one stopped by a second click.
    EXPECT_TRUE(runs.empty());

    // A click whose timer is still pending when the window closes starts nothing.
    auto w2 = open();
    instrument(*w2, 0);
    w2->lbTransitionEffectClick(0);
    w2->Button3->click();
    QTest::qWait(300);
    // `frames` is shared by both windows, so the old count still being right means the second one
    // showed nothing.
    EXPECT_EQ(frames, seen);
}

TEST_F(SettingsPages, MusicListRemovesByTheSelectionRuleAndSavesInOrder)
{
    settings("[MUSICLIST]\r\n/m/a.mp3=\r\n/m/b.mp3=\r\n/m/c.mp3=\r\n/m/d.mp3=\r\n[CONFIG]\r\nMUSICRANDOM=0\r\n");
    auto w = open();
    EXPECT_EQ(w->MusicRows(), (QStringList{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}));
    EXPECT_FALSE(w->cbMusicRandom->isChecked());
    EXPECT_EQ(w->lvMusic->columnWidth(0), 350);
    EXPECT_EQ(w->lvMusic->horizontalHeaderItem(0)->text(), "File");

    w->btnMusicRemoveClick(); // nothing selected: nothing
    EXPECT_EQ(w->MusicRows().size(), 4);
    w->lvMusic->selectRow(1);
    w->btnMusicRemoveClick();
    EXPECT_EQ(w->MusicRows(), (QStringList{"/m/a.mp3", "/m/c.mp3", "/m/d.mp3"}));
    // After removing row 1 the selection stays at row 1, now /m/c.mp3. value(0) gives an invalid
    // index with row -1 if nothing is selected, which fails the check without a crash.
    EXPECT_EQ(w->lvMusic->selectionModel()->selectedRows().value(0).row(), 1);
    w->lvMusic->selectRow(2);
    w->btnMusicRemoveClick();
    EXPECT_EQ(w->MusicRows(), (QStringList{"/m/a.mp3", "/m/c.mp3"}));
    // Row 2 was the last one, so there is no row to move up and the selection falls back to the
    // new last row, 1.
    EXPECT_EQ(w->lvMusic->selectionModel()->selectedRows().value(0).row(), 1);

    // "Add" appends what was chosen, duplicates too; neither enables "Apply".
    ui.files.push_back({"/m/z.wav", "/m/a.mp3"});
    w->btnMusicAddClick();
    EXPECT_FALSE(w->btnApply->isEnabled());
    w->cbMusicRandom->setChecked(true);
    w->Button1->click();
    QStringList saved;
    TConfig().GetMusicList(saved);
    // The window held a, c, z and a again. File names are the keys of the section, so the second a
    // falls together with the first and three entries remain.
    EXPECT_EQ(saved, (QStringList{"/m/a.mp3", "/m/c.mp3", "/m/z.wav"})) << "duplicate keys of the section collapse";
    EXPECT_TRUE(TConfig().GetMusicRandom());
}

TEST_F(SettingsPages, TheTestSoundPlaysAtTheBarsVolume)
{
    auto w = open();
    w->tbSoundLevel->setValue(30);
    w->SpeedButton10->click();
    ASSERT_EQ(sounds.plays().size(), 1) << str(sounds.plays().join(u' '));
    // The log also holds other actions, so the first "play" is searched for.
    const auto play = std::find_if(sounds.events.begin(), sounds.events.end(),
                                   [](const kv::FakeSoundFactory::Event &e) { return e.action == "play"; });
    // Guards the dereferences below.
    ASSERT_NE(play, sounds.events.end());
    EXPECT_EQ(play->file, GetCommonDir() + "Sounds/Bird1.wav");
    // The bar's 30 is a level on the window's scale; the player gets it converted, so the test
    // uses the same conversion.
    EXPECT_EQ(play->volume, TSoundEffect::BufferVolume(30));
    EXPECT_FALSE(play->loop);

    // A sound that cannot be loaded is reported, not thrown into the event loop.
    sounds.unloadable.insert(GetCommonDir() + "Sounds/Bird1.wav");
    w->SpeedButton10->click();
    // Still the one play from before: the failed sound was not started, and the user saw one
    // message instead.
    EXPECT_EQ(sounds.plays().size(), 1);
    EXPECT_EQ(ui.shown.size(), 1u);
}

// KVScr begins reading the window's first preview before it makes the window.
// The window shows the very preview it shows when it reads the project itself,
// and leaves a read of another file than the one it shows first unused.
TEST_F(SettingsPages, APreviewBegunBeforeTheWindowShowsWhatTheWindowReadsItself)
{
    const QString a = project("a.kvp");
    // The water starts at 50 here and at 20 in a, so the two previews differ. With equal pictures
    // the comparisons below could not tell which project was shown.
    const QString b = kvtest::writeTestProject(files + "b.kvp", {.width = 96, .height = 64, .waterTop = 50});
    const QByteArray catalog = "[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n";
    settings(catalog + "[CONFIG]\r\nRUN=" + b.toUtf8() + "\r\n");
    // Opens a window with an optional preview begun earlier and returns the selected row and its
    // picture. Passing nullptr makes the window read the project itself, which gives the picture
    // to compare with.
    const auto shown = [](std::unique_ptr<TProjectPreload> begun) {
        TfmScrConfig w(nullptr, std::move(begun));
        w.show();
        QCoreApplication::processEvents();
        return std::make_pair(w.SelectedRow(), w.PreviewImage());
    };
    const auto itself = shown(nullptr);
    ASSERT_EQ(itself.first, 1);
    ASSERT_FALSE(itself.second.isNull());
    std::unique_ptr<TProjectPreload> begun = BeginSettingsPreview();
    ASSERT_TRUE(begun);
    // RUN decides which project is read ahead, not the order of the catalog.
    EXPECT_EQ(begun->Path(), b);
    EXPECT_EQ(shown(std::move(begun)), itself);

    // The settings changed after the read began: the window shows the first entry.
    begun = BeginSettingsPreview();
    // The read of b is already under way when RUN disappears, so the window must open on row 0 and
    // ignore what it was handed.
    settings(catalog);
    const auto first = shown(std::move(begun));
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(first.second, shown(nullptr).second);
    // Without this, showing b's picture beside row 0 could go unnoticed.
    EXPECT_NE(first.second, itself.second);

    // Nothing to preview: nothing is begun.
    settings("[CATALOG]\r\n");
    EXPECT_FALSE(BeginSettingsPreview());
}

TEST_F(SettingsPages, TheSmallPreviewAnimatesAndStopsForPageCommands)
{
    const QString a = project("a.kvp"), b = project("b.kvp", 1);
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n");
    auto w = open();
    const QImage still = w->PreviewImage();
    w->cbAutoPreview->setChecked(true);
    EXPECT_TRUE(w->Animating());
    std::vector<QImage> seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Collects a picture only when it differs from the last one collected. Three entries
            // therefore mean at least two changes, which a single late repaint would not give.
            if (seen.empty() || seen.back() != w->PreviewImage())
                seen.push_back(w->PreviewImage());
            return seen.size() >= 3;
        },
        5000));
    EXPECT_EQ(seen.back().size(), QSize(kConfigPreviewWidth, kConfigPreviewHeight));
    EXPECT_NE(seen.back(), still);

    // Another row, with snow: the animation goes on with it.
    w->SelectRow(1);
    EXPECT_TRUE(w->Animating());
    // b was written with weather kind 1, so this shows that the generator was rebuilt for the new
    // row and is not still running a.
    EXPECT_TRUE(w->PreviewGenerator->WeatherOn);

    // A pictures-page command turns it off; the last frame stays.
    w->SelectFile(1);
    w->ToolButton2Click();
    EXPECT_FALSE(w->cbAutoPreview->isChecked());
    EXPECT_FALSE(w->Animating());
    EXPECT_FALSE(w->PreviewImage().isNull());
}

TEST_F(SettingsPages, APictureThatNoLongerLoadsStopsTheAnimationAndLeavesTheList)
{
    const QString a = project("a.kvp"), b = project("b.kvp");
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n");
    auto w = open();
    w->cbAutoPreview->setChecked(true);
    // b is damaged after the list was read.
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("KV060697 damaged");
    f.close();
    // The window still lists b from before the damage; selecting the row is what makes it read the
    // file again.
    w->SelectRow(1);
    // Must hold before shown[0] is used below.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("appears to be corrupted")) << str(ui.shown[0].text);
    // The entry that failed is taken out and a remains.
    EXPECT_EQ(w->Rows.Count(), 1);
    EXPECT_FALSE(w->cbAutoPreview->isChecked());
    EXPECT_FALSE(w->Animating());
}

} // namespace
