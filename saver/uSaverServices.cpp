/*
 * Fills the table of replaceable functions through which callers reach the show and the settings
 * file, with defaults that forward to the real routines. One table lives for the whole run:
 * SaverServices hands it out by reference for changes, and ResetSaverServices fills it again.
 */
#include "saver/uSaverServices.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonConst.h"
#include "saver/FKVScrSvr.h"
#include "saver/FSettingWindow.h"
#include "saver/uSaverSettings.h"

namespace {

// The stored display settings into the project, when the settings file may be used.
void applyWindowSettings(TKVCProject &project)
{
    TSaverSettingValues v;
    // False leaves the project untouched. True without a settings file still copies: v then holds
    // the project's own values, with the speed moved to the nearest SpeedTable entry.
    if (!TSaverSettingsFile::Current().ReadSaverSettings(project, v))
        return;
    TKVCSetting &s = project.Setting;
    s.ShowImageMode = v.ImageMode;
    s.Duration = v.Duration;
    s.Sound = v.Sound;
    s.Music = v.Music;
    s.Transition = v.Transition;
    // The file's position arrives unchecked, so one outside the table keeps the project's speed.
    if (v.SpeedPosition >= 0 && v.SpeedPosition < kSpeedCount)
        s.Speed = SpeedTable[size_t(v.SpeedPosition)];
    s.Stretch = v.ImageSize > 0;
    s.Proportional = v.ImageSize == 2;
}

TSaverServices defaults()
{
    TSaverServices s;
    s.RunScreensaver = [](TKVCProject &project, const QString &dataFolder) { RunScreensaver(project, dataFolder); };
    s.PreviewPictureFile = [](const TKVCProject &project, const QString &path, const QString &dataFolder) {
        PreviewPictureFile(project, path, dataFolder);
    };
    s.ApplyWindowSettings = applyWindowSettings;
    // Current() runs at each call, not when the table is filled, so a later SetSaverProgram still
    // takes effect.
    s.ReadPictureIndex = [](int count) { return TSaverSettingsFile::Current().ReadPictureIndex(count); };
    s.WritePictureIndex = [](int index) { TSaverSettingsFile::Current().WritePictureIndex(index); };
    s.ReadUncheckedFiles = [](TKVThumbnail2 &grid) { TSaverSettingsFile::Current().ReadUncheckedFiles(grid); };
    s.WriteUncheckedFiles = [](const TKVThumbnail2 &grid) {
        TSaverSettingsFile::Current().WriteUncheckedFiles(grid);
    };
    s.OpenSetting = [](QWidget *owner, const TKVCProject &project) {
        OpenSetting(owner, project, TSaverSettingsFile::Current());
    };
    return s;
}

} // namespace

TSaverServices &SaverServices()
{
    static TSaverServices services = defaults();
    return services;
}

void ResetSaverServices()
{
    // Assigns into the same object, so references handed out earlier stay valid.
    SaverServices() = defaults();
}
