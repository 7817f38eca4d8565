// The installer of a built screensaver: the script for the installer compiler, the
// settings file kept per project, and the dialog driven from the build page.
#include "creator/publish/FBuild.h"
#include "creator/publish/FInstaller.h"
#include "creator/publish/GradientBar.h"
#include "creator/project/uCreatorProject.h"
#include "creator/publish/uInstaller.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/RichText.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>
#include <QtEndian>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Red sits in the lowest byte: rgb(1, 2, 3) is 0x030201, which is the 197121 that the settings
// file test expects.
constexpr Vcl::TColor rgb(int r, int g, int b)
{
    return Vcl::TColor(qint32(uint(b) << 16 | uint(g) << 8 | uint(r)));
}

// Every option on.
TInstallerScriptInput fullInput()
{
    // CreateShortcut, SetDefault and the four shortcut boxes are not set here. Their golden lines
    // appear only because TInstallerValues has them on by default.
    TInstallerScriptInput in;
    TInstallerValues &v = in.Values;
    v.ProgName = QStringLiteral("Sunset");
    v.ProgVer = QStringLiteral("1.2");
    v.ProgGroup = QStringLiteral("Sunset Group");
    v.ShowEULA = true;
    v.ShowReadme = true;
    v.FullScreen = true;
    v.TopColor = rgb(110, 110, 225);
    v.BottomColor = rgb(1, 2, 3);
    v.Image = QStringLiteral("/pics/big.bmp");
    v.SmallImage = QStringLiteral("/pics/small.bmp");
    v.RunScreensaverText = QStringLiteral("Run Sunset");
    v.ConfigureScreensaverText = QStringLiteral("Configure Sunset");
    v.VisitWebsiteText = QStringLiteral("Visit Quill's website");
    v.WebsiteURL = QStringLiteral("https://quill.example/");
    v.UninstallText = QStringLiteral("Uninstall Sunset");
    in.SaverFile = QStringLiteral("/out/Sunset.scr");
    in.SetupPath = QStringLiteral("/out/setup/Sunset.exe");
    in.EulaFile = QStringLiteral("/tmp/kv/KVCEULA.rtf");
    in.ReadmeFile = QStringLiteral("/tmp/kv/KVCReadme.rtf");
    return in;
}

// The whole script for fullInput(), in order. Other tests build on it: goldenWithout() drops lines
// from it, and the output folder test reads entries 8 and 9 by index, so a line added before those
// moves them.
const QStringList kGolden = {
    R"([Setup])",
    R"(DefaultDirName={win})",
    R"(DisableDirPage=yes)",
    R"(DisableProgramGroupPage=yes)",
    R"(DisableReadyPage=yes)",
    R"(AppName=Sunset)",
    R"(AppVerName=Sunset 1.2)",
    R"(DefaultGroupName=Sunset Group)",
    R"(OutputDir=/out/setup/)",
    R"(OutputBaseFilename=Sunset)",
    R"(WindowShowCaption=no)",
    R"(WindowVisible=yes)",
    R"(BackColor=$E16E6E)",
    R"(BackColor2=$030201)",
    R"(WizardImageFile=/pics/big.bmp)",
    R"(WizardImageBackColor=$FFFFFF)",
    R"(WizardSmallImageFile=/pics/small.bmp)",
    R"(WizardSmallImageBackColor=$FFFFFF)",
    R"(LicenseFile=/tmp/kv/KVCEULA.rtf)",
    R"(InfoBeforeFile=/tmp/kv/KVCReadme.rtf)",
    R"([Files])",
    R"(Source: "/out/Sunset.scr"; DestDir: "{win}")",
    R"([Icons])",
    R"(Name: "{group}\Run Sunset"; Filename: "{win}\Sunset.scr")",
    R"(Name: "{group}\Configure Sunset"; Filename: "{win}\RUNDLL32.EXE"; parameters: "desk.cpl,InstallScreenSaver {win}\Sunset.scr"; flags: createonlyiffileexists)",
    R"(Name: "{group}\Configure Sunset"; Filename: "{sys}\RUNDLL32.EXE"; parameters: "desk.cpl,InstallScreenSaver {win}\Sunset.scr"; flags: createonlyiffileexists)",
    R"(Name: "{group}\Visit Quill's website"; Filename: "{pf}\Internet Explorer\iexplore.exe"; parameters: "https://quill.example/")",
    R"(Name: "{group}\Uninstall Sunset"; Filename: "{uninstallexe}")",
    R"([UninstallDelete])",
    R"(Type: files; Name: "{win}\Sunset.ini")",
    R"([RUN])",
    R"(Filename: "{win}\RUNDLL32.EXE"; parameters: "desk.cpl,InstallScreenSaver {win}\Sunset.scr"; flags: nowait skipifdoesntexist)",
    R"(Filename: "{sys}\RUNDLL32.EXE"; parameters: "desk.cpl,InstallScreenSaver {win}\Sunset.scr"; flags: nowait skipifdoesntexist)",
};

// Drops each golden line that begins with one of the given texts. One text can take several lines,
// as "BackColor" takes BackColor and BackColor2, but WizardImageBackColor stays because the match
// is at the start only.
QStringList goldenWithout(const QStringList &starts)
{
    QStringList out;
    for (const QString &line : kGolden)
        if (std::none_of(starts.begin(), starts.end(), [&](const QString &s) { return line.startsWith(s); }))
            out << line;
    return out;
}

TEST(InstallerScript, EveryOptionOn)
{
    EXPECT_EQ(InstallerScriptLines(fullInput()), kGolden);
}

