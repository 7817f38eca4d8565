// The studio's commands that hand the project to the rest of the suite: the
// screensaver's settings, its download form, About, and the standalone builds.
#include "StudioFixtures.h"

#include "engine/uProjectExport.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Desktop.h"
#include "platform/core/Folders.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "player/uAbout.h"
#include "studio/FKVScrDownload.h"
#include "studio/FStudio.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <gtest/gtest.h>

using kvtest::WhenModal;

namespace {

// Searches nested children too. Labels without text, such as ones that show a picture, are left
// out.
QStringList labelTexts(const QWidget &w)
{
    QStringList out;
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

// Collects the addresses handed to the URL opener while it is in scope, so no browser starts. The
// hook captures this, so the object has to stay where it was created until its destructor removes
// the hook.
struct OpenedUrls {
    OpenedUrls()
    {
        kv::SetUrlOpener([this](const QUrl &u) {
            urls << u;
            return true;
        });
    }
    ~OpenedUrls() { kv::SetUrlOpener(nullptr); }
    QList<QUrl> urls;
};

// The scripted dialogs are installed before the window is built and removed after it is destroyed,
// so whatever the window asks at either end reaches ui. The sandbox is the first member and so
// outlives both.
class StudioCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        studio = std::make_unique<TfmStudio>();
        studio->show();
    }
    void TearDown() override
    {
        studio.reset();
        kv::setUi(nullptr);
    }
    // Takes the messages out of ui, so each check sees just those shown since the previous call.
    QStringList messages() { return kvtest::takeMessages(ui); }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmStudio> studio;
};

} // namespace

