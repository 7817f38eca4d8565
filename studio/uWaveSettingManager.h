#pragma once
// Named presets of wave parameters in WaveSetting.ini, in the studio's folder: one
// section per preset, named as the author typed it, with the keys Param1..Param9
// (Vertical, Perspective, Horizontal as "TRUE"/"FALSE"; Ripple, Speed, Frequency,
// Amplitude, Direction, Distortion as decimal integers). Reflection is not kept
// in a preset. Every change is written to the file at once.
#include "engine/uCommonConst.h"
#include "platform/core/IniFile.h"

#include <QString>
#include <QStringList>

class TWaveSettingManager {
public:
    // GetStudioDir() + "WaveSetting.ini".
    TWaveSettingManager();
    explicit TWaveSettingManager(const QString &fileName);

    const QString &FileName() const { return m_ini.fileName(); }

    // Writes the nine keys of the preset and the file. Throws kv::Error when the
    // name cannot be kept in the file (see CheckName) or the file cannot be
    // written; the presets in memory are then those of the file.
    void SavePreset(const QString &name, const TWaveParam &w);
    // Reads all nine keys, and only when every integer key is present and a
    // decimal number stores them in 'w' (Reflection untouched). Otherwise throws
    // kv::Error naming the first bad key and leaves 'w' as it was.
    void LoadPreset(const QString &name, TWaveParam &w) const;
    // Erases the preset's section and writes the file (kv::Error when it cannot).
    void DeletePreset(const QString &name);
    // The preset names in file order.
    QStringList ListPresets() const;

    // The wave parameters new areas start with: Vertical and Perspective on,
    // Horizontal off, Ripple 360, Speed 15, Frequency 17, Amplitude 6, Direction 1
    // (down), Distortion 0. Reflection is left as it is.
    static void SetDefaults(TWaveParam &w);
    // Why the file could not give the name back as typed (a ']', a line break,
    // blanks at either end, nothing at all); empty when it can.
    static QString CheckName(const QString &name);

private:
    void write();
    kv::IniFile m_ini;
};
