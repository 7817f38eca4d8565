#pragma once
// Where the installer settings of a creator project live: "KVCreator.ws1" in the
// private temporary folder while the project has no file, and a ".ws1" file beside
// the project once it has one.
#include <QString>

inline constexpr char kTempInstallerSettingsName[] = "KVCreator.ws1";

// kv::tempDir() + "KVCreator.ws1".
QString TempInstallerSettingsPath();

// The project's folder + its file name cut before the file name's first "." +
// ".ws1": "/home/john.doe/x.v2.kvc" gives "/home/john.doe/x.ws1". A dot in a
// folder name never cuts.
QString ProjectInstallerSettingsPath(const QString &projectPath);
