/*
 * Keeps the four player settings in an ini file and finds a speed's place in the shared speed
 * table. SoloSettingsPath turns the program's path into the path that ReadSoloSettings and
 * WriteSoloSettings are then given. Both use the same section and key names, so a key renamed in
 * one must be renamed in the other.
 */
#include "solo/uSoloSettings.h"

#include "engine/uCommonConst.h"
#include "platform/core/FilePaths.h"
#include "platform/core/IniFile.h"

namespace {

const QString kSection = QStringLiteral("Config");

} // namespace

QString SoloSettingsPath(const QString &ownFile)
{
    return kv::extractFilePath(ownFile) + kv::fileNameStem(ownFile) + QStringLiteral(".ini");
}

TSoloSettings ReadSoloSettings(const QString &path)
{
    const kv::IniFile ini(path);
    TSoloSettings s;
    // The member initialisers of TSoloSettings serve as the fallbacks, so the defaults live in one
    // place.
    s.Speed = ini.readInteger(kSection, QStringLiteral("Speed"), s.Speed);
    s.Stretch = ini.readBool(kSection, QStringLiteral("Stretch"), s.Stretch);
    s.Proportional = ini.readBool(kSection, QStringLiteral("Proportional"), s.Proportional);
    s.Sound = ini.readBool(kSection, QStringLiteral("Sound"), s.Sound);
    return s;
}

void WriteSoloSettings(const QString &path, const TSoloSettings &settings)
{
    kv::IniFile ini(path);
    ini.writeInteger(kSection, QStringLiteral("Speed"), settings.Speed);
    ini.writeBool(kSection, QStringLiteral("Stretch"), settings.Stretch);
    ini.writeBool(kSection, QStringLiteral("Proportional"), settings.Proportional);
    ini.writeBool(kSection, QStringLiteral("Sound"), settings.Sound);
    ini.updateFile();
}

int SoloSpeedPosition(int speed)
{
    for (int i = 0; i < kSpeedCount; ++i)
        if (SpeedTable[size_t(i)] == speed)
            return i;
    // A result of 0 can also mean that 'speed' is the table's first entry.
    return 0;
}