TEST(InstallerScript, EachOptionOff)
{
    // One option switched off, with the golden lines that must go with it. The comparison covers
    // the whole script, so a row also fails when an unrelated line changes.
    struct Row {
        const char *name;
        std::function<void(TInstallerValues &)> change;
        QStringList removed; // golden lines (by their start) that go
    };
    // The line starts keep the sections apart: shortcut lines begin with "Name: ", run lines with
    // "Filename: ", and the [UninstallDelete] line with "Type: ". So removing "Name: " leaves the
    // uninstall entry in place although it contains that text further on.
    const Row rows[] = {
        {"full screen", [](auto &v) { v.FullScreen = false; }, {"WindowShowCaption", "WindowVisible", "BackColor"}},
        {"image", [](auto &v) { v.Image.clear(); }, {"WizardImage"}},
        {"small image", [](auto &v) { v.SmallImage.clear(); }, {"WizardSmallImage"}},
        {"licence", [](auto &v) { v.ShowEULA = false; }, {"LicenseFile"}},
        {"readme", [](auto &v) { v.ShowReadme = false; }, {"InfoBeforeFile"}},
        {"run shortcut", [](auto &v) { v.RunScreensaver = false; }, {R"(Name: "{group}\Run)"}},
        {"configure shortcut", [](auto &v) { v.ConfigureScreensaver = false; }, {R"(Name: "{group}\Configure)"}},
        {"website shortcut", [](auto &v) { v.VisitWebsite = false; }, {R"(Name: "{group}\Visit)"}},
        {"uninstall shortcut", [](auto &v) { v.Uninstall = false; }, {R"(Name: "{group}\Uninstall)"}},
        {"no shortcuts, whatever the four boxes say", [](auto &v) { v.CreateShortcut = false; },
         {"[Icons]", "Name: "}},
        {"not the default screensaver", [](auto &v) { v.SetDefault = false; }, {"[RUN]", "Filename: "}},
    };
    for (const Row &r : rows) {
        // Each row starts from a fresh input, so that the options switched off do not add up.
        TInstallerScriptInput in = fullInput();
        r.change(in.Values);
        EXPECT_EQ(InstallerScriptLines(in), goldenWithout(r.removed)) << r.name;
    }
}

TEST(InstallerScript, ColoursAsTheCompilerReadsThem)
{
    // The script writes colours as blue, green, red in hex. rgb(0, 128, 128) therefore reads
    // 808000 and pure red 0000FF.
    const std::pair<Vcl::TColor, const char *> rows[] = {
        {rgb(255, 0, 0), "0000FF"},    {rgb(0, 128, 128), "808000"},
        {rgb(1, 2, 3), "030201"},      {Vcl::TColor::clWhite, "FFFFFF"},
        {Vcl::TColor::clBtnFace, "C8D0D4"}, // a system colour, resolved to plain RGB
    };
    for (const auto &[colour, hex] : rows) {
        TInstallerScriptInput in = fullInput();
        in.Values.TopColor = colour;
        const QStringList lines = InstallerScriptLines(in);
        // QStringList::contains compares whole lines, so the BackColor2 line cannot pass for the
        // top colour.
        EXPECT_TRUE(lines.contains(QStringLiteral("BackColor=$") + QLatin1String(hex))) << hex << ' ' << lines.join(u'|').toStdString();
    }
}

TEST(InstallerScript, OutputFolderAndNameFromTheSetupPath)
{
    // Only an .exe at the very end is taken off, in either case. "Sunset.exe.bak" keeps its whole
    // name, the ".exes" in a folder name is left alone, and a backslash counts as a folder
    // separator too.
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"/out/setup/Sunset.exe", "/out/setup/", "Sunset"},
        {"/out/setup/Sunset.EXE", "/out/setup/", "Sunset"},
        {"/out/x.exes/Sunset.exe", "/out/x.exes/", "Sunset"},
        {"/out/x.exes/Sunset", "/out/x.exes/", "Sunset"},
        {"/out/Sunset.exe.bak", "/out/", "Sunset.exe.bak"},
        {"D:\\out\\setup\\Sunset.exe", "D:\\out\\setup\\", "Sunset"},
    };
    for (const auto &[path, folder, base] : rows) {
        TInstallerScriptInput in = fullInput();
        in.SetupPath = QString::fromLatin1(path);
        const QStringList lines = InstallerScriptLines(in);
        // Entries 8 and 9 are OutputDir and OutputBaseFilename, as in kGolden. The folder keeps
        // its closing separator.
        EXPECT_EQ(lines[8], QStringLiteral("OutputDir=") + QLatin1String(folder)) << path;
        EXPECT_EQ(lines[9], QStringLiteral("OutputBaseFilename=") + QLatin1String(base)) << path;
    }
}

TEST(InstallerScript, UninstallNamesTheInstalledSettingsFile)
{
    // Only the last suffix gives way to .ini, so Sunset.Beach.scr leads to Sunset.Beach.ini. That
    // differs from InstallerSettingsFile, which cuts the project's name at its first dot.
    const std::pair<const char *, const char *> rows[] = {
        {"/out/Sunset.Beach.scr", R"(Type: files; Name: "{win}\Sunset.Beach.ini")"},
        {"/out/Sunset.scr", R"(Type: files; Name: "{win}\Sunset.ini")"},
        {"/out/Sunset", R"(Type: files; Name: "{win}\Sunset.ini")"},
    };
    for (const auto &[saver, line] : rows) {
        TInstallerScriptInput in = fullInput();
        in.SaverFile = QString::fromLatin1(saver);
        EXPECT_TRUE(InstallerScriptLines(in).contains(QString::fromLatin1(line))) << saver;
    }
}

TEST(InstallerScript, TextsCannotAddDirectivesOrParameters)
{
    // A text that could end its value early, with the exact lines that must come out for it.
    struct Row {
        const char *name;
        std::function<void(TInstallerScriptInput &)> change;
        QStringList lines; // lines that must be in the script
    };
    // Two rules meet here. An opening brace is doubled so that {app} stays plain text instead of a
    // constant, and a quote is doubled only inside a quoted parameter. AppName is not quoted, so
    // its quotes stay single, and the Source path keeps its single braces while the {win} lines
    // double theirs.
    const Row rows[] = {
        {"quotes and braces in the program name",
         [](auto &in) { in.Values.ProgName = QStringLiteral(R"(Say "Hi" {app})"); },
         {R"(AppName=Say "Hi" {{app})", R"(AppVerName=Say "Hi" {{app} 1.2)"}},
        {"a brace in the group name (which defaults to the program name)",
         [](auto &in) { in.Values.ProgGroup = QStringLiteral("Lakes {sys} 2"); },
         {R"(DefaultGroupName=Lakes {{sys} 2)"}},
        {"a quote ending the shortcut name early",
         [](auto &in) { in.Values.RunScreensaverText = QStringLiteral(R"(Run"; Parameters: "/evil)"); },
         {R"(Name: "{group}\Run""; Parameters: ""/evil"; Filename: "{win}\Sunset.scr")"}},
        {"a constant and a quote in the website address",
         [](auto &in) { in.Values.WebsiteURL = QStringLiteral(R"(https://a.example/?q={sys}" /x)"); },
         {R"(Name: "{group}\Visit Quill's website"; Filename: "{pf}\Internet Explorer\iexplore.exe"; parameters: "https://a.example/?q={{sys}"" /x")"}},
        {"quotes and braces in the screensaver's name",
         [](auto &in) { in.SaverFile = QStringLiteral(R"(/out/My {odd} "one".scr)"); },
         {R"(Source: "/out/My {odd} ""one"".scr"; DestDir: "{win}")",
          R"(Name: "{group}\Run Sunset"; Filename: "{win}\My {{odd} ""one"".scr")",
          R"(Type: files; Name: "{win}\My {{odd} ""one"".ini")",
          R"(Filename: "{win}\RUNDLL32.EXE"; parameters: "desk.cpl,InstallScreenSaver {win}\My {{odd} ""one"".scr"; flags: nowait skipifdoesntexist)"}},
        {"a web address in capitals", [](auto &in) { in.Values.WebsiteURL = QStringLiteral("HTTP://A.EXAMPLE"); },
         {R"(Name: "{group}\Visit Quill's website"; Filename: "{pf}\Internet Explorer\iexplore.exe"; parameters: "HTTP://A.EXAMPLE")"}},
        {"an unused shortcut's text is not looked at",
         [](auto &in) {
             // With shortcuts off the address is not written, so it must not be checked either.
             // Both its scheme and its line break would be refused if it were.
             in.Values.CreateShortcut = false;
             in.Values.WebsiteURL = QStringLiteral("file:///etc/passwd\n");
         },
         {"[UninstallDelete]"}},
    };
    for (const Row &r : rows) {
        TInstallerScriptInput in = fullInput();
        r.change(in);
        const QStringList lines = InstallerScriptLines(in);
        // Only the listed lines are looked for; the rest of the script is left to the golden
        // tests.
        for (const QString &line : r.lines)
            EXPECT_TRUE(lines.contains(line)) << r.name << "\n  missing: " << line.toStdString() << "\n  in: "
                                              << lines.join(u'\n').toStdString();
    }
}

TEST(InstallerScript, RefusedTextsNameTheirField)
{
    const std::pair<std::function<void(TInstallerScriptInput &)>, const char *> rows[] = {
        {[](auto &in) { in.Values.ProgName = QStringLiteral("A\r\nDisableReadyPage=no"); }, "Program Name"},
        {[](auto &in) { in.Values.ProgVer = QStringLiteral("1\n"); }, "Version"},
        {[](auto &in) { in.Values.ProgGroup = QStringLiteral("G\x01"); }, "Program Group"},
        {[](auto &in) { in.Values.Image = QStringLiteral("/a\n[Run]"); }, "Image"},
        {[](auto &in) { in.Values.UninstallText = QStringLiteral("x\ty"); }, "Uninstall"},
        {[](auto &in) { in.Values.VisitWebsiteText = QStringLiteral("v\u2028w"); }, "Visit Website"},
        {[](auto &in) { in.SaverFile = QStringLiteral("/out/a\nb.scr"); }, "Screensaver Filename"},
        {[](auto &in) { in.SetupPath = QStringLiteral("/out/\x7f.exe"); }, "Output Filename"},
        {[](auto &in) { in.Values.WebsiteURL = QStringLiteral("javascript:alert(1)"); }, "Website URL"},
        {[](auto &in) { in.Values.WebsiteURL = QStringLiteral("ftp://quill.example/"); }, "Website URL"},
        {[](auto &in) { in.Values.WebsiteURL = QStringLiteral("http:/quill"); }, "Website URL"},
    };
    for (const auto &[change, field] : rows) {
        TInstallerScriptInput in = fullInput();
        change(in);
        // A try block rather than EXPECT_THROW, because the message has to be examined.
        // ADD_FAILURE only records the failure and does not throw, so it never ends up in the
        // handler.
        try {
            InstallerScriptLines(in);
            ADD_FAILURE() << "accepted: " << field;
        } catch (const kv::Error &e) {
            // The field name is looked for together with its quotes, so "Image" is not found
            // inside a longer name such as "Small Image".
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(QLatin1String(field))))
                << field << ": " << e.message().toStdString();
        }
    }
}

TEST(InstallerScript, EightBitTextWithAByteOrderMarkForUtf8)
{
    // The accented e fits in one byte, E9, so this script stays 8-bit and has no mark. Each line
    // ends in CR LF, the last one included.
    const QByteArray ansi = InstallerScriptBytes({QStringLiteral("AppName=Caf\u00e9"), QStringLiteral("[Files]")});
    EXPECT_EQ(ansi, QByteArray("AppName=Caf\xe9\r\n[Files]\r\n"));
    // One letter outside the 8-bit set turns the whole script to UTF-8. The o with acute would fit
    // in one byte, yet it is written as C3 B3 like its neighbours.
    const QByteArray utf8 = InstallerScriptBytes({QStringLiteral("AppName=\u0141\u00f3d\u017a")});
    // The literal is split after \xBF and \xB3 because a hex escape takes in each hex digit that
    // follows, and both "A" and "d" are hex digits.
    EXPECT_EQ(utf8, QByteArray("\xEF\xBB\xBF" "AppName=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"));
}

// ---------------------------------------------------------------- settings file

TEST(InstallerSettings, FileBesideTheProject)
{
    kvtest::Sandbox box;
    // The project's file name is cut at its first dot, so Sunset.kvc and Sunset.Beach.kvc in one
    // folder share a settings file. Dots in folder names do not count.
    const std::pair<const char *, const char *> rows[] = {
        {"/home/me/Sunset.kvc", "/home/me/Sunset.ws1"},
        {"/home/me/Sunset.Beach.kvc", "/home/me/Sunset.ws1"},
        {"/home/my.projects/Sunset.kvc", "/home/my.projects/Sunset.ws1"},
        {"/home/me/Sunset", "/home/me/Sunset.ws1"},
    };
    for (const auto &[project, settings] : rows)
        EXPECT_EQ(InstallerSettingsFile(QString::fromLatin1(project)), QString::fromLatin1(settings));
    // A project that has not been saved yet has no path, so its settings go to one common file in
    // the temporary folder.
    EXPECT_EQ(InstallerSettingsFile(QString()), kv::tempDir() + QStringLiteral("KVCreator.ws1"));
}

TEST(InstallerSettings, ThreeEntriesWithTheKeysInOrder)
{
    kvtest::Sandbox box;
    TInstallerSettings s;
    s.Values = fullInput().Values;
    s.Eula = "{\\rtf1 licence}";
    s.Readme = "{\\rtf1 readme}";
    const QString path = box.path(QStringLiteral("Sunset.ws1"));
    SaveInstallerSettingsFile(path, s);
    const auto entries = ReadContainerEntries(path, 10);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    // The marker takes up the first 13 bytes. The damaged-file test relies on this length when it
    // cuts a file after 17.
    EXPECT_EQ(kvtest::Sandbox::readFile(path).left(13), ContainerMarker());
    // Compared byte for byte, so the order of sections and keys is part of the format. Switches
    // are 1, and colours are the decimal TColor value: 110 + 110 * 256 + 225 * 65536 = 14773870. A
    // blank line closes each section, the last one too.
    EXPECT_EQ((*entries)[0].toStdString(),
              std::string("[General]\r\nProgName=Sunset\r\nProgVer=1.2\r\nProgGroup=Sunset Group\r\nCreateShortcut=1\r\n"
                         "ShowEULA=1\r\nShowReadme=1\r\nSetDefault=1\r\n\r\n[Appearance]\r\nFullScreen=1\r\n"
                         "TopColor=14773870\r\nBottomColor=197121\r\nImage=/pics/big.bmp\r\n"
                         "SmallImage=/pics/small.bmp\r\n\r\n[Shortcuts]\r\nRunScreensaver=1\r\n"
                         "RunScreensaverText=Run Sunset\r\nConfigureScreensaver=1\r\n"
                         "ConfigureScreensaverText=Configure Sunset\r\nVisitWebsite=1\r\n"
                         "VisitWebsiteText=Visit Quill's website\r\nWebsiteURL=https://quill.example/\r\n"
                         "Uninstall=1\r\nUninstallText=Uninstall Sunset\r\n\r\n"));
    // The two rich texts are entries of their own after the ini text, licence first and readme
    // second.
    EXPECT_EQ((*entries)[1], s.Eula);
    EXPECT_EQ((*entries)[2], s.Readme);
}

// Entry sizes that a huge (here sparse) file can hold but no settings file ever
// needs are refused before anything is read: the file counts as damaged and the
// defaults stay.
TEST(InstallerSettings, OversizedEntriesAreRefusedBeforeTheyAreRead)
{
    kvtest::Sandbox box;
    TInstallerSettings defaults;
    defaults.Values.ProgName = QStringLiteral("Default");
    defaults.Readme = "{\\rtf1 default readme}";
    TInstallerValues stored;
    stored.ProgName = QStringLiteral("Stored");
    // A valid first entry, so that the second row gets past the values and is stopped by the
    // readme's size alone.
    const QByteArray ini = InstallerSettingsIni(stored);
    const QByteArray m = ContainerMarker();
    // The container stores its numbers as four bytes, lowest first, whatever the byte order of the
    // machine running the test.
    const auto le32 = [](int32_t v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The head holds the bytes really written; the file is then stretched to the given size
    // without taking up that much disk space.
    struct Row {
        const char *name;
        QByteArray head;
        qint64 size;
    };
    // The layout is marker, number of entries, then a size followed by the bytes for each entry.
    // Both sizes fit inside their file: the first needs 13 + 4 + 4 + 2147483583 bytes of
    // 2147483648. A check against the file's length alone would therefore let them through.
    const Row rows[] = {
        {"an ini entry of nearly 2 GiB", m + le32(3) + le32(INT32_MAX - 64), qint64(1) << 31},
        {"a readme of 200 MB", m + le32(3) + le32(int32_t(ini.size())) + ini + le32(0) + le32(200'000'000),
         300'000'000},
    };
    const QString path = box.path(QStringLiteral("huge.ws1"));
    // Taken before the loop, so the growth measured at the end covers both rows.
    const qint64 peakBefore = kvtest::peakMemory();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (!kvtest::writeSparseFile(path, r.head, r.size))
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << r.size << " bytes";
        const TInstallerSettingsRead read = ReadInstallerSettingsFile(path, defaults);
        // The second row has a readable ini entry, yet its stored name is not taken over either.
        // An oversized entry discards the file as a whole.
        EXPECT_FALSE(read.Complete);
        EXPECT_EQ(read.Settings.Values.ProgName, QStringLiteral("Default"));
        EXPECT_EQ(read.Settings.Readme, defaults.Readme);
    }
    // The limit is 100 MiB, about 105 million bytes. Either entry would go past it if it were read
    // into memory, the smaller one being 200 million bytes.
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(100) << 20);
}

// ---------------------------------------------------------------- the dialog

class InstallerDialog : public ::testing::Test {
protected:
    // Holds the files of one test; the paths used by the dialog tests are built from it.
    kvtest::Sandbox box;
    // Takes the place of the real message and file dialogs: messages collect in "shown", and
    // "files" holds the answers for the next file choice.
    kv::ScriptedUi ui;
    QString compiler;

    void SetUp() override
    {
        kv::setUi(&ui);
        SetCreatorDir(box.path(QStringLiteral("creator/")));
        // The file only has to exist in this place to be found as the compiler. The build tests
        // record program starts, so its content is not run.
        compiler = box.writeFile(QStringLiteral("creator/installer/iscc.exe"), "stand-in");
        // The variable takes precedence over the compiler in the creator folder, so a value from
        // the developer's own environment would change the results.
        qunsetenv("KV_INSTALLER_COMPILER");
    }
    void TearDown() override
    {
        // The chooser belongs to the class and outlives the dialog. It is reset because a test's
        // lambda may refer to that test's local variables.
        TfmBuildInstaller::SetColorChooser({});
        SetCreatorDir(QString());
        // The seam holds a plain pointer to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        kv::setUi(nullptr);
    }
};

// A readme with styles, an alignment and a bullet.
void typeStyledText(QTextEdit &editor)
{
    // Builds three paragraphs with known formatting. expectStyledText() checks exactly this
    // content, so the two must be changed together.
    editor.clear();
    QTextCursor c(editor.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Welcome "), QTextCharFormat());
    c.insertText(QStringLiteral("bold"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The new paragraph takes the centred format, while the first one keeps its own.
    c.insertBlock(centred);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    c.insertText(QStringLiteral("centred \u0141\u00f3d\u017a"), italic);
    // A fresh block format, since insertBlock() without one would carry the centring over to the
    // last paragraph.
    c.insertBlock(QTextBlockFormat());
    // createList turns the current paragraph into the list item, where insertList would add a
    // fourth paragraph.
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("point"));
}

// Returns void because the ASSERT macros leave the function with a plain return. A failed ASSERT
// here ends only this check, and the calling test goes on.
void expectStyledText(const QTextEdit &editor)
{
    const QTextDocument *doc = editor.document();
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("Welcome bold\ncentred \u0141\u00f3d\u017a\npoint"));
    const QTextBlock first = doc->firstBlock();
    // The iterator walks over runs of equal formatting. The first run is "Welcome " and the second
    // is "bold", hence the single step forward.
    auto it = first.begin();
    ++it;
    EXPECT_EQ(it.fragment().text(), QStringLiteral("bold"));
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(first.next().blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(first.next().begin().fragment().charFormat().fontItalic());
    EXPECT_NE(doc->lastBlock().textList(), nullptr);
}

TEST_F(InstallerDialog, SettingsRoundTripWithStyledText)
{
    const QString path = box.path(QStringLiteral("Sunset.ws1"));
    TInstallerValues typed = fullInput().Values;
    typed.TopColor = rgb(0, 128, 128);
    // Differs from the program name on purpose: setting the name also fills in the group. The
    // stored group survives loading only if it is applied after the name or protected from that
    // handler.
    typed.ProgGroup = QStringLiteral("Another group");
    {
        // This dialog is gone before the next one is created, so the values can only have come
        // through the file.
        TfmBuildInstaller dlg;
        dlg.SetValues(typed);
        typeStyledText(*dlg.edtReadme);
        dlg.EdtEULA->setPlainText(QStringLiteral("Licence \u20ac"));
        dlg.SaveSettings(path);
    }
    TfmBuildInstaller again;
    again.LoadSettings(path);
    // Compares the complete set of values at once, so a field that is saved but not loaded shows
    // up here.
    EXPECT_EQ(again.Values(), typed);
    expectStyledText(*again.edtReadme);
    EXPECT_EQ(again.EdtEULA->toPlainText(), QStringLiteral("Licence \u20ac"));
    EXPECT_TRUE(ui.shown.empty());
    // Loading set the check boxes through their handlers.
    EXPECT_TRUE(again.btnTopColor->isEnabled());
    EXPECT_EQ(again.GradientBck->Color1(), rgb(0, 128, 128));
}

TEST_F(InstallerDialog, DamagedSettingsFileOpensWithDefaults)
{
    // The stored values differ from the dialog's defaults in a text and in a check box, so it is
    // visible which of the two sets ended up in the controls.
    TInstallerSettings s;
    s.Values.ProgName = QStringLiteral("Stored");
    s.Values.CreateShortcut = false;
    s.Eula = "{\\rtf1 stored licence}";
    s.Readme = "{\\rtf1 stored readme}";
    const QByteArray whole = ContainerBytes({InstallerSettingsIni(s.Values), s.Eula, s.Readme});
    const QByteArray oneEntry = ContainerBytes({InstallerSettingsIni(s.Values)});
    // keepsStoredValues tells whether the ini entry is still readable and therefore used.
    struct Row {
        const char *name;
        QByteArray bytes;
        bool keepsStoredValues;
    };
    // The second row loses the last 10 bytes, so the readme is shorter than its size says. The
    // third keeps 17 bytes, the marker and the entry count, and then claims 0x7FFFFFFF bytes for
    // the first entry. With one entry of three the values are whole and are used, and only the
    // texts fall back.
    const Row rows[] = {
        {"not a container", "[General]\r\nProgName=Stored\r\n", false},
        {"cut inside its entries", whole.left(whole.size() - 10), false},
        {"a size running past the end", whole.left(17) + QByteArray("\xff\xff\xff\x7f", 4), false},
        {"one entry of three", oneEntry, true},
        {"empty", QByteArray(), false},
    };
    for (const Row &r : rows) {
        // The recorder lives as long as the test, so messages from the row before have to go
        // first.
        ui.shown.clear();
        const QString path = box.writeFile(QStringLiteral("damaged.ws1"), r.bytes);
        TfmBuildInstaller dlg;
        // Set before loading, because what the controls hold at that moment is what must remain
        // when the file gives nothing.
        dlg.edtProgName->setText(QStringLiteral("Default"));
        dlg.edtReadme->setPlainText(QStringLiteral("default readme"));
        dlg.LoadSettings(path);
        // A single message however much is missing, and it names the file.
        ASSERT_EQ(ui.shown.size(), 1u) << r.name;
        EXPECT_TRUE(ui.shown[0].text.contains(path)) << r.name;
        EXPECT_EQ(dlg.edtProgName->text(), r.keepsStoredValues ? QStringLiteral("Stored") : QStringLiteral("Default"))
            << r.name;
        // The stored box is off and the default is on, so it is checked exactly when the stored
        // values were not used.
        EXPECT_EQ(dlg.cbShortcut->isChecked(), !r.keepsStoredValues) << r.name;
        EXPECT_EQ(dlg.edtReadme->toPlainText(), QStringLiteral("default readme")) << r.name;
        // The dialog saves over the damaged file, which then reads whole.
        dlg.SaveSettings(path);
        EXPECT_TRUE(ReadInstallerSettingsFile(path, {}).Complete) << r.name;
    }
}

TEST_F(InstallerDialog, SaveErrorIsRaised)
{
    // A folder where the file should be: refused for root as well.
    QDir().mkpath(box.path(QStringLiteral("blocked.ws1/inner")));
    TfmBuildInstaller dlg;
    // SaveSettings lets the error out to its caller. The build page is the one that turns it into
    // a message, as SettingsThatCannotBeSavedAreReported shows.
    EXPECT_THROW(dlg.SaveSettings(box.path(QStringLiteral("blocked.ws1"))), kv::Error);
}

TEST_F(InstallerDialog, ControlsAndHandlers)
{
    TfmBuildInstaller dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Build Installer"));
    EXPECT_EQ(dlg.size(), QSize(445, 336));
    // The dialog opens on the readme page, not on the first tab.
    EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.tsReadme);
    QStringList tabs;
    for (int i = 0; i < dlg.PageControl1->count(); ++i)
        tabs << dlg.PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General", "Appearance", "Shortcuts", "Readme", "EULA"}));
    // The controls of a new dialog must agree with the defaults of the struct, so a default
    // changed in one place has to be changed in the other.
    EXPECT_EQ(dlg.Values(), TInstallerValues{});
    // The doubled ampersand is how Qt shows a single one; one alone would mark a keyboard
    // shortcut.
    EXPECT_EQ(dlg.cbShowEULA->text(), QStringLiteral("Show EULA (End-User License && Agreement)"));
    // There is nothing to test-run until the compiler has been started.
    EXPECT_FALSE(dlg.Button2->isEnabled());
    EXPECT_EQ(dlg.Bar1.FontName->currentText(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dlg.Bar1.FontSize->value(), 8);

    // Typing the program name carries over to the group name.
    dlg.edtProgName->setText(QStringLiteral("Typed"));
    EXPECT_EQ(dlg.EdtProgramGroup->text(), QStringLiteral("Typed"));

    // Full screen: the desktop gives way to the gradient with its caption and tools.
    dlg.show();
    // isVisible() is true only when the window is shown and the page is the current one, so both
    // steps come before the visibility checks.
    dlg.PageControl1->setCurrentWidget(dlg.tsAppearance);
    EXPECT_TRUE(dlg.imgDesktop->isVisible());
    EXPECT_FALSE(dlg.lblProgName2->isVisible());
    EXPECT_FALSE(dlg.cbPresetCol->isEnabled());
    dlg.cbFullScreen->click();
    EXPECT_FALSE(dlg.imgDesktop->isVisible());
    EXPECT_TRUE(dlg.lblProgName1->isVisible());
    EXPECT_TRUE(dlg.lblProgName2->isVisible());
    EXPECT_TRUE(dlg.btnTopColor->isEnabled());
    EXPECT_TRUE(dlg.btnBottomColor->isEnabled());
    EXPECT_TRUE(dlg.cbPresetCol->isEnabled());

    // The order of the rows matters. The second one is the prompt entry, which must leave the
    // colours of "Red Fade" alone, and the last one leaves blue over black for the colour chooser
    // checks further down.
    const std::tuple<const char *, Vcl::TColor, Vcl::TColor> presets[] = {
        {"Red Fade", rgb(225, 110, 110), Vcl::TColor::clBlack},
        {"-- Choose a preset color --", rgb(225, 110, 110), Vcl::TColor::clBlack},
        {"All Blue", rgb(110, 110, 225), rgb(110, 110, 225)},
        {"All Teal", rgb(0, 128, 128), rgb(0, 128, 128)},
        {"All Black", Vcl::TColor::clBlack, Vcl::TColor::clBlack},
        {"All Red", rgb(225, 110, 110), rgb(225, 110, 110)},
        {"Blue Fade", rgb(110, 110, 225), Vcl::TColor::clBlack},
    };
    for (const auto &[item, top, bottom] : presets) {
        const int index = dlg.cbPresetCol->findText(QString::fromLatin1(item));
        ASSERT_GE(index, 0) << item;
        dlg.cbPresetCol->setCurrentIndex(index);
        // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is sent by hand.
        emit dlg.cbPresetCol->activated(index);
        EXPECT_EQ(dlg.GradientBck->Color1(), top) << item;
        EXPECT_EQ(dlg.GradientBck->Color2(), bottom) << item;
    }
    EXPECT_EQ(dlg.cbPresetCol->itemText(5), QStringLiteral("All Teal"));

    QColor offered;
    // The chooser is handed the current colour to start from and returns the picked one. An empty
    // optional stands for Cancel.
    TfmBuildInstaller::SetColorChooser([&](QWidget *, const QColor &initial) -> std::optional<QColor> {
        offered = initial;
        return QColor(10, 20, 30);
    });
    dlg.btnBottomColor->click();
    // Black is the bottom colour left by "Blue Fade", the last preset.
    EXPECT_EQ(offered, QColor(0, 0, 0));
    EXPECT_EQ(dlg.GradientBck->Color2(), rgb(10, 20, 30));
    // After a cancelled choice the top colour must still be the blue of the last preset.
    TfmBuildInstaller::SetColorChooser([](QWidget *, const QColor &) { return std::optional<QColor>(); });
    dlg.btnTopColor->click();
    EXPECT_EQ(dlg.GradientBck->Color1(), rgb(110, 110, 225));

    // The chosen name has no suffix, so .bmp is added to it.
    ui.files.push_back({box.path(QStringLiteral("pics/wizard"))});
    dlg.SpeedButton1->click();
    EXPECT_EQ(dlg.edtImage->text(), box.path(QStringLiteral("pics/wizard.bmp")));

    // The large sample shows over the large-image controls, the small one over theirs.
    QEvent enter(QEvent::Enter);
    // The event is sent straight to the control, so the test does not depend on where the real
    // mouse pointer is.
    QApplication::sendEvent(dlg.edtSmallImage, &enter);
    EXPECT_FALSE(dlg.ImgLeft->isVisible());
    EXPECT_TRUE(dlg.ImgSmall->isVisible());
    QApplication::sendEvent(dlg.SpeedButton1, &enter);
    EXPECT_TRUE(dlg.ImgLeft->isVisible());
}

TEST_F(InstallerDialog, ToolbarsWorkOnTheirOwnEditorAndFollowTheSelection)
{
    TfmBuildInstaller dlg;
    dlg.show();
    dlg.edtReadme->setPlainText(QStringLiteral("readme text"));
    dlg.EdtEULA->setPlainText(QStringLiteral("licence text"));
    // The buttons act on the selection, so the whole readme is selected before any of them is
    // pressed.
    dlg.edtReadme->selectAll();
    dlg.Bar1.Bold->click();
    dlg.Bar1.FontSize->setValue(14);
    dlg.Bar1.AlignCenter->click();
    dlg.Bar1.Bullets->click();
    const QTextBlock readme = dlg.edtReadme->document()->firstBlock();
    EXPECT_EQ(readme.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(readme.begin().fragment().charFormat().fontPointSize(), 14);
    EXPECT_TRUE(readme.blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_NE(readme.textList(), nullptr);
    const QTextBlock eula = dlg.EdtEULA->document()->firstBlock();
    // The licence had the same chance to change, so its plain state shows that the first toolbar
    // is tied to the readme editor.
    EXPECT_NE(eula.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(eula.textList(), nullptr);

    // Moving into plain text and back: the buttons tell what is there.
    dlg.edtReadme->clear();
    QTextCursor c(dlg.edtReadme->document());
    c.insertText(QStringLiteral("plain "), QTextCharFormat());
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontPointSize(20);
    c.insertText(QStringLiteral("italic"), italic);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // Text and alignment are set on the document through a separate cursor. The editor's own
    // cursor moves only with setTextCursor().
    c.setBlockFormat(right);
    c.movePosition(QTextCursor::Start);
    // A cursor reports the format of the character before it. Position 1 lies behind the "p" of
    // "plain", and the end lies behind the last letter of "italic".
    c.movePosition(QTextCursor::Right);
    dlg.edtReadme->setTextCursor(c);
    EXPECT_FALSE(dlg.Bar1.Italic->isChecked());
    // The plain text has no size of its own, so the box shows the default of 8.
    EXPECT_EQ(dlg.Bar1.FontSize->value(), 8);
    EXPECT_TRUE(dlg.Bar1.AlignRight->isChecked());
    c.movePosition(QTextCursor::End);
    dlg.edtReadme->setTextCursor(c);
    EXPECT_TRUE(dlg.Bar1.Italic->isChecked());
    EXPECT_FALSE(dlg.Bar1.Bold->isChecked());
    EXPECT_FALSE(dlg.Bar1.Bullets->isChecked());
    EXPECT_EQ(dlg.Bar1.FontSize->value(), 20);

    // Cut, Copy and Paste work on the shown page's editor only.
    dlg.EdtEULA->selectAll();
    // Both editors have a selection, so a Cut that reached the wrong one would remove its text.
    dlg.edtReadme->selectAll();
    dlg.PageControl1->setCurrentWidget(dlg.tsGeneral);
    // The General page has no editor, so Cut must do nothing there even though both texts are
    // selected.
    dlg.Cut1->trigger();
    EXPECT_EQ(dlg.edtReadme->toPlainText(), QStringLiteral("plain italic"));
    EXPECT_EQ(dlg.EdtEULA->toPlainText(), QStringLiteral("licence text"));
    dlg.PageControl1->setCurrentWidget(dlg.tsEULA);
    dlg.Cut1->trigger();
    EXPECT_EQ(dlg.EdtEULA->toPlainText(), QString());
    EXPECT_EQ(dlg.edtReadme->toPlainText(), QStringLiteral("plain italic"));
    // Paste puts back the licence text that the Cut just before it placed on the clipboard.
    dlg.Paste1->trigger();
    EXPECT_EQ(dlg.EdtEULA->toPlainText(), QStringLiteral("licence text"));

    // Opening a file loads the page's editor.
    ui.files.push_back({box.writeFile(QStringLiteral("terms.rtf"), "{\\rtf1 {\\b Terms}}")});
    dlg.Bar2.Open->click();
    EXPECT_EQ(dlg.EdtEULA->toPlainText(), QStringLiteral("Terms"));
    EXPECT_EQ(dlg.edtReadme->toPlainText(), QStringLiteral("plain italic"));
}

TEST_F(InstallerDialog, BuildWritesTheScriptAndStartsTheCompiler)
{
    // Notes each program start with its arguments instead of running it, and answers with
    // "result". It is in place before the first click that starts anything.
    kv::RecordingStarter starter;
    TfmBuildInstaller dlg;
    dlg.SetValues(fullInput().Values);
    dlg.edtSaverFile->setText(QStringLiteral("/out/Sunset.scr"));
    // A setup left from an earlier build, needed to see whether the build removes it.
    const QString setup = box.writeFile(QStringLiteral("out/setup/Sunset.exe"), "old setup");
    dlg.edtSetupFile->setText(setup);
    dlg.EdtEULA->setPlainText(QStringLiteral("licence"));
    typeStyledText(*dlg.edtReadme);
    // The label names the compiler, shortened to its width; the tool tip in full.
    EXPECT_TRUE(dlg.lblEngine->text().startsWith(QStringLiteral("Installer compiler:\n")));
    EXPECT_TRUE(dlg.lblEngine->text().endsWith(QStringLiteral("iscc.exe")));
    EXPECT_EQ(dlg.lblEngine->toolTip(), compiler);
    // The label is greyed out although a compiler was found, so its state says nothing about
    // whether a build is possible.
    EXPECT_FALSE(dlg.lblEngine->isEnabled());

    dlg.Button1->click();
    const QString temp = kv::tempDir();
    const QString script = temp + QStringLiteral("KVinstaller.txt");
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].program, compiler);
    // The script's path is the only argument; everything else the compiler needs is in the script.
    EXPECT_EQ(starter.starts[0].arguments, QStringList{script});
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(dlg.Button2->isEnabled());
    // Removed as soon as the compiler has started, so a setup found here later comes from the new
    // build. When the start fails the old one stays, as the next test shows.
    EXPECT_FALSE(QFileInfo::exists(setup)) << "the old setup stays once the compiler has started";

    const QByteArray text = kvtest::Sandbox::readFile(script);
    // The script begins directly with the section name, so it has no byte order mark: the texts
    // used here fit in 8 bits.
    EXPECT_TRUE(text.startsWith("[Setup]\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nOutputDir=" + box.path(QStringLiteral("out/setup/")).toUtf8() + "\r\n"));
    EXPECT_TRUE(text.contains("\r\nLicenseFile=" + (temp + QStringLiteral("KVCEULA.rtf")).toUtf8() + "\r\n"));
    // The readme goes to the compiler as a rich text file in the temporary folder. Loading it back
    // must give the same styles, alignment and bullet as were typed.
    QTextEdit readBack;
    Vcl::LoadRichTextFile(temp + QStringLiteral("KVCReadme.rtf"), *readBack.document());
    expectStyledText(readBack);

    // Test Run starts the setup, which cannot run here: the failed start is told.
    starter.result = {false, 0, QStringLiteral("not a program of this system")};
    dlg.Button2->click();
    // A failed start is recorded too, hence two entries.
    ASSERT_EQ(starter.starts.size(), 2u);
    EXPECT_EQ(starter.starts[1].program, setup);
    EXPECT_TRUE(starter.starts[1].arguments.isEmpty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(setup));
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("not a program of this system")));

    // Another compiler through the environment, such as a wrapper.
    const QString wrapper = box.writeFile(QStringLiteral("bin/wrap-iscc"), "#!/bin/sh\n");
    // Set before the dialog is created and kept until after the click, so the build sees the
    // wrapper although the compiler in the creator folder is still there.
    qputenv("KV_INSTALLER_COMPILER", wrapper.toUtf8());
    TfmBuildInstaller other;
    other.SetValues(fullInput().Values);
    other.edtSetupFile->setText(setup);
    other.Button1->click();
    // Cleared before the assertion, because a failed ASSERT leaves the test at once and would skip
    // it.
    qunsetenv("KV_INSTALLER_COMPILER");
    ASSERT_EQ(starter.starts.size(), 3u);
    EXPECT_EQ(starter.starts[2].program, wrapper);
}

TEST_F(InstallerDialog, CompilerMissingOrFailingOrTextRefused)
{
    kv::RecordingStarter starter;
    const QString setup = box.writeFile(QStringLiteral("out/setup/Sunset.exe"), "old setup");
    const QString script = kv::tempDir() + QStringLiteral("KVinstaller.txt");
    {
        // A text that would add to the script: no script, no start.
        TfmBuildInstaller dlg;
        dlg.SetValues(fullInput().Values);
        dlg.edtSetupFile->setText(setup);
        // The website shortcut is on by default, so this address is used in the script and
        // therefore checked.
        dlg.edtWebURL->setText(QStringLiteral("javascript:x"));
        dlg.Button1->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("Website URL")));
        // The refusal comes before anything is written, so no half-finished script remains.
        EXPECT_FALSE(QFileInfo::exists(script));
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_FALSE(dlg.Button2->isEnabled());
    }
    {
        // The compiler fails to start.
        starter.result = {false, 0, QStringLiteral("exec format error")};
        TfmBuildInstaller dlg;
        dlg.SetValues(fullInput().Values);
        dlg.edtSetupFile->setText(setup);
        ui.shown.clear();
        dlg.Button1->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains(compiler));
        // The message names the temporary folder as well, which is where the finished script can
        // be found.
        EXPECT_TRUE(ui.shown[0].text.contains(kv::tempDir()));
        EXPECT_TRUE(QFileInfo::exists(script));
        // Unlike after a successful start, the old setup must survive: no new one is going to
        // replace it.
        EXPECT_TRUE(QFileInfo::exists(setup));
        EXPECT_FALSE(dlg.Button2->isEnabled());
    }
    {
        // No compiler installed: the label says so, Build tells it, nothing starts.
        QFile::remove(compiler);
        // The failed start of the block above is still recorded and would hide whether this one
        // started anything.
        starter.starts.clear();
        TfmBuildInstaller dlg;
        EXPECT_TRUE(dlg.lblEngine->text().contains(QStringLiteral("No installer compiler is installed")));
        dlg.SetValues(fullInput().Values);
        dlg.edtSetupFile->setText(setup);
        ui.shown.clear();
        dlg.Button1->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.contains(compiler));
        EXPECT_TRUE(ui.shown[0].text.contains(kv::tempDir()));
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_TRUE(QFileInfo::exists(setup));
        EXPECT_FALSE(dlg.Button2->isEnabled());
    }
}

// ---------------------------------------------------------------- from the build page

class InstallerFromBuildPage : public InstallerDialog {
protected:
    // Declared before the page, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the page goes first.
    TKVCProject project;
    TfmBuild page;

    void SetUp() override
    {
        // The base class sets up the message recorder and the creator folder, which have to be in
        // place before a test opens the dialog.
        InstallerDialog::SetUp();
        page.Project = &project;
        // A name with two dots, because the defaults use it in two ways: the program name stops at
        // the first dot, while the setup's name loses only the last suffix.
        page.txtFileName->setText(box.writeFile(QStringLiteral("out/Sunset.Beach.scr"), "built"));
    }

    // Opens the dialog from the build page; 'act' runs while it is shown, then
    // "Close" is pressed.
    void open(const std::function<void(TfmBuildInstaller &)> &act)
    {
        // Proves that "act" was really called. Without it a dialog that did not open would let the
        // checks inside pass unnoticed.
        bool ran = false;
        // Queued before the click, because the click does not return until the dialog is closed.
        // The timer fires in the dialog's own event loop and can work on it there.
        QTimer::singleShot(0, &page, [&] {
            // The dialog is found as a child of the page, so it has to be created with the page as
            // its parent.
            auto *dlg = page.findChild<TfmBuildInstaller *>();
            ASSERT_NE(dlg, nullptr);
            if (dlg) {
                EXPECT_TRUE(dlg->isVisible());
                act(*dlg);
                ran = true;
                // Lets the click below return. A failed ASSERT inside "act" leaves only "act", so
                // the dialog is closed in that case too.
                dlg->Button3->click();
            }
        });
        page.btnBuild1->click();
        EXPECT_TRUE(ran);
    }
};

TEST_F(InstallerFromBuildPage, DefaultsFromTheProject)
{
    project.Setting.ProductName = QStringLiteral("Sunset");
    project.Setting.Publisher = QStringLiteral("Quill");
    // No settings file exists yet, so the fields show what is derived from the project: the
    // product name goes into the shortcut texts, the publisher into the website text.
    open([&](TfmBuildInstaller &dlg) {
        EXPECT_EQ(dlg.edtProgName->text(), QStringLiteral("Sunset"));
        EXPECT_EQ(dlg.EdtProgramGroup->text(), QStringLiteral("Sunset"));
        EXPECT_EQ(dlg.edtRunSaver->text(), QStringLiteral("Run Sunset"));
        EXPECT_EQ(dlg.edtConfigure->text(), QStringLiteral("Configure Sunset"));
        EXPECT_EQ(dlg.edtWebsite->text(), QStringLiteral("Visit Quill's website"));
        EXPECT_EQ(dlg.edtUninstall->text(), QStringLiteral("Uninstall Sunset"));
        EXPECT_EQ(dlg.edtWebURL->text(), QStringLiteral("http://"));
        EXPECT_EQ(dlg.edtSaverFile->text(), page.txtFileName->text());
        // The setup goes into a "setup" folder beside the screensaver, and only the .scr is
        // replaced, so the dot inside the name stays.
        EXPECT_EQ(dlg.edtSetupFile->text(), box.path(QStringLiteral("out/setup/Sunset.Beach.exe")));
    });
    // Saved on closing, for a project without a file in the temporary folder.
    EXPECT_TRUE(QFileInfo::exists(kv::tempDir() + QStringLiteral("KVCreator.ws1")));

    // Without a product name: the screensaver's name before its first "."; a
    // website replaces the URL, no publisher keeps the default shortcut name.
    project.Setting.ProductName.clear();
    project.Setting.Publisher.clear();
    project.Setting.Website = QStringLiteral("https://sunset.example/");
    // A different project file means a different settings file. Without this the values saved on
    // the first closing would be loaded instead of new defaults.
    page.ProjectFileName = box.path(QStringLiteral("projects/Other.kvc"));
    open([&](TfmBuildInstaller &dlg) {
        // Taken from Sunset.Beach.scr up to its first dot, not from the project file, which is
        // named Other.
        EXPECT_EQ(dlg.edtProgName->text(), QStringLiteral("Sunset"));
        EXPECT_EQ(dlg.edtWebsite->text(), QStringLiteral("Visit Website"));
        EXPECT_EQ(dlg.edtWebURL->text(), QStringLiteral("https://sunset.example/"));
    });
}

TEST_F(InstallerFromBuildPage, SecondOpeningShowsTheValuesOfTheFirstClosing)
{
    project.Setting.ProductName = QStringLiteral("Sunset");
    QDir().mkpath(box.path(QStringLiteral("projects")));
    // The extra dot leads to Sunset.ws1, the name checked after the first closing.
    page.ProjectFileName = box.path(QStringLiteral("projects/Sunset.v2.kvc"));
    open([&](TfmBuildInstaller &dlg) {
        // Fills in the group as well, which is why the second opening expects "Typed name" there
        // without its having been typed.
        dlg.edtProgName->setText(QStringLiteral("Typed name"));
        dlg.edtProgVer->setText(QStringLiteral("2.0"));
        dlg.cbFullScreen->setChecked(true);
        dlg.cbWebsite->setChecked(false);
        typeStyledText(*dlg.edtReadme);
    });
    EXPECT_TRUE(QFileInfo::exists(box.path(QStringLiteral("projects/Sunset.ws1"))));
    open([&](TfmBuildInstaller &dlg) {
        // The project still says "Sunset", so stored values take precedence over those derived
        // from the project.
        EXPECT_EQ(dlg.edtProgName->text(), QStringLiteral("Typed name"));
        EXPECT_EQ(dlg.EdtProgramGroup->text(), QStringLiteral("Typed name"));
        EXPECT_EQ(dlg.edtProgVer->text(), QStringLiteral("2.0"));
        EXPECT_TRUE(dlg.cbFullScreen->isChecked());
        EXPECT_FALSE(dlg.cbWebsite->isChecked());
        expectStyledText(*dlg.edtReadme);
    });
    // Neither the two savings nor the loading had anything to report.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(InstallerFromBuildPage, SettingsThatCannotBeSavedAreReported)
{
    page.ProjectFileName = box.path(QStringLiteral("projects/Sunset.kvc"));
    // A folder with something in it stands where the settings file should go, so the save cannot
    // replace it.
    QDir().mkpath(box.path(QStringLiteral("projects/Sunset.ws1/inner")));
    open([](TfmBuildInstaller &) {});
    // Exactly one message, for the save on closing; opening the dialog with the folder in place
    // adds none.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(box.path(QStringLiteral("projects/Sunset.ws1"))));
}

} // namespace

TEST(InstallerSettings, AFailedWriteKeepsTheOldFile)
{
    kvtest::Sandbox box;
    TInstallerSettings s;
    s.Values = fullInput().Values;
    s.Eula = "{\\rtf1 licence}";
    // The old content need not be a valid settings file, since only its bytes have to survive.
    const QString path = box.writeFile(QStringLiteral("Sunset.ws1"), "an older settings file");
    // The save is handed over as a callable, so the helper decides when it runs and can compare
    // the file before and after.
    kvtest::expectSaveFailsKeepingTheFile(path, [&] { SaveInstallerSettingsFile(path, s); });
}
