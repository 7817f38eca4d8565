// The full-screen preview from the studio: which flags each command hands on, that
// the player sees a copy read back from a scratch file (never the studio's own
// project), that nothing of it stays in the temporary folder, and Auto View around it.
#include "StudioFixtures.h"

#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "player/uScrSvr.h"
#include "studio/FStudio.h"
#include "studio/uStudioPreview.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every file and folder under the private temporary folder.
QStringList tempEntries()
{
    // The list is sorted so that a folder comes directly before what lies in it: "x" sorts ahead
    // of "x/y". The copy test relies on this when it takes its first new entry as the folder and
    // the second as the file.
    QStringList out;
    // Hidden and System bring in dot files and dangling links too, so a leftover of such a kind
    // would also show up in the before and after comparison.
    QDirIterator it(kv::tempDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// What the recording previewer saw during one call. The project pointer serves for comparing
// addresses and is not followed after the call, since the copy may be gone by then. autoViewDuring
// starts as true so that a record left unfilled fails the test that expects false.
struct Previewed {
    TProject *project = nullptr;
    QString title;
    QSize size;
    bool stretch = false;
    bool keepAspect = false;
    QStringList tempDuring;
    bool autoViewDuring = true;
};

// Opens a real studio on a small saved project and puts a recorder in place of the player, so the
// tests can look at what a preview command hands on without a full-screen window. The recorder
// also damages the project it gets, which would show in the studio's project if the two were the
// same object.
class StudioPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        TProject p;
        kvtest::fillPlainProject(p, 40, 30);
        p.Title = QStringLiteral("Lake");
        // One painted pixel gives the mask something to lose: the recorder fills its mask with 0,
        // and a shared mask would then save differently.
        p.Mask.setPixel(4, 4, 0xFF000000u | MaskColors[0]);
        for (TWaveParam &w : p.WaveParams) {
            w.Ripple = 360;
            w.Speed = 15;
            w.Frequency = 17;
            w.Amplitude = 6;
            w.Vertical = 1;
        }
        // Area 0 gets 7 where the others have 6, and the recorder later writes 1 there. A studio
        // project still holding 7 has therefore not been touched by the preview.
        p.WaveParams[0].Amplitude = 7;
        QDir().mkpath(box.path(QStringLiteral("work")));
        lake = box.path(QStringLiteral("work/Lake.kvp"));
        p.SaveToFile(lake);
        studio = std::make_unique<TfmStudio>(QStringList{lake});
        studio->resize(900, 700);
        studio->show();
        ASSERT_TRUE(studio->ProjectShown());
        // The lambda holds this fixture, so TearDown has to take it out again before the fixture
        // goes. It reads the studio's AutoView at the time of the call, which is how a pause
        // during the preview becomes visible.
        SetProjectPreviewer([this](TProject &project, bool stretch, bool keepAspect) {
            Previewed p;
            p.project = &project;
            p.title = project.Title;
            p.size = project.Picture.size();
            p.stretch = stretch;
            p.keepAspect = keepAspect;
            p.tempDuring = tempEntries();
            p.autoViewDuring = studio->Worksheet->AutoView;
            // Whatever the player does to its project stays there.
            project.Title = QStringLiteral("changed by the player");
            project.Mask.fill(0u);
            project.WaveParams[0].Amplitude = 1;
            // Stored before the throw below, so a preview that fails still counts as one call and
            // its record can be checked.
            previews.push_back(p);
            if (previewThrows)
                throw kv::Error(QStringLiteral("the screen went away"));
        });
    }
    void TearDown() override
    {
        // The recorder goes first because it refers to the studio, then the studio, and the
        // scripted UI last so that it is still there while the studio closes.
        SetProjectPreviewer(nullptr);
        studio.reset();
        kv::setUi(nullptr);
    }
    // The loops below count messages round by round, so they rely on a call returning just what
    // was shown since the previous one.
    QStringList messages() { return kvtest::takeMessages(ui); }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmStudio> studio;
    QString lake;
    std::vector<Previewed> previews;
    bool previewThrows = false;
};

} // namespace

TEST(PreviewModes, FlagsOfEachMode)
{
    struct Row {
        // Mode 0 is not one of the three menu modes. It gets the same flags as mode 3, with both
        // off.
        int mode;
        TPreviewFlags flags;
    } const rows[] = {{1, {true, false}}, {2, {true, true}}, {3, {false, false}}, {0, {false, false}}};
    for (const Row &r : rows)
        EXPECT_EQ(PreviewModeFlags(r.mode), r.flags) << r.mode;
}

