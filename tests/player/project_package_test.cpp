// Project packages: the name line and the file name it proposes, refused packages,
// the body copy, and the installer window driven through the scripted dialog seam.
#include "engine/uConfig.h"
#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "player/uInstallSamples.h"
#include "player/uProjectInstall.h"
#include "player/uProjectPackage.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// A project file's bytes as far as the copy cares: the magic, then every byte value
// (line feeds, carriage returns and zeros among them) in an irregular pattern.
QByteArray projectBody(int size)
{
    // The magic counts towards 'size', so a size of 8 or less gives the magic alone.
    QByteArray b("KV060697");
    // i * 131 alone would repeat every 256 bytes; adding i / 7 shifts the pattern, so a block
    // copied to the wrong place or twice does not look right. The first values are 0 and 131, and
    // i = 7 gives 918, cut to 150.
    for (int i = 0; b.size() < size; ++i)
        b.append(char((i * 131 + i / 7) & 0xFF));
    return b;
}

// The texts come in the order the messages were shown, so tests can compare the whole dialogue or
// just its last message.
QStringList shownTexts(const kv::ScriptedUi &ui)
{
    QStringList out;
    for (const auto &s : ui.shown)
        out << s.text;
    return out;
}

// Lowers the file-size limit of this process for its lifetime; a write past it then
// fails (the signal it would raise is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal's default action ends the process. It is ignored before the limit drops, so a
        // write past the limit returns EFBIG instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, which the destructor relies on.
        lower.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        // The reverse order of the constructor: the limit goes back up while the signal is still
        // ignored, so at no point is the low limit in force with the default action.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // False when the limit could not be lowered; a test should then stop, since its write would
    // not fail as planned.
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

TEST(ProjectPackage, NameLineProposesABareProjectFileName)
{
    kvtest::Sandbox box;
    // The expected names show the rules: text from the last point on is dropped, folders before
    // either kind of slash go, leading points go, and ".kvp" is added. So "/etc/cron.d/job.old"
    // gives "job.kvp" and ".profile.old" gives "profile.kvp". The UTF-8 literal is split before
    // the "d" because a hex escape would otherwise swallow that letter as another digit.
    struct Row {
        QByteArray line; // as stored, line end included
        QString nameLine;
        QString proposed;
    } rows[] = {
        {"Sunset.Lake.old\n", "Sunset.Lake.old", "Sunset.Lake.kvp"},
        {"lake\n", "lake", "lake.kvp"},     // no point: the whole name
        {"Lake\r\n", "Lake", "Lake.kvp"},
        {"Sunset.Lake.old\r\n", "Sunset.Lake.old", "Sunset.Lake.kvp"},
        {"a.b\r\r\n", "a.b\r", "a.kvp"},   // only the one CR before the LF is line end
        {"../../evil.old\n", "../../evil.old", "evil.kvp"},
        {"C:\\x\\y.old\n", "C:\\x\\y.old", "y.kvp"},
        {"/etc/cron.d/job.old\n", "/etc/cron.d/job.old", "job.kvp"},
        {".profile.old\n", ".profile.old", "profile.kvp"},
        {"\n", "", ""},                    // nothing remains: no proposal
        {"..\n", "..", ""},
        {"..\\..\\\n", "..\\..\\", ""},
        {"../..\n", "../..", ""},
        {"x.\n", "x.", "x.kvp"},
        {"caf\xE9.old\n", QStringLiteral("caf\u00E9.old"), QStringLiteral("caf\u00E9.kvp")},           // Windows-1252
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA.old\n", QStringLiteral("\u0141\u00F3d\u017A.old"), QStringLiteral("\u0141\u00F3d\u017A.kvp")}, // UTF-8
    };
    int n = 0;
    for (const Row &r : rows) {
        const QString pkg = box.writeFile(QStringLiteral("p%1.kvi").arg(n++), r.line + projectBody(100));
        const TProjectPackage p = ReadProjectPackage(pkg);
        EXPECT_EQ(p.NameLine, r.nameLine) << r.line.constData();
        // The offset counts stored bytes, line end included: "Sunset.Lake.old" with CR LF puts the
        // body at 17. The UTF-8 row has 8 characters in its name but its body starts at byte 12.
        EXPECT_EQ(p.BodyOffset, r.line.size()) << r.line.constData();
        EXPECT_EQ(ProposedProjectName(p.NameLine), r.proposed) << r.line.constData();
    }
}

