/*
 * Turns a creator project (picture list, settings, UI file name) into three INI-style texts and
 * back, and keeps them as the entries of one container file. Saving goes from each part's text
 * through the entry list to the container writer, and loading takes the reverse way; a part can
 * also be saved and loaded alone as a text file. Writing, reading and the test for a creator
 * project all rely on the entry order list, settings, UI, so it must change in all of them
 * together. Loading does not reset the settings first: a key absent from the text keeps the value
 * the object already had.
 */
#include "creator/project/uCreatorProject.h"

#include "creator/project/uPathIni.h"
#include "engine/uConfig.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/BoundedRead.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/IniFile.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <variant>

namespace {

// Holds the folder shared by CreatorDir and SetCreatorDir; empty means that none is set. Being
// local to the function, it is built on first use and does not depend on the order of static
// initialization.
QString &creatorDirOverride()
{
    static QString dir;
    return dir;
}

const QString kFileListHeader = QStringLiteral("FileListHeader");
const QString kFileList = QStringLiteral("FileList");
const QString kUI = QStringLiteral("UI");
const QString kUIFile = QStringLiteral("UIFile");
// In memory a picture's flag is one of these two texts, while the saved list holds 1 or 0.
const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");

// The bytes of a plain file; empty when it does not exist.
QByteArray readTextFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QFile f(path);
    // A folder passes the exists() test above, so it is caught here before open() is tried;
    // errorString() would have nothing to say about it.
    if (info.isDir() || !f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2")
                            .arg(path, info.isDir() ? QStringLiteral("it is a folder.") : f.errorString()));
    return kv::readAllBounded(f, kv::kMaxTextFileBytes);
}

QString decode(const QByteArray &bytes)
{
    return kv::from8BitFile(bytes);
}

// The settings in the order the file holds them.
using FieldPtr = std::variant<QString TKVCSetting::*, bool TKVCSetting::*, int TKVCSetting::*>;
// The type of the member pointer in 'field' decides which INI call reads or writes the setting.
struct SettingKey {
    const char *section;
    const char *key;
    FieldPtr field;
};

// Saving and loading both walk this table, so a new setting needs one row here; a field without a
// row is neither written nor read.
const SettingKey kSettingKeys[] = {
    {"General", "ProductName", &TKVCSetting::ProductName},
    {"General", "Publisher", &TKVCSetting::Publisher},
    {"General", "Website", &TKVCSetting::Website},
    {"Default", "Stretch", &TKVCSetting::Stretch},
    {"Default", "Proportional", &TKVCSetting::Proportional},
    {"Default", "Sound", &TKVCSetting::Sound},
    {"Default", "Random", &TKVCSetting::Random},
    {"Default", "Duration", &TKVCSetting::Duration},
    {"Default", "Transition", &TKVCSetting::Transition},
    {"Default", "TransitionTime", &TKVCSetting::TransitionTime},
    {"Default", "TransitionEffects", &TKVCSetting::TransitionEffects},
    {"Default", "Zoom", &TKVCSetting::Zoom},
    {"Default", "LivingZoom", &TKVCSetting::LivingZoom},
    {"Default", "ZoomDuration", &TKVCSetting::ZoomDuration},
    {"Default", "AutoWallpaper", &TKVCSetting::AutoWallpaper},
    {"Default", "Speed", &TKVCSetting::Speed},
    {"Default", "Music", &TKVCSetting::Music},
    {"Default", "Animation", &TKVCSetting::Animation},
    {"Default", "ShowImageMode", &TKVCSetting::ShowImageMode},
    {"Default", "DirectX", &TKVCSetting::DirectX},
    {"Default", "DirectXQuality", &TKVCSetting::DirectXQuality},
    {"Advance", "PreviewFile", &TKVCSetting::PreviewFile},
    {"Advance", "MusicFile", &TKVCSetting::MusicFile},
    {"Advance", "MusicMode", &TKVCSetting::MusicMode},
    {"Build", "BuildFileName", &TKVCSetting::BuildFileName},
    {"Build", "BuildIcon", &TKVCSetting::BuildIcon},
    {"Build", "BuildInstall", &TKVCSetting::BuildInstall},
};

// Merges several lambdas into one callable for std::visit, which picks the one matching the member
// pointer's type. A type added to FieldPtr without its own lambda does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

// Ends each name with ";" and doubles any ";" inside it, so {"a;b", "", "c"} gives "a;;b;c;".
// Empty names are dropped. The loop takes each name by value because replace() changes it in
// place.
QString JoinMusicFiles(const QStringList &names)
{
    QString text;
    for (QString name : names) {
        if (name.isEmpty())
            continue;
        text += name.replace(u';', QLatin1String(";;")) + u';';
    }
    return text;
}

