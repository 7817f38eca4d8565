// The player window's set-up, picture loading, frame step, keys and closing.
#include "PlayerFixtures.h"

#include "engine/uConfig.h"
#include "engine/uGraphicUtil.h"
#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/media/FakeSound.h"
#include "platform/core/Clock.h"
#include "platform/core/Desktop.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "engine/uScrLayout.h"
#include "player/uScrSvr.h"
#include "player/uPlaylist.h"
#include "support/FileSizeLimit.h"
#include "support/ProjectBytes.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        // The window's sound and music players record instead of sounding.
        savedEffects = TfmScrSvr::MakeEffects;
        // Both makers are static and shared by the windows, so the originals are kept and put back
        // in TearDown; they capture this fixture and must not be called after it is gone.
        savedMusic = TfmScrSvr::MakeMusicPlayer;
        TfmScrSvr::MakeEffects = [this] { return std::make_unique<TSoundEffect>(sounds); };
        TfmScrSvr::MakeMusicPlayer = [this] {
            auto m = std::make_unique<kv::FakeMusicPlayer>();
            // The raw pointer is taken before ownership passes to the window. It is valid only as
            // long as that window keeps its player.
            music = m.get();
            return m;
        };
        // Counts the request and returns no result, so a test never changes the real desktop.
        kv::SetWallpaperRunner([this](const kv::TWallpaperCommand &) -> std::optional<QByteArray> {
            ++wallpaperCommands;
            return std::nullopt;
        });
    }
    void TearDown() override
    {
        kv::setUi(nullptr);
        kv::SetWallpaperRunner(nullptr);
        TfmScrSvr::MakeEffects = savedEffects;
        TfmScrSvr::MakeMusicPlayer = savedMusic;
    }

    QString project(const QString &name, const kvtest::ProjectShape &s = {})
    {
        // The third value of the shape and the other defaults come from ProjectShape; the folder
        // must exist before the file is written.
        kv::ensureFolder(box.path("pics"));
        return kvtest::writeTestProject(box.path("pics/" + name), s);
    }
    QString broken(const QString &name)
    {
        // Text in place of project data: the file exists but does not load, which is the case that
        // takes an entry off the catalog.
        return box.writeFile("pics/" + name, "not a project");
    }
    // Writes Kelvara.ini with the given catalog and [CONFIG] lines.
    void settings(const QStringList &catalog, const QStringList &config)
    {
        // Catalog entries are written as "path=". An entry that already has an equals sign, such
        // as "a.kvp=0", goes in as it is, which lets a test set the value after the path.
        QByteArray ini = "[CATALOG]\r\n";
        for (const QString &c : catalog)
            ini += (c.contains('=') ? c : c + "=").toUtf8() + "\r\n";
        ini += "[CONFIG]\r\n";
        for (const QString &c : config)
            ini += c.toUtf8() + "\r\n";
        box.writeFile("Windows/Kelvara.ini", ini);
        // The window reads the default settings file, so a different path would make the test run
        // on settings it did not write.
        ASSERT_EQ(TConfig::DefaultFileName(), box.path("Windows/Kelvara.ini"));
    }
    QStringList catalogNow()
    {
        // A new TConfig is made for each call, so the list comes from the file and not from a copy
        // some window holds.
        TConfig c;
        QStringList l;
        c.GetCatalog(l);
        return l;
    }
    // The frames run from the event loop, so nothing moves on the window between Start() and the
    // next pump().
    static void pump(int ms) { QTest::qWait(ms); }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    int wallpaperCommands = 0;
    kv::FakeSoundFactory sounds;
    kv::FakeMusicPlayer *music = nullptr; // the open window's
    std::function<std::unique_ptr<TSoundEffect>()> savedEffects;
    std::function<std::unique_ptr<kv::MusicDevice>()> savedMusic;
};

// One picture, unscaled, without transitions and with a minute between changes, so a test sees
// just the behaviour it asks for. Tests append their own lines to it.
const QStringList kPlain = {"RANDOM=0", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0", "DURATION=60"};

} // namespace

TEST_F(PlayerWindow, NoUsablePictureShowsTheStartMessageAndCloses)
{
    const QString a = project("a.kvp");
    // The second catalog names a picture that exists and would load but has the value 0, which
    // keeps it out of the show; both lists must end in the same message.
    for (const QStringList &catalog : {QStringList{}, QStringList{a + "=0"}}) {
        settings(catalog, kPlain);
        ui.shown.clear();
        TfmScrSvr w;
        EXPECT_FALSE(w.Start());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text,
                  QStringLiteral("Unable to start screensaver.\r\nPlease run Kelvara Player to configure!"));
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.Failed());
    }
}

TEST_F(PlayerWindow, MissingRunFileFallsBackToTheFirstExistingPicture)
{
    const QString a = project("a.kvp");
    const QString b = project("b.kvp");
    // Both the RUN file and the first entry are missing, so the choice has to move on to a.kvp,
    // the first one on disk.
    settings({box.path("pics/gone.kvp"), a, b}, kPlain + QStringList{"RUN=" + box.path("pics/nothing.kvp")});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(w.CurrentFile, a);
    EXPECT_FALSE(w.UsePlaylist);
    pump(150);
    EXPECT_GT(w.FramesShown(), 1);
    // Space asks for the next picture; b.kvp is available, so staying on a.kvp is due to the mode
    // and not to a lack of choice.
    w.FormKeyPress(u' ');
    pump(100);
    EXPECT_EQ(w.CurrentFile, a); // single-picture mode never changes the picture
    w.close();
}

