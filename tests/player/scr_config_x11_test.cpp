// KVScr's settings window on a private X server: "/c" opens it, a package installed
// meanwhile shows up in its grid, Enter saves the grid's order, a second start ends
// at once, a copy named like an .exe opens it too; and a click made while the list
// loads waits until the list is complete.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/Folders.h"
#include "platform/core/UiFont.h"
#include "platform/core/UiSeam.h"
#include "player/uInstallSamples.h"
#include "player/uProjectInstall.h"
#include "player/uScrConfig.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Asks xdotool for the visible windows whose name matches the pattern, a regular expression, and
// returns their ids, one per output line. No match gives an empty list, so a caller can poll it;
// the newline after the last id adds no empty entry because empty parts are skipped.
QStringList windowsNamed(const QString &pattern)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// One xdotool command does both steps: --sync waits until the window has the focus, so the key
// that follows goes to it. The call returns when xdotool ends; the program may act on the key
// later, so callers wait for its effect.
void pressEnterIn(const QString &window)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                  QStringLiteral("key"), QStringLiteral("Return")});
}

// The settings window's area of the screen.
QImage grabWindow(const QString &window)
{
    return kvtest::grabScreen().copy(kvtest::windowGeometry(window));
}

class SettingsWindowX11 : public ::testing::Test {
protected:
    // A failed check here skips the test body, but TearDown still runs. The platform must be xcb
    // because xdotool finds and drives X windows only.
    void SetUp() override
    {
        kvtest::useLeakSuppressions(__FILE__);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(QFile::exists(kvtest::kvscrProgram()));
        kv::ensureFolder(SamplesFolder());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body with its programs still running, so both are ended
        // here. On the normal way they have ended already and the loop does nothing.
        for (QProcess *p : {&settings, &other})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    // Saves a small picture under the samples folder and returns its full path, which is also the
    // key of its catalog entry.
    QString project(const QString &name, const QString &title)
    {
        TProject p;
        kvtest::ProjectShape s;
        s.width = 160;
        s.height = 120;
        s.waterTop = 60;
        kvtest::fillTestProject(p, s);
        p.Title = title;
        const QString path = SamplesFolder() + name;
        p.SaveToFile(path);
        return path;
    }
    // Polls for up to 10 s and returns an empty string if no window came, so callers have to check
    // the result. Ids in 'besides' do not count: that is how a second window with the same title
    // is told from the first.
    QString waitForWindow(const QString &pattern, const QStringList &besides = {})
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString &w : windowsNamed(pattern))
                    if (!besides.contains(w))
                        found = w;
                return !found.isEmpty();
            },
            10000);
        return found;
    }

    // Declared before the processes and so destroyed after them.
    kvtest::Sandbox box;
    QProcess settings;
    QProcess other;
};

} // namespace

TEST_F(SettingsWindowX11, OpensAtASizeThatShowsAllItsContent)
{
    settings.setProcessChannelMode(QProcess::ForwardedChannels);
    settings.start(kvtest::kvscrProgram(), {QStringLiteral("/c")});
    ASSERT_TRUE(settings.waitForStarted(5000));
    const QString window = waitForWindow(QStringLiteral("^Screensaver Settings$"));
    ASSERT_FALSE(window.isEmpty());
    // A window can be found before its layout has settled, so its size is read a little later.
    QTest::qWait(300);
    const QSize opened = kvtest::windowGeometry(window).size();
    settings.kill();
    settings.waitForFinished(5000);

    // What the window needs, with the font the program sets.
    ASSERT_TRUE(kv::initUiFont());
    // Never shown, only asked for its size. It is made after the font is set, as the hint depends
    // on the font its texts are measured with.
    TfmScrConfig probe;
    const QSize need = probe.sizeHint();
    EXPECT_GE(opened.width(), need.width()) << opened.width() << "x" << opened.height();
    EXPECT_GE(opened.height(), need.height()) << opened.width() << "x" << opened.height();
}

