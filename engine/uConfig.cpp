/*
 * Keeps the settings in one ini object, m_ini, with a section for the catalogue, one for the music
 * list and one for single values. Getters read from m_ini and supply the default when a key is
 * missing; setters write to it, and UpdateFile has it written to its file. Reload refreshes the
 * whole object, while ReloadCatalog replaces the catalogue alone. The free functions at the end
 * build the full effect list and the installation folders.
 */
#include "engine/uConfig.h"

#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Registry.h"
#include "platform/core/WindowClass.h"

namespace {

const QString kCatalog = QStringLiteral("CATALOG");
const QString kMusicList = QStringLiteral("MUSICLIST");
const QString kConfig = QStringLiteral("CONFIG");

} // namespace

TConfig::TConfig() : TConfig(DefaultFileName()) {}

TConfig::TConfig(const QString &fileName) : m_ini(fileName)
{
    // In these two sections the keys are data, catalogue paths and music entries, rather than
    // fixed setting names, so they are marked for exact treatment before anything uses them.
    m_ini.setExactKeys(kCatalog);
    m_ini.setExactKeys(kMusicList);
}

QString TConfig::DefaultFileName()
{
    // The name is appended directly, so windowsDir() has to end in a separator.
    return kv::windowsDir() + QStringLiteral("Kelvara.ini");
}

void TConfig::UpdateFile()
{
    // The constructor accepts any file name, so the folder may not exist yet and is made before
    // the write.
    kv::ensureFolder(kv::extractFilePath(m_ini.fileName()));
    m_ini.updateFile();
}

void TConfig::Reload()
{
    m_ini.reload();
}