TEST_F(PlayerWindow, UnloadableEntriesAreDroppedKeepingOtherProgramsChanges)
{
    const QString bad1 = broken("bad1.kvp");
    const QString bad2 = broken("bad2.kvp");
    const QString good = project("good.kvp");
    // RANDOM=1 turns the playlist on and SEQUENTIAL=1 keeps the catalog's order, so both bad files
    // are met before the good one.
    settings({bad1, bad2, good}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0"});
    // Another program adds a picture while the show starts: the drop must not lose it.
    ui.shown.clear();
    TfmScrSvr w;
    // The window already exists here. If the drop wrote back an older copy of the list, the entry
    // added below would be lost.
    QFile::copy(good, box.path("pics/later.kvp"));
    {
        TConfig other;
        other.AddToCatalog(box.path("pics/later.kvp"));
        other.UpdateFile();
    }
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(w.CurrentFile, good);
    EXPECT_TRUE(ui.shown.empty());
    const QStringList cat = catalogNow();
    // Both bad entries are gone, and the good one and the later one remain in their order.
    EXPECT_EQ(cat, (QStringList{good + "=", box.path("pics/later.kvp") + "="}));
    w.close();
}

TEST_F(PlayerWindow, TenFailedLoadsEndTheApplication)
{
    QStringList catalog;
    // Twelve bad files, two more than the limit, so the show ends because of the count and not
    // because the list ran out.
    for (int i = 0; i < 12; ++i)
        catalog << broken(QStringLiteral("bad%1.kvp").arg(i));
    settings(catalog, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0"});
    TfmScrSvr w;
    EXPECT_FALSE(w.Start());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              QStringLiteral("Some of the files are corrupted. Please reinstall the screensaver."));
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Information);
    EXPECT_TRUE(w.Failed());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(catalogNow().size(), 2); // ten attempts dropped ten entries
}

