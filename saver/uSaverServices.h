#pragma once
// What the configuration window and the program's modes need of the show
// (saver/FKVScrSvr.h) and of the per-screensaver settings file beside the
// screensaver (saver/uSaverSettings.h, saver/FSettingWindow.h). Each is one
// replaceable function, so tests record what the window asks for; the defaults call
// the real routines.
#include <QString>
#include <functional>

class QWidget;
class TKVCProject;
class TKVThumbnail2;

struct TSaverServices {
    // The full-screen show of the project; bare music names come from 'dataFolder'.
    std::function<void(TKVCProject &project, const QString &dataFolder)> RunScreensaver;
    // The show of one picture file with the project's display settings.
    std::function<void(const TKVCProject &project, const QString &path, const QString &dataFolder)>
        PreviewPictureFile;
    // The stored display settings put into the project when a skin window is built.
    std::function<void(TKVCProject &project)> ApplyWindowSettings;
    // The stored selected picture of a list of 'pictureCount' pictures (0 when none).
    std::function<int(int pictureCount)> ReadPictureIndex;
    std::function<void(int index)> WritePictureIndex;
    // A grid's check flags from the stored unchecked pictures, and back.
    std::function<void(TKVThumbnail2 &grid)> ReadUncheckedFiles;
    std::function<void(const TKVThumbnail2 &grid)> WriteUncheckedFiles;
    // The "Settings" dialog, owned by 'owner' and run modally.
    std::function<void(QWidget *owner, const TKVCProject &project)> OpenSetting;
};

// The services in use. Tests assign their own members; ResetSaverServices restores
// the defaults.
TSaverServices &SaverServices();
void ResetSaverServices();
