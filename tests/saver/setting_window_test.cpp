// The "Settings" dialog of a built screensaver, driven as a user would: filled
// from the settings file, written on OK only, refusing a bad duration.
#include "saver/FSettingWindow.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/UiSeam.h"
#include "saver/uSaverSettings.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The project set up here supplies the values a settings file leaves out. Each test gets a new
// sandbox, so no settings file exists until the test or the dialog makes one.
class SettingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        project.FileList.Files = {"KVImage1.jpg"};
        project.FileList.Enabled = {"TRUE"};
        project.Setting.Stretch = true;
        project.Setting.Proportional = true;
        // The slider runs from 0 to 20 and is expected at 10 when no file exists, so this number
        // is not a slider position. The Speed key in the file is one: 3 there puts the slider at
        // 3.
        project.Setting.Speed = 100;
        project.Setting.Duration = 30;
        project.Setting.DirectX = true;
        project.Setting.DirectXQuality = 1;
        project.Setting.ShowImageMode = 0;
        project.Setting.Sound = true;
        project.Setting.Music = true;
        project.Setting.Transition = true;
    }
    void TearDown() override { kv::setUi(nullptr); }

    // Runs "Open setting" and does 'act' on the open dialog.
    TfmSettingWindow *open(const TSaverSettingsFile &file, const std::function<void(TfmSettingWindow &)> &act)
    {
        bool acted = false;
        // OpenSetting blocks while the dialog is up, so the action has to be queued first and runs
        // from the dialog's own event loop. With the owner as context, the call is dropped if the
        // owner is gone.
        QTimer::singleShot(0, &owner, [&] {
            // Earlier dialogs stay as the owner's children: take the open one.
            TfmSettingWindow *d = nullptr;
            for (TfmSettingWindow *c : owner.findChildren<TfmSettingWindow *>())
                if (c->isVisible())
                    d = c;
            if (d) {
                acted = true;
                act(*d);
            }
            // An action may leave the dialog open, as a refused OK does. Without this reject,
            // OpenSetting would never return and the test would hang.
            if (d && d->isVisible())
                d->reject();
        });
        TfmSettingWindow *d = OpenSetting(&owner, project, file);
        // Catches a dialog that never became visible; otherwise the expectations inside the action
        // would be skipped without a failure.
        EXPECT_TRUE(acted);
        return d;
    }

    // The settings file lies beside the program under the same base name: Sea.scr goes with
    // Sea.ini.
    QString ini() const { return box.path("Windows/Sea.ini"); }
    TSaverSettingsFile scr() const { return TSaverSettingsFile(box.path("Windows/Sea.scr"), ""); }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    // Members are destroyed in reverse order, so the owner deletes its dialogs while the scripted
    // UI and the sandbox still exist.
    QWidget owner;
    TKVCProject project;
};

} // namespace

TEST_F(SettingWindow, LaysOutTheControlsOfTheThreeGroups)
{
    // Built directly rather than through OpenSetting, so these are the dialog's own starting
    // values, with neither project nor file applied.
    TfmSettingWindow d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(d.size(), QSize(493, 274));
    EXPECT_EQ(d.font().pixelSize(), 11);
    EXPECT_EQ(d.GroupPlay->geometry(), QRect(13, 142, 297, 114));
    EXPECT_EQ(d.tbSpeed->geometry(), QRect(98, 81, 135, 20));
    EXPECT_EQ(d.tbSpeed->minimum(), 0);
    EXPECT_EQ(d.tbSpeed->maximum(), 20);
    EXPECT_EQ(d.txtDuration->maxLength(), 3);
    EXPECT_EQ(d.cbImageQuality->currentIndex(), 1);
    EXPECT_EQ(d.cbShowImageMode->itemText(2), QStringLiteral("User's favorite (checked images) - Random"));
    EXPECT_TRUE(d.cbTransition->isChecked());
    EXPECT_EQ(d.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.Button2->pos(), QPoint(400, 230));
}