TEST_F(PlayerWindow, MissingPicturesStayListedAndOnlyDamagedOnesLeave)
{
    // A damaged picture, a good one and one on a disk that is not plugged in; Space
    // changes the picture, so the missing one is tried as well.
    const QString damaged = broken("damaged.kvp");
    const QString good = project("good.kvp");
    const QString gone = box.path("usb/gone.kvp");
    // The long duration leaves Space as the one cause of a picture change within the test.
    settings({damaged, good, gone}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0", "DURATION=600"});
    {
        TfmScrSvr w;
        ASSERT_TRUE(w.Start());
        EXPECT_EQ(w.CurrentFile, good);
        // The next entry is the missing file. It is tried and passed over, and the show goes on
        // with the good picture.
        w.FormKeyPress(u' ');
        pump(60);
        EXPECT_TRUE(w.Running());
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_FALSE(w.Playlist.contains(gone)) << "tried and skipped for this run";
        EXPECT_EQ(catalogNow(), (QStringList{good + "=", gone + "="}));
        w.close();
    }
    // Every picture out of reach: the message says so, and nothing leaves the list.
    const QString gone2 = box.path("usb/gone2.kvp");
    // With nothing but missing files the show cannot start, but the entries stay, as the disk may
    // be plugged in again.
    settings({gone, gone2}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0"});
    ui.shown.clear();
    TfmScrSvr w;
    EXPECT_FALSE(w.Start());
    ASSERT_EQ(ui.shown.size(), 1u);
    const QString text = ui.shown[0].text;
    EXPECT_TRUE(text.startsWith("The pictures of the playlist cannot be found: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(gone) && text.contains(gone2)) << text.toStdString();
    EXPECT_EQ(catalogNow(), (QStringList{gone + "=", gone2 + "="}));
    EXPECT_TRUE(kvtest::Sandbox::readFile(GetCommonDir() + "error.txt").contains("usb/gone"));
}

TEST(CannotBeFoundMessage, NamesTheFirstFive)
{
    EXPECT_EQ(CannotBeFoundMessage({"/a"}), "The pictures of the playlist cannot be found: /a");
    // Seven names give the first five and a count of the rest, 7 - 5 = 2; with one name there is
    // no count.
    EXPECT_EQ(CannotBeFoundMessage({"1", "2", "3", "4", "5", "6", "7"}),
              "The pictures of the playlist cannot be found: 1, 2, 3, 4, 5, and 2 more");
}

TEST_F(PlayerWindow, AFailingFrameIsLoggedAndTheShowGoesOn)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    pump(100);
    // A painted area without a ripple period makes the generator refuse the frame.
    w.Project->WaveParams[0].Ripple = 0;
    pump(100);
    const QString log = GetCommonDir() + "error.txt";
    // The fault is made by changing the project of the running show, so the log can come only from
    // a frame that failed after the start.
    ASSERT_TRUE(QFile::exists(log));
    const QByteArray text = kvtest::Sandbox::readFile(log);
    EXPECT_TRUE(text.startsWith(("5 " + a + " ").toUtf8())) << text.constData();
    // Several frames fail during the wait, yet there is one line, so a lasting fault cannot make
    // the log grow.
    EXPECT_EQ(text.count("\r\n"), 1); // rewritten, never appended
    EXPECT_TRUE(w.Running());
    // The count is read before the repair, so the growth checked below comes from frames drawn
    // after it.
    const qint64 frames = w.FramesShown();
    w.Project->WaveParams[0].Ripple = 360;
    pump(150);
    EXPECT_GT(w.FramesShown(), frames);
    w.close();
}

TEST_F(PlayerWindow, WriteErrorLogRewritesOrAppends)
{
    const QString log = box.path("Common/error.txt");
    // The last argument chooses between adding a line (false) and starting the file again (true):
    // the third call leaves "third" alone in the log.
    WriteErrorLog(log, "first", false);
    WriteErrorLog(log, "second", false);
    EXPECT_EQ(kvtest::Sandbox::readFile(log), QByteArray("first\r\nsecond\r\n"));
    WriteErrorLog(log, "third", true);
    EXPECT_EQ(kvtest::Sandbox::readFile(log), QByteArray("third\r\n"));
    // The path runs through error.txt, which is a file, so it cannot be created. A log that cannot
    // be written must not disturb the show.
    WriteErrorLog(box.path("Common/error.txt/impossible"), "x", true); // ignored
    // The line is 8-bit text like every file of the suite: Windows-1252 when it fits.
    WriteErrorLog(log, QStringLiteral("1 /p/caf\u00e9.kvp"), true);
    // The e with an acute accent exists in Windows-1252 and takes the single byte E9.
    EXPECT_EQ(kvtest::Sandbox::readFile(log), QByteArray("1 /p/caf\xe9.kvp\r\n"));
    WriteErrorLog(log, QStringLiteral("1 /p/\u0141\u00f3d\u017a.kvp"), true);
    // Two letters of the name are not in Windows-1252, so the whole line turns to UTF-8, and even
    // the accented o takes two bytes. The literal is split before the "d" because d is a
    // hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(kvtest::Sandbox::readFile(log), QByteArray("1 /p/\xc5\x81\xc3\xb3" "d\xc5\xba.kvp\r\n"));
}

TEST_F(PlayerWindow, LoadWithRetriesRows)
{
    using R = TLoadResult;
    // A damaged file is dropped from the catalog. The other failures (missing, too large, out of
    // memory, unreadable) say nothing lasting about the file, so it is skipped.
    struct Row {
        const char *name;
        std::vector<R> results; // of the loads in turn; Damaged once they run out
        bool ok;
        int drops, skips;
        // In the last row the first call already returns kNoFile, so one skip is counted and the
        // second TooLarge is not reached.
        int nothingAfter = 0; // 'next' has nothing left after this many calls (0: never)
    } rows[] = {
        {"first load", {R::Ok}, true, 0, 0},
        {"damaged, then good", {R::Damaged, R::Ok}, true, 1, 0},
        {"missing, then good", {R::Missing, R::Ok}, true, 0, 1},
        {"too large, then good", {R::TooLarge, R::Ok}, true, 0, 1},
        {"no memory, unreadable, then good", {R::OutOfMemory, R::Unreadable, R::Ok}, true, 0, 2},
        {"nine damaged", std::vector<R>(9, R::Damaged), false, 9, 0},
        {"nothing left to try", {R::TooLarge, R::TooLarge}, false, 0, 1, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        size_t calls = 0;
        int drops = 0;
        int skips = 0;
        int next = 0;
        // The loop starts with f0, and call n of `next` returns f<n>. For "damaged, then good", f0
        // is dropped, `next` gives f1, and f1 loads.
        QString current = "f0";
        const bool ok = LoadWithRetries(
            current, 9,
            [&](const QString &) {
                // The message is set for failures alone, so the skip callback can check that the
                // reason reaches it.
                const R result = calls < r.results.size() ? r.results[calls++] : R::Damaged;
                return TLoadOutcome{result, result == R::Ok ? QString() : QStringLiteral("why")};
            },
            [&](const QString &) { ++drops; },
            [&](const QString &, const TLoadOutcome &why) {
                EXPECT_EQ(why.message, QStringLiteral("why"));
                ++skips;
            },
            [&] {
                ++next;
                return next == r.nothingAfter ? kNoFile : QStringLiteral("f%1").arg(next);
            });
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(drops, r.drops);
        EXPECT_EQ(skips, r.skips);
        // Each failure moves on by one name, so the last name follows from the number of drops and
        // skips: nine damaged files end at f9. When nothing is left the name is no longer one of
        // these, so that row is left out.
        if (r.nothingAfter == 0) {
            EXPECT_EQ(current, QStringLiteral("f%1").arg(r.drops + r.skips));
        }
    }
}

TEST_F(PlayerWindow, PicturesTooLargeToShowStayListedAndAreSkippedThisRun)
{
    const QString good = project("good.kvp");
    // A picture that declares 10001 x 10000 pixels (its data is a small one).
    const QString huge = box.writeFile(
        "pics/huge.kvp", kvtest::withPictureSize(kvtest::Sandbox::readFile(project("huge-source.kvp")), 10001, 10000));
    const QString damaged = broken("damaged.kvp");
    // The two unusable files come first, so the start has to pass both before it reaches the good
    // one.
    settings({huge, damaged, good}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0", "DURATION=0"});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(w.CurrentFile, good);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(catalogNow(), (QStringList{huge + "=", good + "="})) << "only the damaged file leaves the catalog";
    EXPECT_FALSE(w.Playlist.contains(huge)) << "skipped for this run";
    const QByteArray log = kvtest::Sandbox::readFile(GetCommonDir() + "error.txt");
    EXPECT_TRUE(log.startsWith(("1 " + huge + " ").toUtf8())) << log.constData();
    EXPECT_TRUE(log.contains("10001 x 10000")) << log.constData();
    // Later picture changes never try the huge one again.
    QFile::remove(GetCommonDir() + "error.txt");
    // The log was removed above, so a new one would show that the huge picture was tried again.
    for (int i = 0; i < 3; ++i) {
        w.FormKeyPress(u' ');
        pump(40);
    }
    EXPECT_FALSE(QFile::exists(GetCommonDir() + "error.txt"));
    EXPECT_TRUE(w.Running());
    w.close();
}

TEST_F(PlayerWindow, PictureChangesAfterAtLeastASecondAndWithSpace)
{
    const QString a = project("a.kvp");
    const QString b = project("b.kvp");
    // DURATION 0 or below counts as one second: a change on every frame would,
    // with transitions on, leave no time between them for a key to end the show.
    for (const char *duration : {"DURATION=0", "DURATION=-5", "DURATION=1"}) {
        SCOPED_TRACE(duration);
        settings({a, b}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0", duration});
        kv::FakeClock clock;
        kv::setClock(&clock);
        // Puts the real clock back even when an ASSERT leaves the loop early. It is declared after
        // the clock and before the window, so the window goes first, then the seam is reset, then
        // the fake clock is destroyed.
        struct Restore {
            ~Restore() { kv::setClock(nullptr); }
        } restore;
        TfmScrSvr w;
        ASSERT_TRUE(w.Start());
        std::set<QString> seen;
        // The fake time stands still for the first eleven rounds and is then moved by 999 ms. The
        // other nine rounds run frames one millisecond short of the second, and the picture must
        // still be a.kvp.
        for (int i = 0; i < 20; ++i) {
            pump(11);
            seen.insert(w.CurrentFile);
            if (i == 10)
                clock.advance(999);
        }
        EXPECT_EQ(seen, std::set<QString>{a});
        // This makes exactly 1000 ms, which is enough for the change. It also shows that 0 and -5
        // count as one second.
        clock.advance(1);
        pump(100);
        EXPECT_EQ(w.CurrentFile, b);
        w.close();
    }
    // This part runs on the real clock with ten minutes per picture, so the change can come only
    // from Space.
    settings({a, b}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=0", "TRANSITION EFFECT=0", "DURATION=600"});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    pump(100);
    EXPECT_EQ(w.CurrentFile, a);
    w.FormKeyPress(u' ');
    pump(100);
    EXPECT_EQ(w.CurrentFile, b);
    w.close();
}

TEST_F(PlayerWindow, SizesOnTheWindowAndTheScaledDisplay)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString a = project("a.kvp", {400, 300, 200});
    struct Row {
        QStringList config;
        QSize picture;
        QSize frame;
    } rows[] = {
        {{"STRETCH=0"}, {400, 300}, {400, 300}},
        {{"STRETCH=1", "PROPORTIONAL=0"}, screen, screen},
        {{"DIRECTX=1", "IMAGEQUALITY=1", "PROPORTIONAL=1"}, {800, 600}, screen},
        {{"DIRECTX=1", "IMAGEQUALITY=2", "PROPORTIONAL=0"}, {640, 480}, screen},
        {{"DIRECTX=1", "IMAGEQUALITY=3"}, {400, 300}, screen},
    };
    for (const Row &r : rows) {
        settings({a}, QStringList{"RANDOM=0", "TRANSITION EFFECT=0"} + r.config);
        TfmScrSvr w;
        ASSERT_TRUE(w.Start()) << r.config.join(',').toStdString();
        EXPECT_EQ(w.Project->Picture.size(), r.picture) << r.config.join(',').toStdString();
        EXPECT_EQ(QSize(w.FrameWidth, w.FrameHeight), r.frame) << r.config.join(',').toStdString();
        pump(60);
        EXPECT_GT(w.FramesShown(), 0);
        w.close();
    }
}

TEST_F(PlayerWindow, KeysSteerOrClose)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    const int speed = w.Project->WaveParams[0].Speed;
    QTest::keyClick(&w, Qt::Key_Plus, Qt::NoModifier);
    QTest::keyClick(&w, Qt::Key_Equal);
    // Plus and Equal each add one, so the key works with and without Shift; Minus then takes one
    // away.
    EXPECT_EQ(w.Project->WaveParams[0].Speed, speed + 2);
    QTest::keyClick(&w, Qt::Key_Minus);
    EXPECT_EQ(w.Project->WaveParams[0].Speed, speed + 1);
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(w.HelpOn);
    pump(80);
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_FALSE(w.HelpOn);
    // Shift and Left have no use in the show and must not end it, and M switches the sound.
    QTest::keyClick(&w, Qt::Key_Shift);
    QTest::keyClick(&w, Qt::Key_Left);
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Tag, kTagClosed);
}

TEST_F(PlayerWindow, KeysWithoutACharacterKeepTheShow)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    auto press = [&](int key, const QString &text) {
        // Built by hand because QTest::keyClick() chooses the text itself, and here the text
        // decides: a key with a character closes the show, one without does not.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&w, &e);
    };
    // as the X server sends them: Delete with DEL, the others with no text
    const std::pair<int, QString> quiet[] = {
        {Qt::Key_Delete, QStringLiteral("\x7f")}, {Qt::Key_Insert, {}}, {Qt::Key_Home, {}},
        {Qt::Key_PageDown, {}}, {Qt::Key_Up, {}}, {Qt::Key_F5, {}}, {Qt::Key_Control, {}},
        {Qt::Key_CapsLock, {}}, {Qt::Key_NumLock, {}},
    };
    for (const auto &[key, text] : quiet) {
        press(key, text);
        // ASSERT, since after a close the remaining keys would be sent to a finished show.
        ASSERT_TRUE(w.isVisible()) << std::hex << key;
    }
    EXPECT_NE(w.Tag, kTagClosed);
    EXPECT_FALSE(w.HelpOn);
    // Tab comes with a character and has no use of its own, so it ends the show; DEL is the
    // exception among the keys above.
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Tag, kTagClosed);
}

TEST_F(PlayerWindow, SKeyStoresOnlyTheSpeeds)
{
    const QString a = project("a.kvp");
    // The picture in memory is resized to the screen here, so saving the running project as it
    // stands would change the file's picture as well.
    settings({a}, QStringList{"RANDOM=0", "STRETCH=1", "PROPORTIONAL=0"});
    const QByteArray before = kvtest::Sandbox::readFile(a);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    QTest::keyClick(&w, Qt::Key_Plus);
    QTest::keyClick(&w, Qt::Key_S);
    const QByteArray after = kvtest::Sandbox::readFile(a);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    // Each differing byte adds one. The sizes were compared first, so the index is valid in both
    // arrays.
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_GE(changed, 1);
    // A small upper bound shows that the picture and mask data were not written again.
    EXPECT_LE(changed, 16);
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(a));
    EXPECT_EQ(p.WaveParams[0].Speed, w.Project->WaveParams[0].Speed);
    EXPECT_EQ(p.Picture.size(), QSize(320, 240)); // not the picture resized for the screen
    w.close();
}

TEST_F(PlayerWindow, AFailedSKeySaveIsLoggedAndNotedAndTheShowStillEnds)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    // Kept for a byte comparison: a save that fails halfway must leave the old project whole.
    const QByteArray before = kvtest::Sandbox::readFile(a);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    pump(50);
    QTest::keyClick(&w, Qt::Key_Plus);
    {
        // The project cannot be written whole: files may not grow past 1 KiB.
        kvtest::FileSizeLimit limit(1024);
        QTest::keyClick(&w, Qt::Key_S);
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(a), before);
    EXPECT_TRUE(ui.shown.empty()); // no message box over the show
    const QByteArray log = kvtest::Sandbox::readFile(GetCommonDir() + "error.txt");
    EXPECT_TRUE(log.contains(("Cannot write \"" + a + "\": File too large").toUtf8())) << log.constData();
    // The reason goes to the window's Note as well as to the log, as a message box would cover the
    // show.
    EXPECT_TRUE(w.Note.contains(a) && w.Note.contains(QStringLiteral("File too large"))) << w.Note.toStdString();

    // The note is drawn over the frames while the show goes on.
    const qint64 frames = w.FramesShown();
    pump(100);
    ASSERT_GT(w.FramesShown(), frames);
    // The note is drawn into the generator's output, so its navy pixels are looked for there, in
    // the bottom eight rows. The test first waits for new frames, as the note appears from the
    // next frame on.
    const QImage &out = w.Generator->GetOutput();
    int navy = 0;
    for (int y = out.height() - 8; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            navy += (out.pixel(x, y) & 0xFFFFFF) == 0x000080;
    EXPECT_GT(navy, 0);

    // The key that ends the show still ends it.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Tag, kTagClosed);
}

TEST_F(PlayerWindow, MouseClosesAfterTheIgnoredMoves)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    // The first five moves are ignored however far they go, here 300 pixels at a time.
    for (int i = 0; i < 5; ++i)
        w.FormMouseMove(i * 300, 10);
    // This far jump does not close the show either. The next move of 2 pixels each way is within
    // the tolerance, and the one to x = 110 goes beyond it.
    w.FormMouseMove(100, 100);
    w.FormMouseMove(102, 98);
    EXPECT_TRUE(w.isVisible());
    w.FormMouseMove(110, 98);
    EXPECT_FALSE(w.isVisible());

    TfmScrSvr w2;
    ASSERT_TRUE(w2.Start());
    // A mouse button closes at once, without the ignored moves.
    QTest::mouseClick(&w2, Qt::RightButton);
    EXPECT_FALSE(w2.isVisible());
}

