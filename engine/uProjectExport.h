#pragma once
// Where the standalone export finds its engine: "SVScr.dat" beside the running
// program, unless a caller (a test) named another file.
#include <QString>

QString SoloEngineTemplatePath();
// Overrides the engine template; an empty path restores the default.
void SetSoloEngineTemplatePath(const QString &path);
