#pragma once
// Where the suite keeps its files on this system. Each folder can be moved with an
// environment variable, so tests and demonstrations run in a sandbox:
//   KV_WINDOWS_DIR        the "Windows folder": Kelvara.ini and installed screensavers
//                         (default: $XDG_DATA_HOME/kelvara/Windows)
//   KV_PROGRAM_FILES_DIR  root of the maker folders, used when the registry store has
//                         no ProgramFilesDir (default: $XDG_DATA_HOME/kelvara/Program Files)
//   KV_TEMP_DIR           parent of the private temporary folder (default: $XDG_RUNTIME_DIR,
//                         else the system temporary folder)
//   KV_REGISTRY_FILE      the registry store (default: $XDG_CONFIG_HOME/kelvara/registry.ini)
// Every folder returned ends in '/'.
#include <QString>

namespace kv {

QString windowsDir();
QString defaultProgramFilesDir();
// The private per-user temporary folder: created with mode 0700 when missing;
// refused (kv::Error) when it is a symbolic link, not a folder, or owned by
// another user. Its mode is tightened to 0700 when it was looser.
QString tempDir();
// Makes the folder (and its parents) exist; throws kv::Error when it cannot.
void ensureFolder(const QString &path);
// Called before the QApplication: when XDG_RUNTIME_DIR is not set (Qt warns about
// that on every start), points it at the private temporary folder, and pins
// KV_TEMP_DIR (when unset) to that folder's parent, so that tempDir() keeps naming
// the same folder in this process and its children. Nothing when the folder
// cannot be made.
void provideRuntimeDir();

} // namespace kv
