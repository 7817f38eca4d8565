// The sound dialog with scripted message boxes and a recording player: what OK
// writes into the slot (bare names, full paths, each mode), what keeps the dialog
// open, the check of a chosen file, the fields in edit mode, Play and its stop.
#include "StudioFixtures.h"

#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UiSeam.h"
#include "platform/media/AudioProbe.h"
#include "platform/media/FakeSound.h"
#include "studio/FAddEditSound.h"
#include "support/Sandbox.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test starts with a sandbox holding two playable waves in the shared Sounds folder, a good
// and a damaged file elsewhere, and a slot with known contents. A test calls show(), sets fields,
// and presses OK through ok(), which types the name last. Message boxes land in 'ui' and players
// come from 'factory', so nothing waits for a user or needs an audio device. One dialog object
// serves a whole test, so what it showed earlier is still there at the next show().
class SoundDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        sounds = GetCommonDir() + QStringLiteral("Sounds/");
        QDir().mkpath(sounds);
        kvtest::writeSineWave(sounds + QStringLiteral("Bird1.wav"), 440, 50);
        kvtest::writeSineWave(sounds + QStringLiteral("Creek.wav"), 300, 50);
        // writeFile() takes a path relative to the sandbox root, hence the conversion. The text
        // file is there to show that the dialog lists only sounds.
        box.writeFile(QDir(box.root()).relativeFilePath(sounds + QStringLiteral("notes.txt")), "not a sound");
        elsewhere = box.path(QStringLiteral("mine/Owl.wav"));
        QDir().mkpath(box.path(QStringLiteral("mine")));
        kvtest::writeSineWave(elsewhere, 500, 50);
        broken = box.writeFile(QStringLiteral("mine/broken.wav"), "RIFF\x10\0\0\0WAVEjunkjunk");
        // The slot starts with values unlike the dialog's own defaults of 1, 20 and 5, so a delay
        // that OK wrote can be told from one it left alone.
        SetSoundFileName(slot, QStringLiteral("old.wav"));
        slot.Mode = 1;
        slot.MinDelay = 7;
        slot.MaxDelay = 9;
        // Made once the wave files are in place, because the dialog offers the contents of the
        // Sounds folder.
        dlg = std::make_unique<TfmAddEditSound>(nullptr, &factory);
    }
    void TearDown() override
    {
        // The dialog goes while the scripted boxes are still installed, and the boxes are
        // uninstalled before 'ui' itself is destroyed.
        dlg.reset();
        kv::setUi(nullptr);
    }
    // Shows the dialog for the slot, as the main window does.
    void show(int mode)
    {
        dlg->Target = &slot;
        dlg->Tag = mode;
        // QDialog::show() does not clear the result as exec() does. Without this line an Accepted
        // left from an earlier OK would still be there when ok() looks at it.
        dlg->setResult(QDialog::Rejected);
        dlg->show();
    }
    // Types a name and presses OK; true when the dialog closed with OK.
    bool ok(const QString &name)
    {
        dlg->cbFileName->setEditText(name);
        dlg->btnOK->click();
        // Both halves count: a refused OK leaves the dialog visible, and a dialog closed by Cancel
        // is hidden but not Accepted.
        return !dlg->isVisible() && dlg->result() == QDialog::Accepted;
    }
    QStringList messages() { return kvtest::takeMessages(ui); }
    // The whole slot as one value, in the order name, mode, minimum, maximum, so a single
    // comparison also catches a field that should not have changed.
    auto slotState() const { return std::make_tuple(SoundFileName(slot), slot.Mode, slot.MinDelay, slot.MaxDelay); }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::FakeSoundFactory factory;
    std::unique_ptr<TfmAddEditSound> dlg;
    TSoundRecord slot;
    QString sounds, elsewhere, broken;
};

} // namespace

TEST_F(SoundDialog, ShowsTheSharedSoundsAndStartsEmpty)
{
    show(TfmAddEditSound::ModeAdd);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Add/Edit Sound Effect"));
    EXPECT_EQ(dlg->size(), QSize(365, 250));
    QStringList items;
    for (int i = 0; i < dlg->cbFileName->count(); ++i)
        items << dlg->cbFileName->itemText(i);
    // Only the two waves appear, by bare name and in alphabetical order; notes.txt is left out.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Bird1.wav"), QStringLiteral("Creek.wav")}));
    EXPECT_EQ(dlg->cbFileName->currentText(), QString());
    EXPECT_TRUE(dlg->rbLoops->isChecked());
    EXPECT_EQ(dlg->txtMinDelay->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg->txtMaxDelay->text(), QStringLiteral("20"));
    EXPECT_EQ(dlg->txtDelay->text(), QStringLiteral("5"));
}