TEST_F(PlayerWindow, CloseDuringAStepWaitsForItsEnd)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain);
    TfmScrSvr w;
    bool sawProject = true;
    // The callback runs inside the frame step, which still uses the project and the generator.
    // Freeing them at the request would leave the rest of the step working on deleted objects, so
    // both pointers must still be set right after it.
    w.OnFrame = [&](qint64) {
        w.RequestClose(); // inside the frame step
        sawProject = w.Project != nullptr && w.Generator != nullptr;
    };
    ASSERT_TRUE(w.Start());
    pump(100);
    EXPECT_TRUE(sawProject);
    EXPECT_FALSE(w.isVisible());
    // The request is carried out once the step has ended: the window is closed without another
    // call from outside.
    EXPECT_EQ(w.Tag, kTagClosed);
}

TEST_F(PlayerWindow, AutoWallpaperAfterAFailedStartDoesNotCrash)
{
    // With an empty catalog there is no picture to make a wallpaper from, and the window is
    // destroyed at the end of the block after its failed start.
    settings({}, {"AUTOWALLPAPER=1"});
    {
        TfmScrSvr w;
        EXPECT_FALSE(w.Start());
    }
    const QString a = project("a.kvp");
    settings({a}, kPlain + QStringList{"AUTOWALLPAPER=1"});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    // Closing writes the wallpaper file from the current picture, so this must happen before the
    // project is freed; the check at the end shows that it is freed afterwards.
    w.close();
    EXPECT_TRUE(QFile::exists(GetCommonDir() + "KVWallpaper.bmp"));
    EXPECT_EQ(w.Tag, kTagClosed);
    EXPECT_EQ(w.Project, nullptr);
}

