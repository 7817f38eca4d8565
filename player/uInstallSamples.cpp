#include "player/uInstallSamples.h"

#include "engine/uConfig.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFile.h"

namespace {

const char *const kSampleNames[] = {"sunsetlake",    "cascadingwaterfall", "whitesandybeach", "snowymountainlake",
                                    "waterfallpond", "winterlake",         "tranquilgarden"};

} // namespace

QString SamplesFolder()
{
    return GetCommonDir() + QStringLiteral("Files/");
}

QStringList SampleProjectPaths()
{
    const QString folder = SamplesFolder();
    QStringList paths;
    for (const char *name : kSampleNames)
        paths << folder + QLatin1String(name) + QStringLiteral(".kvp");
    return paths;
}

QString DefaultMusicPath()
{
    return GetCommonDir() + QStringLiteral("music.mp3");
}

void InstallSamples()
{
    // The music list is looked at in the file itself: only an empty list gets the
    // default music, so a list the user made is never touched.
    {
        kv::IniFile ini(TConfig::DefaultFileName());
        if (ini.readSection(QStringLiteral("MUSICLIST")).isEmpty()) {
            ini.writeString(QStringLiteral("MUSICLIST"), DefaultMusicPath(), QString());
            kv::ensureFolder(kv::extractFilePath(ini.fileName()));
            ini.updateFile();
        }
    }
    // A sample already in the playlist keeps its place and is enabled again.
    TConfig config;
    for (const QString &path : SampleProjectPaths())
        config.AddToCatalog(path);
    config.UpdateFile();
}