TEST(ProjectPackage, PackagesThatAreNoneAreRefusedNamingTheFile)
{
    kvtest::Sandbox box;
    // With one more character in front of it the line feed is byte 1025 and is refused; directly
    // after these 1023 it is byte 1024 and still accepted.
    const QByteArray longName(1023, 'n');
    // Each row breaks one condition. The byte pattern can itself contain line feeds, so the first
    // row replaces them. In the row with a second line the magic is present, but not directly
    // after the first line feed, where the body begins.
    struct Row {
        const char *what;
        QByteArray content;
    } rows[] = {
        {"no line feed at all", "lake.old" + projectBody(100).replace('\n', ' ')},
        {"line feed after the first 1024 bytes", longName + "x\n" + projectBody(100)},
        {"nothing after the name line", "lake.old\n"},
        {"a body cut inside the magic", "lake.old\nKV0606"},
        {"another magic", "lake.old\nKV060698" + projectBody(100).mid(8)},
        {"magic after a second line", "lake.old\r\nsecond\nKV060697"},
        {"an empty file", ""},
    };
    int n = 0;
    for (const Row &r : rows) {
        const QString pkg = box.writeFile(QStringLiteral("bad%1.kvi").arg(n++), r.content);
        try {
            ReadProjectPackage(pkg);
            // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW so
            // that the message can be examined too.
            ADD_FAILURE() << r.what << ": not refused";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(pkg)) << r.what << ": " << e.message().toStdString();
        }
        // 'n' has already been advanced, so "bad0.kvi" goes with "out1.kvp"; the names only have
        // to differ between rows.
        const QString target = box.path(QStringLiteral("out%1.kvp").arg(n));
        // CopyPackageBody has to check the package itself, and do so before it creates the target.
        EXPECT_THROW(CopyPackageBody(pkg, target), kv::Error) << r.what;
        EXPECT_FALSE(QFileInfo::exists(target)) << r.what;
    }
    // The longest name line taken: its line feed is the 1024th byte.
    const QString edge = box.writeFile(QStringLiteral("edge.kvi"), longName + "\n" + projectBody(100));
    EXPECT_EQ(ReadProjectPackage(edge).BodyOffset, 1024);
    // A missing package.
    try {
        ReadProjectPackage(box.path(QStringLiteral("missing.kvi")));
        ADD_FAILURE() << "a missing package was read";
    } catch (const kv::Error &e) {
        EXPECT_TRUE(e.message().contains(box.path(QStringLiteral("missing.kvi")))) << e.message().toStdString();
    }
}

TEST(ProjectPackage, BodyIsCopiedByteForByteOverAnExistingFile)
{
    kvtest::Sandbox box;
    kv::ensureFolder(box.path(QStringLiteral("out")));
    // The sizes are the magic alone, exactly 10240, one byte more, and 30737, which is several
    // times 10240 plus a remainder.
    for (const int size : {8, 10240, 10241, 3 * 10240 + 17}) {
        const QByteArray body = projectBody(size);
        const QString pkg = box.writeFile(QStringLiteral("p.kvi"), "name.old\r\n" + body);
        // The old file is longer than each of the bodies, so overwriting it in place without
        // shortening it would leave a tail of 'o' and fail the comparison.
        const QString target = box.writeFile(QStringLiteral("out/name.kvp"), QByteArray(50000, 'o'));
        CopyPackageBody(pkg, target);
        EXPECT_EQ(kvtest::Sandbox::readFile(target), body) << size;
        // Hidden files are listed too, so a temporary file with a leading point would be noticed.
        EXPECT_EQ(QDir(box.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"name.kvp"})
            << "nothing left beside the target";
    }
}