TEST_F(SettingWindow, FilledFromTheFileAndOkWritesTheNineKeys)
{
    // ImageMode, Sound, Transition and DirectX are left out on purpose, so they must come from the
    // project. Index has no control in the dialog and must survive the save.
    box.writeFile("Windows/Sea.ini", "[Setting]\r\nIndex=2\r\nImageSize=0\r\nSpeed=3\r\nMusic=0\r\nDuration=45\r\n"
                                     "DirectXQuality=2\r\n");
    open(scr(), [](TfmSettingWindow &d) {
        EXPECT_TRUE(d.Button1->isEnabled());
        EXPECT_EQ(d.cbImageSize->currentIndex(), 0);
        EXPECT_EQ(d.tbSpeed->value(), 3);
        EXPECT_FALSE(d.cbMusic->isChecked());
        // The file has no Sound key, so the tick comes from the project, while Music=0 in the file
        // overrides the project's true.
        EXPECT_TRUE(d.cbSound->isChecked());
        EXPECT_EQ(d.txtDuration->text(), QStringLiteral("45"));
        EXPECT_EQ(d.cbImageQuality->currentIndex(), 2);
        d.cbShowImageMode->setCurrentIndex(3);
        d.cbTransition->setChecked(false);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    // Keys already in the file keep their places and the four missing ones follow at the end of
    // the section. The list index 3 is stored as it is, and the cleared box as 0.
    EXPECT_EQ(kvtest::Sandbox::readFile(ini()),
              QByteArray("[Setting]\r\nIndex=2\r\nImageSize=0\r\nSpeed=3\r\nMusic=0\r\nDuration=45\r\n"
                         "DirectXQuality=2\r\nImageMode=3\r\nSound=1\r\nTransition=0\r\nDirectX=1\r\n\r\n"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SettingWindow, CancelWritesNothingAndResetGivesTheMiddleSpeed)
{
    open(scr(), [](TfmSettingWindow &d) {
        EXPECT_EQ(d.tbSpeed->value(), 10);
        d.tbSpeed->setValue(17);
        // Clicking this label puts the slider back to the middle, 10 on its range of 0 to 20. It
        // was moved to 17 first so that the reset can be seen.
        QTest::mouseClick(d.Label3, Qt::LeftButton);
        EXPECT_EQ(d.tbSpeed->value(), 10);
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    });
    EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(SettingWindow, ABadDurationIsRefusedAndNothingWritten)
{
    // Zero, letters, nothing at all and a negative number each take a different way to being
    // refused. All of them fit the field's limit of three characters.
    for (const char *typed : {"0", "abc", "", "-5"}) {
        ui.shown.clear();
        open(scr(), [&](TfmSettingWindow &d) {
            d.txtDuration->setText(QString::fromLatin1(typed));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            // A refused OK keeps the dialog open so the user can correct the entry; the helper
            // closes it afterwards.
            EXPECT_TRUE(d.isVisible()) << typed;
        });
        EXPECT_EQ(ui.shown.size(), 1u) << typed;
        EXPECT_FALSE(QFile::exists(ini())) << typed;
    }
    // The smallest whole number is taken.
    open(scr(), [](TfmSettingWindow &d) {
        d.txtDuration->setText(QStringLiteral("1"));
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(kvtest::Sandbox::readFile(ini()).contains("Duration=1\r\n"));
}

TEST_F(SettingWindow, OkIsDisabledOutsideAScreensaverStart)
{
    // The program name ends in .exe instead of .scr, and in that case the dialog may be looked at
    // but not saved.
    const TSaverSettingsFile exe(box.path("Windows/Sea.exe"), "/S");
    open(exe, [](TfmSettingWindow &d) {
        EXPECT_FALSE(d.Button1->isEnabled());
        // Stretch and Proportional are both true in the project, which the size list shows as
        // entry 2.
        EXPECT_EQ(d.cbImageSize->currentIndex(), 2); // from the project
        // Qt ignores click() on a disabled button, so no file may appear.
        d.Button1->click();
    });
    EXPECT_FALSE(QFile::exists(box.path("Windows/Sea.ini")));
}

TEST_F(SettingWindow, AFileThatCannotBeWrittenIsReported)
{
    // A directory with the file's name makes opening it for writing fail, whatever rights the test
    // runs with.
    QDir().mkpath(ini()); // a folder in the file's place
    open(scr(), [](TfmSettingWindow &d) { QTest::mouseClick(d.Button1, Qt::LeftButton); });
    // This has to stop the test on failure, because the next line reads the first message.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
}

TEST_F(SettingWindow, TheDialogBelongsToItsOwner)
{
    // Closing only hides the dialog. The owner keeps it alive, so the returned pointer can still
    // be used here.
    TfmSettingWindow *d = open(scr(), [](TfmSettingWindow &w) { w.reject(); });
    EXPECT_EQ(d->parent(), &owner);
    EXPECT_FALSE(d->isVisible());
}