TEST_F(SoundDialog, OkWritesTheSlotByMode)
{
    // The expected tuples show which delays each mode writes. Looped writes mode 0 and leaves the
    // slot's 7 and 9 as they were.
    struct {
        const char *name;
        std::function<void()> choose;
        QString typed;
        std::tuple<QString, int, int, int> expected;
    } const cases[] = {
        {"a bare name stays bare, looped", [&] { dlg->rbLoops->setChecked(true); },
         QStringLiteral("Bird1.wav"), {QStringLiteral("Bird1.wav"), 0, 7, 9}},
        {"random between min and max",
         [&] {
             // The two delays are not compared with each other: a minimum of 30 with a maximum of
             // 4 is stored as typed. The blanks around the 4 are dropped when the number is read.
             dlg->rbRandom->setChecked(true);
             dlg->txtMinDelay->setText(QStringLiteral("30"));
             dlg->txtMaxDelay->setText(QStringLiteral(" 4 "));
         },
         QStringLiteral("Creek.wav"), {QStringLiteral("Creek.wav"), 1, 30, 4}},
        {"fixed keeps the maximum",
         [&] {
             // The fixed delay shares the slot's minimum: 12 goes into MinDelay, while MaxDelay
             // keeps its old 9. The name lies outside the Sounds folder, so it is stored with its
             // full path.
             dlg->rbDelay->setChecked(true);
             dlg->txtDelay->setText(QStringLiteral("12"));
         },
         elsewhere, {elsewhere, 2, 12, 9}},
    };
    for (const auto &c : cases) {
        // The previous case's OK overwrote the slot, so it is filled again before each one.
        SetSoundFileName(slot, QStringLiteral("old.wav"));
        slot.Mode = 1;
        slot.MinDelay = 7;
        slot.MaxDelay = 9;
        show(TfmAddEditSound::ModeAdd);
        c.choose();
        EXPECT_TRUE(ok(c.typed)) << c.name;
        EXPECT_EQ(slotState(), c.expected) << c.name;
        EXPECT_TRUE(messages().isEmpty()) << c.name;
    }
}

TEST_F(SoundDialog, WhatKeepsTheDialogOpen)
{
    // The length is spread over nested folders because file systems commonly limit a single name
    // to 255 bytes. The three folders and the file name make 252 characters, and the sandbox path
    // in front takes the total over the limit.
    const QString longFolder =
        box.path(QString(100, u'a') + u'/' + QString(100, u'b') + u'/' + QString(40, u'c'));
    QDir().mkpath(longFolder);
    const QString longName = longFolder + QStringLiteral("/sound.wav");
    kvtest::writeSineWave(longName, 440, 20);
    ASSERT_GT(kv::to8Bit(longName).size(), 255);
    // Within 255 characters but beyond 255 bytes once stored as UTF-8.
    const QString wideFolder = box.path(QString(80, QChar(0x4E2D)));
    QDir().mkpath(wideFolder);
    // Each of the 80 characters takes three bytes in UTF-8, so the folder name is 240 bytes and
    // still a legal single name. With "/s.wav" that makes 246, and the sandbox path pushes it past
    // 255, though the character count stays far lower.
    const QString wideName = wideFolder + QStringLiteral("/s.wav");
    kvtest::writeSineWave(wideName, 440, 20);
    ASSERT_LT(wideName.size(), 255);
    ASSERT_GT(kv::to8Bit(wideName).size(), 255);

    // An empty 'message' marks the two cases of an overlong name, where only the start of the text
    // is compared.
    struct {
        const char *name;
        std::function<void()> choose;
        QString typed;
        QString message;
    } const cases[] = {
        {"a missing file", [] {}, QStringLiteral("Nightingale.wav"), QStringLiteral("Sound file doesn't exist.")},
        {"nothing typed", [] {}, QString(), QStringLiteral("Sound file doesn't exist.")},
        {"a folder", [] {}, box.path(QStringLiteral("mine")), QStringLiteral("Sound file doesn't exist.")},
        {"a minimum that is no number",
         [&] {
             dlg->rbRandom->setChecked(true);
             dlg->txtMinDelay->setText(QStringLiteral("abc"));
         },
         QStringLiteral("Bird1.wav"), QStringLiteral("'abc' is not a valid integer value")},
        {"an every that is no whole number",
         [&] {
             dlg->rbDelay->setChecked(true);
             dlg->txtDelay->setText(QStringLiteral("2.5"));
         },
         QStringLiteral("Bird1.wav"), QStringLiteral("'2.5' is not a valid integer value")},
        {"a name longer than the slot", [] {}, longName, QString()},
        {"a name of wide characters", [] {}, wideName, QString()},
    };
    for (const auto &c : cases) {
        // Add mode keeps what the fields last held, so an "abc" or "2.5" from one case would
        // otherwise still be there in the next.
        dlg->txtMinDelay->setText(QStringLiteral("1"));
        dlg->txtDelay->setText(QStringLiteral("5"));
        dlg->rbLoops->setChecked(true);
        show(TfmAddEditSound::ModeAdd);
        c.choose();
        // Taken just before OK, so the comparison below proves that a refused OK writes nothing at
        // all, not even the fields that were valid.
        const auto before = slotState();
        EXPECT_FALSE(ok(c.typed)) << c.name;
        EXPECT_TRUE(dlg->isVisible()) << c.name;
        EXPECT_EQ(slotState(), before) << c.name;
        const QStringList shown = messages();
        // An assertion rather than an expectation, because shown[0] is read next.
        ASSERT_EQ(shown.size(), 1) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(shown[0], c.message) << c.name;
        else
            EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The sound file name is too long"))) << c.name;
        dlg->hide();
    }
    // A field the chosen mode does not read may hold anything.
    show(TfmAddEditSound::ModeAdd);
    // The fixed mode reads only its own delay, so the junk in the maximum does not stop OK.
    dlg->txtMaxDelay->setText(QStringLiteral("junk"));
    dlg->rbDelay->setChecked(true);
    EXPECT_TRUE(ok(QStringLiteral("Bird1.wav")));
}

