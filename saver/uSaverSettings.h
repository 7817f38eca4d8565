#pragma once
// The small settings file beside each installed screensaver: the end user's own
// choices over the publisher's defaults carried in the creator project.
//
// The file is the program's own path with the extension of its file name replaced
// by ".ini" (Sea.scr -> Sea.ini, My.Sea.scr -> My.Sea.ini, a name without a dot
// gets ".ini" appended). Sections:
//   [Setting] ImageSize, ImageMode, Speed, Sound, Music, Transition, Duration,
//             DirectX, DirectXQuality (written by the "Settings" dialog, in this
//             order), Index (the selected picture, written by the configuration
//             window);
//   [Files]   one empty key per unchecked picture: its position in decimal ("3=").
// The configuration window reads and writes the file only when the program runs as
// a screensaver (".scr", any letter case) or was started with "/C"; the show reads
// it whenever it exists.
#include <QString>

class TKVCProject;
class TKVThumbnail2;

// The nine values of the "Settings" dialog.
struct TSaverSettingValues {
    int ImageSize = 0;      // 0 own size, 1 stretched, 2 stretched keeping proportions
    int ImageMode = 0;      // the project's ShowImageMode
    bool DirectX = true;
    bool Transition = true;
    bool Music = true;
    bool Sound = true;
    int DirectXQuality = 1; // 0 1024 x 768, 1 800 x 600, 2 640 x 480
    int Duration = 10;      // seconds per picture
    int SpeedPosition = 10; // position in SpeedTable; 10 is 100 %
    bool operator==(const TSaverSettingValues &) const = default;
};

// The speed slider position of KVCSaver's settings window for a speed in percent: its
// position in SpeedTable, else that of the entry nearest to it (the lower of two
// equally near).
int SaverSpeedPosition(int speedPercent);

// The settings file of the program at 'programPath'.
QString SaverSettingsFileName(const QString &programPath);

// Whether the configuration window may read and write the settings file: the
// program's extension is ".scr" in any case, or its first argument is "/C" in any
// case.
bool SaverSettingsStored(const QString &programPath, const QString &firstArgument);

// The settings file of one program start.
class TSaverSettingsFile {
public:
    TSaverSettingsFile(const QString &programPath, const QString &firstArgument);
    // The running program: its path and first argument, or what
    // SetSaverProgram set.
    static TSaverSettingsFile Current();

    const QString &FileName() const { return m_fileName; }
    bool Stored() const { return m_stored; }

    // The dialog's nine values: the project's settings, overlaid by the file's
    // [Setting] keys when the file may be used and exists. False (with the
    // project's values) when the file may not be used.
    bool ReadSaverSettings(const TKVCProject &project, TSaverSettingValues &values) const;
    // Writes the nine keys in the dialog's order; nothing when the file may not be
    // used. Throws kv::Error when the file cannot be written.
    void WriteSaverSettings(const TSaverSettingValues &values) const;

    // The selected picture: 0 when the file may not be used or the stored index is
    // no position of a list of 'pictureCount' pictures.
    int ReadPictureIndex(int pictureCount) const;
    void WritePictureIndex(int index) const;

    // The grid's check flags from [Files]: every item checked, then the items
    // named there unchecked. The grid stays as it is when the file may not be used.
    void ReadUncheckedFiles(TKVThumbnail2 &grid) const;
    // [Files] anew from the grid's unchecked items.
    void WriteUncheckedFiles(const TKVThumbnail2 &grid) const;

private:
    QString m_fileName;
    bool m_stored = false;
};

// Makes TSaverSettingsFile::Current() stand for the given program path and first
// argument (tests, and a start-up that knows better); an empty path restores the
// running program's.
void SetSaverProgram(const QString &programPath, const QString &firstArgument);

// The show's reader: when the settings file exists, its values replace the
// project's settings and leave pictures out of the project's Enabled list
// (ImageMode 3: only the selected picture; ImageMode 2: the unchecked ones go).
void ApplySaverSettings(TKVCProject &project, const QString &settingsFile);
// Only the display settings (Stretch, Proportional, Speed, DirectX, DirectXQuality,
// Sound, Music, Transition, Duration): the preview of one chosen file, where the
// picture choice of the file has no meaning.
void ApplySaverDisplaySettings(TKVCProject &project, const QString &settingsFile);
