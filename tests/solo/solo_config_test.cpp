// The configuration dialog of an exported copy, driven with Qt Test.
#include "SoloFixtures.h"

#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "platform/core/Clock.h"
#include "platform/core/UiSeam.h"
#include "platform/media/FakeSound.h"
#include "solo/uSoloConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds one exported copy with two sounds in a sandbox, then drives the configuration dialog
// against it through its widgets and slots. Each test constructs the dialog from the copy's path,
// calls FormShow to extract and load the data, changes controls, and then reads back the settings
// file, the scratch folders, the recorded message boxes or the fake sound log. Clock, message
// boxes and sound output are replaced by fakes held in the fixture, so time moves when a test
// advances it. These replacements go through process-wide hooks, which must be in place before a
// dialog is made and be released before the fixture dies.
struct SoloConfigTest : ::testing::Test {
    kvtest::Sandbox box;
    kv::FakeClock clock;
    kv::FakeSoundFactory factory;
    kv::ScriptedUi ui;
    QString copy;

    // The container order fixes the extracted names: the project is entry 1, so the looped 440 Hz
    // sound becomes ~KVSnd2.wav and the 660 Hz one, repeating every 3 seconds, becomes
    // ~KVSnd3.wav.
    void SetUp() override
    {
        kv::setClock(&clock);
        kv::setUi(&ui);
        // The lambda captures this fixture and hands out effects bound to its factory, so it must
        // not outlive the test.
        TfmCOnfig::MakeEffects = [this] { return std::make_unique<TSoundEffect>(factory); };
        QStringList sounds;
        kvtest::ProjectShape shape;
        shape.width = 160;
        shape.height = 120;
        shape.waterTop = 40;
        const QString project = kvtest::writeSoloProject(box, QStringLiteral("p"), {{0, 0, 0, 440}, {2, 3, 0, 660}},
                                                         sounds, shape);
        copy = kvtest::writeSoloCopy(box, box.path(QStringLiteral("Lake.scr")), QStringList{project} + sounds);
    }
    // The hooks are global while the objects behind them are fixture members, so they are replaced
    // here, before the members are destroyed.
    void TearDown() override
    {
        TfmCOnfig::MakeEffects = [] { return std::make_unique<TSoundEffect>(); };
        kv::setUi(nullptr);
        kv::setClock(nullptr);
    }
    // The settings live beside the copy under its base name: Lake.scr reads and writes Lake.ini.
    QString iniPath() const { return box.path(QStringLiteral("Lake.ini")); }
};

} // namespace

