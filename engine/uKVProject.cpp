#include "engine/uKVProject.h"

#include "engine/uConfig.h"
#include "engine/uFileIO.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UiSeam.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <new>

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
    m_storedPicture = {};
    m_storedThumbnail = {};
    Picture = QImage();
    Thumbnail = QImage();
    Mask = QImage();
    WaveParams = {};
    Weather = {};
}

void TProject::FreeParts()
{
    m_storedPicture = {};
    m_storedThumbnail = {};
    Picture = QImage();
    Thumbnail = QImage();
    Mask = QImage();
    WaveParams = {};
    Weather = {};
}

void TProject::TakeLoadedContentFrom(TProject &from)
{
    const bool addToPlaylist = AddToPlaylist;
    const int32_t speed = Speed;
    TakeContentFrom(from);
    AddToPlaylist = addToPlaylist;
    Speed = speed;
}

void TProject::TakeContentFrom(TProject &from)
{
    if (&from == this)
        return;
    Loaded = from.Loaded;
    FileName = std::move(from.FileName);
    Picture = std::move(from.Picture);
    Thumbnail = std::move(from.Thumbnail);
    Mask = std::move(from.Mask);
    WaveParams = from.WaveParams;
    Weather = from.Weather;
    Title = std::move(from.Title);
    Description = std::move(from.Description);
    HasFile = from.HasFile;
    AddToPlaylist = from.AddToPlaylist;
    Speed = from.Speed;
    LegacySound = std::move(from.LegacySound);
    Sounds = from.Sounds;
    LoadedSpeeds = from.LoadedSpeeds;
    m_storedPicture = std::move(from.m_storedPicture);
    m_storedThumbnail = std::move(from.m_storedThumbnail);

    from.FreeParts();
    from.CreateParts();
    from.FileName.clear();
    from.Title.clear();
    from.Description.clear();
    from.LegacySound.clear();
    from.HasFile = false;
    from.AddToPlaylist = false;
    from.Speed = 100;
    from.Sounds = {};
    from.LoadedSpeeds = {};
}

int TProject::GetSoundCount() const
{
    for (int i = 0; i < kSoundSlots; ++i)
        if (Sounds[i].NameLength == 0)
            return i;
    return kSoundSlots;
}

namespace {

// The file in 'folder' (ending in '/') named 'bare' with letter case ignored: the
// file of that exact name when there is one, else the first in code-point order
// of the files whose names differ from it only in case; empty when there is none.
QString findIgnoringCase(const QString &folder, const QString &bare)
{
    if (QFileInfo(folder + bare).isFile())
        return folder + bare;
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    for (const QString &candidate : names)
        if (candidate.compare(bare, Qt::CaseInsensitive) == 0)
            return folder + candidate;
    return {};
}

} // namespace

