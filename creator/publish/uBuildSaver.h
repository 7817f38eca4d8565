#pragma once
// The creator's last step: one distributable screensaver file made from a creator
// project. The file is, byte for byte:
//   - the engine template "KVCreatorPro.dat" beside the creator (the packaged
//     screensaver program), unchanged;
//   - one container (engine/uProjectExtractor.h) of four entries, which the packaged
//     screensaver unpacks into its work folder at start-up:
//     1. "KVC.res": the project copy in the creator-project format, whose picture
//        list holds the shipped pictures as "KVImage<i><ext>" (i from 0, <ext> from
//        the last "." of the source's name, case kept) with each one's own Enabled
//        flag, MusicFile "KVMusic<j><ext>;" per shipped music file and PreviewFile
//        "KVPreview.jpg" (or empty); everything else as in the user's project;
//     2. "KVFilenames.res": one bare file name per entry of 3, in its order, each
//        ended by CR LF; no two are equal and none is a name of the four entries;
//     3. "KVFiles.res": a container without host bytes of the pictures that exist
//        (list order), the distinct sound files their living pictures use (under
//        their own names), the music files that exist (list order) and the preview
//        as a 152 x 112 JPEG;
//     4. the skin (.kui) file's bytes.
// The output takes the template's permissions plus execute and is replaced only
// when it was written whole; nothing else is written except "Warnings.txt" beside
// the creator, which lists what was left out (CR LF lines) and exists only after a
// build that had warnings.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QProgressBar;
class TKVCProject;

inline constexpr char kEngineTemplateName[] = "KVCreatorPro.dat";
inline constexpr char kWarningsFileName[] = "Warnings.txt";
inline constexpr char kPreviewShippedName[] = "KVPreview.jpg";
// The size of that preview in a built screensaver.
inline constexpr int kBuildPreviewWidth = 152;
inline constexpr int kBuildPreviewHeight = 112;

// CreatorDir() + "KVCreatorPro.dat".
QString EngineTemplatePath();
// CreatorDir() + "Warnings.txt".
QString WarningsFilePath();

// Where the sounds of living pictures are looked for.
struct TSoundFolders {
    QString Common;  // the maker's common folder (its "Sounds/" holds the shared sounds)
    QString Creator; // the creator's folder (its "sounds/" holds the creator's default.wav)
};
// GetCommonDir() and CreatorDir().
TSoundFolders DefaultSoundFolders();

struct TSoundLookup {
    QString Path;          // the file found; empty when none exists
    bool Fallback = false; // found only as a default.wav in place of the named file
};
// The file one used sound slot stands for, 'stored' being the slot's name as the
// project holds it (names are split at both '/' and '\'):
//   1. a bare name: Common + "Sounds/" + name; else the name itself;
//   2. else the creator's folder + the file name part of 1;
//   3. else Common + "Sounds/default.wav";
//   4. else the creator's folder + "sounds/default.wav".
// Only regular files count; names are compared exactly (case-sensitive).
TSoundLookup ResolveSound(const QString &stored, const TSoundFolders &folders);

// What a build ships, gathered from a project.
struct TSaverData {
    QStringList Files;      // the bundle's files in order (the preview is not among them)
    QStringList Names;      // one line per bundle entry: Files' names, then "KVPreview.jpg"
    QByteArray Preview;     // the preview JPEG; empty when there is none
    QByteArray ProjectCopy; // entry 1
    QStringList Warnings;
};

// Gathers everything a build of 'project' ships, reading the living pictures'
// sound records and making the preview JPEG. Missing inputs become warnings.
// Throws kv::Error when the preview picture cannot be made into a JPEG or the
// project holds a text its file format cannot hold. 'progress' (may be null) moves
// on by one per picture list entry plus 5.
TSaverData GatherSaverData(const TKVCProject &project, const TSoundFolders &folders,
                           QProgressBar *progress = nullptr);

// Whether the icon file can serve the built screensaver: Qt's ICO reader reads
// it. Programs on this system carry no icon resources, so 'exePath' is left as
// it is (built screensavers keep the engine's look).
bool SetExeIcon(const QString &exePath, const QString &iconPath);

// Gathers the data (GatherSaverData with DefaultSoundFolders) and writes the
// screensaver at 'outputPath': the template's bytes, then the four entries, the
// bundle streamed from the input files. 'earlierWarnings' come first in the
// warnings. Deletes "Warnings.txt" first and writes it (CR LF lines) when there are
// warnings; returns them. A "Warnings.txt" that cannot be written adds the warning
// "Warnings : File '<path>' cannot be written: <reason>" to those returned and fails
// nothing. Throws kv::Error on any other failure; the output is then as it was
// before.
QStringList WriteSaverData(QProgressBar *progress, const TKVCProject &project, const QString &templatePath,
                           const QString &outputPath, const QString &skinPath,
                           const QStringList &earlierWarnings = {});

// One build: deletes "Warnings.txt"; fails with "File KVCreatorPro.dat not
// found." when the engine template is missing; checks the icon (a non-empty path
// that cannot be read is warned about); WriteSaverData. Throws kv::Error on
// failure, leaving any earlier output in place.
QStringList BuildSaver(QProgressBar *progress, const QString &outputPath, const QString &iconPath,
                       const TKVCProject &project, const QString &skinPath);