TEST(ProjectPackage, FailureJustBeforeReplacingKeepsTheTarget)
{
    kvtest::Sandbox box;
    const QString pkg = box.writeFile(QStringLiteral("p.kvi"), "name.old\n" + projectBody(20000));
    const QString target = box.writeFile(QStringLiteral("out/name.kvp"), "old project");
    QByteArray seen;
    // The callback runs after the package is accepted but before the target is replaced. Throwing
    // from it has to abandon the copy and reach the caller, which lets a caller tie another step,
    // such as saving settings, to the replacement.
    EXPECT_THROW(CopyPackageBody(pkg, target,
                                 [&] {
                                     seen = kvtest::Sandbox::readFile(target);
                                     throw kv::Error("settings not saved");
                                 }),
                 kv::Error);
    // 'seen' starts empty, so this also proves that the callback was called.
    EXPECT_EQ(seen, QByteArray("old project")) << "the target is replaced only after the callback";
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("old project"));
    EXPECT_EQ(QDir(box.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"name.kvp"});
}

namespace {

class ProjectInstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted dialogs must be in place before a window is used, or a message would not be
        // recorded in 'ui'. TearDown takes the pointer back before the fixture's 'ui' is
        // destroyed.
        kv::setUi(&ui);
        kv::ensureFolder(SamplesFolder());
    }
    void TearDown() override { kv::setUi(nullptr); }

    // Each call writes to the same path, so a test that needs several name lines replaces the
    // package each time.
    QString package(const QByteArray &nameLine = "Sunset.Lake.old\r\n")
    {
        return box.writeFile(QStringLiteral("Downloads/pkg.kvi"), nameLine + body);
    }
    QString iniPath() const { return TConfig::DefaultFileName(); }
    QByteArray ini() const { return kvtest::Sandbox::readFile(iniPath()); }
    // A new TConfig is made for each call, so the result reflects what is on disk now.
    QStringList catalog() const
    {
        QStringList lines;
        TConfig().GetCatalog(lines);
        return lines;
    }
    // Listens as the settings window does and records the messages.
    void listenAsSettingsWindow()
    {
        // Kept in a member so that the registration lasts beyond this method, for the rest of the
        // test. The message itself arrives only while events are processed.
        settings = kv::registerWindowClass(nullptr, kSettingsWindowClass);
        settings->setHandler([this](quint32 m, qint64 w, qint64 l) {
            reloads << QStringLiteral("%1/%2/%3").arg(m).arg(w).arg(l);
        });
    }
    // For tests that expect no message: about 50 ms of event handling gives a wrongly sent one
    // time to arrive before the list is found empty.
    static void runEvents()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(10);
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    // 30725 bytes, large enough that the file-size limit used below cuts the write short.
    QByteArray body = projectBody(3 * 10240 + 5);
    std::unique_ptr<kv::WindowClassRegistration> settings;
    QStringList reloads;
};

} // namespace

