/*
 * Unpacks the container behind the program file into a private folder and ties the project's sound
 * slots to the unpacked files. The scratch object must live as long as those files are in use.
 * ExtractSoloData comes first, then the caller loads the project, and AssignSlotFiles finishes
 * with the entry count.
 */
#include "solo/uSoloData.h"

#include "engine/uCommonConst.h"
#include "engine/uCommonUtil.h"
#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "platform/core/RunFolder.h"

TSoloScratch::TSoloScratch() : m_dir(std::make_unique<kv::RunFolder>(GetTempDir(), QStringLiteral("solo-"))) {}

TSoloScratch::~TSoloScratch() = default;

QString TSoloScratch::Folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QString TSoloScratch::ProjectPath() const
{
    return Folder() + QStringLiteral("~KVTemp.KVP");
}

QString TSoloScratch::SoundPath(int entry) const
{
    return Folder() + QStringLiteral("~KVSnd%1.wav").arg(entry);
}

void TSoloScratch::Remove()
{
    m_dir.reset();
}

TSoloExtract ExtractSoloData(const QString &ownFile, const TSoloScratch &scratch, bool withSounds, int &entryCount)
{
    entryCount = 0;
    // Position n in this list receives entry n + 1: the project first, then "~KVSnd2.wav" for
    // entry 2 and so on, nine targets at most.
    QStringList targets{scratch.ProjectPath()};
    if (withSounds)
        for (int entry = 2; entry <= kSoloMaxEntries; ++entry)
            targets << scratch.SoundPath(entry);
    // Locating the entries first tells a damaged container (a count or size that
    // runs past the data: kv::Error) from a file that carries none.
    const std::optional<QList<ContainerEntry>> entries = LocateContainerEntries(ownFile, targets.size());
    if (!entries)
        return TSoloExtract::NoContainer;
    qint64 offset = 0;
    int32_t count = 0;
    if (!FindMarker(ownFile, offset, count))
        return TSoloExtract::NoContainer;
    // This is the stated count, so it may exceed the number of files extracted, for instance when
    // sounds were not asked for.
    entryCount = count;
    ExtractEntries(ownFile, *entries, targets);
    return TSoloExtract::Done;
}

void AssignSlotFiles(TProject &project, const TSoloScratch &scratch, int entryCount)
{
    const int used = project.GetSoundCount();
    for (int i = 0; i < used; ++i) {
        // With 3 entries, slots 0 and 1 take entries 2 and 3; slot 2 would need entry 4 and gets
        // an empty name.
        if (entryCount > 1 && i + 2 <= entryCount)
            SetSoundFileName(project.Sounds[size_t(i)], scratch.SoundPath(i + 2));
        else
            SetSoundFileName(project.Sounds[size_t(i)], QString());
    }
}