// Reads a list in which a single ";" ends a name and a doubled one stands for the character
// itself. Empty names are skipped, and the last name needs no closing ";".
QStringList SplitMusicFiles(const QString &text)
{
    QStringList names;
    QString name;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u';') {
            name += text[i++];
            continue;
        }
        // The whole run of semicolons is counted before deciding: each pair adds one ";" to the
        // name, and an odd one left over ends it. "a;;b" has a run of 2 and stays one name, "a;b";
        // "a;;;b" has a run of 3 and gives "a;" and "b".
        qsizetype run = 0;
        while (i < text.size() && text[i] == u';') {
            ++run;
            ++i;
        }
        name += QString(run / 2, u';');
        if (run % 2 == 1) {
            if (!name.isEmpty())
                names << name;
            name.clear();
        }
    }
    if (!name.isEmpty())
        names << name;
    return names;
}

QString CreatorDir()
{
    const QString &dir = creatorDirOverride();
    if (!dir.isEmpty())
        return dir;
    return kv::includeTrailingSeparator(QCoreApplication::applicationDirPath());
}

// An empty folder removes the override, and CreatorDir goes back to the program's own folder.
void SetCreatorDir(const QString &folder)
{
    creatorDirOverride() = folder.isEmpty() ? QString() : kv::includeTrailingSeparator(folder);
}

// ---- TKVCFileList ----

void TKVCFileList::Clear()
{
    Files.clear();
    Enabled.clear();
}

QByteArray TKVCFileList::SaveToText() const
{
    // Files and Enabled are parallel lists, and the loop below indexes both by the same position,
    // so unequal lengths are refused first.
    if (Files.size() != Enabled.size())
        throw kv::Error(QStringLiteral("The picture list is inconsistent: %1 pictures but %2 flags.")
                            .arg(Files.size())
                            .arg(Enabled.size()));
    QString text = WritePathSection(kFileListHeader, {{QStringLiteral("Header"), QStringLiteral("1")}});
    // Like a profile writer, a list without pictures leaves the section out.
    if (!Files.isEmpty()) {
        QList<TPathLine> lines;
        lines.reserve(Files.size());
        // Just the exact text "TRUE" is saved as 1; any other flag becomes 0.
        for (qsizetype i = 0; i < Files.size(); ++i)
            lines.push_back({Files[i], Enabled[i] == kTrue ? QStringLiteral("1") : QStringLiteral("0")});
        text += WritePathSection(kFileList, lines);
    }
    return kv::to8BitFile(text);
}

// Replaces the list. A value that is not a number counts as 0 and so as FALSE, while any nonzero
// number is TRUE. The header section is not looked at.
void TKVCFileList::LoadFromText(const QByteArray &text)
{
    Clear();
    for (const TPathLine &line : ReadPathSection(decode(text), kFileList)) {
        Files << line.Path;
        Enabled << (kv::strToIntDef(line.Value, 0) != 0 ? kTrue : kFalse);
    }
}

void TKVCFileList::SaveToFile(const QString &iniPath) const
{
    // The text is complete before the save begins, so an inconsistent list throws without touching
    // the file.
    kv::saveFileAtomically(iniPath, SaveToText());
}

void TKVCFileList::LoadFromFile(const QString &iniPath)
{
    LoadFromText(readTextFile(iniPath));
}

// ---- TKVCSetting ----

TKVCSetting::TKVCSetting() : TransitionEffects(AllTransitionEffects()) {}

// Assigning a fresh object brings back every default, including the full set of transition effects
// the constructor fills in.
void TKVCSetting::Clear()
{
    *this = TKVCSetting();
}

void TKVCSetting::SaveToIni(kv::IniFile &ini) const
{
    for (const SettingKey &k : kSettingKeys) {
        const QString section = QLatin1String(k.section);
        const QString key = QLatin1String(k.key);
        std::visit(Overloaded{
                       [&](QString TKVCSetting::*f) {
                           CheckStorableText(this->*f, key);
                           ini.writeString(section, key, this->*f);
                       },
                       [&](bool TKVCSetting::*f) { ini.writeBool(section, key, this->*f); },
                       [&](int TKVCSetting::*f) { ini.writeInteger(section, key, this->*f); },
                   },
                   k.field);
    }
}

// Each field's present value is passed as the default, so a partial text changes just the settings
// it names.
void TKVCSetting::LoadFromIni(const kv::IniFile &ini)
{
    for (const SettingKey &k : kSettingKeys) {
        const QString section = QLatin1String(k.section);
        const QString key = QLatin1String(k.key);
        std::visit(Overloaded{
                       [&](QString TKVCSetting::*f) { this->*f = ini.readString(section, key, this->*f); },
                       [&](bool TKVCSetting::*f) { this->*f = ini.readBool(section, key, this->*f); },
                       [&](int TKVCSetting::*f) { this->*f = ini.readInteger(section, key, this->*f); },
                   },
                   k.field);
    }
}

QByteArray TKVCSetting::SaveToText() const
{
    // Starts from an empty INI, so the text holds the table's keys and nothing carried over from
    // an earlier file.
    kv::IniFile ini;
    SaveToIni(ini);
    return ini.serialize();
}