TEST_F(ProjectInstaller, WindowProposesTheNameAndTheSharedProjectsFolder)
{
    TfmProjectInstall w(package());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kelvara Screen Saver"));
    QStringList labels;
    for (const QLabel *l : w.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("File Name :")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Copy to folder :")));
    EXPECT_EQ(w.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(w.Button2->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.Button3->text(), QStringLiteral("&Change"));
    EXPECT_EQ(w.chkAddToPlaylist->text(), QStringLiteral("&Add to Playlist"));
    EXPECT_TRUE(w.chkAddToPlaylist->isChecked());
    EXPECT_TRUE(w.Button1->isDefault());
    // Equal minimum and maximum sizes are what keep the user from resizing it.
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "a fixed dialog";

    EXPECT_EQ(w.txtFileName->text(), QStringLiteral("Sunset.Lake.kvp"));
    // GetCommonDir ends with a separator, so the folder name is appended directly. The next check
    // pins the full path inside the sandbox.
    EXPECT_EQ(w.txtFolder->text(), GetCommonDir() + QStringLiteral("Files/"));
    EXPECT_EQ(w.txtFolder->text(), box.path(QStringLiteral("Program Files/Quorvel/Common/Files/")));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ProjectInstaller, OkInstallsAddsToThePlaylistAndTellsTheSettingsWindow)
{
    // The entry that is switched off and the setting in another section must both come through the
    // rewrite of the file unchanged.
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"), "[CATALOG]\r\n/pics/a.kvp=0\r\n[CONFIG]\r\nDURATION=30\r\n");
    listenAsSettingsWindow();
    const QString other = box.path(QStringLiteral("My Pictures"));
    kv::ensureFolder(other);
    // The folder typed with and without its trailing separator.
    for (const QString &typed : {other, other + u'/'}) {
        // The sandbox and the recorded messages outlive a pass, so the records are cleared while
        // the installed file and its playlist line stay for the second pass.
        reloads.clear();
        ui.shown.clear();
        TfmProjectInstall w(package());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.txtFolder->setText(typed);
        QTest::mouseClick(w.Button1, Qt::LeftButton);

        // Both spellings of the folder lead to this one path, without a doubled separator.
        const QString target = other + QStringLiteral("/Sunset.Lake.kvp");
        EXPECT_EQ(kvtest::Sandbox::readFile(target), body) << typed.toStdString();
        // Still two lines after the second pass: installing over a project already listed does not
        // add it again.
        EXPECT_EQ(catalog(), (QStringList{"/pics/a.kvp=0", target + u'='})) << typed.toStdString();
        EXPECT_TRUE(ini().contains("DURATION=30"));
        // The message is handled by the event loop, so it has to be waited for, whereas the files
        // can be checked right after the click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reloads.isEmpty(); }, 5000));
        EXPECT_EQ(reloads, QStringList{"1123/99/99"});
        EXPECT_EQ(shownTexts(ui).last(), QStringLiteral("Add picture successful."));
        EXPECT_TRUE(w.Installed());
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_FALSE(w.isVisible());
        // Overwrite asked the second time only.
        EXPECT_EQ(shownTexts(ui).size(), typed == other ? 1 : 2);
    }
}

TEST_F(ProjectInstaller, WithoutASettingsWindowTheInstallStillSucceeds)
{
    // No window class is registered in this test, so there is nobody to receive the reload
    // message, and that must not count as an error.
    TfmProjectInstall w(package("Lake\n"));
    w.show();
    EXPECT_EQ(w.txtFileName->text(), QStringLiteral("Lake.kvp"));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(kvtest::Sandbox::readFile(SamplesFolder() + QStringLiteral("Lake.kvp")), body);
    EXPECT_EQ(catalog(), QStringList{SamplesFolder() + QStringLiteral("Lake.kvp=")});
    EXPECT_EQ(shownTexts(ui), QStringList{"Add picture successful."});
}

TEST_F(ProjectInstaller, ANameThatReducesToNothingIsRefused)
{
    for (const QByteArray &line : {QByteArray("..\n"), QByteArray("..\\..\\\r\n"), QByteArray("\n")}) {
        ui.shown.clear();
        const QString pkg = package(line);
        TfmProjectInstall w(pkg);
        // FormShow is called directly, without showing the window; false means that the package
        // cannot be installed.
        EXPECT_FALSE(w.FormShow()) << line.constData();
        ASSERT_EQ(ui.shown.size(), 1u) << line.constData();
        EXPECT_TRUE(ui.shown.front().text.contains(QStringLiteral("names no file"))) << ui.shown.front().text.toStdString();
        EXPECT_TRUE(ui.shown.front().text.contains(pkg));
        EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
        EXPECT_FALSE(w.Button1->isEnabled());
        // A disabled button ignores clicks, so the handler is called directly to show that it
        // refuses by itself as well.
        w.Button1Click();
        EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(iniPath()));
    }
}

TEST_F(ProjectInstaller, MissingFolderStopsWithTheFocusOnTheFolder)
{
    // A path that exists but is no folder, to tell a real folder check from a mere test for
    // existence.
    const QString aFile = box.writeFile(QStringLiteral("plain.txt"), "x");
    TfmProjectInstall w(package());
    w.show();
    // Focus moves reliably only in an active window, and the focus is checked below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const QString &typed : {QString(), box.path(QStringLiteral("nowhere")), aFile}) {
        ui.shown.clear();
        // The focus is put on the button first, so finding it on the folder field afterwards
        // proves that the refusal moved it there.
        w.Button1->setFocus();
        w.txtFolder->setText(typed);
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        ASSERT_EQ(ui.shown.size(), 1u) << typed.toStdString();
        EXPECT_EQ(ui.shown.front().text, QStringLiteral("Directory doesn't exist."));
        EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
        EXPECT_EQ(w.focusWidget(), w.txtFolder);
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    // The typed folder is not created on the user's behalf.
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("nowhere"))));
    EXPECT_FALSE(w.Installed());
}