TEST_F(PlayerWindow, SettingsPreviewWithABadFileShowsAMessageAndClosesItself)
{
    const QString bad = broken("bad.kvp");
    settings({bad}, {});
    TConfig cfg;
    // Returns when the preview has closed. With a bad file it must close by itself, or this call
    // would wait for input that does not come.
    ShowScreenSaverPreview(bad, &cfg, 100, false, false, true, true);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("bad.kvp"));
    // The catalog is the settings window's business: untouched.
    EXPECT_EQ(catalogNow(), QStringList{bad + "="});
}

TEST_F(PlayerWindow, SettingsPreviewTakesNoSpaceAndStudioPreviewNoKeys)
{
    const QString a = project("a.kvp");
    settings({a}, {});
    TConfig cfg;
    bool checked = false;
    // The preview call below blocks, so the checks are queued first and run from its event loop.
    QTimer::singleShot(150, [&] {
        auto *w = qobject_cast<TfmScrSvr *>(QApplication::activeWindow());
        // Under some window systems the preview is not made the active window, so the visible
        // player is then looked for among the top-level widgets.
        if (!w) {
            for (QWidget *tl : QApplication::topLevelWidgets())
                if (auto *s = qobject_cast<TfmScrSvr *>(tl); s && s->isVisible())
                    w = s;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Tag, kTagSettingsPreview);
        // Space neither asks for another picture nor closes the settings preview, though other
        // characters, such as the q below, do close it.
        w->FormKeyPress(u' ');
        EXPECT_FALSE(w->SkipRequested);
        EXPECT_TRUE(w->isVisible());
        checked = true;
        // Ends the preview, which lets the blocking call return.
        w->FormKeyPress(u'q');
    });
    ShowScreenSaverPreview(a, &cfg, 150, false, false, false, true);
    EXPECT_TRUE(checked);

    TProject studio;
    kvtest::fillTestProject(studio, {});
    // Reset, so that the second check cannot pass on the result of the first preview.
    checked = false;
    QTimer::singleShot(150, [&] {
        TfmScrSvr *w = nullptr;
        for (QWidget *tl : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfmScrSvr *>(tl); s && s->isVisible())
                w = s;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Tag, kTagStudioPreview);
        w->FormKeyPress(u'q');
        EXPECT_TRUE(w->isVisible());
        checked = true;
        // The studio preview does not react to the q key, so the mouse button is used to end it.
        w->FormMouseDown();
    });
    ShowStudioPreview(&studio, true, true);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(studio.Picture.isNull()); // the studio's project is not freed
}

