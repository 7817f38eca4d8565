#pragma once
// What the build checks before it writes anything: the inputs the built screensaver
// would refuse at its start, so that a build either gives a screensaver that runs or
// fails plainly, with the earlier output left as it was.
#include <QString>

class TKVCProject;

// The skin window every built screensaver opens as its configuration window.
inline constexpr char kConfigWindowName[] = "MainWindow";

// Throws kv::Error with the reason when the packaged screensaver would refuse what a
// build of 'project' with the skin at 'skinPath' ships: a skin that does not load
// (damaged, unreadable), one without the window "MainWindow", a window text that
// does not build (an unknown class, a bad value) or is no configuration window, or a
// project text its file format cannot hold.
void CheckBuildInputs(const TKVCProject &project, const QString &skinPath);

// "<output file name> cannot be built: <reason>".
QString CannotBuildMessage(const QString &outputPath, const QString &reason);
