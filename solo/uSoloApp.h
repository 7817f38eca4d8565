#pragma once
// The main block of SoloScr, the standalone screensaver engine: an exported copy
// (a screensaver ".scr" or a program ".exe") plays the project appended to it.
// Returns the process exit code.
#include <QString>

inline const QString kSoloTitle = QStringLiteral("Sylvarn Screensaver");

int RunSoloScr(int argc, char **argv);

// The program file that carries the data: QCoreApplication::applicationFilePath()
// once the application exists, the running executable before; tests may name
// another file (an empty path restores the default).
QString SoloOwnFile();
void SetSoloOwnFile(const QString &path);

// The lock file of the single-instance guard in the private temporary folder.
QString SoloInstanceLockPath();