TEST_F(SoundDialog, EditModeShowsTheSlot)
{
    // The last column is a pointer to the radio button that the slot's mode should check. In the
    // third row the minimum of 60 is the fixed delay.
    struct {
        int mode, min, max;
        QRadioButton *TfmAddEditSound::*button;
    } const cases[] = {{0, 3, 4, &TfmAddEditSound::rbLoops},
                       {1, 15, 45, &TfmAddEditSound::rbRandom},
                       {2, 60, 4, &TfmAddEditSound::rbDelay}};
    for (const auto &c : cases) {
        SetSoundFileName(slot, elsewhere);
        slot.Mode = c.mode;
        slot.MinDelay = c.min;
        slot.MaxDelay = c.max;
        // The fields go back to their defaults first, so that those the mode does not use can be
        // seen to stay at 1, 20 and 5 instead of taking the slot's numbers.
        dlg->txtMinDelay->setText(QStringLiteral("1"));
        dlg->txtMaxDelay->setText(QStringLiteral("20"));
        dlg->txtDelay->setText(QStringLiteral("5"));
        show(TfmAddEditSound::ModeEdit);
        EXPECT_TRUE(((*dlg).*(c.button))->isChecked()) << c.mode;
        EXPECT_EQ(dlg->cbFileName->currentText(), elsewhere);
        EXPECT_EQ(dlg->txtMinDelay->text(), c.mode == 1 ? QString::number(c.min) : QStringLiteral("1")) << c.mode;
        EXPECT_EQ(dlg->txtMaxDelay->text(), c.mode == 1 ? QString::number(c.max) : QStringLiteral("20")) << c.mode;
        EXPECT_EQ(dlg->txtDelay->text(), c.mode == 2 ? QString::number(c.min) : QStringLiteral("5")) << c.mode;
        dlg->hide();
    }
    // Add mode afterwards keeps what the fields showed last, with an empty name.
    show(TfmAddEditSound::ModeAdd);
    // The last slot shown had mode 2 and a delay of 60, and add mode leaves both in place.
    EXPECT_TRUE(dlg->rbDelay->isChecked());
    EXPECT_EQ(dlg->txtDelay->text(), QStringLiteral("60"));
    EXPECT_EQ(dlg->cbFileName->currentText(), QString());
}

