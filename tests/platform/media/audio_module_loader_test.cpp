// Finding and loading the audio module: where it is looked for, and that a file
// which is missing, no library, or another library is passed over with its reason.
#include "platform/media/AudioModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

QString builtModule()
{
    return QDir::cleanPath(qEnvironmentVariable("KV_BINARY_DIR") + QStringLiteral("/bin/libkv_media_audio.so"));
}

// The file of the C library, a library that is loaded and is not the module.
QString otherLibrary()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&std::fclose), &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

} // namespace

TEST(AudioModuleLoader, LooksBesideTheProgramThenInTheBuildThenInTheWindowsFolder)
{
    QTemporaryDir windows;
    ASSERT_TRUE(windows.isValid());
    qputenv("KV_WINDOWS_DIR", QFile::encodeName(windows.path()));
    qunsetenv("KV_MEDIA_AUDIO_MODULE");
    const QString file = QStringLiteral("/libkv_media_audio.so");
    const QString here = QDir::cleanPath(QCoreApplication::applicationDirPath() + file);
    EXPECT_EQ(kv::audioModuleCandidates(), (QStringList{here, builtModule(), QDir::cleanPath(windows.path() + file)}));

    // The override is the only place then.
    qputenv("KV_MEDIA_AUDIO_MODULE", "/somewhere/else/audio.so");
    EXPECT_EQ(kv::audioModuleCandidates(), QStringList{QStringLiteral("/somewhere/else/audio.so")});
    qunsetenv("KV_MEDIA_AUDIO_MODULE");
    qunsetenv("KV_WINDOWS_DIR");
}

TEST(AudioModuleLoader, LoadsTheFirstFileThatIsTheModuleAndTellsWhyNoneWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing/libkv_media_audio.so"));
    const QString text = dir.filePath(QStringLiteral("libkv_media_audio.so"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a shared library\n");
    }
    const QString folder = dir.path(); // a folder in the module's place
    const QString other = otherLibrary();
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(QFile::exists(builtModule()));

    struct Case {
        const char *name;
        QStringList candidates;
        QString loaded;   // the file loaded; empty: none
        QStringList said; // what the reason names
    };
    const Case cases[] = {
        {"nothing there", {missing, folder}, {}, {QStringLiteral("was not found"), missing, folder}},
        {"not a library", {missing, text}, {}, {QStringLiteral("cannot be loaded"), text}},
        {"another library", {other}, {}, {QStringLiteral("is not the audio module"), other}},
        {"the module after files that fail", {missing, text, other, builtModule()}, builtModule(), {}},
        {"the first module wins", {builtModule(), text}, builtModule(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const kv::AudioModuleLoad load = kv::loadAudioModule(c.candidates);
        if (c.loaded.isEmpty()) {
            EXPECT_EQ(load.module, nullptr);
            for (const QString &part : c.said)
                EXPECT_TRUE(load.error.contains(part)) << load.error.toStdString() << " lacks " << part.toStdString();
        } else {
            EXPECT_NE(load.module, nullptr) << load.error.toStdString();
            EXPECT_EQ(load.path, c.loaded);
        }
    }
}
