#pragma once
// The installer of a built screensaver: the dialog's values, the settings file that
// keeps them per project (".ws1") and the script for the external installer
// compiler.
//
// The settings file is a freshly written container (engine/uProjectExtractor.h,
// marker at offset 0) of three entries: an ini text with the values (keys in the
// order of TInstallerValues, Booleans 1/0, colours as the decimal 0x00BBGGRR value),
// the licence text as rich text and the readme text as rich text.
//
// The script holds the publisher's texts on lines the compiler reads as
// directives and parameters, and the setup it makes runs them on end users'
// machines. So the writer refuses texts with control characters (they would start
// new lines), doubles '"' inside quoted values, doubles '{' where the compiler
// expands constants, and takes only http:// and https:// website addresses.
#include "platform/vcl/VclTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

inline constexpr char kInstallerScriptName[] = "KVinstaller.txt";
inline constexpr char kInstallerEulaName[] = "KVCEULA.rtf";
inline constexpr char kInstallerReadmeName[] = "KVCReadme.rtf";
inline constexpr char kUnsavedInstallerSettingsName[] = "KVCreator.ws1";

struct TInstallerValues {
    // General
    QString ProgName;
    QString ProgVer;
    QString ProgGroup;
    bool CreateShortcut = true;
    bool ShowEULA = false;
    bool ShowReadme = false;
    bool SetDefault = true;
    // Appearance
    bool FullScreen = false;
    Vcl::TColor TopColor = Vcl::TColor(0xE16E6E); // RGB 110, 110, 225
    Vcl::TColor BottomColor = Vcl::TColor::clBlack;
    QString Image;
    QString SmallImage;
    // Shortcuts
    bool RunScreensaver = true;
    QString RunScreensaverText = QStringLiteral("Run Screensaver");
    bool ConfigureScreensaver = true;
    QString ConfigureScreensaverText = QStringLiteral("Configure Screensaver");
    bool VisitWebsite = true;
    QString VisitWebsiteText = QStringLiteral("Visit Website");
    QString WebsiteURL = QStringLiteral("http://");
    bool Uninstall = true;
    QString UninstallText = QStringLiteral("Uninstall Screensaver");

    bool operator==(const TInstallerValues &) const = default;
};

struct TInstallerSettings {
    TInstallerValues Values;
    QByteArray Eula;   // rich text
    QByteArray Readme; // rich text
};

// The settings file of a project: the project's folder + its file name cut before
// the first "." + ".ws1"; for a project without a file, "KVCreator.ws1" in the
// private temporary folder.
QString InstallerSettingsFile(const QString &projectFileName);

// The ini entry: [General], [Appearance] and [Shortcuts] with every key in order.
// Throws kv::Error for a text the ini format cannot hold (a line break).
QByteArray InstallerSettingsIni(const TInstallerValues &values);
// Every key read from the ini text, 'defaults' for the keys it lacks.
TInstallerValues ReadInstallerSettingsIni(const QByteArray &ini, const TInstallerValues &defaults);

// The whole file, written atomically; throws kv::Error on failure.
void SaveInstallerSettingsFile(const QString &path, const TInstallerSettings &settings);

struct TInstallerSettingsRead {
    TInstallerSettings Settings;
    // False when the file is no container, is damaged or lacks entries: what it
    // did not give kept the defaults.
    bool Complete = true;
};
// Reads the file; the parts it lacks keep 'defaults'. A missing file reads as
// complete defaults.
TInstallerSettingsRead ReadInstallerSettingsFile(const QString &path, const TInstallerSettings &defaults);

struct TInstallerScriptInput {
    TInstallerValues Values;
    QString SaverFile;  // the built screensaver
    QString SetupPath;  // the setup program to make
    QString EulaFile;   // where the licence's rich text was written (when shown)
    QString ReadmeFile; // where the readme's rich text was written (when shown)
};

// The setup path without a trailing ".exe" (any letter case), which the compiler adds.
QString SetupBasePath(const QString &setupPath);
// The name of the installed screensaver's settings file, which the uninstaller
// deletes: its file name with the final extension replaced by ".ini".
QString InstalledSettingsName(const QString &saverFileName);

// The script's lines. Throws kv::Error, naming the field, for a text with a
// control character or a website address that is not http:// or https://.
QStringList InstallerScriptLines(const TInstallerScriptInput &input);
// The lines ended by CR LF in the suite's 8-bit rule; UTF-8 text starts with a
// byte-order mark, by which the compiler tells it from the code page.
QByteArray InstallerScriptBytes(const QStringList &lines);

// The installer compiler: $KV_INSTALLER_COMPILER when set (a bare name is looked
// for on the PATH), else CreatorDir() + "installer/iscc.exe".
QString InstallerCompilerPath();
// Whether a file is there.
bool InstallerCompilerInstalled();