void TKVCSetting::LoadFromText(const QByteArray &text)
{
    kv::IniFile ini;
    ini.parse(text);
    LoadFromIni(ini);
}

void TKVCSetting::SaveToFile(const QString &iniPath) const
{
    kv::saveFileAtomically(iniPath, SaveToText());
}

void TKVCSetting::LoadFromFile(const QString &iniPath)
{
    // A missing file reads as empty text and therefore leaves the settings as they are.
    LoadFromText(readTextFile(iniPath));
}

// ---- TUISetting ----

void TUISetting::Clear()
{
    UIFile.clear();
}

QByteArray TUISetting::SaveToText() const
{
    CheckStorableText(UIFile, kUIFile);
    kv::IniFile ini;
    ini.writeString(kUI, kUIFile, UIFile);
    return ini.serialize();
}

void TUISetting::LoadFromText(const QByteArray &text)
{
    kv::IniFile ini;
    ini.parse(text);
    // Unlike the settings, an absent key empties the name instead of keeping the old one.
    UIFile = ini.readString(kUI, kUIFile, QString());
}

void TUISetting::SaveToFile(const QString &iniPath) const
{
    kv::saveFileAtomically(iniPath, SaveToText());
}

void TUISetting::LoadFromFile(const QString &iniPath)
{
    LoadFromText(readTextFile(iniPath));
}

// ---- TKVCProject ----

void TKVCProject::Clear()
{
    FileList.Clear();
    Setting.Clear();
    UI.Clear();
}

void TKVCProject::Assign(const TKVCProject &other)
{
    if (&other == this)
        return;
    FileList = other.FileList;
    Setting = other.Setting;
    UI = other.UI;
}

bool TKVCProject::SameContent(const TKVCProject &other) const
{
    return FileList == other.FileList && Setting == other.Setting && UI == other.UI;
}

// The positions are fixed: 0 is the picture list, 1 the settings, 2 the UI.
QList<QByteArray> TKVCProject::SaveToEntries() const
{
    return {FileList.SaveToText(), Setting.SaveToText(), UI.SaveToText()};
}

void TKVCProject::LoadFromEntries(const QList<QByteArray> &entries)
{
    // A container with fewer entries reads the missing ones as empty texts.
    const auto entry = [&](qsizetype i) { return i < entries.size() ? entries.at(i) : QByteArray(); };
    FileList.LoadFromText(entry(0));
    // If this entry is missing, the settings keep their present values, whereas a missing list or
    // UI entry empties that part.
    Setting.LoadFromText(entry(1));
    UI.LoadFromText(entry(2));
}

void TKVCProject::SaveToFile(const QString &path) const
{
    // Every text is built (and checked) before the file is touched.
    WriteContainerEntries(path, SaveToEntries());
}

bool TKVCProject::LoadFromFile(const QString &path)
{
    // The entries are read before any part changes, so a false result leaves the project as it
    // was.
    const std::optional<QList<QByteArray>> entries = ReadContainerEntries(path, 3);
    if (!entries)
        return false;
    LoadFromEntries(*entries);
    return true;
}

namespace {

// Tells whether a line of the text is one of the named section headings. Case and spaces around or
// inside the brackets do not count: "[ filelist ]" matches "FileList".
bool hasSection(const QByteArray &text, const QStringList &names)
{
    for (const QString &line : kv::splitLines(kv::from8Bit(text))) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']'))
            for (const QString &name : names)
                if (t.mid(1, t.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
    }
    return false;
}

} // namespace

// Returns an empty string for a creator project, otherwise a sentence to show the user. The layout
// is tested before the entries' contents are read.
QString CreatorProjectProblem(const QString &path)
{
    const QString notOne = QStringLiteral("It is not a Kelvara Screensaver Creator project.");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The file does not exist.");
    // Asks for one entry more than a project has, so that a container with a fourth fails the size
    // test below instead of passing as three.
    const std::optional<QList<ContainerEntry>> located = LocateContainerEntries(path, 4);
    // Marker, count and the first size come before entry 1's bytes.
    constexpr qint64 kFirstEntryOffset = kContainerMarkerSize + 4 + 4;
    // The size test must come before first(), which needs a list that is not empty. The offset
    // test accepts only a container that starts the file, not one placed further in.
    if (!located || located->size() != 3 || located->first().offset != kFirstEntryOffset)
        return notOne;
    const std::optional<QList<QByteArray>> entries = ReadContainerEntries(path, 3);
    // Either list section will do, because a project without pictures has just the header. The
    // size is tested again before at(0) and at(2) are used.
    if (!entries || entries->size() != 3 ||
        !hasSection(entries->at(0), {QStringLiteral("FileListHeader"), QStringLiteral("FileList")}) ||
        !hasSection(entries->at(2), {QStringLiteral("UI")}))
        return notOne;
    return QString();
}