TEST_F(ProjectInstaller, OverwriteAnsweredNoKeepsFileAndPlaylistAndTheWindowOpen)
{
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"), "[CATALOG]\r\n/pics/a.kvp=\r\n");
    const QByteArray iniBefore = ini();
    listenAsSettingsWindow();
    const QString target = SamplesFolder() + QStringLiteral("Sunset.Lake.kvp");
    // writeFile takes a path relative to the sandbox root, so the absolute target is converted
    // first.
    box.writeFile(QDir(box.root()).relativeFilePath(target), "old project");

    TfmProjectInstall w(package());
    w.show();
    ui.answers = {kv::Answer::No};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.front().text,
              QStringLiteral("File ") + target + QStringLiteral(" already exists.\r\nDo you want to overwrite ?"));
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Question);
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("old project"));
    // Comparing the bytes is stricter than comparing the catalog: even a rewrite with the same
    // entries but another layout would fail.
    EXPECT_EQ(ini(), iniBefore);
    EXPECT_TRUE(w.isVisible());
    // Without this the list would be empty simply because no events had been processed yet.
    runEvents();
    EXPECT_TRUE(reloads.isEmpty());

    // Asked again, Yes replaces it.
    ui.answers = {kv::Answer::Yes};
    // The same window is used again, so answering No must leave it able to install.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(kvtest::Sandbox::readFile(target), body);
    EXPECT_EQ(catalog(), (QStringList{"/pics/a.kvp=", target + u'='}));
    EXPECT_TRUE(w.Installed());
}

TEST_F(ProjectInstaller, UntickedAddToPlaylistCopiesOnly)
{
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"), "[CATALOG]\r\n/pics/a.kvp=\r\n");
    const QByteArray iniBefore = ini();
    listenAsSettingsWindow();
    TfmProjectInstall w(package());
    w.show();
    // The tick governs both the playlist line and the reload message; the copy and the success
    // message do not depend on it.
    w.chkAddToPlaylist->setChecked(false);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(kvtest::Sandbox::readFile(SamplesFolder() + QStringLiteral("Sunset.Lake.kvp")), body);
    EXPECT_EQ(ini(), iniBefore);
    runEvents();
    EXPECT_TRUE(reloads.isEmpty());
    EXPECT_EQ(shownTexts(ui), QStringList{"Add picture successful."});
    EXPECT_TRUE(w.Installed());
}

TEST_F(ProjectInstaller, ChangePicksAFolderAndCancellingKeepsTheText)
{
    TfmProjectInstall w(package());
    w.show();
    // The answers are used in order: the first click gets a folder, the second an empty string,
    // which stands for a cancelled choice.
    ui.folders = {box.path(QStringLiteral("chosen")), QString()};
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    // The chosen folder was never created here; picking only fills in the text, and whether the
    // folder exists is checked on OK.
    EXPECT_EQ(w.txtFolder->text(), box.path(QStringLiteral("chosen")));
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_EQ(w.txtFolder->text(), box.path(QStringLiteral("chosen")));
    EXPECT_EQ(ui.folderTitles, (QStringList{"Select folder", "Select folder"}));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ProjectInstaller, CancelInstallsNothing)
{
    TfmProjectInstall w(package());
    w.show();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.Installed());
    EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
}

