#pragma once
// The main block of KVCSaver, the packaged screensaver engine: one start runs one
// mode (uKVCSaverData.h), each on the data unpacked from the program's own file into
// a folder of the run's own, removed when the mode ends. Returns the exit code:
// 0 done, 1 the data is missing or damaged (or no X display for a window), 2 a /P
// window id that is no number.
#include <QString>

int RunKVCSaver(int argc, char **argv);

// The program's own file: the file the process runs from.
QString SaverProgramPath(const char *argv0);