// No Lake.ini exists at this point, so the values checked first are the dialog's own defaults.
TEST_F(SoloConfigTest, OpensWithTheDefaultsAndOkWritesFourKeys)
{
    TfmCOnfig d(copy);
    ASSERT_TRUE(d.FormShow());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(d.size(), QSize(397, 322));
    EXPECT_EQ(d.imgPreview->size(), QSize(243, 180));
    EXPECT_EQ(d.lblTitle->text(), QStringLiteral("Lake at noon"));
    EXPECT_EQ(d.lblDesc->text(), QStringLiteral("Reeds and a jetty"));
    EXPECT_EQ(d.tbSpeed->value(), 10);
    EXPECT_TRUE(d.cbStretch->isChecked());
    EXPECT_FALSE(d.cbProportional->isChecked());
    EXPECT_TRUE(d.cbProportional->isEnabled());
    EXPECT_TRUE(d.cbSound->isChecked());
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_TRUE(d.OK->isDefault());
    // The still picture fills the preview image.
    EXPECT_EQ(d.imgPreview->Image().size(), QSize(243, 180));
    // The project file is gone once shown; the sounds stay for the preview.
    EXPECT_TRUE(kvtest::allSoloScratch(box).size() == 1);
    // value(0) gives an empty string when no folder was found, so a failed size check above does
    // not turn into an out-of-range access.
    const QString scratch = kvtest::allSoloScratch(box).value(0) + u'/';
    EXPECT_FALSE(QFileInfo::exists(scratch + QStringLiteral("~KVTemp.KVP")));
    EXPECT_TRUE(QFileInfo::exists(scratch + QStringLiteral("~KVSnd2.wav")));

    // Slider positions are not speeds: position 15 is saved as Speed=200 below.
    d.tbSpeed->setValue(15);
    d.cbStretch->setChecked(false);
    EXPECT_FALSE(d.cbProportional->isEnabled());
    d.cbSound->setChecked(false);
    QTest::mouseClick(d.OK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(kvtest::Sandbox::readFile(iniPath()).toStdString(),
              std::string("[Config]\r\nSpeed=200\r\nStretch=0\r\nProportional=0\r\nSound=0\r\n\r\n"));
    // The dialog object is still alive here, so this shows that closing it removes the folder,
    // without waiting for its destructor.
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << "the extracted sounds go at close";
    EXPECT_TRUE(ui.shown.empty());
}

// A speed that matches no slider position is replaced on OK even if nobody touched the slider: 95
// shows as position 0 and is saved as 10. The missing Sound key is read as on and written out as
// 1.
TEST_F(SoloConfigTest, UnknownSpeedStartsAtPositionZeroAndDisabledProportionalKeepsItsTick)
{
    box.writeFile(QStringLiteral("Lake.ini"), "[Config]\r\nSpeed=95\r\nStretch=0\r\nProportional=1\r\n");
    TfmCOnfig d(copy);
    ASSERT_TRUE(d.FormShow());
    EXPECT_EQ(d.tbSpeed->value(), 0);
    EXPECT_FALSE(d.cbProportional->isEnabled());
    EXPECT_TRUE(d.cbProportional->isChecked());
    d.MyButton21Click();
    EXPECT_EQ(kvtest::Sandbox::readFile(iniPath()).toStdString(),
              std::string("[Config]\r\nSpeed=10\r\nStretch=0\r\nProportional=1\r\nSound=1\r\n\r\n"));
}

TEST_F(SoloConfigTest, CancelAndTheCloseButtonLeaveTheFileAsItWas)
{
    // Lower-case names, spaces round the equals sign, a comment and a non-numeric value: the speed
    // must still be read (45 is position 3), and any rewrite of the file would show in the byte
    // comparison.
    const QByteArray before = "[config]\nspeed = 45 \n; mine\nSound=abc\n";
    box.writeFile(QStringLiteral("Lake.ini"), before);
    for (bool viaCloseButton : {false, true}) {
        TfmCOnfig d(copy);
        ASSERT_TRUE(d.FormShow());
        EXPECT_EQ(d.tbSpeed->value(), 3);
        d.tbSpeed->setValue(20);
        d.cbStretch->setChecked(false);
        // Starting the preview first gives the later timer check something to prove: leaving the
        // dialog has to stop a running animation.
        d.CheckBox1->setChecked(true);
        d.show();
        if (viaCloseButton)
            d.close();
        else
            QTest::mouseClick(d.Button1, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.tmrAnim.isActive());
        EXPECT_EQ(kvtest::Sandbox::readFile(iniPath()), before);
        EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
    }
}

TEST_F(SoloConfigTest, UnusableDataShowsOneBoxAndNoDialog)
{
    QStringList none;
    // Wrapped in a container below, these bytes can be extracted but cannot be loaded as a
    // project, which takes a different path from a file with no container although the message is
    // the same.
    const QString junk = box.writeFile(QStringLiteral("src/junk.kvp"), QByteArray(300, 'j'));
    const QString noProject = kvtest::writeSoloCopy(box, box.path(QStringLiteral("Junk.scr")), {junk});
    // A container whose only entry claims more bytes than the file holds.
    QByteArray damagedBytes = kvtest::Sandbox::readFile(noProject);
    // The entry's 300 data bytes end the file, so the byte just before them is the top byte of its
    // little-endian size. Setting it to 0x40 turns 300 into 1073742124.
    damagedBytes[damagedBytes.size() - 300 - 1] = char(0x40);
    const QString damaged = box.writeFile(QStringLiteral("Damaged.scr"), damagedBytes);
    const struct {
        QString file;
        QString text;
    } rows[] = {
        {box.writeFile(QStringLiteral("Plain.scr"), QByteArray(700, 'x')), QStringLiteral("Data file corrupted.")},
        {noProject, QStringLiteral("Data file corrupted.")},
        {damaged, QStringLiteral("Unable to extract datafile.\r\n")},
    };
    for (const auto &r : rows) {
        ui.shown.clear();
        TfmCOnfig d(r.file);
        EXPECT_FALSE(d.FormShow());
        // This must stop the test on failure, because the next lines index the first recorded box.
        ASSERT_EQ(ui.shown.size(), 1u) << r.file.toStdString();
        // A prefix is compared because the extraction message may carry further detail after its
        // line break.
        EXPECT_TRUE(ui.shown[0].text.startsWith(r.text)) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
        EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("Lake.ini"))));
    }
}

