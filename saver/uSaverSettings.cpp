/*
 * Moves the end user's choices between the ini file, the project and the thumbnail grid. There are
 * two ways in: TSaverSettingsFile serves the configuration window and touches the file only when
 * m_stored allows it, while the Apply functions take a file path and need only that the file
 * exists. Both overlay the file on the project's values, so a missing key usually leaves the
 * project's choice. The program path and argument set by SetSaverProgram are shared state that
 * Current() reads at each call.
 */
#include "saver/uSaverSettings.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonConst.h"
#include "engine/uCommonUtil.h"
#include "platform/core/FilePaths.h"
#include "platform/core/IniFile.h"
#include "platform/core/Numeric.h"
#include "saver/uKVThumbnail2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstdlib>

namespace {

const QString kSetting = QStringLiteral("Setting");
const QString kFiles = QStringLiteral("Files");

QString g_programPath;
QString g_firstArgument;

// Folds two flags into one number; the readers undo it with Stretch = size > 0 and Proportional =
// size == 2. Without Stretch the result is 0, whatever Proportional says.
int imageSizeOf(const TKVCSetting &s)
{
    if (!s.Stretch)
        return 0;
    return s.Proportional ? 2 : 1;
}

// The [Files] keys that are item positions, read as numbers ("03" is item 3).
QSet<int> uncheckedPositions(const kv::IniFile &ini)
{
    QSet<int> out;
    // Only the keys count, not their values. Keys that are no number or are negative are skipped,
    // and "3" and "03" give one entry.
    for (const QString &key : ini.readSection(kFiles)) {
        bool ok = false;
        const int n = kv::parseInt(key, &ok);
        if (ok && n >= 0)
            out.insert(n);
    }
    return out;
}

// Shared body of the two Apply functions. With pictureChoice false, the Enabled list and
// ShowImageMode stay as the project has them.
void applySettings(TKVCProject &project, const QString &settingsFile, bool pictureChoice)
{
    if (!QFileInfo(settingsFile).isFile())
        return;
    const kv::IniFile ini(settingsFile);
    TKVCSetting &s = project.Setting;
    // -1 marks a missing key: the project's Stretch and Proportional then stay. The -1 for Speed
    // works likewise, as it fails the range check below.
    const int imageSize = ini.readInteger(kSetting, QStringLiteral("ImageSize"), -1);
    const int imageMode = ini.readInteger(kSetting, QStringLiteral("ImageMode"), s.ShowImageMode);
    const int speed = ini.readInteger(kSetting, QStringLiteral("Speed"), -1);
    const bool sound = ini.readBool(kSetting, QStringLiteral("Sound"), s.Sound);
    const bool music = ini.readBool(kSetting, QStringLiteral("Music"), s.Music);
    const bool transition = ini.readBool(kSetting, QStringLiteral("Transition"), s.Transition);
    const int duration = ini.readInteger(kSetting, QStringLiteral("Duration"), s.Duration);
    int index = ini.readInteger(kSetting, QStringLiteral("Index"), 0);
    // Unlike the keys above, a missing DirectX or DirectXQuality falls back to a fixed true or 1,
    // not to the project's value.
    const bool directX = ini.readBool(kSetting, QStringLiteral("DirectX"), true);
    const int quality = ini.readInteger(kSetting, QStringLiteral("DirectXQuality"), 1);

    if (pictureChoice) {
        QStringList &enabled = project.FileList.Enabled;
        const int count = int(project.FileList.Files.size());
        // Gives each picture an entry before the code below indexes by picture position; missing
        // entries count as enabled.
        while (enabled.size() < count)
            enabled << QStringLiteral("TRUE");
        // With 5 pictures, a stored 5 or -1 selects picture 0. An empty list also ends at 0, hence
        // the count > 0 test below.
        if (index < 0 || index >= count)
            index = 0;
        // If the selected picture is itself disabled in the project, the list stays as it was, so
        // the user's choice cannot bring back a picture the project leaves out.
        if (imageMode == 3 && count > 0 && enabled[index] == QLatin1String("TRUE")) {
            for (int i = 0; i < count; ++i)
                enabled[i] = i == index ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        // Entries are only switched off here, so pictures the project disabled stay disabled.
        // Positions past the end of the list are ignored.
        if (imageMode == 2) {
            for (int n : uncheckedPositions(ini))
                if (n < count)
                    enabled[n] = QStringLiteral("FALSE");
        }
        s.ShowImageMode = imageMode;
    }
    s.Duration = duration;
    s.Sound = sound;
    s.Music = music;
    s.Transition = transition;
    s.DirectX = directX;
    s.DirectXQuality = quality;
    if (speed >= 0 && speed < kSpeedCount)
        s.Speed = SpeedTable[size_t(speed)];
    if (imageSize != -1) {
        s.Stretch = imageSize > 0;
        s.Proportional = imageSize == 2;
    }
}

} // namespace

// The strict comparison keeps the earlier position on a tie: a speed midway between two entries
// gets the lower one.
int SaverSpeedPosition(int speedPercent)
{
    int best = 0;
    for (int i = 1; i < kSpeedCount; ++i)
        if (std::abs(SpeedTable[size_t(i)] - speedPercent) < std::abs(SpeedTable[size_t(best)] - speedPercent))
            best = i;
    return best;
}

QString SaverSettingsFileName(const QString &programPath)
{
    // If LongPathName returns nothing, the path is used as given, so the ini name still has a
    // base.
    QString full = LongPathName(programPath);
    if (full.isEmpty())
        full = programPath;
    return kv::changeFileExt(full, QStringLiteral(".ini"));
}

bool SaverSettingsStored(const QString &programPath, const QString &firstArgument)
{
    // The whole argument is compared: for a program ending in ".exe", "/c" allows the file but
    // "/c:100" does not.
    return kv::extractFileExt(programPath).toUpper() == QLatin1String(".SCR")
           || firstArgument.toUpper() == QLatin1String("/C");
}

TSaverSettingsFile::TSaverSettingsFile(const QString &programPath, const QString &firstArgument)
    : m_fileName(SaverSettingsFileName(programPath)), m_stored(SaverSettingsStored(programPath, firstArgument))
{
}

TSaverSettingsFile TSaverSettingsFile::Current()
{
    // The object is built anew at each call and nothing is cached. The argument list begins with
    // the program itself, so the first real argument is at position 1.
    if (!g_programPath.isEmpty())
        return TSaverSettingsFile(g_programPath, g_firstArgument);
    const QStringList args = QCoreApplication::arguments();
    return TSaverSettingsFile(QCoreApplication::applicationFilePath(), args.size() > 1 ? args.at(1) : QString());
}

void SetSaverProgram(const QString &programPath, const QString &firstArgument)
{
    g_programPath = programPath;
    // An empty path also drops the argument, so no stale one is kept.
    g_firstArgument = programPath.isEmpty() ? QString() : firstArgument;
}

bool TSaverSettingsFile::ReadSaverSettings(const TKVCProject &project, TSaverSettingValues &v) const
{
    // Every field is filled before the first return, so the caller has usable values even on
    // false. Each read below then passes the current field as its default, which keeps the
    // project's value where a key is missing.
    const TKVCSetting &s = project.Setting;
    v.ImageMode = s.ShowImageMode;
    v.SpeedPosition = SaverSpeedPosition(s.Speed);
    v.Sound = s.Sound;
    v.Music = s.Music;
    v.Transition = s.Transition;
    v.Duration = s.Duration;
    v.DirectX = s.DirectX;
    v.DirectXQuality = s.DirectXQuality;
    v.ImageSize = imageSizeOf(s);
    if (!m_stored)
        return false;
    if (!QFileInfo(m_fileName).isFile())
        return true;
    const kv::IniFile ini(m_fileName);
    v.ImageSize = ini.readInteger(kSetting, QStringLiteral("ImageSize"), v.ImageSize);
    v.ImageMode = ini.readInteger(kSetting, QStringLiteral("ImageMode"), v.ImageMode);
    v.SpeedPosition = ini.readInteger(kSetting, QStringLiteral("Speed"), v.SpeedPosition);
    v.Sound = ini.readBool(kSetting, QStringLiteral("Sound"), v.Sound);
    v.Music = ini.readBool(kSetting, QStringLiteral("Music"), v.Music);
    v.Transition = ini.readBool(kSetting, QStringLiteral("Transition"), v.Transition);
    v.Duration = ini.readInteger(kSetting, QStringLiteral("Duration"), v.Duration);
    v.DirectX = ini.readBool(kSetting, QStringLiteral("DirectX"), v.DirectX);
    v.DirectXQuality = ini.readInteger(kSetting, QStringLiteral("DirectXQuality"), v.DirectXQuality);
    return true;
}

void TSaverSettingsFile::WriteSaverSettings(const TSaverSettingValues &v) const
{
    // Sets just the dialog's nine keys; Index and [Files] have their own writers. A run that may
    // not store returns before the file is opened.
    if (!m_stored)
        return;
    kv::IniFile ini(m_fileName);
    ini.writeInteger(kSetting, QStringLiteral("ImageSize"), v.ImageSize);
    ini.writeInteger(kSetting, QStringLiteral("ImageMode"), v.ImageMode);
    ini.writeInteger(kSetting, QStringLiteral("Speed"), v.SpeedPosition);
    ini.writeBool(kSetting, QStringLiteral("Sound"), v.Sound);
    ini.writeBool(kSetting, QStringLiteral("Music"), v.Music);
    ini.writeBool(kSetting, QStringLiteral("Transition"), v.Transition);
    ini.writeInteger(kSetting, QStringLiteral("Duration"), v.Duration);
    ini.writeBool(kSetting, QStringLiteral("DirectX"), v.DirectX);
    ini.writeInteger(kSetting, QStringLiteral("DirectXQuality"), v.DirectXQuality);
    ini.updateFile();
}

int TSaverSettingsFile::ReadPictureIndex(int pictureCount) const
{
    if (!m_stored)
        return 0;
    const int index = kv::IniFile(m_fileName).readInteger(kSetting, QStringLiteral("Index"), 0);
    // The list may have shrunk since the index was written: a stored 7 with 5 pictures gives 0. An
    // empty list gives 0 too, so the result is not proof that a picture exists.
    return index >= 0 && index < pictureCount ? index : 0;
}

void TSaverSettingsFile::WritePictureIndex(int index) const
{
    if (!m_stored)
        return;
    kv::IniFile ini(m_fileName);
    ini.writeInteger(kSetting, QStringLiteral("Index"), index);
    ini.updateFile();
}

void TSaverSettingsFile::ReadUncheckedFiles(TKVThumbnail2 &grid) const
{
    if (!m_stored)
        return;
    // Each item gets its flag set, so earlier check marks are overwritten; with no usable key in
    // [Files] the whole grid ends up checked.
    const QSet<int> unchecked = uncheckedPositions(kv::IniFile(m_fileName));
    for (int i = 0; i < grid.itemCount(); ++i)
        grid.SetChecked(i, !unchecked.contains(i));
}

void TSaverSettingsFile::WriteUncheckedFiles(const TKVThumbnail2 &grid) const
{
    if (!m_stored)
        return;
    kv::IniFile ini(m_fileName);
    // The old keys must go first, or a picture checked again would stay listed as unchecked. With
    // items 0 and 2 of 4 unchecked, the section ends up with the keys "0" and "2".
    ini.eraseSection(kFiles);
    for (int i = 0; i < grid.itemCount(); ++i)
        if (!grid.GetChecked(i))
            ini.writeString(kFiles, QString::number(i), QString());
    ini.updateFile();
}

void ApplySaverSettings(TKVCProject &project, const QString &settingsFile)
{
    // No check of the program's extension or argument happens on this path; a missing file simply
    // changes nothing.
    applySettings(project, settingsFile, true);
}

void ApplySaverDisplaySettings(TKVCProject &project, const QString &settingsFile)
{
    applySettings(project, settingsFile, false);
}