TEST_F(SoundDialog, ChosenFilesAreChecked)
{
    show(TfmAddEditSound::ModeAdd);
    // Browsing to a damaged file: its full path and the message with its causes.
    ui.files = {{broken}};
    // The scripted file chooser answers from ui.files, one entry for each time it opens.
    dlg->btnBrowseClick();
    EXPECT_EQ(dlg->cbFileName->currentText(), broken);
    QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(
        QStringLiteral("\r\nCauses: Either the format is not supported or the wave file is corrupted.")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("broken.wav")));
    // OK still takes a file that exists.
    dlg->btnOK->click();
    // The message about the format is only a warning: OK asks whether the file exists, not whether
    // it can be played.
    EXPECT_EQ(SoundFileName(slot), broken);

    // A good file browsed to: no message, stored with its full path.
    show(TfmAddEditSound::ModeAdd);
    ui.files = {{elsewhere}};
    dlg->btnBrowseClick();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(ok(dlg->cbFileName->currentText()));
    EXPECT_EQ(SoundFileName(slot), elsewhere);

    // A cancelled browse changes nothing; a name chosen from the list is checked.
    show(TfmAddEditSound::ModeAdd);
    // The one queued file was used up by the browse before, so this time the chooser answers as if
    // cancelled.
    dlg->btnBrowseClick();
    EXPECT_EQ(dlg->cbFileName->currentText(), QString());
    dlg->cbFileName->setEditText(QStringLiteral("Creek.wav"));
    // Called directly to stand for a pick from the list. The bare name has to be looked up in the
    // Sounds folder for the check to pass.
    dlg->cbFileNameChange();
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SoundDialog, PlayOnceThroughOnePlayerAndStopOnClose)
{
    show(TfmAddEditSound::ModeAdd);
    dlg->btnPlay->click(); // nothing typed: nothing made or played
    EXPECT_EQ(factory.created(), 0);
    dlg->cbFileName->setEditText(QStringLiteral("Bird1.wav"));
    dlg->btnPlay->click();
    dlg->cbFileName->setEditText(elsewhere);
    dlg->btnPlay->click();
    // The second Play reuses the first player, so both entries below carry the player number 0.
    EXPECT_EQ(factory.created(), 1);
    EXPECT_EQ(factory.plays(), (QStringList{QStringLiteral("0:Bird1.wav"), QStringLiteral("0:Owl.wav")}));
    QStringList loaded;
    for (const auto &e : factory.events)
        if (e.action == QLatin1String("load"))
            loaded << e.file;
    // The play entries hold bare names only. The load events show the full paths: a bare name gets
    // the Sounds folder in front, a full path is used as it is.
    EXPECT_EQ(loaded, (QStringList{sounds + QStringLiteral("Bird1.wav"), elsewhere}));
    ASSERT_TRUE(dlg->Player()->isPlaying());
    dlg->btnCancel->click();
    EXPECT_FALSE(dlg->Player()->isPlaying());
    EXPECT_EQ(factory.events.back().action, QStringLiteral("stop"));

    // A file that cannot be loaded is reported.
    factory.unloadable.insert(sounds + QStringLiteral("Creek.wav"));
    show(TfmAddEditSound::ModeAdd);
    dlg->cbFileName->setEditText(QStringLiteral("Creek.wav"));
    dlg->btnPlay->click();
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(SoundDialog, WithoutAnAudioOutputPlayIsSilent)
{
    // The factory fails from its first player on, as on a machine with no sound output. Play then
    // says nothing, and the dialog can still be closed with OK.
    factory.failFrom = 0;
    show(TfmAddEditSound::ModeAdd);
    dlg->cbFileName->setEditText(QStringLiteral("Bird1.wav"));
    dlg->btnPlay->click();
    EXPECT_TRUE(factory.plays().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(ok(QStringLiteral("Bird1.wav")));
}

TEST_F(SoundDialog, SecondsArrowsStayWithinTheirRange)
{
    // The range is 0 to 32000, and the text is brought into it before the step: "40000" becomes
    // 32000 and then 31999. Text that is no number counts as 0, so one step up from "abc" gives 1.
    struct {
        const char *from;
        int delta;
        const char *to;
    } const cases[] = {{"5", 1, "6"}, {"0", -1, "0"}, {"32000", 1, "32000"}, {"abc", 1, "1"}, {"40000", -1, "31999"}};
    for (const auto &c : cases) {
        dlg->txtDelay->setText(QString::fromLatin1(c.from));
        (c.delta > 0 ? dlg->txtDelay->btnUp : dlg->txtDelay->btnDown)->click();
        EXPECT_EQ(dlg->txtDelay->text(), QString::fromLatin1(c.to)) << c.from;
    }
}