TEST_F(StudioPreview, EachCommandHandsOnItsModesFlags)
{
    // The rows share one studio and their order matters, because the button's choice carries over
    // from row to row. "Preview at start" follows F6, whose flags are both off, and still expects
    // {true, false}: the three keys have left the button alone.
    struct Row {
        const char *name;
        std::function<void()> command;
        TPreviewFlags flags;
    } const rows[] = {
        {"F4", [&] { studio->FullPreviewModes[0]->trigger(); }, {true, false}},
        {"F5", [&] { studio->FullPreviewModes[1]->trigger(); }, {true, true}},
        {"F6", [&] { studio->FullPreviewModes[2]->trigger(); }, {false, false}},
        {"Preview at start", [&] { studio->tbPreview->click(); }, {true, false}},
        {"Preview after Keep Aspect Ratio",
         [&] {
             studio->PreviewModes[1]->trigger();
             studio->tbPreview->click();
         },
         {true, true}},
        {"Preview after Original Size",
         [&] {
             studio->PreviewModes[2]->trigger();
             studio->tbPreview->click();
         },
         {false, false}},
        // The menu's items preview without changing the button's choice.
        {"Preview after F4", [&] {
             // The button was last set to Original Size. F4 previews with {true, false}, yet the
             // click after it must still give {false, false}.
             studio->FullPreviewModes[0]->trigger();
             // Drops the record of F4's own preview, so that the single record checked after the
             // row is the button's.
             previews.clear();
             studio->tbPreview->click();
         },
         {false, false}},
        {"Preview after Stretch - Full Screen",
         [&] {
             studio->PreviewModes[0]->trigger();
             studio->tbPreview->click();
         },
         {true, false}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        previews.clear();
        r.command();
        // A fatal check, since the lines after it index the first record. It also catches a
        // command that previews twice.
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0].stretch, r.flags.stretch);
        EXPECT_EQ(previews[0].keepAspect, r.flags.keepAspect);
    }
    // trigger() goes past the keyboard, so the key bindings need a check of their own.
    EXPECT_EQ(studio->FullPreviewModes[0]->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(studio->FullPreviewModes[1]->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(studio->FullPreviewModes[2]->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(StudioPreview, ThePlayerGetsACopyAndNothingOfItStaysBehind)
{
    const QString before = box.path(QStringLiteral("work/before.kvp"));
    const QString after = box.path(QStringLiteral("work/after.kvp"));
    // Set by hand so that a preview which cleared the mark would be noticed at the end.
    studio->Modified = true;
    studio->Project.SaveToFile(before);
    const QStringList tempBefore = tempEntries();

    // The throwing round comes second and runs on the same studio, so it also shows that a normal
    // preview leaves the next one working. Both rounds must clean up alike.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the preview throws" : "the preview ends");
        previews.clear();
        previewThrows = throws;
        studio->tbPreview->click();
        ASSERT_EQ(previews.size(), 1u);
        const Previewed &p = previews[0];
        EXPECT_NE(p.project, &studio->Project);
        EXPECT_EQ(p.title, QStringLiteral("Lake"));
        EXPECT_EQ(p.size, QSize(40, 30));
        // During the preview the scratch file lies in a folder of its own.
        QStringList scratch;
        for (const QString &e : p.tempDuring)
            if (!tempBefore.contains(e))
                scratch << e;
        // Exactly two new entries are expected, the folder and the file in it. The check is fatal
        // because both are indexed next.
        ASSERT_EQ(scratch.size(), 2) << scratch.join(u' ').toStdString();
        EXPECT_TRUE(scratch[1].endsWith(QStringLiteral("/~KVPreview.KVP"))) << scratch[1].toStdString();
        EXPECT_TRUE(scratch[1].startsWith(scratch[0] + u'/'));
        // Afterwards nothing of it is left.
        EXPECT_EQ(tempEntries(), tempBefore);
        const QStringList shown = messages();
        if (throws) {
            // An error from the player itself is shown with its own text, without the "could not
            // be started" prefix that a failed copy gets.
            EXPECT_EQ(shown, QStringList{"the screen went away"});
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }

    // The studio's project is as it was: same file, same marks, the same bytes on saving.
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    EXPECT_EQ(studio->Project.FileName, lake);
    EXPECT_TRUE(studio->Project.HasFile);
    EXPECT_TRUE(studio->Modified);
    // Comparing the saved bytes covers what the single checks leave out, such as the mask and the
    // wave records the recorder changed. With a shared project, Amplitude of area 0 would be saved
    // as 1 instead of 7.
    studio->Project.SaveToFile(after);
    EXPECT_EQ(kvtest::Sandbox::readFile(after), kvtest::Sandbox::readFile(before));
}

TEST_F(StudioPreview, AProjectThatCannotBeWrittenShowsNoWindow)
{
    // Each row breaks one step before the player is reached. reasonHolds is a part of the message
    // that tells the two failures apart.
    struct Row {
        const char *name;
        std::function<void()> spoil;
        const char *reasonHolds;
    } const rows[] = {
        {"no private temporary folder",
         [&] {
             // A file where the private temporary folder should be.
             box.writeFile(QStringLiteral("blocked/kelvara-%1").arg(getuid()), "x");
             qputenv("KV_TEMP_DIR", QFile::encodeName(box.path(QStringLiteral("blocked"))));
         },
         "not a plain folder"},
        {"a mask of another size",
         [&] {
             // Undoes the row above by pointing the setting at the sandbox's tmp folder. Otherwise
             // the folder would fail again and the mask would not be what stops the preview.
             qputenv("KV_TEMP_DIR", QFile::encodeName(box.path(QStringLiteral("tmp"))));
             // 3 x 3 against a picture of 40 x 30.
             studio->Project.Mask = QImage(3, 3, QImage::Format_RGB32);
         },
         "does not match the picture"},
    };
    const QImage mask = studio->Project.Mask.copy();
    const QStringList tempBefore = tempEntries();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        r.spoil();
        studio->tbPreview->click();
        // The records are not cleared between the rows, so this also covers the rows before.
        EXPECT_TRUE(previews.empty());
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The preview could not be started: "))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QLatin1String(r.reasonHolds))) << shown[0].toStdString();
    }
    studio->Project.Mask = mask;
    EXPECT_EQ(tempEntries(), tempBefore);
}

TEST_F(StudioPreview, AutoViewPausesForThePreviewAndComesBackOnlyIfItRan)
{
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "Auto View on" : "Auto View off");
        previews.clear();
        // Setting the checked state does not count as a click, so the button, the menu item and
        // the worksheet's flag are brought into the same state one by one.
        studio->tbAuto->setChecked(running);
        studio->AutoPreview1->setChecked(running);
        studio->Worksheet->AutoView = running;
        // The timer of the previous round left this true, so it is cleared to start both rounds
        // alike.
        studio->StopRequested = false;
        // An Auto View loop that comes back runs until it is asked to stop.
        QTimer::singleShot(0, studio.get(), [this] { studio->StopRequested = true; });
        studio->FullPreviewModes[0]->trigger();
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_FALSE(previews[0].autoViewDuring);
        EXPECT_EQ(studio->Worksheet->AutoView, running);
        EXPECT_EQ(studio->tbAuto->isChecked(), running);
        EXPECT_EQ(studio->AutoPreview1->isChecked(), running);
        // Lets a stop timer that has not fired yet fire here, so it cannot reach into the next
        // round.
        QCoreApplication::processEvents();
    }
}

TEST_F(StudioPreview, ThePlayerWindowPlaysTheCopyInItsStudioMode)
{
    // Takes the recorder out, so that the command opens the real player window.
    SetProjectPreviewer(nullptr);
    bool checked = false;
    QTimer poll;
    poll.setInterval(5);
    // trigger() does not return until the player has closed, so the checks run from a timer inside
    // that wait. The window is found among the top-level widgets because the command hands no
    // pointer back.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *player = qobject_cast<TfmScrSvr *>(w);
            if (!player || !player->isVisible() || checked)
                continue;
            // Set before the checks so that a further tick or a second window cannot run them
            // again.
            checked = true;
            poll.stop();
            EXPECT_EQ(player->Tag, kTagStudioPreview);
            EXPECT_NE(player->Project, &studio->Project);
            ASSERT_NE(player->Project, nullptr);
            EXPECT_EQ(player->Project->Title, QStringLiteral("Lake"));
            EXPECT_FALSE(player->Stretch);
            EXPECT_FALSE(player->KeepAspect);
            // A mouse press ends the player, which lets trigger() return to the test.
            player->FormMouseDown();
        }
    });
    poll.start();
    studio->FullPreviewModes[2]->trigger();
    // Without this the test would pass even if no player window had ever appeared.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
}