// Reads the file into a separate object, so changes held in m_ini for the other sections survive.
// A read error throws before the old catalogue is erased, which leaves it as it was.
void TConfig::ReloadCatalog()
{
    kv::IniFile disk(m_ini.fileName());
    if (!disk.readError().isEmpty())
        throw kv::Error(disk.readError());
    // The temporary object needs the same marking as m_ini, set before the read, or the two could
    // treat the same key differently.
    disk.setExactKeys(kCatalog);
    const QStringList lines = disk.readSectionValues(kCatalog);
    m_ini.eraseSection(kCatalog);
    for (const QString &line : lines) {
        // Splits at the first "=": "a.kvc=1=2" becomes key "a.kvc" with value "1=2", and a line
        // without "=" becomes a key with an empty value.
        const qsizetype eq = line.indexOf(u'=');
        m_ini.writeString(kCatalog, eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
}

// Call this after UpdateFile: ReloadCatalog takes its entries from disk, so an earlier message
// would announce a catalogue that is not there yet.
void PostCatalogReload()
{
    try {
        kv::postToWindowClass(kSettingsWindowClass, kReloadCatalogMessage, kReloadCatalogParam, kReloadCatalogParam);
    } catch (...) {
        // The message is a courtesy: the file has been written either way.
    }
}

// A catalogue entry is a key whose name is the path; its value starts empty and SetCatalogValue
// writes under the same key. An empty path is ignored, as it would give an entry without a name.
void TConfig::AddToCatalog(const QString &path)
{
    if (!path.isEmpty())
        m_ini.writeString(kCatalog, path, QString());
}

void TConfig::RemoveFromCatalog(const QString &path)
{
    m_ini.deleteKey(kCatalog, path);
}

void TConfig::SetCatalogValue(const QString &path, const QString &value)
{
    m_ini.writeString(kCatalog, path, value);
}

void TConfig::ClearCatalog()
{
    m_ini.eraseSection(kCatalog);
}

// Yields "key=value" lines, unlike GetMusicList, which yields the keys alone. Both replace what
// the list held.
void TConfig::GetCatalog(QStringList &list) const
{
    list = m_ini.readSectionValues(kCatalog);
}

void TConfig::GetMusicList(QStringList &list) const
{
    list = m_ini.readSection(kMusicList);
}

void TConfig::SetMusicList(const QStringList &list)
{
    // Checks every line before the erase below, so an entry that checkEntry refuses by throwing
    // leaves the stored list whole. Blank lines are skipped in both loops; the others are stored
    // untrimmed.
    for (const QString &line : list)
        if (!line.trimmed().isEmpty())
            kv::IniFile::checkEntry(kMusicList, line, QString());
    m_ini.eraseSection(kMusicList);
    for (const QString &line : list)
        if (!line.trimmed().isEmpty())
            m_ini.writeString(kMusicList, line, QString());
}

// The accessors from here on do no range checks: SetDuration(-5) stores -5, and limits are up to
// the caller. A default is only returned, never written back.
bool TConfig::GetAutoWallpaper() const { return m_ini.readBool(kConfig, QStringLiteral("AUTOWALLPAPER"), false); }
void TConfig::SetAutoWallpaper(bool v) { m_ini.writeBool(kConfig, QStringLiteral("AUTOWALLPAPER"), v); }
int TConfig::GetDuration() const { return m_ini.readInteger(kConfig, QStringLiteral("DURATION"), 60); }
void TConfig::SetDuration(int v) { m_ini.writeInteger(kConfig, QStringLiteral("DURATION"), v); }

// An empty catalogue gives an empty result even when RUN is stored. Otherwise a stored RUN wins,
// without a check that the catalogue still lists it, and the first catalogue key is the fallback.
QString TConfig::GetRunFile() const
{
    const QStringList keys = m_ini.readSection(kCatalog);
    if (keys.isEmpty())
        return QString();
    if (m_ini.valueExists(kConfig, QStringLiteral("RUN")))
        return m_ini.readString(kConfig, QStringLiteral("RUN"), QString());
    return keys.first();
}

void TConfig::SetRunFile(const QString &v) { m_ini.writeString(kConfig, QStringLiteral("RUN"), v); }
bool TConfig::GetMusic() const { return m_ini.readBool(kConfig, QStringLiteral("MUSIC"), true); }
void TConfig::SetMusic(bool v) { m_ini.writeBool(kConfig, QStringLiteral("MUSIC"), v); }
bool TConfig::GetMusicRandom() const { return m_ini.readBool(kConfig, QStringLiteral("MUSICRANDOM"), true); }
void TConfig::SetMusicRandom(bool v) { m_ini.writeBool(kConfig, QStringLiteral("MUSICRANDOM"), v); }
bool TConfig::GetProportional() const { return m_ini.readBool(kConfig, QStringLiteral("PROPORTIONAL"), false); }
void TConfig::SetProportional(bool v) { m_ini.writeBool(kConfig, QStringLiteral("PROPORTIONAL"), v); }
// Random and sequential order are separate keys; setting one does not clear the other, so a caller
// switching modes has to write both.
bool TConfig::GetRandom() const { return m_ini.readBool(kConfig, QStringLiteral("RANDOM"), true); }
void TConfig::SetRandom(bool v) { m_ini.writeBool(kConfig, QStringLiteral("RANDOM"), v); }
bool TConfig::GetSequential() const { return m_ini.readBool(kConfig, QStringLiteral("SEQUENTIAL"), false); }
void TConfig::SetSequential(bool v) { m_ini.writeBool(kConfig, QStringLiteral("SEQUENTIAL"), v); }
bool TConfig::GetSound() const { return m_ini.readBool(kConfig, QStringLiteral("SOUND"), true); }
void TConfig::SetSound(bool v) { m_ini.writeBool(kConfig, QStringLiteral("SOUND"), v); }
int TConfig::GetSpeed() const { return m_ini.readInteger(kConfig, QStringLiteral("SPEED"), 100); }
void TConfig::SetSpeed(int v) { m_ini.writeInteger(kConfig, QStringLiteral("SPEED"), v); }
bool TConfig::GetStretch() const { return m_ini.readBool(kConfig, QStringLiteral("STRETCH"), true); }
void TConfig::SetStretch(bool v) { m_ini.writeBool(kConfig, QStringLiteral("STRETCH"), v); }
bool TConfig::GetTransitionEffect() const { return m_ini.readBool(kConfig, QStringLiteral("TRANSITION EFFECT"), true); }
void TConfig::SetTransitionEffect(bool v) { m_ini.writeBool(kConfig, QStringLiteral("TRANSITION EFFECT"), v); }
bool TConfig::GetDirectX() const { return m_ini.readBool(kConfig, QStringLiteral("DIRECTX"), false); }
void TConfig::SetDirectX(bool v) { m_ini.writeBool(kConfig, QStringLiteral("DIRECTX"), v); }
int TConfig::GetImageQuality() const { return m_ini.readInteger(kConfig, QStringLiteral("IMAGEQUALITY"), 1); }
void TConfig::SetImageQuality(int v) { m_ini.writeInteger(kConfig, QStringLiteral("IMAGEQUALITY"), v); }
int TConfig::GetTransitionTime() const { return m_ini.readInteger(kConfig, QStringLiteral("TransitionTime"), 2000); }
void TConfig::SetTransitionTime(int v) { m_ini.writeInteger(kConfig, QStringLiteral("Transitiontime"), v); }

QString TConfig::GetTransitionEffects() const
{
    // "nil" marks a missing key, which then means all effects. An empty text is not "nil" and
    // passes through unchanged, so a selection of no effects stays distinct from one never made.
    const QString v = m_ini.readString(kConfig, QStringLiteral("TransitionEffects"), QStringLiteral("nil"));
    return v == QLatin1String("nil") ? AllTransitionEffects() : v;
}

void TConfig::SetTransitionEffects(const QString &v) { m_ini.writeString(kConfig, QStringLiteral("TransitionEffects"), v); }
int TConfig::GetSoundVolume() const { return m_ini.readInteger(kConfig, QStringLiteral("SoundVolume"), 80); }
void TConfig::SetSoundVolume(int v) { m_ini.writeInteger(kConfig, QStringLiteral("SoundVolume"), v); }

// Gives "1,2,3" and so on up to "169", without spaces or a closing comma, the form
// GetTransitionEffects returns by default.
QString AllTransitionEffects()
{
    QStringList n;
    n.reserve(169);
    for (int i = 1; i <= 169; ++i)
        n << QString::number(i);
    return n.join(u',');
}

QString GetProgramFilesDir()
{
    const auto stored = kv::registryRead(QString::fromLatin1(kv::kCurrentVersionKey), QStringLiteral("ProgramFilesDir"));
    // Trimming serves only the blank test; a usable value is returned as stored, with a separator
    // added where it lacks one.
    if (!stored || stored->trimmed().isEmpty())
        return kv::defaultProgramFilesDir();
    return kv::includeTrailingSeparator(*stored);
}

// This and the two functions below append straight to the program folder, so both returns above
// must end in a separator. They only build the path and create nothing.
QString GetCommonDir() { return GetProgramFilesDir() + QStringLiteral("Quorvel/Common/"); }
QString GetProductDir() { return GetProgramFilesDir() + QStringLiteral("Quorvel/Kelvara/"); }
QString GetStudioDir() { return GetProgramFilesDir() + QStringLiteral("Quorvel/SylvarnStudio/"); }