TEST_F(ProjectInstaller, RefusedPackageIsNamedAndNothingCanBeInstalled)
{
    // The name line is fine and would give "lake.kvp"; what follows it lacks the project magic,
    // which alone is enough for the refusal.
    const QString pkg = box.writeFile(QStringLiteral("Downloads/bad.kvi"), "lake.old\nnot a project");
    TfmProjectInstall w(pkg);
    EXPECT_FALSE(w.FormShow());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown.front().text.contains(pkg)) << ui.shown.front().text.toStdString();
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
    EXPECT_FALSE(w.Button1->isEnabled());
    w.Button1Click();
    EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    // Still one message: the handler called on the disabled button stays silent and does not
    // report the package twice.
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(ProjectInstaller, WriteCutShortLeavesTheOldFileAndThePlaylist)
{
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"), "[CATALOG]\r\n/pics/a.kvp=\r\n");
    const QString target = SamplesFolder() + QStringLiteral("Sunset.Lake.kvp");
    box.writeFile(QDir(box.root()).relativeFilePath(target), "old project");
    const QByteArray iniBefore = ini();
    listenAsSettingsWindow();

    TfmProjectInstall w(package());
    w.show();
    ui.answers = {kv::Answer::Yes};
    {
        // The limit holds for the whole process, so the inner block confines it to the click; the
        // checks after it run with the old limit restored.
        FileSizeLimit limit(16384); // the body is 30725 bytes
        ASSERT_TRUE(limit.ok());
        QTest::mouseClick(w.Button1, Qt::LeftButton);
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("old project"));
    EXPECT_EQ(ini(), iniBefore);
    // The partly written copy has to be removed as well, so only the old project may remain,
    // hidden files included.
    EXPECT_EQ(QDir(SamplesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Sunset.Lake.kvp"});
    // The first message is the overwrite question, answered Yes, and the second is the error.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, kv::MsgKind::Error);
    EXPECT_TRUE(ui.shown[1].text.contains(target)) << ui.shown[1].text.toStdString();
    // The expected text comes from strerror for EFBIG, so the check follows the system's own
    // wording and language.
    EXPECT_TRUE(ui.shown[1].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << "the system's reason";
    EXPECT_FALSE(shownTexts(ui).contains(QStringLiteral("Add picture successful.")));
    EXPECT_FALSE(w.Installed());
    EXPECT_TRUE(w.isVisible());
    runEvents();
    EXPECT_TRUE(reloads.isEmpty());
}

TEST_F(ProjectInstaller, UnreadableSettingsFileStopsBeforeAnythingIsCopied)
{
    // A folder at that path cannot be read as a file, and the installer must notice this before it
    // copies, or a project would be left behind that no playlist lists.
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder where the settings file should be
    TfmProjectInstall w(package());
    w.show();
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
    EXPECT_FALSE(w.Installed());
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

TEST_F(ProjectInstaller, SettingsFileThatCannotBeWrittenKeepsTheOldProject)
{
    // The path is worked out and the old project written before the Windows folder is redirected
    // below.
    const QString target = SamplesFolder() + QStringLiteral("Sunset.Lake.kvp");
    box.writeFile(QDir(box.root()).relativeFilePath(target), "old project");
    // The Windows folder lies under a plain file: nothing can be saved there.
    box.writeFile(QStringLiteral("plain"), "x");
    // No folder can be made beneath a plain file, so saving the settings fails whatever rights the
    // user running the tests has.
    qputenv("KV_WINDOWS_DIR", QFile::encodeName(box.path(QStringLiteral("plain/Windows"))));
    listenAsSettingsWindow();

    TfmProjectInstall w(package());
    w.show();
    ui.answers = {kv::Answer::Yes};
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    // The old project survives although the overwrite was confirmed, so the settings have to be
    // saved before the target is replaced.
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("old project"));
    EXPECT_EQ(QDir(SamplesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Sunset.Lake.kvp"});
    // The overwrite question comes first and the error second; there is no success message.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, kv::MsgKind::Error);
    EXPECT_FALSE(w.Installed());
    runEvents();
    EXPECT_TRUE(reloads.isEmpty());
}
