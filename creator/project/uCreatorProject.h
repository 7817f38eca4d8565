#pragma once
// The creator project: the whole description of one distributable screensaver (its
// pictures, default show settings, product texts, build targets and skin).
//
// On disk it is a freshly written container (engine/uProjectExtractor.h, marker at
// offset 0) of exactly three ini texts:
//   1. the picture list: [FileListHeader] Header=1, then [FileList] with one
//      "path=1|0" line per picture in show order (creator/project/uPathIni.h);
//   2. the settings: [General], [Default], [Advance] and [Build] (TKVCSetting);
//   3. the skin: [UI] UIFile.
// Each text is CR LF ini text in the suite's 8-bit rule (platform/core/TextCodec.h).
// The same format serves as a saved project (.kvc), a template (.kvt), the KVC.res
// entry of a built screensaver and the ~KUI.kvc copy handed to the skin designer.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv {
class IniFile;
}

// The creator's own folder, ending in '/': the running program's folder unless a
// test set another. Every file that lives beside the creator (its templates, its
// settings file, the skins) is found from here.
QString CreatorDir();
// Makes CreatorDir() return 'folder' (a separator is added); empty restores the
// program's folder.
void SetCreatorDir(const QString &folder);

// The list form of TKVCSetting::MusicFile: each name followed by ";", a ";" inside
// a name written twice. A name without ";" is stored exactly as before, and a list
// of such names reads as it always did. Reading, a run of n ";" stands for n / 2
// ";" of the name, and an odd run also ends it; so a name may hold or end with ";"
// but not begin with one (the names are full paths or the build's "KVMusic<j>"
// names). A last name without its ";" counts; empty items are skipped.
QString JoinMusicFiles(const QStringList &names);
QStringList SplitMusicFiles(const QString &text);

// The pictures in show order. Files holds full paths of pictures and living-picture
// projects (bare "KVImage<n>.<ext>" names in a built screensaver's copy); Enabled
// holds, index-parallel, "TRUE" or "FALSE".
class TKVCFileList {
public:
    QStringList Files;
    QStringList Enabled;

    void Clear();
    bool operator==(const TKVCFileList &) const = default;

    // The ini text of the list. An entry counts as enabled only when its Enabled
    // text is exactly "TRUE". Refuses (kv::Error) a path with a control character
    // and lists of unequal length.
    QByteArray SaveToText() const;
    // Replaces both lists by the lines of [FileList], in file order; a value reads
    // as an integer, anything but 0 giving "TRUE".
    void LoadFromText(const QByteArray &text);

    // The same on a plain ini file. A missing file loads as an empty text; one that
    // cannot be read raises kv::Error.
    void SaveToFile(const QString &iniPath) const;
    void LoadFromFile(const QString &iniPath);
};

// Default settings, product texts and build targets; each field is stored under the
// key of its own name.
class TKVCSetting {
public:
    TKVCSetting();

    QString ProductName;
    QString Publisher;
    QString Website;
    bool Stretch = true;
    bool Proportional = false;
    bool Sound = true;
    bool Music = true;
    bool Animation = true;
    bool Random = true;
    int Duration = 30;
    bool Transition = true;
    int TransitionTime = 2000;
    QString TransitionEffects; // "1,2,...,169"
    bool Zoom = false;
    bool LivingZoom = false;
    int ZoomDuration = 5;
    bool AutoWallpaper = false;
    int Speed = 100;
    int ShowImageMode = 0;
    bool DirectX = true;
    int DirectXQuality = 1;
    QString PreviewFile;
    QString MusicFile; // each full path followed by ";" (JoinMusicFiles)
    int MusicMode = 0;
    QString BuildFileName;
    QString BuildInstall;
    QString BuildIcon;

    void Clear();
    bool operator==(const TKVCSetting &) const = default;

    // Writes every key in the file's order. Refuses (kv::Error) a text with a
    // control character.
    void SaveToIni(kv::IniFile &ini) const;
    // Reads every key with the field's current value as the default: a key the ini
    // lacks leaves its field as it is.
    void LoadFromIni(const kv::IniFile &ini);

    QByteArray SaveToText() const;
    void LoadFromText(const QByteArray &text);
    void SaveToFile(const QString &iniPath) const;
    void LoadFromFile(const QString &iniPath);
};

// The skin of the configuration window: the path of a .kui file, or a bare name for
// a skin in the GUI folder beside the creator.
class TUISetting {
public:
    QString UIFile;

    void Clear();
    bool operator==(const TUISetting &) const = default;

    QByteArray SaveToText() const;
    // UIFile is read with an empty default.
    void LoadFromText(const QByteArray &text);
    void SaveToFile(const QString &iniPath) const;
    void LoadFromFile(const QString &iniPath);
};

// The three parts live as long as the project and keep their identity: Clear,
// Assign and LoadFromFile change them in place, so pages may hold references to
// them.
class TKVCProject {
public:
    TKVCProject() = default;
    TKVCProject(const TKVCProject &) = delete;
    TKVCProject &operator=(const TKVCProject &) = delete;

    TKVCFileList FileList;
    TKVCSetting Setting;
    TUISetting UI;

    // Every part back to its defaults (the creator's New command).
    void Clear();
    // Takes the content of 'other'.
    void Assign(const TKVCProject &other);
    bool SameContent(const TKVCProject &other) const;

    // The three texts of the project file, in file order. Throws kv::Error for a
    // text the format cannot hold.
    QList<QByteArray> SaveToEntries() const;
    // Takes the three texts as LoadFromFile does (missing ones read as empty).
    void LoadFromEntries(const QList<QByteArray> &entries);

    // Writes the project as a fresh container at 'path', replacing any file there
    // only when the whole file was written. Throws kv::Error (the file then is as it
    // was), also for a text the format cannot hold.
    void SaveToFile(const QString &path) const;
    // Reads the container at 'path' into this project: the picture list and UIFile
    // are replaced, settings the file lacks keep their values. Returns false and
    // leaves the project untouched when the file is missing or holds no container;
    // throws kv::Error, again with the project untouched, when the container is
    // damaged.
    bool LoadFromFile(const QString &path);
};

// Why the file at 'path' is not a creator project; empty when it is one. A creator
// project is a container written fresh (its marker at offset 0) of exactly three
// entries whose first holds the picture list's section ([FileListHeader] or
// [FileList]) and whose third holds [UI]. So other containers of the suite (an
// installer settings file .ws1, a built screensaver) are told apart. Throws
// kv::Error when the file cannot be read or its container is damaged.
QString CreatorProjectProblem(const QString &path);
