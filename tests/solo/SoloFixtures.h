#pragma once
// Exported standalone screensavers for the tests: a stand-in host (or the built
// SoloScr) with a container of a project and its sound files appended.
#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/media/AudioProbe.h"
#include "player/PlayerFixtures.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace kvtest {

struct SoloSound {
    int mode = 0; // 0 looped, 1 random interval, 2 every minDelay seconds
    int minDelay = 0;
    int maxDelay = 0;
    int hz = 440;
};

// A project file with one water area and the given sound soundSlots, each naming a
// sine wave written beside it; returns the project path and fills 'sounds' with
// the wave files in slot order.
inline QString writeSoloProject(const Sandbox &box, const QString &name, const std::vector<SoloSound> &soundSlots,
                                QStringList &sounds, const ProjectShape &shape = {})
{
    QDir().mkpath(box.path(QStringLiteral("src")));
    TProject p;
    fillTestProject(p, shape);
    p.Title = QStringLiteral("Lake at noon");
    p.Description = QStringLiteral("Reeds and a jetty");
    sounds.clear();
    for (size_t i = 0; i < soundSlots.size(); ++i) {
        const QString wav = box.path(QStringLiteral("src/%1-sound%2.wav").arg(name).arg(i));
        writeSineWave(wav, soundSlots[i].hz, 400);
        SetSoundFileName(p.Sounds[i], wav);
        p.Sounds[i].Mode = soundSlots[i].mode;
        p.Sounds[i].MinDelay = soundSlots[i].minDelay;
        p.Sounds[i].MaxDelay = soundSlots[i].maxDelay;
        sounds << wav;
    }
    const QString path = box.path(QStringLiteral("src/%1.kvp").arg(name));
    p.SaveToFile(path);
    return path;
}

// Writes 'target' as stand-in host bytes followed by a container of 'entries'.
inline QString writeSoloCopy(const Sandbox &box, const QString &target, const QStringList &entries)
{
    const QByteArray hostBytes = QByteArray(1, '\x7f') + "ELF host " + QByteArray(500, 'H');
    const QString host = box.writeFile(QStringLiteral("host.bin"), hostBytes);
    AppendFiles(host, target, entries);
    return target;
}

// Every "solo-*" folder anywhere below the temporary folder (the private folder is
// one level down).
inline QStringList allSoloScratch(const Sandbox &box)
{
    QStringList found;
    QDirIterator it(box.path(QStringLiteral("tmp")), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (QFileInfo(p).fileName().startsWith(QStringLiteral("solo-")))
            found << p;
    }
    return found;
}

} // namespace kvtest