QString TProject::GetSoundPath(const QString &name)
{
    const QString sounds = GetCommonDir() + QStringLiteral("Sounds/");
    const bool windowsPath = name.contains(u'\\') || name.contains(u':');
    if (name.startsWith(u'/') || (!windowsPath && name.contains(u'/')))
        return name; // a path of this system

    if (!windowsPath) {
        // A bare name; projects made on Windows may write it in another case
        // than the file has here.
        if (name.isEmpty() || QFileInfo::exists(sounds + name))
            return sounds + name;
        const QString found = findIgnoringCase(sounds, name);
        return found.isEmpty() ? sounds + name : found;
    }

    // A path on the Windows machine the project was made on ("C:\...\Bird1.wav"):
    // its file is looked for by its bare name in the shared sounds folder; when
    // it is not there the name stays as stored.
    const qsizetype cut = std::max({name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'), name.lastIndexOf(u':')});
    const QString bare = kv::safeFileName(name.mid(cut + 1));
    if (bare.isEmpty())
        return name;
    const QString found = findIgnoringCase(sounds, bare);
    return found.isEmpty() ? name : found;
}

QString SoundFileName(const TSoundRecord &rec)
{
    return kv::from8Bit(rec.NameChars, rec.NameLength);
}

void SetSoundFileName(TSoundRecord &rec, const QString &name)
{
    // 255 characters at most, and as many whole characters as fit in the 255 bytes
    // when the name is stored as UTF-8.
    QString kept = name.left(255);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    QByteArray bytes = kv::to8Bit(kept);
    while (bytes.size() > 255) {
        kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() && kept.at(kept.size() - 2).isHighSurrogate() ? 2 : 1);
        bytes = kv::to8Bit(kept);
    }
    std::memset(rec.NameChars, 0, sizeof rec.NameChars);
    std::memcpy(rec.NameChars, bytes.constData(), static_cast<size_t>(bytes.size()));
    rec.NameLength = static_cast<uint8_t>(bytes.size());
}

bool TProject::PictureUnchangedSinceLoad() const
{
    return m_storedPicture.matches(Picture);
}

bool TProject::ThumbnailUnchangedSinceLoad() const
{
    return m_storedThumbnail.matches(Thumbnail);
}

namespace {

// Runs a read of a project file and tells how it ended: a TLoadError says why, any
// other error means the content is damaged.
TLoadOutcome loadOutcome(const std::function<void()> &read)
{
    try {
        read();
        return {};
    } catch (const TLoadError &e) {
        return {e.result(), e.message()};
    } catch (const kv::Error &e) {
        return {TLoadResult::Damaged, e.message()};
    } catch (const std::bad_alloc &) {
        return {TLoadResult::OutOfMemory, QStringLiteral("Not enough memory to load the project")};
    } catch (const std::exception &e) {
        return {TLoadResult::Damaged, QString::fromLocal8Bit(e.what())};
    }
}

} // namespace

TLoadOutcome TProject::TryLoadFromFile(const QString &path)
{
    // The former content is discarded first, also when the load then fails.
    FreeParts();
    CreateParts();
    TFileLoader loader;
    const TLoadOutcome failed = loadOutcome([&] {
        loader.LoadFromFile(path);
        QImage mask;
        loader.GetMask(mask);
        QImage picture;
        loader.GetPicture(picture);
        QImage thumbnail;
        loader.GetThumbnail(thumbnail);
        std::array<TWaveParam, kAreaCount> waves{};
        loader.GetWaveParams(waves);
        TWeatherParam weather{};
        loader.GetWeather(weather);
        std::array<TSoundRecord, kSoundSlots> sounds{};
        loader.GetSounds(sounds);

        HasFile = true;
        Mask = std::move(mask);
        Picture = std::move(picture);
        Thumbnail = std::move(thumbnail);
        WaveParams = waves;
        Weather = weather;
        Sounds = sounds;
        FileName = path;
        Title = loader.Title;
        Description = loader.Description;
        LegacySound = loader.LegacySound;
        m_storedPicture = {loader.PictureJpeg(), Picture.cacheKey()};
        m_storedThumbnail = {loader.ThumbnailJpeg(), Thumbnail.cacheKey()};
    });
    if (!failed.ok()) {
        // A project that failed to load must not let a later Save write its empty
        // parts over the file it held before.
        FreeParts();
        CreateParts();
        FileName.clear();
        HasFile = false;
        return failed;
    }

    // Old files name one looped sound; it moves into the first free slot (and is
    // dropped when all slots are used).
    if (!LegacySound.isEmpty() && LegacySound.toUpper() != QLatin1String("<NO SOUND>")) {
        const int slot = GetSoundCount();
        if (slot < kSoundSlots) {
            SetSoundFileName(Sounds[slot], LegacySound);
            Sounds[slot].Mode = 0;
        }
    }
    LegacySound.clear();

    Loaded = true;
    for (int i = 0; i < kAreaCount; ++i)
        LoadedSpeeds[i] = WaveParams[i].Speed;
    return {};
}

bool TProject::LoadHeader(const QString &path)
{
    const TLoadOutcome outcome = TryLoadHeader(path);
    if (!outcome.ok())
        ReportHeaderFailure(path, outcome.message);
    return outcome.ok();
}

bool TProject::LoadHeader(const QString &path, QByteArray &thumbnailJpeg)
{
    const TLoadOutcome outcome = TryLoadHeader(path, &thumbnailJpeg);
    if (!outcome.ok())
        ReportHeaderFailure(path, outcome.message);
    return outcome.ok();
}

TLoadOutcome TProject::TryLoadHeader(const QString &path, QByteArray *thumbnailJpeg)
{
    FreeParts();
    CreateParts();
    if (thumbnailJpeg)
        thumbnailJpeg->clear();
    TFileLoader loader;
    const TLoadOutcome outcome = loadOutcome([&] {
        if (thumbnailJpeg) {
            loader.LoadHeaderDeferringThumbnail(path);
            *thumbnailJpeg = loader.ThumbnailJpeg();
        } else {
            loader.LoadHeader(path);
        }
        QImage thumbnail;
        loader.GetThumbnail(thumbnail);
        Thumbnail = std::move(thumbnail);
    });
    if (!outcome.ok()) {
        FileName.clear();
        HasFile = false;
        if (thumbnailJpeg)
            thumbnailJpeg->clear();
        return outcome;
    }
    HasFile = true;
    FileName = path;
    Title = loader.Title;
    Description = loader.Description;
    Loaded = true;
    return outcome;
}

void TProject::ReportHeaderFailure(const QString &path, const QString &message)
{
    kv::ui().message(nullptr, QStringLiteral("File: ") + path + QStringLiteral("\r\n") + message,
                     QStringLiteral("Error"), kv::MsgKind::Error);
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

void TProject::SaveToFile(const QString &path)
{
    if (Picture.isNull())
        throw kv::Error(QStringLiteral("The project has no picture to save"));
    const QString tooLarge = PictureSizeProblem(Picture.width(), Picture.height());
    if (!tooLarge.isEmpty())
        throw kv::Error(tooLarge);
    if (Mask.size() != Picture.size())
        throw kv::Error(QStringLiteral("The mask (%1 x %2) does not match the picture (%3 x %4)")
                            .arg(Mask.width())
                            .arg(Mask.height())
                            .arg(Picture.width())
                            .arg(Picture.height()));
    TFileSaver saver;
    saver.SetMask(Mask);
    // An unchanged picture goes back as the bytes it was read from: encoding it
    // again would lose a little more detail on every save. The stored thumbnail
    // goes with it unless it was changed; a changed picture makes a new one.
    if (PictureUnchangedSinceLoad()) {
        const QByteArray thumbnail = ThumbnailUnchangedSinceLoad()
                                         ? m_storedThumbnail.bytes
                                         : EncodeJpeg(MakeThumbnail(Picture), kThumbnailJpegQuality);
        saver.SetEncodedPicture(m_storedPicture.bytes, thumbnail);
    } else {
        saver.SetPicture(Picture);
    }
    saver.SetWaveParams(WaveParams);
    saver.SetWeather(Weather);
    saver.SetSounds(Sounds);
    saver.Title = Title;
    saver.Description = Description;
    saver.LegacySound = LegacySound;
    saver.SaveToFile(path);
}

void TProject::AddToCatalog()
{
    TConfig config;
    if (!HasFile)
        throw kv::Error(QStringLiteral("Not saved yet"));
    config.AddToCatalog(FileName);
    config.UpdateFile();
    PostCatalogReload();
}