TEST_F(SoloConfigTest, PreviewAnimatesUnderAFakeClockAndStopsWhenTheSpeedMoves)
{
    TfmCOnfig d(copy);
    ASSERT_TRUE(d.FormShow());
    // Sound is switched off before the preview starts, so the play log must still be empty at the
    // end of the test.
    d.cbSound->setChecked(false);
    const QImage still = d.imgPreview->Image();
    d.CheckBox1->setChecked(true);
    ASSERT_TRUE(d.tmrAnim.isActive());
    d.tmrAnimTimer();
    const QImage first = d.imgPreview->Image();
    clock.advance(32);
    d.tmrAnimTimer();
    const QImage second = d.imgPreview->Image();
    EXPECT_NE(first, second) << "the water moves from frame to frame";
    EXPECT_EQ(first.size(), QSize(243, 180));
    // Water starts at row 40 of 120 in the project, which is about row 60 of the 180-row preview,
    // so the top 40 rows lie well inside the unmoving part.
    EXPECT_EQ(first.copy(0, 0, 243, 40), still.copy(0, 0, 243, 40)) << "the sky stays";
    // Frames come 32 ms apart: a step on time waits no more, one at once waits 32 ms.
    EXPECT_EQ(d.tmrAnim.interval(), 0);
    // The clock has not moved since the previous tick, so this frame is early and the timer has to
    // be set to the full frame time.
    d.tmrAnimTimer();
    EXPECT_EQ(d.tmrAnim.interval(), TfmCOnfig::kFrameMs);

    // Moving the speed stops the preview; ticking it again restarts at the new speed.
    d.tbSpeed->setValue(20);
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_FALSE(d.tmrAnim.isActive());
    // The new speed reaches the loaded project at once, without OK: position 20 stands for 500.
    EXPECT_EQ(d.Project->Speed, 500);
    d.CheckBox1->setChecked(true);
    EXPECT_TRUE(d.tmrAnim.isActive());
    EXPECT_TRUE(factory.plays().isEmpty()) << "Sound is off";
}

TEST_F(SoloConfigTest, SoundPreviewPlaysTheProjectsOwnSoundsUntilUnticked)
{
    TfmCOnfig d(copy);
    ASSERT_TRUE(d.FormShow());
    ASSERT_TRUE(d.cbSound->isChecked());
    EXPECT_TRUE(factory.plays().isEmpty()) << "nothing plays before the preview";
    d.CheckBox1->setChecked(true);
    // Log entries read as device number, file name and an optional loop mark. The timed sound is
    // absent because its first delay has not passed.
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("0:~KVSnd2.wav:loop")});
    // The second slot plays every 3 seconds.
    for (int frame = 0; frame < 100; ++frame) {
        // 100 frames of 32 ms make 3200 ms, which passes the 3-second mark once and stays short of
        // 6 seconds, so exactly one timed play is expected.
        clock.advance(32);
        d.tmrAnimTimer();
    }
    EXPECT_EQ(factory.plays(), QStringList({QStringLiteral("0:~KVSnd2.wav:loop"), QStringLiteral("1:~KVSnd3.wav")}));
    // Unticking Sound stops them; ticking it again while previewing starts them again.
    d.cbSound->setChecked(false);
    EXPECT_FALSE(factory.device(0)->isPlaying());
    // Emptying the log lets the next checks see new plays alone.
    factory.events.clear();
    // Five seconds is longer than the 3-second delay, so a timed sound that was still scheduled
    // would play on this tick.
    clock.advance(5000);
    d.tmrAnimTimer();
    EXPECT_TRUE(factory.plays().isEmpty());
    d.cbSound->setChecked(true);
    // The looped sound restarts immediately, while the timed one has to wait out its delay again.
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("0:~KVSnd2.wav:loop")});
    // Unticking the preview stops the sounds too.
    d.CheckBox1->setChecked(false);
    EXPECT_FALSE(factory.device(0)->isPlaying());
}

TEST_F(SoloConfigTest, AFailedWriteIsReportedAndTheDialogStaysOpen)
{
    // A folder where the settings file should be: the write fails, for root too.
    QDir().mkpath(iniPath());
    TfmCOnfig d(copy);
    ASSERT_TRUE(d.FormShow());
    // The dialog has to be visible first, or the check that it stays open would prove nothing.
    d.show();
    d.MyButton21Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("Unable to save the settings.")));
    EXPECT_TRUE(d.isVisible());
    // Zero is the result of a dialog that has not been accepted, so the failed save must not have
    // finished it.
    EXPECT_EQ(d.result(), 0);
    // With the folder gone the same dialog can save on a second try, so a failure leaves it
    // usable.
    QDir().rmdir(iniPath());
    d.MyButton21Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(QFileInfo(iniPath()).isFile());
}
