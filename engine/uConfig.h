#pragma once
// The shared settings file Kelvara.ini in the Windows folder: the screensaver's
// playlist ([CATALOG]), music list ([MUSICLIST]) and player settings ([CONFIG]),
// and the lookups of the maker folders.
//
// A TConfig reads the whole file when it is created and writes nothing until
// UpdateFile(); two objects alive at once do not see each other's changes.
// A file that exists but cannot be read reads as empty and is never replaced:
// ReadError() tells why and UpdateFile() raises.
// The keys of [CATALOG] and [MUSICLIST] are file paths and match exactly (file names
// are case-sensitive here); every other key matches without regard to case. A path
// the ini format cannot hold ('=' or a line break in it, ...) is refused with a
// kv::Error and nothing changes.
#include "platform/core/IniFile.h"

#include <QString>
#include <QStringList>

class TConfig {
public:
    // Opens <Windows folder>/Kelvara.ini; a missing file gives an empty one.
    TConfig();
    // Opens the given file instead (for tools and tests).
    explicit TConfig(const QString &fileName);

    static QString DefaultFileName();
    const QString &FileName() const { return m_ini.fileName(); }

    // Writes the whole file atomically; throws kv::Error when it cannot, or when the
    // file existed but could not be read.
    void UpdateFile();
    // Why the existing file could not be read; empty when it was read or is missing.
    const QString &ReadError() const { return m_ini.readError(); }
    // Takes the file afresh from disk, dropping unsaved changes.
    void Reload();
    // Takes only [CATALOG] afresh from disk: the section on disk replaces the one in
    // memory, every other section keeps its unsaved changes. Throws kv::Error, and
    // changes nothing, when the file exists but cannot be read.
    void ReloadCatalog();

    // Playlist
    void AddToCatalog(const QString &path);
    void RemoveFromCatalog(const QString &path);
    void SetCatalogValue(const QString &path, const QString &value);
    void ClearCatalog();
    // "key=value" lines in file order.
    void GetCatalog(QStringList &list) const;

    // Music list
    void GetMusicList(QStringList &list) const;
    // Replaces the music list; a line the ini format cannot hold refuses the whole list.
    void SetMusicList(const QStringList &list);

    bool GetAutoWallpaper() const;
    void SetAutoWallpaper(bool v);
    int GetDuration() const;
    void SetDuration(int v);
    QString GetRunFile() const;
    void SetRunFile(const QString &v);
    bool GetMusic() const;
    void SetMusic(bool v);
    bool GetMusicRandom() const;
    void SetMusicRandom(bool v);
    bool GetProportional() const;
    void SetProportional(bool v);
    bool GetRandom() const;
    void SetRandom(bool v);
    bool GetSequential() const;
    void SetSequential(bool v);
    bool GetSound() const;
    void SetSound(bool v);
    int GetSpeed() const;
    void SetSpeed(int v);
    bool GetStretch() const;
    void SetStretch(bool v);
    bool GetTransitionEffect() const;
    void SetTransitionEffect(bool v);
    bool GetDirectX() const;
    void SetDirectX(bool v);
    int GetImageQuality() const;
    void SetImageQuality(int v);
    int GetTransitionTime() const;
    void SetTransitionTime(int v);
    // The stored list of effect numbers; "nil" or a missing key give "1,2,...,169".
    QString GetTransitionEffects() const;
    void SetTransitionEffects(const QString &v);
    int GetSoundVolume() const;
    void SetSoundVolume(int v);

    kv::IniFile &Ini() { return m_ini; }
    const kv::IniFile &Ini() const { return m_ini; }

private:
    kv::IniFile m_ini;
};

// The message that makes a running settings window take [CATALOG] afresh from the
// settings file: posted to its window class with both parameters kReloadCatalogParam.
inline constexpr quint32 kReloadCatalogMessage = 1123; // the window system's first user message + 99
inline constexpr qint64 kReloadCatalogParam = 99;
inline const QString kSettingsWindowClass = QStringLiteral("TfmScrConfig");
// Tells a running settings window that [CATALOG] changed in the file, so it shows
// what others added; with no such window nothing happens. Never throws.
void PostCatalogReload();

// Maker folders, each ending in a separator.
QString GetProgramFilesDir();
QString GetCommonDir();  // Quorvel/Common/
QString GetProductDir(); // Quorvel/Kelvara/
QString GetStudioDir();  // Quorvel/SylvarnStudio/
// "1,2,...,169"
QString AllTransitionEffects();
