#include "engine/uKVProject.h"

#include "engine/uConfig.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

TProject::TProject()
{
    CreateParts();
}

TProject::~TProject()
{
    FreeParts();
}

void TProject::CreateParts()
{
    Loaded = false;
    Picture = QImage();
    Thumbnail = QImage();
    Mask = QImage();
    WaveParams = {};
    Weather = {};
}

void TProject::FreeParts()
{
    Picture = QImage();
    Thumbnail = QImage();
    Mask = QImage();
    WaveParams = {};
    Weather = {};
}

int TProject::GetSoundCount() const
{
    for (int i = 0; i < kSoundSlots; ++i)
        if (Sounds[i].NameLength == 0)
            return i;
    return kSoundSlots;
}

QString TProject::GetSoundPath(const QString &name)
{
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(u':'))
        return name;
    return GetCommonDir() + QStringLiteral("Sounds/") + name;
}

QString SoundFileName(const TSoundRecord &rec)
{
    return kv::fromAnsi(rec.NameChars, rec.NameLength);
}

void SetSoundFileName(TSoundRecord &rec, const QString &name)
{
    const QByteArray bytes = kv::toAnsi(name.left(255));
    std::memset(rec.NameChars, 0, sizeof rec.NameChars);
    std::memcpy(rec.NameChars, bytes.constData(), static_cast<size_t>(bytes.size()));
    rec.NameLength = static_cast<uint8_t>(bytes.size());
}

// Loading and saving are implemented with the project file reader and writer.
bool TProject::LoadFromFile(const QString &)
{
    return false;
}

bool TProject::LoadHeader(const QString &)
{
    return false;
}

void TProject::Save()
{
    if (FileName.isEmpty())
        return;
    SaveToFile(FileName);
    HasFile = true;
    if (AddToPlaylist)
        AddToCatalog();
}

void TProject::SaveToFile(const QString &)
{
    throw kv::Error(QStringLiteral("Saving projects is not available yet"));
}

void TProject::AddToCatalog()
{
    TConfig config;
    if (!HasFile)
        throw kv::Error(QStringLiteral("Not saved yet"));
    config.AddToCatalog(FileName);
    config.UpdateFile();
}
