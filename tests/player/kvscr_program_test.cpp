// What the KVScr program does for its modes, run as a separate process.
#include "platform/core/WindowClass.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The path starts from the folder of the test's own binary, so the working directory does not
// matter. It keeps its ".." parts, which is why the tests that link to the program resolve it
// first.
QString kvscr()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/KVScr");
}

// The code is the program's exit code, -1 when it did not start or finish in time, or -2 when it
// crashed. Exit codes on Unix are 0 to 255, so the negative values cannot be mistaken for one.
struct Outcome {
    int code = -1;
    QByteArray err;
    QByteArray out;
};

// Runs the program to its end and blocks meanwhile. The default arguments are evaluated anew at
// each call, so a changed environment of the test process reaches the child.
Outcome run(const QStringList &args, const QString &program = kvscr(),
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    // This is also false when the program could not be started. The early return leaves both
    // outputs empty, even if the program had written something before it was killed.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // QProcess defines the exit code only for a normal exit, so a crash gets its own value.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = p.readAllStandardError();
    r.out = p.readAllStandardOutput();
    return r;
}

} // namespace

// A settings window stays open until it is closed, so each case waits for its window class to
// answer, checks that the process still runs, and kills it.
TEST(KVScrProgram, SettingsSwitchAndNoArgumentOpenTheSettingsWindow)
{
    kvtest::Sandbox box;
    ASSERT_TRUE(QFile::exists(kvscr()));
    // ("/install" seeds the settings: install_samples_test.cpp)
    const QString exe = box.path("KVScr2.EXE");
    // The link runs the same binary under a name ending in .EXE. Its target is the resolved
    // absolute path, so it does not depend on the link's own folder.
    ASSERT_TRUE(QFile::link(QFileInfo(kvscr()).canonicalFilePath(), exe));
    struct Case {
        QStringList args;
        QString program;
    };
    // Only the last row uses the .EXE name: "/x" under the plain name would end at once, as the
    // next test shows.
    for (const Case &c : {Case{{}, kvscr()}, Case{{"/c"}, kvscr()}, Case{{"/c:1234"}, kvscr()},
                          Case{{"/x"}, exe}}) {
        const std::string what = c.program.toStdString() + " " + c.args.join(' ').toStdString();
        QProcess p;
        p.start(c.program, c.args);
        ASSERT_TRUE(p.waitForStarted(5000)) << what;
        // The window is up once its class answers on the window-class channel.
        EXPECT_TRUE(QTest::qWaitFor([] { return kv::findWindowClass(QStringLiteral("TfmScrConfig")); }, 10000))
            << what << ": " << p.readAllStandardError().constData();
        EXPECT_EQ(p.state(), QProcess::Running) << what;
        p.kill();
        p.waitForFinished(5000);
        // The next case looks for the same class, so a window still answering from this one would
        // let it pass wrongly. Hence the fatal check.
        ASSERT_TRUE(QTest::qWaitFor([] { return !kv::findWindowClass(QStringLiteral("TfmScrConfig")); }, 5000));
    }
}

// An exit code of 0 also rules out a hang and a crash, which run() reports as -1 and -2.
TEST(KVScrProgram, UnknownSwitchesAndThePasswordChangeEndQuietly)
{
    kvtest::Sandbox box;
    for (const QStringList &args : {QStringList{"/x"}, QStringList{"-INSTALL"}, QStringList{"AB", "12"},
                                    QStringList{"/a", "1234"}, QStringList{"A"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
    // (under a name ending in .EXE an unknown switch leads to the settings window: above)
}

TEST(KVScrProgram, WithoutAnXDisplayTheWindowedModesSaySoAndFail)
{
    kvtest::Sandbox box;
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // Qt chooses its platform from these variables, so those of the desktop running the test must
    // not reach the child.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
        bare.remove(QString::fromLatin1(name));
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> env;
    };
    const Case cases[] = {
        {"no display at all", {}},
        {"X11 asked for, no display", {{"QT_QPA_PLATFORM", "xcb"}}},
        {"a display where no server answers", {{"DISPLAY", ":64999"}}},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case: DISPLAY from one row must not leak into another.
        QProcessEnvironment env = bare;
        for (const auto &[name, value] : c.env)
            env.insert(name, value);
        for (const QStringList &args : {QStringList{"/s"}, QStringList{"/p", "1234"}, QStringList{"/c"}}) {
            const Outcome r = run(args, kvscr(), env);
            const std::string what = std::string(c.what) + ": " + args.join(' ').toStdString();
            // A crash is tested apart because -2 would satisfy the "not 0" check below. A hang
            // gives -1 and passes both code checks, but its error text is empty, so the message
            // check catches it.
            EXPECT_NE(r.code, -2) << what << " crashed: " << r.err.constData();
            EXPECT_NE(r.code, 0) << what;
            EXPECT_TRUE(r.err.contains("no X display")) << what << ": " << r.err.constData();
        }
    }
}

TEST(KVScrProgram, HelpSwitchesListEverySwitchAndEnd)
{
    kvtest::Sandbox box;
    const QString exe = box.path("KVScr2.EXE");
    ASSERT_TRUE(QFile::link(QFileInfo(kvscr()).canonicalFilePath(), exe));
    struct Row {
        QStringList args;
        QString program;
    };
    // Under a name ending in .EXE too: the help is all, no settings window follows.
    for (const Row &r : {Row{{"--help"}, kvscr()}, Row{{"-h"}, kvscr()}, Row{{"/?"}, kvscr()},
                         Row{{"--HELP"}, exe}, Row{{"-H", "12"}, exe}}) {
        SCOPED_TRACE((r.args.join(' ') + " @ " + r.program).toStdString());
        const Outcome o = run(r.args, r.program);
        EXPECT_EQ(o.code, 0);
        EXPECT_TRUE(o.err.isEmpty()) << o.err.constData();
        // One line per switch, each naming it first.
        const QList<QByteArray> lines = o.out.split('\n');
        // Matching is case-sensitive and looks only at the start of a line, after its indentation.
        // A switch mentioned later in another line's description is therefore not counted, while a
        // missing or doubled entry gives 0 or 2 and fails.
        for (const char *sw : {"/S", "/P <window id>", "/C", "/A <window id>", "/INSTALL", "<package>.kvi",
                               "--help, -h, /?"}) {
            int found = 0;
            for (const QByteArray &l : lines)
                found += l.trimmed().startsWith(sw);
            EXPECT_EQ(found, 1) << sw << "\n" << o.out.constData();
        }
        EXPECT_TRUE(o.out.contains("0x")) << "the preview takes hexadecimal window ids";
    }
}
