/*
 * Turns the installer dialog's values into two kinds of output and finds the compiler that uses
 * one of them. For storage, an ini text is packed with the licence and the readme into one
 * container, and reading goes the same way back with defaults for whatever is absent. For the
 * setup, InstallerScriptLines checks the texts first and then builds the script line by line, and
 * InstallerScriptBytes picks one encoding for the whole. Nothing is kept between calls, so the ini
 * writer and reader agree only through the section and key names spelled in both. Starting the
 * compiler and writing the script to disk are left to the caller.
 */
#include "creator/publish/uInstaller.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Shared by the ini writer and reader. Another spelling here would make existing settings files
// read as defaults for that whole section.
const QString kGeneral = QStringLiteral("General");
const QString kAppearance = QStringLiteral("Appearance");
const QString kShortcuts = QStringLiteral("Shortcuts");

// Takes its text by value because replace() edits in place. Only the opening brace is doubled, as
// that is what starts a constant: "a{b}" becomes "a{{b}".
QString bracesDoubled(QString text)
{
    return text.replace(u'{', QStringLiteral("{{"));
}

// A quoted value ends at a single quote mark, so each one inside is written twice: 5" disc becomes
// 5"" disc. The caller adds the enclosing quotes.
QString quotesDoubled(QString text)
{
    return text.replace(u'"', QStringLiteral("\"\""));
}

// A value inside "..." where the compiler also expands constants.
QString expanded(const QString &text)
{
    return quotesDoubled(bracesDoubled(text));
}