TEST_F(StudioCommands, SettingsStartTheInstalledScreensaverOrOfferIt)
{
    const QString screensaver = kv::windowsDir() + QStringLiteral("kelvara.scr");
    {
        // Not installed: the download form, and nothing is started.
        kv::RecordingStarter starter;
        // Has to exist before the command, which does not return until the modal form is closed.
        // The handler closes it, and seen records that it came up.
        WhenModal<TfmKVScrDownload> download([](TfmKVScrDownload &dlg) { dlg.btnClose->click(); });
        studio->Catalog1Click();
        EXPECT_TRUE(download.seen);
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_TRUE(messages().isEmpty());
    }
    // Lands at the path that windowsDir() gave above, since that folder lies in the sandbox. The
    // content is not run: the starter records the call instead.
    box.writeFile(QStringLiteral("Windows/kelvara.scr"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::exists(screensaver));
    {
        kv::RecordingStarter starter;
        studio->Catalog1Click();
        ASSERT_EQ(starter.starts.size(), 1u);
        EXPECT_EQ(starter.starts[0].program, screensaver);
        // /C is the Windows switch that asks a screensaver for its settings dialog.
        EXPECT_EQ(starter.starts[0].arguments, QStringList{"/C"});
        EXPECT_TRUE(messages().isEmpty());
        // No copy of the screensaver is made anywhere.
        EXPECT_EQ(QDir(kv::windowsDir()).entryList(QDir::Files), QStringList{"kelvara.scr"});
    }
    {
        // This starter reports failure with an error text. The attempt is still recorded, and the
        // text has to reach the user at the end of the message.
        kv::RecordingStarter starter({false, 0, QStringLiteral("permission denied")});
        studio->Catalog1Click();
        EXPECT_EQ(starter.starts.size(), 1u);
        EXPECT_EQ(messages(), QStringList{"Kelvara Screensaver could not be started: permission denied"});
    }
}

TEST_F(StudioCommands, TheDownloadFormOpensTheScreensaversPageAndCloses)
{
    OpenedUrls opened;
    TfmKVScrDownload dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Kelvara Screensaver"));
    EXPECT_EQ(dlg.size(), QSize(499, 374));
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(Qt::white));
    const QStringList texts = labelTexts(dlg);
    for (const char *t : {"You have no Kelvara Screensaver installed on your computer !",
                          "Kelvara Screensaver shows animated nature pictures including the ones that you create "
                          "yourself. It's very good complement for Sylvarn Studio.",
                          "Some features of Kelvara Screensaver :",
                          "Add your creation to Kelvara Screensaver and enjoy the show !",
                          "Customizable background music (supports most popular music files including mp3,wma)",
                          "Download huge collections of animated nature pictures from our Free Gallery",
                          "Try the exprience now !"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
    EXPECT_EQ(dlg.btnDownload->text(), QStringLiteral("Click here to download"));
    EXPECT_EQ(dlg.btnClose->text(), QStringLiteral("Close"));

    dlg.show();
    dlg.btnDownload->click();
    ASSERT_EQ(opened.urls.size(), 1);
    const QUrl &url = opened.urls[0];
    // Scheme and host are compared with the home page's, so the test follows that address if it
    // changes; the path and query are fixed here.
    EXPECT_EQ(url.scheme(), HomePageUrl().scheme());
    EXPECT_EQ(url.host(), HomePageUrl().host());
    EXPECT_EQ(url.path(), QStringLiteral("/mroi/click.cgi"));
    EXPECT_EQ(url.query(), QStringLiteral("tx=10"));
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(StudioCommands, AboutNamesTheStudioAndItsVersion)
{
    QString product, version;
    // The texts are copied while the dialog is open, as it may be gone when About1Click returns.
    WhenModal<TfmAbout> about([&](TfmAbout &dlg) {
        product = dlg.lblProduct->text();
        version = dlg.lblVersion->text();
        // contains() compares whole strings, so this rejects a label that reads exactly like the
        // screensaver's name, not one that mentions it in a longer text.
        EXPECT_FALSE(labelTexts(dlg).contains(QStringLiteral("Kelvara Screensaver")));
        dlg.accept();
    });
    studio->About1Click();
    EXPECT_TRUE(about.seen);
    EXPECT_EQ(product, QStringLiteral("Sylvarn Studio"));
    EXPECT_EQ(version, QStringLiteral("Version: 1.30"));
}

// ---- the standalone builds ----

class StandaloneBuild : public StudioCommands {
protected:
    // The base SetUp comes first because the project is opened in the window it creates. The
    // project goes through a file on disk, so the studio holds it as loaded, bound to that path.
    void SetUp() override
    {
        StudioCommands::SetUp();
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the E of ELF would be read as part of it.
        engineBytes = QByteArray("\x7f" "ELF stand-in engine ") + QByteArray(2000, 'E');
        SetSoloEngineTemplatePath(box.writeFile(QStringLiteral("studio/SVScr.dat"), engineBytes));
        // Brook.wav is put in the common sounds folder, while the project below stores the bare
        // name. A build with sounds therefore has to find the file there.
        sound = box.writeFile(QStringLiteral("Program Files/Quorvel/Common/Sounds/Brook.wav"), wave("brook water"));

        TProject p;
        kvtest::fillPlainProject(p, 24, 16);
        p.Title = QStringLiteral("Brook");
        p.Mask.setPixel(2, 2, 0xFF000000u | MaskColors[0]);
        SetSoundFileName(p.Sounds[0], QStringLiteral("Brook.wav"));
        p.Sounds[0].Mode = 0;
        QDir().mkpath(box.path(QStringLiteral("work")));
        project = box.path(QStringLiteral("work/Brook.kvp"));
        p.SaveToFile(project);
        ui.files.push_back({project});
        studio->Open1Click();
        ASSERT_TRUE(studio->ProjectShown());
    }
    void TearDown() override
    {
        // The template path outlives the fixture, so it is reset before another test can meet a
        // path into a deleted sandbox.
        SetSoloEngineTemplatePath(QString());
        StudioCommands::TearDown();
    }
    static QByteArray wave(const QByteArray &body)
    {
        char size[4];
        // The RIFF size counts what follows the size field: the four bytes of WAVE plus the body.
        // For "brook water", 11 bytes, it is 15, and the whole file has 23.
        qToLittleEndian<quint32>(quint32(body.size() + 4), size);
        return "RIFF" + QByteArray(size, 4) + "WAVE" + body;
    }
    // Unpacks a built file and returns its entries in their stored order. FindMarker locates the
    // container and gives the number of entries, and ExtractFiles gets one target path for each.
    QList<QByteArray> entries(const QString &file)
    {
        qint64 offset = 0;
        int32_t count = 0;
        if (!FindMarker(file, offset, count)) {
            // The ASSERT macros need a function that returns void, so the failure is recorded here
            // and an empty list returned.
            ADD_FAILURE() << "no container in " << file.toStdString();
            return {};
        }
        // A new folder for each call keeps one build's entries from being read as another's.
        const QString folder = box.path(QStringLiteral("extract-%1").arg(++m_extracts));
        QDir().mkpath(folder);
        QStringList targets;
        for (int i = 1; i <= count; ++i)
            targets << folder + QStringLiteral("/%1.bin").arg(i);
        EXPECT_TRUE(ExtractFiles(file, targets));
        QList<QByteArray> out;
        for (const QString &t : targets)
            out << kvtest::Sandbox::readFile(t);
        return out;
    }

    QByteArray engineBytes;
    QString sound, project;

private:
    int m_extracts = 0;
};

TEST_F(StandaloneBuild, TheBuildCarriesTheProjectAsSavedAndItsSounds)
{
    // The expected bytes come from saving the studio's project to a second file. That save must
    // not bind the project to the new path, which the FileName check at the end would show.
    const QString saved = box.path(QStringLiteral("work/saved.kvp"));
    studio->Project.SaveToFile(saved);
    const QByteArray projectBytes = kvtest::Sandbox::readFile(saved);
    struct Row {
        const char *name;
        void (TfmStudio::*command)();
        QString target;
        kv::Answer includeSounds;
        QList<QByteArray> expected;
    } const rows[] = {
        {"Build Scr with sounds", &TfmStudio::btnSCRClick, box.path(QStringLiteral("out/Brook.scr")), kv::Answer::Yes,
         {projectBytes, wave("brook water")}},
        {"Build Exe without sounds", &TfmStudio::btnExeClick, box.path(QStringLiteral("out/Brook.exe")),
         kv::Answer::No, {projectBytes}},
    };
    QDir().mkpath(box.path(QStringLiteral("out")));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ui.files.push_back({r.target});
        // One answer is enough because the target does not exist yet: the sound question is the
        // only one asked. Yes gives two entries, the project and then the sound; No gives the
        // project alone.
        ui.answers = {r.includeSounds};
        (studio.get()->*r.command)();
        EXPECT_EQ(messages(), QStringList{"Do you want to include sound effects?"});
        ASSERT_TRUE(QFile::exists(r.target));
        // The engine has to come first and unchanged; the container is found behind it.
        EXPECT_TRUE(kvtest::Sandbox::readFile(r.target).startsWith(engineBytes));
        EXPECT_EQ(entries(r.target), r.expected);
        EXPECT_TRUE(QFileInfo(r.target).isExecutable());
    }
    // The studio's project is still bound to its own file and unmodified.
    EXPECT_EQ(studio->Project.FileName, project);
    EXPECT_FALSE(studio->Modified);
}

TEST_F(StandaloneBuild, AnExistingFileStaysWhenTheOverwriteIsRefused)
{
    const QString scr = box.writeFile(QStringLiteral("out/Show.scr"), "old content");
    // Taken before either attempt, so that the comparison at the end covers the refused build and
    // the completed one.
    const QStringList tempBefore = QDir(kv::tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ui.files.push_back({scr});
    // A refusal ends the command at once: the single No is used up by the overwrite question and
    // the sound question does not follow.
    ui.answers = {kv::Answer::No};
    studio->btnSCRClick();
    EXPECT_EQ(messages(), QStringList{"File " + scr + " already exists.\r\nDo you want to overwrite ?"});
    EXPECT_EQ(kvtest::Sandbox::readFile(scr), QByteArray("old content"));

    // Yes replaces it, and the build leaves nothing in the temporary folder.
    ui.files.push_back({scr});
    // The answers are used in the order of the questions: Yes to overwriting, then No to the
    // sounds.
    ui.answers = {kv::Answer::Yes, kv::Answer::No};
    studio->btnSCRClick();
    EXPECT_TRUE(kvtest::Sandbox::readFile(scr).startsWith(engineBytes));
    EXPECT_EQ(QDir(kv::tempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);
}