TEST_F(PlayerWindow, PictureChangesRunATransitionWithInputIgnored)
{
    const QString a = project("a.kvp");
    const QString b = project("b.kvp");
    settings({a, b}, {"RANDOM=1", "SEQUENTIAL=1", "STRETCH=1", "TRANSITION EFFECT=1", "DURATION=600",
                      "TransitionTime=1000", "TransitionEffects=3,x,500"});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    // Of "3,x,500" just the 3 is kept: text that is no number and a value that is not accepted are
    // left out.
    EXPECT_EQ(w.TransitionList, (QStringList{"3"}));
    EXPECT_EQ(w.TransitionTime, 1000);
    pump(50);
    w.FormKeyPress(u' '); // the next picture, with a transition
    // A timer that fires while a transition runs sees Busy, and a key sent then is
    // ignored.
    int busySeen = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (w.Busy) {
            ++busySeen;
            QTest::keyClick(&w, Qt::Key_X); // would close the show
        }
    });
    // A transition long enough for a slow build under a loaded machine to still
    // pass through the event loop several times.
    probe.start(5);
    // Longer than the transition time of 1000 ms, so the transition is over when Busy is read
    // below.
    pump(1600);
    probe.stop();
    EXPECT_GT(busySeen, 3);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Busy);
    w.close();
}

TEST_F(PlayerWindow, PlayersAreMadeOnlyForSomethingToPlay)
{
    // A show that plays nothing starts without the audio output and the media
    // libraries behind it.
    box.writeFile("Program Files/Quorvel/Common/Sounds/water.wav", "RIFF");
    // `pictureSound` gives the project a sound of its own, and the two settings switch sound and
    // music. A player is expected only where the switch is on and there is something for it to
    // play.
    struct Row {
        const char *what;
        bool pictureSound;
        QString sound, musicSetting;
        bool effects, musicPlayer;
    };
    const Row rows[] = {
        {"a picture without sounds", false, "SOUND=1", "MUSIC=0", false, false},
        {"sounds switched off", true, "SOUND=0", "MUSIC=0", false, false},
        {"a picture with a sound", true, "SOUND=1", "MUSIC=0", true, false},
        {"music", false, "SOUND=0", "MUSIC=1", false, true},
    };
    for (const Row &r : rows) {
        TProject p;
        kvtest::fillTestProject(p, {});
        if (r.pictureSound) {
            // The four bytes written above are enough: the file has to exist, while the recording
            // device does not decode it.
            SetSoundFileName(p.Sounds[0], "water.wav");
            p.Sounds[0].Mode = 0;
        }
        kv::ensureFolder(box.path("pics"));
        p.SaveToFile(box.path("pics/s.kvp"));
        settings({box.path("pics/s.kvp")}, kPlain + QStringList{r.sound, r.musicSetting, "SoundVolume=30"});
        // The pointer still refers to the player of an earlier row's window, so it is cleared
        // before the new window may or may not make one.
        music = nullptr;
        TfmScrSvr w;
        ASSERT_TRUE(w.Start()) << r.what;
        EXPECT_EQ(w.Effects != nullptr, r.effects) << r.what;
        EXPECT_EQ(music != nullptr, r.musicPlayer) << r.what;
        if (w.Effects) {
            // The ini volume is known before the effects object exists, so it has to be passed on
            // when the object is made.
            EXPECT_EQ(w.Effects->Volume, 30) << r.what << ": the volume set before the players were made";
        }
        w.close();
    }
}

