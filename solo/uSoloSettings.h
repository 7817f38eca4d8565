#pragma once
// The settings of an exported standalone screensaver: an ini file beside the
// program, named after it (MySaver.scr -> MySaver.ini), section "Config".
#include <QString>

struct TSoloSettings {
    int Speed = 100;           // animation speed in percent
    bool Stretch = true;       // fit the picture to the screen
    bool Proportional = false; // keep the picture's proportions when fitting
    bool Sound = true;         // play the project's sound effects
};

// The settings file of the program at 'ownFile': its folder, its file name
// before the last "." (the whole name when it holds none), then ".ini".
QString SoloSettingsPath(const QString &ownFile);

// Reads the file; a missing file, key or a value that is no integer gives the
// default of that key.
TSoloSettings ReadSoloSettings(const QString &path);

// Writes all four keys (other content of the file stays), replacing the file
// atomically; kv::Error when it cannot be written.
void WriteSoloSettings(const QString &path, const TSoloSettings &settings);

// The position of 'speed' in SpeedTable, 0 when the table does not hold it.
int SoloSpeedPosition(int speed);
