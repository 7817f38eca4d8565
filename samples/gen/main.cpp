// kv_samplegen: makes the sample content of the suite.
//   kv_samplegen --out DIR            DIR/Files/<name>.kvp, DIR/Sounds/<effect>.wav, DIR/music.wav
//   kv_samplegen --png DIR [NAME...]  pictures and masks as PNG files, for looking at them
#include "Scenes.h"
#include "Synth.h"

#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "platform/core/Folders.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace samplegen;

namespace {

// Copies the sample field by field into a fresh project and writes that; the sample itself stays
// unchanged.
void saveProject(const Sample &s, const QString &path)
{
    TProject p;
    p.Picture = s.picture;
    p.Mask = s.mask;
    p.WaveParams = s.waves;
    p.Weather = s.weather;
    p.Title = s.title;
    p.Description = s.description;
    // Ends at whichever runs out first, the sample's sounds or the project's slots. Sounds beyond
    // kSoundSlots are dropped, and slots without a sound keep the defaults of a new TProject.
    for (size_t i = 0; i < s.sounds.size() && i < size_t(kSoundSlots); ++i) {
        SetSoundFileName(p.Sounds[i], s.sounds[i].file);
        p.Sounds[i].Mode = s.sounds[i].mode;
        p.Sounds[i].MinDelay = s.sounds[i].minDelay;
        p.Sounds[i].MaxDelay = s.sounds[i].maxDelay;
    }
    // Set by hand, because the content was filled in here and not read by a load.
    p.Loaded = true;
    p.SaveToFile(path);
}

void savePng(const QImage &img, const QString &path)
{
    // QImage::save reports failure through its result alone, so it is turned into an exception
    // that main prints before it returns 1.
    if (!img.save(path, "PNG"))
        throw kv::Error(QStringLiteral("Cannot write %1").arg(path));
}

// Returns 2, which lets a build script tell a wrong command line from a failure while writing (1).
int usage()
{
    std::fprintf(stderr, "usage: kv_samplegen --out DIR | --png DIR [NAME...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QGuiApplication, which chooses its platform plugin while it is
    // constructed. With "offscreen" the tool runs on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    try {
        const QString mode = args.takeFirst();
        const QString dir = args.takeFirst() + u'/';
        // Names limit the pictures in both modes. With --out the effects and the music are still
        // written in full.
        QStringList names = args.isEmpty() ? sampleNames() : args;
        if (mode == QLatin1String("--png")) {
            kv::ensureFolder(dir);
            for (const QString &name : names) {
                const Sample s = makeSample(name);
                savePng(s.picture, dir + name + QStringLiteral(".png"));
                savePng(s.mask, dir + name + QStringLiteral("-mask.png"));
                std::printf("%s\n", qPrintable(name));
            }
            return 0;
        }
        // Tested before the first folder is made, so a mistyped mode leaves the disk untouched.
        if (mode != QLatin1String("--out"))
            return usage();
        kv::ensureFolder(dir + QStringLiteral("Files"));
        kv::ensureFolder(dir + QStringLiteral("Sounds"));
        for (const QString &name : names)
            saveProject(makeSample(name), dir + QStringLiteral("Files/") + name + QStringLiteral(".kvp"));
        for (const QString &effect : effectNames())
            writeWav(dir + QStringLiteral("Sounds/") + effect + QStringLiteral(".wav"), makeEffect(effect));
        writeWav(dir + QStringLiteral("music.wav"), makeMusic());
        return 0;
    } catch (const kv::Error &e) {
        // Both handlers fall through to the return of 1. Files written before the failure stay
        // where they are.
        std::fprintf(stderr, "kv_samplegen: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kv_samplegen: %s\n", e.what());
    }
    return 1;
}
