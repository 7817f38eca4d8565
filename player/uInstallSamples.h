#pragma once
// The "/INSTALL" seeding that the product's setup runs once the files are in
// place: the default music goes into an empty music list, and the seven sample
// projects of the common folder go into the playlist, enabled.
#include <QString>
#include <QStringList>

// The folder of the shared sample projects: the common folder's "Files/".
QString SamplesFolder();
// The seven sample project paths, in the order they are added to the playlist.
QStringList SampleProjectPaths();
// The default music file: the common folder's "music.mp3".
QString DefaultMusicPath();

// Seeds the shared settings file. Running it again changes nothing but
// re-enabling a sample that was disabled. Throws kv::Error when the settings file
// cannot be written.
void InstallSamples();
