#pragma once
// The start of a built screensaver (the program KVCSaver, copied by the creator with
// a container of four entries behind its bytes): the command line, and the data
// unpacked from the program's own file.
//
// Every run unpacks into a private folder of its own, "run-XXXXXX" inside the
// program's work folder, and removes it when its mode ends, so two runs of one
// screensaver (a show starting while the configuration window is open) never touch
// each other's files. Each folder holds a locked "run.lock"; a folder whose lock
// nobody holds belongs to a run that died and is removed by the next start.
//
// The container holds four entries: the creator project, the names of the bundle's
// entries, the bundle ("KVFiles.res", a container of the pictures, sounds, music and
// preview) and the skin. Unpacked into the run's folder:
//   "KVC.res"          entry 1, the creator project
//   "KVFilenames.res"  entry 2, one line per entry of the bundle
//   "KVGUI.kui"        entry 4, the skin
//   one file per line of "KVFilenames.res", named by the line reduced to a bare file
//   name (kv::safeFileName); a line that reduces to nothing or to one of the four
//   entry names (or "run.lock") is skipped.
// The bundle itself is not written: its entries are copied straight from the
// program's file.
#include "platform/core/RunFolder.h"

#include <QString>
#include <QStringList>

class TKVCProject;
class TKVForms;

enum class TSaverMode {
    Saver,    // S: the show
    Config,   // C, or no argument: the configuration window "MainWindow"
    Preview,  // P <window id>: the preview image into that window
    Password, // A: the Windows 9x password change; nothing on this system
    Nothing,  // anything else
};

struct TSaverDispatch {
    TSaverMode Mode = TSaverMode::Nothing;
    // The first two characters of the upper-cased first argument.
    QString Switch;
    // The upper-cased second argument (the window id of /P and /A).
    QString SecondArg;
};

// 'args' without the program itself. "/c:123" is /C; a letter alone counts only as
// the whole argument.
TSaverDispatch DispatchSaverCommandLine(const QStringList &args);

// Reported, exit code 1, when the program's file carries no container or a damaged one.
inline constexpr char kSaverDataMissing[] = "This screensaver's data is missing or damaged.";

inline constexpr char kProjectEntryName[] = "KVC.res";
inline constexpr char kFileNamesEntryName[] = "KVFilenames.res";
inline constexpr char kBundleEntryName[] = "KVFiles.res";
inline constexpr char kSkinEntryName[] = "KVGUI.kui";
inline constexpr const char *kRunLockName = kv::RunFolder::LockName;

// The name an entry of the bundle is unpacked under for one line of
// "KVFilenames.res"; empty when the entry is skipped.
QString UnpackedFileName(const QString &line);

// One run's private data folder, "run-XXXXXX" in the work folder (kv::RunFolder).
class TSaverDataFolder : public kv::RunFolder {
public:
    // Removes the folders of runs that died, then makes and locks a fresh folder
    // inside 'workFolder' (made when missing). Throws kv::Error when it cannot.
    explicit TSaverDataFolder(const QString &workFolder) : RunFolder(workFolder, QStringLiteral("run-")) {}

    // The folder, ending in '/'.
    const QString &Path() const { return path(); }
    // Removes the folder now (once).
    void Remove() { remove(); }

    // Removes every "run-*" folder in 'workFolder' whose lock nobody holds.
    static void RemoveDeadRuns(const QString &workFolder) { removeDeadRuns(workFolder, QStringLiteral("run-")); }
};

// Unpacks the container behind 'programPath' into 'folder' (ending in '/') and loads
// the project from it: picture list entries and PreviewFile become paths in the
// folder (each reduced to a bare file name first), UIFile the unpacked skin; music
// names stay bare. Throws kv::Error(kSaverDataMissing) when there is no container,
// it is damaged, or the project cannot be read.
void ExtractScreensaverData(TKVCProject &project, const QString &programPath, const QString &folder);
// ExtractScreensaverData, then the skin from the project's UIFile. Throws
// kv::Error(kSaverDataMissing) also for a skin that cannot be read.
void LoadScreensaverData(TKVCProject &project, TKVForms &skin, const QString &programPath, const QString &folder);
// Deletes what was unpacked into 'folder' and the folder itself.
void CleanUpScreensaverData(TSaverDataFolder &folder);