// Covers the control ranges below 0x20 and 0x7F to 0x9F plus the Unicode line and paragraph
// separators, so a tab is refused as well as CR and LF. An empty text passes.
bool hasControlCharacter(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// 'field' is the dialog's label for the value, put into the message so that the user can find the
// text to correct.
void checkText(const QString &text, const QString &field)
{
    if (hasControlCharacter(text))
        throw kv::Error(QStringLiteral("The field \"%1\" holds a control character (such as a line break). "
                                       "No installer script was written.")
                            .arg(field));
}

QString hexColor(Vcl::TColor color)
{
    // The compiler takes $BBGGRR, which is the colour value's own byte order.
    const QColor c = Vcl::toQColor(color);
    // Blue goes into the high byte and red into the low one. The default top colour, RGB 110, 110,
    // 225, gives 0xE16E6E and so "E16E6E"; pure red gives "0000FF", where the padding to six
    // digits matters.
    const uint value = uint(c.blue()) << 16 | uint(c.green()) << 8 | uint(c.red());
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString InstallerSettingsFile(const QString &projectFileName)
{
    if (projectFileName.isEmpty())
        return kv::tempDir() + QLatin1String(kUnsavedInstallerSettingsName);
    // The folder is split off first, so that a dot in a folder name cannot cut the path. The cut
    // is at the first dot: "/p/Sea.v2.kvc" gives "/p/Sea.ws1".
    QString name = kv::extractFileName(projectFileName);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return kv::extractFilePath(projectFileName) + name + QStringLiteral(".ws1");
}

// Each key here has its counterpart in ReadInstallerSettingsIni. A new field must be added to
// both, or it is lost between two sessions.
QByteArray InstallerSettingsIni(const TInstallerValues &v)
{
    kv::IniFile ini;
    ini.writeString(kGeneral, QStringLiteral("ProgName"), v.ProgName);
    ini.writeString(kGeneral, QStringLiteral("ProgVer"), v.ProgVer);
    ini.writeString(kGeneral, QStringLiteral("ProgGroup"), v.ProgGroup);
    ini.writeBool(kGeneral, QStringLiteral("CreateShortcut"), v.CreateShortcut);
    ini.writeBool(kGeneral, QStringLiteral("ShowEULA"), v.ShowEULA);
    ini.writeBool(kGeneral, QStringLiteral("ShowReadme"), v.ShowReadme);
    ini.writeBool(kGeneral, QStringLiteral("SetDefault"), v.SetDefault);
    ini.writeBool(kAppearance, QStringLiteral("FullScreen"), v.FullScreen);
    // Colours are stored as signed decimal numbers and come back through the same cast: the
    // default 0xE16E6E is written as 14773870.
    ini.writeInteger(kAppearance, QStringLiteral("TopColor"), qint32(v.TopColor));
    ini.writeInteger(kAppearance, QStringLiteral("BottomColor"), qint32(v.BottomColor));
    ini.writeString(kAppearance, QStringLiteral("Image"), v.Image);
    ini.writeString(kAppearance, QStringLiteral("SmallImage"), v.SmallImage);
    ini.writeBool(kShortcuts, QStringLiteral("RunScreensaver"), v.RunScreensaver);
    ini.writeString(kShortcuts, QStringLiteral("RunScreensaverText"), v.RunScreensaverText);
    ini.writeBool(kShortcuts, QStringLiteral("ConfigureScreensaver"), v.ConfigureScreensaver);
    ini.writeString(kShortcuts, QStringLiteral("ConfigureScreensaverText"), v.ConfigureScreensaverText);
    ini.writeBool(kShortcuts, QStringLiteral("VisitWebsite"), v.VisitWebsite);
    ini.writeString(kShortcuts, QStringLiteral("VisitWebsiteText"), v.VisitWebsiteText);
    ini.writeString(kShortcuts, QStringLiteral("WebsiteURL"), v.WebsiteURL);
    ini.writeBool(kShortcuts, QStringLiteral("Uninstall"), v.Uninstall);
    ini.writeString(kShortcuts, QStringLiteral("UninstallText"), v.UninstallText);
    return ini.serialize();
}

// Every field is assigned from the ini text or from 'd', so the initial values in TInstallerValues
// never show through. A field forgotten here would come back with that initial value instead of
// the caller's default.
TInstallerValues ReadInstallerSettingsIni(const QByteArray &text, const TInstallerValues &d)
{
    kv::IniFile ini;
    ini.parse(text);
    TInstallerValues v;
    v.ProgName = ini.readString(kGeneral, QStringLiteral("ProgName"), d.ProgName);
    v.ProgVer = ini.readString(kGeneral, QStringLiteral("ProgVer"), d.ProgVer);
    v.ProgGroup = ini.readString(kGeneral, QStringLiteral("ProgGroup"), d.ProgGroup);
    v.CreateShortcut = ini.readBool(kGeneral, QStringLiteral("CreateShortcut"), d.CreateShortcut);
    v.ShowEULA = ini.readBool(kGeneral, QStringLiteral("ShowEULA"), d.ShowEULA);
    v.ShowReadme = ini.readBool(kGeneral, QStringLiteral("ShowReadme"), d.ShowReadme);
    v.SetDefault = ini.readBool(kGeneral, QStringLiteral("SetDefault"), d.SetDefault);
    v.FullScreen = ini.readBool(kAppearance, QStringLiteral("FullScreen"), d.FullScreen);
    v.TopColor = Vcl::TColor(ini.readInteger(kAppearance, QStringLiteral("TopColor"), qint32(d.TopColor)));
    v.BottomColor = Vcl::TColor(ini.readInteger(kAppearance, QStringLiteral("BottomColor"), qint32(d.BottomColor)));
    v.Image = ini.readString(kAppearance, QStringLiteral("Image"), d.Image);
    v.SmallImage = ini.readString(kAppearance, QStringLiteral("SmallImage"), d.SmallImage);
    v.RunScreensaver = ini.readBool(kShortcuts, QStringLiteral("RunScreensaver"), d.RunScreensaver);
    v.RunScreensaverText = ini.readString(kShortcuts, QStringLiteral("RunScreensaverText"), d.RunScreensaverText);
    v.ConfigureScreensaver = ini.readBool(kShortcuts, QStringLiteral("ConfigureScreensaver"), d.ConfigureScreensaver);
    v.ConfigureScreensaverText =
        ini.readString(kShortcuts, QStringLiteral("ConfigureScreensaverText"), d.ConfigureScreensaverText);
    v.VisitWebsite = ini.readBool(kShortcuts, QStringLiteral("VisitWebsite"), d.VisitWebsite);
    v.VisitWebsiteText = ini.readString(kShortcuts, QStringLiteral("VisitWebsiteText"), d.VisitWebsiteText);
    v.WebsiteURL = ini.readString(kShortcuts, QStringLiteral("WebsiteURL"), d.WebsiteURL);
    v.Uninstall = ini.readBool(kShortcuts, QStringLiteral("Uninstall"), d.Uninstall);
    v.UninstallText = ini.readString(kShortcuts, QStringLiteral("UninstallText"), d.UninstallText);
    return v;
}

void SaveInstallerSettingsFile(const QString &path, const TInstallerSettings &s)
{
    // The position of an entry is its only label: values, licence, readme.
    // ReadInstallerSettingsFile takes them by index, so the order is part of the file format.
    kv::saveFileAtomically(path, ContainerBytes({InstallerSettingsIni(s.Values), s.Eula, s.Readme}));
}

TInstallerSettingsRead ReadInstallerSettingsFile(const QString &path, const TInstallerSettings &defaults)
{
    // Starts as the full answer for a missing file: the defaults, marked complete. A project whose
    // installer was never set up is thus not reported as damaged.
    TInstallerSettingsRead out{defaults, true};
    if (!QFileInfo::exists(path))
        return out;
    std::optional<QList<QByteArray>> entries;
    try {
        entries = ReadContainerEntries(path, 3);
    } catch (const kv::Error &) {
        // A container that cannot be read ends like one that yields no entries: defaults with
        // Complete false. The caller gets a result instead of an exception.
        entries.reset();
    }
    if (!entries) {
        out.Complete = false;
        return out;
    }
    const QList<QByteArray> &e = *entries;
    // Entries are taken one by one as far as they go. With two of them, the values and the licence
    // come from the file, the readme keeps its default and Complete is false.
    out.Complete = e.size() >= 3;
    if (e.size() >= 1)
        out.Settings.Values = ReadInstallerSettingsIni(e[0], defaults.Values);
    if (e.size() >= 2)
        out.Settings.Eula = e[1];
    if (e.size() >= 3)
        out.Settings.Readme = e[2];
    return out;
}

QString SetupBasePath(const QString &setupPath)
{
    // The 4 is the length of ".exe". "/out/Setup.EXE" becomes "/out/Setup", while "/out/Setup.bin"
    // is returned unchanged.
    if (setupPath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return setupPath.chopped(4);
    return setupPath;
}

QString InstalledSettingsName(const QString &saverFileName)
{
    // Cuts at the last dot, unlike InstallerSettingsFile: "My.Sea.scr" gives "My.Sea.ini". A name
    // without a dot just gets ".ini" added.
    const QString name = kv::extractFileName(saverFileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

QStringList InstallerScriptLines(const TInstallerScriptInput &in)
{
    // All checks run before the first line is built, so a refused text leaves no partial script.
    // Optional texts are checked under the same conditions under which they are written below; a
    // new line that uses a text needs its own check here.
    const TInstallerValues &v = in.Values;
    checkText(v.ProgName, QStringLiteral("Program Name"));
    checkText(v.ProgVer, QStringLiteral("Version"));
    checkText(v.ProgGroup, QStringLiteral("Program Group"));
    checkText(in.SaverFile, QStringLiteral("Screensaver Filename"));
    checkText(in.SetupPath, QStringLiteral("Output Filename"));
    if (!v.Image.isEmpty())
        checkText(v.Image, QStringLiteral("Image"));
    if (!v.SmallImage.isEmpty())
        checkText(v.SmallImage, QStringLiteral("Small Image"));
    if (v.ShowEULA)
        checkText(in.EulaFile, QStringLiteral("EULA"));
    if (v.ShowReadme)
        checkText(in.ReadmeFile, QStringLiteral("Readme"));
    if (v.CreateShortcut) {
        if (v.RunScreensaver)
            checkText(v.RunScreensaverText, QStringLiteral("Run Screensaver"));
        if (v.ConfigureScreensaver)
            checkText(v.ConfigureScreensaverText, QStringLiteral("Configure Screensaver"));
        if (v.VisitWebsite) {
            checkText(v.VisitWebsiteText, QStringLiteral("Visit Website"));
            checkText(v.WebsiteURL, QStringLiteral("Website URL"));
            if (!v.WebsiteURL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                !v.WebsiteURL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                throw kv::Error(QStringLiteral("The field \"Website URL\" must start with http:// or https://. "
                                               "No installer script was written."));
        }
        if (v.Uninstall)
            checkText(v.UninstallText, QStringLiteral("Uninstall"));
    }

    const QString base = SetupBasePath(in.SetupPath);
    const QString n = kv::extractFileName(in.SaverFile);
    // The braces of {win} stay single so that the compiler expands them, while those of the file
    // name are doubled: "Sea{1}.scr" gives "{win}\Sea{{1}.scr". Quotes are left for the places
    // that put this value inside quotes.
    const QString installed = QStringLiteral("{win}\\") + bracesDoubled(n);
    const QString settingsName = InstalledSettingsName(n);

    QStringList l;
    // A section header governs the lines after it until the next header, so directives must stay
    // between [Setup] and [Files].
    l << QStringLiteral("[Setup]") << QStringLiteral("DefaultDirName={win}") << QStringLiteral("DisableDirPage=yes")
      << QStringLiteral("DisableProgramGroupPage=yes") << QStringLiteral("DisableReadyPage=yes");
    l << QStringLiteral("AppName=") + bracesDoubled(v.ProgName);
    l << QStringLiteral("AppVerName=") + bracesDoubled(v.ProgName + u' ' + v.ProgVer);
    l << QStringLiteral("DefaultGroupName=") + bracesDoubled(v.ProgGroup);
    // The setup path is split in two: "/out/Setup.exe" gives the folder "/out/" and the base name
    // "Setup".
    l << QStringLiteral("OutputDir=") + kv::extractFilePath(base);
    l << QStringLiteral("OutputBaseFilename=") + kv::extractFileName(base);
    if (v.FullScreen) {
        l << QStringLiteral("WindowShowCaption=no") << QStringLiteral("WindowVisible=yes");
        l << QStringLiteral("BackColor=$") + hexColor(v.TopColor);
        l << QStringLiteral("BackColor2=$") + hexColor(v.BottomColor);
    }
    if (!v.Image.isEmpty())
        l << QStringLiteral("WizardImageFile=") + v.Image << QStringLiteral("WizardImageBackColor=$FFFFFF");
    if (!v.SmallImage.isEmpty())
        l << QStringLiteral("WizardSmallImageFile=") + v.SmallImage
          << QStringLiteral("WizardSmallImageBackColor=$FFFFFF");
    if (v.ShowEULA)
        l << QStringLiteral("LicenseFile=") + in.EulaFile;
    if (v.ShowReadme)
        l << QStringLiteral("InfoBeforeFile=") + in.ReadmeFile;
    l << QStringLiteral("[Files]");
    // The destination folder must match the one in 'installed', because the shortcuts and the
    // commands below refer to the file there.
    l << QStringLiteral("Source: \"%1\"; DestDir: \"{win}\"").arg(quotesDoubled(in.SaverFile));
    if (v.CreateShortcut) {
        l << QStringLiteral("[Icons]");
        // Writes the opening and the closing quote of the name itself, so what callers append
        // starts with "; ". {group} stands for the folder named by DefaultGroupName.
        const auto name = [](const QString &text) { return QStringLiteral("Name: \"{group}\\") + expanded(text) + u'"'; };
        if (v.RunScreensaver)
            l << name(v.RunScreensaverText) + QStringLiteral("; Filename: \"") + quotesDoubled(installed) + u'"';
        if (v.ConfigureScreensaver) {
            // One entry for each folder that may hold RUNDLL32.EXE; the flag creates the shortcut
            // only where the program exists. Here arg() applies to the literal alone and fills
            // both places in one pass, so a "%1" in the caption or the file name stays as it is.
            for (const char *folder : {"{win}", "{sys}"})
                l << name(v.ConfigureScreensaverText) + QStringLiteral("; Filename: \"%1\\RUNDLL32.EXE\"; parameters: "
                                                                       "\"desk.cpl,InstallScreenSaver %2\"; flags: "
                                                                       "createonlyiffileexists")
                                                            .arg(QLatin1String(folder), quotesDoubled(installed));
        }
        if (v.VisitWebsite)
            l << name(v.VisitWebsiteText) +
                     QStringLiteral("; Filename: \"{pf}\\Internet Explorer\\iexplore.exe\"; parameters: \"") +
                     expanded(v.WebsiteURL) + u'"';
        if (v.Uninstall)
            l << name(v.UninstallText) + QStringLiteral("; Filename: \"{uninstallexe}\"");
    }
    l << QStringLiteral("[UninstallDelete]");
    // The setup does not install the settings file, so the uninstaller removes it only because of
    // this line. For "Sea.scr" it names "{win}\Sea.ini".
    l << QStringLiteral("Type: files; Name: \"{win}\\") + expanded(settingsName) + u'"';
    if (v.SetDefault) {
        l << QStringLiteral("[RUN]");
        // Again one line for each possible folder; skipifdoesntexist passes over the one without
        // the program, and nowait lets the setup go on while the settings dialog is open.
        for (const char *folder : {"{win}", "{sys}"})
            l << QStringLiteral("Filename: \"%1\\RUNDLL32.EXE\"; parameters: \"desk.cpl,InstallScreenSaver %2\"; "
                                "flags: nowait skipifdoesntexist")
                     .arg(QLatin1String(folder), quotesDoubled(installed));
    }
    return l;
}

QByteArray InstallerScriptBytes(const QStringList &lines)
{
    // The last line gets its CR LF too. The encoding is chosen for the joined text, so a single
    // character outside the 8-bit code page turns the whole script into UTF-8.
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    if (kv::fitsAnsi(text))
        return kv::toAnsi(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString InstallerCompilerPath()
{
    // An unset variable and one set to an empty text look the same here and both lead to the
    // default path.
    const QString configured = qEnvironmentVariable("KV_INSTALLER_COMPILER");
    if (configured.isEmpty())
        return CreatorDir() + QStringLiteral("installer/iscc.exe");
    // A value with a slash is taken as a path. A bare name that is not on the PATH is returned
    // unchanged, so InstallerCompilerInstalled then looks for it in the working directory.
    if (!configured.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(configured);
        if (!found.isEmpty())
            return found;
    }
    return configured;
}

bool InstallerCompilerInstalled()
{
    // The path is worked out anew on each call. A folder of that name does not count as the
    // compiler.
    return QFileInfo(InstallerCompilerPath()).isFile();
}