TEST_F(PlayerWindow, SoundsFollowTheirScheduleAndTheMKey)
{
    box.writeFile("Program Files/Quorvel/Common/Sounds/water.wav", "RIFF");
    TProject p;
    kvtest::fillTestProject(p, {});
    // The first sound has no file on disk. It must be passed over without stopping the second one,
    // and the log then holds just entry 1.
    SetSoundFileName(p.Sounds[0], "missing.wav");
    SetSoundFileName(p.Sounds[1], "water.wav");
    p.Sounds[1].Mode = 0;
    kv::ensureFolder(box.path("pics"));
    p.SaveToFile(box.path("pics/s.kvp"));
    settings({box.path("pics/s.kvp")}, kPlain + QStringList{"SOUND=1", "SoundVolume=50"});
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(sounds.plays(), QStringList{"1:water.wav:loop"});
    EXPECT_EQ(w.Effects->Volume, 50);
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_FALSE(w.SoundOn);
    // M stops the sound that is looping and does not merely set a flag; pressing it again starts
    // the loop anew.
    EXPECT_FALSE(sounds.device(1)->looping());
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_TRUE(w.SoundOn);
    EXPECT_TRUE(sounds.device(1)->looping());
    w.close();
}

TEST_F(PlayerWindow, MusicPlaysTheListAndTheCAndNKeysSteerIt)
{
    const QString a = project("a.kvp");
    settings({a}, kPlain + QStringList{"MUSIC=1", "MUSICRANDOM=0"});
    {
        // Done after settings(), which rewrites the whole ini file and would lose the music list.
        // The block ends before the window reads the file.
        TConfig c;
        c.SetMusicList({"/m/1.mp3", "/m/2.mp3"});
        c.UpdateFile();
    }
    TfmScrSvr w;
    ASSERT_TRUE(w.Start());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->fileName(), "/m/1.mp3");
    EXPECT_EQ(music->mode(), kv::MusicMode::Playing);
    // C switches between pause and play, and N goes to the next track of the list in its order, as
    // MUSICRANDOM is 0.
    QTest::keyClick(&w, Qt::Key_C);
    EXPECT_EQ(music->mode(), kv::MusicMode::Paused);
    QTest::keyClick(&w, Qt::Key_C);
    EXPECT_EQ(music->mode(), kv::MusicMode::Playing);
    QTest::keyClick(&w, Qt::Key_N);
    EXPECT_EQ(music->fileName(), "/m/2.mp3");
    music->finishTrack(); // the end of a track moves on, wrapping round
    EXPECT_EQ(music->fileName(), "/m/1.mp3");
    EXPECT_TRUE(w.isVisible());
    w.close();
    // The window object still exists after close(), so its player can be read here.
    EXPECT_EQ(music->mode(), kv::MusicMode::NotOpen); // the music ends with the show
}