TEST_F(SettingsWindowX11, ShowsAnInstalledPackageAndEnterSavesTheGridsOrder)
{
    const QString a = project("a.kvp", "First lake");
    const QString b = project("b.kvp", "Second lake");
    // The catalog order is the reverse of the file names, b before a, so a grid that sorted its
    // rows would fail the comparison at the end.
    box.writeFile("Windows/Kelvara.ini", ("[CATALOG]\r\n" + b + "=1\r\n" + a + "=0\r\n").toUtf8());

    settings.setProcessChannelMode(QProcess::ForwardedChannels);
    settings.start(kvtest::kvscrProgram(), {QStringLiteral("/c")});
    ASSERT_TRUE(settings.waitForStarted(5000));
    const QString window = waitForWindow(QStringLiteral("^Screensaver Settings$"));
    ASSERT_FALSE(window.isEmpty());
    QTest::qWait(300);
    // The picture to compare with later. It is taken after the wait, since rows still being
    // painted would look like the change the test waits for.
    const QImage before = grabWindow(window);

    // A second start ends at once while the window is open.
    other.start(kvtest::kvscrProgram(), {QStringLiteral("/c")});
    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(windowsNamed(QStringLiteral("^Screensaver Settings$")).size(), 1);

    // A package installed meanwhile appears as the third row.
    TProject made;
    // Made outside the samples folder, so only the installation can bring it there.
    kvtest::fillTestProject(made, {});
    made.Title = QStringLiteral("Packaged lake");
    kv::ensureFolder(box.path(QStringLiteral("made")));
    made.SaveToFile(box.path(QStringLiteral("made/c.kvp")));
    // The package is one line with the file name to install under, then the bytes of the project.
    // That name, Third.kvp, differs from c.kvp, so the path expected below can only come from the
    // package.
    const QString pkg = box.writeFile(QStringLiteral("Downloads/c.kvi"),
                                      "Third.kvp\n" + kvtest::Sandbox::readFile(box.path(QStringLiteral("made/c.kvp"))));
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(kvtest::kvscrProgram(), {pkg});
    ASSERT_TRUE(other.waitForStarted(5000));
    const QString installer = waitForWindow(QStringLiteral("^Kelvara Screen Saver$"));
    ASSERT_FALSE(installer.isEmpty());
    pressEnterIn(installer);
    // The question and the result have the same title. Without leaving out the first id, the wait
    // could return the question's window while it is still closing.
    const QString done = waitForWindow(QStringLiteral("^Kelvara Screen Saver$"), {installer});
    ASSERT_FALSE(done.isEmpty()); // "Add picture successful."
    pressEnterIn(done);
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitCode(), 0);
    const QString third = SamplesFolder() + QStringLiteral("Third.kvp");
    QImage after;
    // The assignment inside the condition keeps the very picture that differed. Images of
    // different size are unequal too, so the size check after it shows that the content changed
    // and not the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (after = grabWindow(window)) != before; }, 10000));
    EXPECT_EQ(after.size(), before.size());

    // Enter in the settings window is "OK": the grid's order is saved and the program ends.
    pressEnterIn(window);
    // The catalog is read only after the program has ended, when its saving is finished.
    ASSERT_TRUE(settings.waitForFinished(10000));
    EXPECT_EQ(settings.exitCode(), 0);
    QStringList catalog;
    TConfig().GetCatalog(catalog);
    // The two old entries keep order and marks; the installed one comes last with nothing after
    // its "=", neither 1 nor 0. The run file is then b, the one entry with a 1.
    EXPECT_EQ(catalog, (QStringList{b + "=1", a + "=0", third + "="}));
    EXPECT_EQ(TConfig().GetRunFile(), b);
}

TEST_F(SettingsWindowX11, ACopyNamedLikeAnExeOpensTheWindowWithTheSettingsSwitch)
{
    // Starts from an empty settings file, so that anything written before the end would show.
    box.writeFile("Windows/Kelvara.ini", "");
    const QString exe = box.path(QStringLiteral("KVScr2.exe"));
    ASSERT_TRUE(QFile::copy(kvtest::kvscrProgram(), exe));
    // This replaces the whole set of permissions; without the owner's execute right the copy could
    // not be started.
    ASSERT_TRUE(QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    settings.setProcessChannelMode(QProcess::ForwardedChannels);
    settings.start(exe, {QStringLiteral("/C")});
    ASSERT_TRUE(settings.waitForStarted(5000));
    const QString window = waitForWindow(QStringLiteral("^Screensaver Settings$"));
    ASSERT_FALSE(window.isEmpty());
    // Escape is "Close": nothing is written.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                  QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(settings.waitForFinished(10000));
    EXPECT_EQ(settings.exitCode(), 0);
    EXPECT_EQ(kvtest::Sandbox::readFile(TConfig::DefaultFileName()), QByteArray());
}

TEST_F(SettingsWindowX11, AClickDuringLoadingWaitsForTheCompleteList)
{
    // Here the window lives in the test's own process, because the test needs its load hook and
    // its rows.
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    const QString a = project("a.kvp", "A");
    const QString b = project("b.kvp", "B");
    const QString c = project("c.kvp", "C");
    box.writeFile("Windows/Kelvara.ini", "");
    TfmScrConfig w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(200);

    // Where row 0's mark will be once the list is loaded.
    const QPoint mark = w.sgCatalogList->viewport()->mapToGlobal(QPoint(9, 35));
    QStringList during;
    // The hook runs inside the load, after a header is read and before its row is added: "1:0:0"
    // is one header read, no rows yet, Apply disabled.
    w.OnHeaderRead = [&](int done) {
        if (done == 1) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(mark.x()), QString::number(mark.y()),
                               QStringLiteral("click"), QStringLiteral("1")});
            // A plain sleep, not qWait: qWait would run the event loop and deliver the click
            // itself, which is what the load must not do.
            QThread::msleep(300); // the click reaches the program's queue
        }
        during << QStringLiteral("%1:%2:%3").arg(done).arg(w.Rows.Count()).arg(w.btnApply->isEnabled());
    };
    TConfig writer;
    for (const QString &p : {a, b, c})
        writer.SetCatalogValue(p, QStringLiteral("1"));
    writer.UpdateFile();
    // Called directly, so the load is over when the call returns and 'during' is complete.
    w.AppMessage(kReloadCatalogMessage, kReloadCatalogParam, kReloadCatalogParam);
    w.OnHeaderRead = nullptr;

    // Nothing acted while the headers were read; then the click toggles row 0.
    EXPECT_EQ(during, (QStringList{"1:0:0", "2:1:0", "3:2:0"}));
    // The wait runs the event loop, which now delivers the click. All three entries were written
    // with 1, so a 0 in row 0 proves the click was kept and hit the right row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Rows.Count() == 3 && !w.Rows[0].Mark(); }, 5000));
    EXPECT_EQ(w.Rows.Entries(), (QStringList{a + "=0", b + "=1", c + "=1"}));
    kv::setUi(nullptr);
}
