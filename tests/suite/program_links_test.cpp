// What the six programs load at start: none of them links Qt Multimedia (and
// the score of libraries behind it); that comes with the audio module, which
// the players load when something plays. Nor Qt Network (and the Kerberos and
// proxy libraries behind it): windows post each other messages over plain
// sockets.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace {

// The shared libraries the dynamic loader brings in for 'file', as ldd lists them.
QString sharedLibraries(const QString &file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit || ldd.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

} // namespace

TEST(ProgramLinks, NoProgramLinksQtMultimediaOrQtNetworkOnlyTheAudioModuleLinksMultimedia)
{
    const QString bin = qEnvironmentVariable("KV_BINARY_DIR") + QStringLiteral("/bin/");
    const QString multimedia = QStringLiteral("libQt6Multimedia.so");

    const QString module = sharedLibraries(bin + QStringLiteral("libkv_media_audio.so"));
    EXPECT_TRUE(module.contains(multimedia)) << module.toStdString();

    for (const char *program : {"KVScr", "SylvarnStudio", "KVCreatorPro", "KVCSaver", "GuiForge", "SoloScr"}) {
        SCOPED_TRACE(program);
        const QString libraries = sharedLibraries(bin + QLatin1String(program));
        ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Widgets.so"))) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(multimedia)) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Network.so"))) << libraries.toStdString();
    }
}