// Only the parts of the window that change are sent again each frame: after
// every frame the window must still show exactly the generator's output, also
// with two water areas far apart (the parts between them are not sent again),
// with one of them distorted, after the help overlay and on a scaled display.
TEST_F(PlayerWindow, EveryFrameOnTheWindowIsTheGeneratorsOutput)
{
    kv::ensureFolder(box.path("pics"));
    TProject p;
    kvtest::fillTestProject(p, {320, 240, 160});
    // White marks the parts without water. The two areas painted below span columns 10 to 99 and
    // 200 to 309 and rows 150 to 229 and 60 to 129, so 100 columns and 20 rows lie between them.
    p.Mask.fill(0x00FFFFFF);
    {
        // The painter has its own block so that it has finished with the mask before the project
        // is saved.
        QPainter mp(&p.Mask);
        mp.fillRect(10, 150, 90, 80, QColor::fromRgb(MaskColors[0]));
        mp.fillRect(200, 60, 110, 70, QColor::fromRgb(MaskColors[1]));
    }
    // The second area starts as a copy of the first and then gets its own distortion and speed, so
    // the two do not change in step.
    p.WaveParams[1] = p.WaveParams[0];
    p.WaveParams[1].Distortion = 4;
    p.WaveParams[1].Speed = 17;
    const QString a = box.path("pics/two.kvp");
    p.SaveToFile(a);

    for (const QStringList &config : {QStringList{"STRETCH=0"}, QStringList{"DIRECTX=1", "IMAGEQUALITY=2"}}) {
        SCOPED_TRACE(config.join(',').toStdString());
        settings({a}, kPlain + config);
        TfmScrSvr w;
        int checked = 0;
        int wrong = 0;
        w.OnFrame = [&](qint64 frames) {
            // Reads back what is really on the screen. Comparing the generator's output with
            // itself would not show a part that was left out when the frame was sent.
            const QImage shown = QGuiApplication::primaryScreen()
                                     ->grabWindow(w.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            QImage expected(shown.size(), QImage::Format_RGB32);
            // The window is black around a frame that does not fill it, so leftovers of the help
            // overlay outside the frame count as errors too.
            expected.fill(Qt::black);
            {
                const QImage &out = w.Generator->GetOutput();
                QPainter ep(&expected);
                if (w.DirectX) {
                    ep.setRenderHint(QPainter::SmoothPixmapTransform);
                    // Rectangle and smoothing must be the ones the window uses, since the
                    // comparison is exact to the pixel.
                    ep.drawImage(DisplayTargetRect(out.size(), shown.size(), true, w.KeepAspect), out);
                } else {
                    ep.drawImage(FramePosition(w.Stretch, w.KeepAspect, shown.size(), out.size()), out);
                }
            }
            ++checked;
            // Wrong frames are counted and judged after the run, so the callback does not break
            // off in the middle of the frame step.
            if (shown != expected)
                ++wrong;
            // Help is on from frame 8 and off again after frame 11. With 16 frames the check
            // covers the time before, during and after it.
            if (frames == 8)
                w.FormKeyDown(Qt::Key_F1); // help on: drawn into the next frames
            if (frames == 11)
                w.FormKeyDown(Qt::Key_F1); // and off again
        };
        ASSERT_TRUE(w.Start());
        // Waits for 16 frames, but gives up after 40 rounds of 20 ms so that a stalled show fails
        // and does not hang.
        for (int i = 0; i < 40 && w.FramesShown() < 16; ++i)
            pump(20);
        EXPECT_GE(checked, 16);
        EXPECT_EQ(wrong, 0);
        w.close();
    }
}

// A start made before the window (its first picture read on a thread) gives the
// frames of a window that makes its start itself: stretched, with ripples, snow
// and rain (which draw random numbers).
TEST_F(PlayerWindow, AStartMadeBeforeTheWindowGivesTheFramesOfOneTheWindowMakes)
{
    const struct {
        const char *name;
        kvtest::ProjectShape shape;
        QStringList config;
    } cases[] = {
        {"stretched", {.width = 200, .height = 150, .waterTop = 90}, {"STRETCH=1", "PROPORTIONAL=1"}},
        {"snow", {.weatherKind = 1}, {"STRETCH=0"}},
        {"rain, stretched out of proportion",
         {.width = 160, .height = 200, .waterTop = 120, .weatherKind = 2},
         {"STRETCH=1", "PROPORTIONAL=0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sea = project("sea.kvp", c.shape);
        settings({sea}, QStringList{"RANDOM=0", "SEQUENTIAL=1", "TRANSITION EFFECT=0", "DURATION=60"} + c.config);
        // Runs the same show with or without a start made before the window and returns copies of
        // its first four frames.
        const auto frames = [&](bool made) {
            kv::FakeClock clock; // the same seeds for both
            kv::setClock(&clock);
            std::vector<QImage> shown;
            {
                TfmScrSvr w;
                w.OnFrame = [&](qint64) {
                    // copy() takes the pixels themselves, so drawing the next frame cannot change
                    // a stored one.
                    if (shown.size() < 4)
                        shown.push_back(w.Generator->GetOutput().copy());
                };
                // The prepared start has to be handed over before Start(), which otherwise makes
                // its own.
                if (made)
                    w.UseStart(TShowStart::Make());
                EXPECT_TRUE(w.Start());
                for (int i = 0; i < 200 && shown.size() < 4; ++i)
                    pump(5);
                w.close();
            }
            // The window has been destroyed at the end of the block above, so it does not outlive
            // the clock it was run with.
            kv::setClock(nullptr);
            return shown;
        };
        const std::vector<QImage> itself = frames(false);
        const std::vector<QImage> before = frames(true);
        ASSERT_EQ(itself.size(), 4u);
        ASSERT_EQ(before.size(), itself.size());
        for (size_t i = 0; i < itself.size(); ++i)
            EXPECT_TRUE(before[i] == itself[i]) << "frame " << i;
        // Guards against an empty proof: two runs of a picture that stands still would also be
        // equal.
        EXPECT_FALSE(itself[0] == itself[3]) << "nothing moves";
    }
}

// The show's settings and first picture may be chosen, and that picture read,
// before the window exists (KVScr does so while the application starts): the
// window then shows the very picture, playlist and first frame it shows when it
// does all of that itself.
TEST_F(PlayerWindow, AStartMadeBeforeTheWindowGivesTheSameFirstFrame)
{
    // The two projects differ just in the third value of their shape, so a frame made from the
    // wrong one does not match.
    const QString a = project("a.kvp", {320, 240, 160});
    const QString b = project("b.kvp", {320, 240, 100});
    const struct {
        const char *name;
        QStringList config;
        QString first; // empty: whichever the shuffle chose
    } cases[] = {
        {"the RUN picture", kPlain + QStringList{"RUN=" + b}, b},
        {"the first of the catalog", kPlain, a},
        {"a shuffled playlist", QStringList{"RANDOM=1", "SEQUENTIAL=0", "STRETCH=0", "TRANSITION EFFECT=0"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings({a, b}, c.config);
        std::unique_ptr<TShowStart> start = TShowStart::Make();
        ASSERT_TRUE(start->Preload);
        // Copied now, because the start object is moved into the window further down.
        const QString chosen = start->FirstFile;
        const QStringList playlist = start->Playlist;
        if (!c.first.isEmpty()) {
            EXPECT_EQ(chosen, c.first);
        }

        // The frame the show starts with: the picture prepared and rippled once.
        TProject p;
        ASSERT_TRUE(p.LoadFromFile(chosen));
        // The same steps as in the show, done without a window. The speed from the settings has to
        // be set before the generator prepares, or the first ripple would differ.
        p.SetSpeed(TConfig().GetSpeed());
        TWaveGenerator g;
        g.SetProject(&p);
        g.Prepare();
        g.NextFrame();
        const QImage expected = g.GetOutput();

        // The prepared start comes first and is used up by the move, so the second round makes its
        // own.
        for (const bool made : {true, false}) {
            SCOPED_TRACE(made ? "start made before" : "start made by the window");
            TfmScrSvr w;
            QImage first;
            w.OnFrame = [&](qint64 frames) {
                // Keeps the first frame alone; later calls must not overwrite it.
                if (frames == 1)
                    first = w.Generator->GetOutput().copy();
            };
            if (made)
                w.UseStart(std::move(start));
            ASSERT_TRUE(w.Start());
            if (made) {
                EXPECT_EQ(w.CurrentFile, chosen);
                EXPECT_EQ(w.Playlist, playlist);
            }
            for (int i = 0; i < 50 && first.isNull(); ++i)
                pump(10);
            ASSERT_FALSE(first.isNull());
            // A window that shuffles for itself may begin with the other picture, and then there
            // is nothing to compare. With the prepared start the file was already checked above,
            // so the comparison does take place.
            if (w.CurrentFile == chosen) {
                EXPECT_EQ(first, expected);
            }
            w.close();
        }
    }
}
