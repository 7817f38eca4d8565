// KVScr starts quietly: a show with music, started without XDG_RUNTIME_DIR and
// without logging rules of the user's, writes nothing on standard error.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "platform/core/Folders.h"
#include "platform/media/AudioProbe.h"
#include "support/Sandbox.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// The show runs as a child process in a sandbox whose settings name one picture and one MP3. Its
// standard output tells when the first frame is up; its standard error is collected until after
// the exit and must then be empty.
TEST(KVScrQuietStart, ShowWithMusicWritesNothingOnStandardError)
{
    // The show is ended through xdotool, which sends its keys to an X server.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg makes the test's MP3 file";

    kvtest::Sandbox box;
    kv::ensureFolder(box.path("pics"));
    const QString pic = kvtest::writeTestProject(box.path("pics/a.kvp"));
    // An MP3 file as encoders usually write them (with a gapless-playback header).
    const QString wav = box.path("tone.wav");
    const QString mp3 = box.path("tone.mp3");
    kvtest::writeSineWave(wav, 440, 3000, 44100, 2);
    // A result of 0 covers every failure: QProcess::execute gives a negative value when the
    // program cannot start or crashes.
    ASSERT_EQ(QProcess::execute(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                         QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
                                         QStringLiteral("libmp3lame"), mp3}),
              0);
    box.writeFile("Windows/Kelvara.ini", "[CATALOG]\r\n" + QFile::encodeName(pic) + "=\r\n[MUSICLIST]\r\n" +
                                             QFile::encodeName(mp3) +
                                             "=\r\n[CONFIG]\r\nRANDOM=0\r\nTRANSITION EFFECT=0\r\nMUSIC=1\r\n"
                                             "SOUND=0\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.insert(QStringLiteral("KV_REPORT_FRAMES"), QStringLiteral("1"));
    // Sanitizer builds: a buffer the desktop bus library never frees is not ours.
    if (qEnvironmentVariableIsEmpty("LSAN_OPTIONS"))
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=") + QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                       QStringLiteral("/lsan.supp"));
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(kvtest::kvscrProgram(), {QStringLiteral("/s")});
    ASSERT_TRUE(show.waitForStarted(5000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // The report may arrive split over two reads, so the output is gathered before it is searched.
    // The loop also stops after 10 s or once the show has ended, and the check below then fails.
    while (!out.contains("first frame") && t.elapsed() < 10000 && show.state() == QProcess::Running) {
        show.waitForReadyRead(100);
        out += show.readAllStandardOutput();
    }
    // The streamed message is evaluated only on failure, so a passing check leaves standard error
    // unread for the final check.
    ASSERT_TRUE(out.contains("first frame")) << show.readAllStandardError().constData();
    // The music decodes and plays for a while.
    QTest::qWait(1500);
    // If the key does not arrive, the wait on the next line times out.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(show.waitForFinished(5000));
    EXPECT_EQ(show.exitCode(), 0);
    // Read after the exit, so that messages written while shutting down count too.
    const QByteArray err = show.readAllStandardError();
    EXPECT_TRUE(err.isEmpty()) << err.constData();
}
