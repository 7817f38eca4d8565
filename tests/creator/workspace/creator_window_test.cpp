// The creator's main window: start-up (the first step's page first, the others after
// the first paint or when a command needs them), step navigation, the project
// commands with their dialogs, the installer settings file of an unsaved project,
// failed opens and saves, About, Help and Home; all offscreen through the scripted
// dialogs.
#include "creator/publish/FBuild.h"
#include "creator/project/uCreatorProject.h"
#include "creator/publish/uInstaller.h"
#include "creator/workspace/FCreator.h"
#include "creator/workspace/FFileList.h"
#include "creator/workspace/uRecentFiles.h"
#include "creator/workspace/uTemplates.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "player/uAbout.h"
#include "saver/SaverFixtures.h"
#include "saver/uKVThumbnail2.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CreatorWindow : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmKVCreator> w;
    QList<QUrl> opened;

    void SetUp() override
    {
        SetCreatorDir(box.path(QStringLiteral("Program/Creator")));
        QDir().mkpath(CreatorDir());
        kv::setUi(&ui);
        kv::SetUrlOpener([this](const QUrl &u) {
            opened << u;
            return true;
        });
        w = std::make_unique<TfmKVCreator>();
        w->show();
        // The pages after the first step's are made once the window has been painted.
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->PagesBuilt(); }, 5000));
    }
    void TearDown() override
    {
        w.reset();
        kv::SetUrlOpener({});
        kv::setUi(nullptr);
        SetCreatorDir(QString());
    }
    QString picture(const QString &name)
    {
        return box.writeFile(name, kvtest::encoded(kvtest::solid(QSize(40, 30), Qt::red), "JPEG"));
    }
    void expectStep(int step, const char *what)
    {
        EXPECT_EQ(w->CurrentStep, step) << what;
        EXPECT_EQ(w->CurrentPage, w->StepPage(step)) << what;
        EXPECT_EQ(w->btnBack->isEnabled(), step > 1) << what;
        EXPECT_EQ(w->btnNext->isEnabled(), step < 6) << what;
        EXPECT_EQ(w->shpHighlight->y(), w->NameLabels[step - 1]->y()) << what;
        for (int s = 1; s <= 6; ++s) {
            EXPECT_EQ(w->NameLabels[s - 1]->font().bold(), s == step) << what << " label " << s;
            EXPECT_FALSE(w->NameLabels[s - 1]->font().underline()) << what << " label " << s;
        }
    }
    QString caption() const { return w->windowTitle(); }
    // A window just shown, not yet painted: only the first step's page exists.
    std::unique_ptr<TfmKVCreator> unpainted()
    {
        auto fresh = std::make_unique<TfmKVCreator>();
        fresh->show();
        EXPECT_FALSE(fresh->PagesBuilt());
        EXPECT_EQ(fresh->CurrentStep, 1);
        EXPECT_EQ(fresh->CurrentPage, fresh->fmGeneral);
        EXPECT_TRUE(fresh->fmGeneral->isVisible());
        for (QWidget *page : {static_cast<QWidget *>(fresh->fmFileList), static_cast<QWidget *>(fresh->fmScrSetting),
                              static_cast<QWidget *>(fresh->fmUserInterface),
                              static_cast<QWidget *>(fresh->fmPreview), static_cast<QWidget *>(fresh->fmBuild)})
            EXPECT_EQ(page, nullptr);
        EXPECT_EQ(fresh->windowTitle(), QStringLiteral("Kelvara Screensaver Creator - [New Project]"));
        EXPECT_EQ(fresh->Project->UI.UIFile, CreatorDir() + QStringLiteral("GUI/ViziDudo.kui"));
        return fresh;
    }
};

} // namespace

TEST_F(CreatorWindow, StartsWithANewProjectAtStepOne)
{
    EXPECT_EQ(w->size(), QSize(658, 508));
    EXPECT_EQ(caption(), QStringLiteral("Kelvara Screensaver Creator - [New Project]"));
    EXPECT_EQ(w->Project->UI.UIFile, CreatorDir() + QStringLiteral("GUI/ViziDudo.kui"));
    EXPECT_EQ(w->pnlWork->geometry(), QRect(182, 36, 476, 431));
    EXPECT_EQ(w->shpHighlight->size(), QSize(161, 29));
    expectStep(1, "start");
    EXPECT_EQ(w->fmFileList->FileList(), &w->Project->FileList);
    EXPECT_EQ(w->fmBuild->Project, w->Project.get());
    for (int step = 2; step <= 6; ++step)
        EXPECT_FALSE(w->StepPage(step)->isVisible()) << step;
    EXPECT_TRUE(w->fmGeneral->isVisible());
    EXPECT_FALSE(w->Modified());
}

// Every command that needs the other pages before the first paint made them makes
// them first: the step, the project and its unchanged state are what they are when
// the pages came after the paint (the fixture's window), and what was typed on the
// first step counts as a change.
TEST_F(CreatorWindow, CommandsBeforeTheFirstPaintMakeThePagesFirst)
{
    const QString a = picture(QStringLiteral("a.jpg"));
    const QString saved = box.path(QStringLiteral("saved.kvc"));
    w->fmFileList->DropFiles({a});
    w->SaveProject(saved);
    w->NewProjectClick();
    QDir().mkpath(TemplateDir());
    ASSERT_TRUE(QFile::copy(saved, TemplatePath(QStringLiteral("Sea"))));

    struct Case {
        const char *what;
        std::function<void(TfmKVCreator &)> command;
        int step;
        bool typed;      // the first step's publisher was typed before the command
        bool takesSaved; // the command reads the saved project
    };
    const std::vector<Case> cases{
        {"Next", [](TfmKVCreator &c) { c.btnNext->click(); }, 2, false, false},
        {"Next after typing", [](TfmKVCreator &c) { c.btnNext->click(); }, 2, true, false},
        {"the last step", [](TfmKVCreator &c) { c.NavClick(6); }, 6, false, false},
        {"the first step again", [](TfmKVCreator &c) { c.NavClick(1); }, 1, true, false},
        {"a page asked for", [](TfmKVCreator &c) { EXPECT_EQ(c.StepPage(3), c.fmScrSetting); }, 1, false, false},
        {"Modified", [](TfmKVCreator &c) { EXPECT_FALSE(c.Modified()); }, 1, false, false},
        {"Modified after typing", [](TfmKVCreator &c) { EXPECT_TRUE(c.Modified()); }, 1, true, false},
        {"New", [](TfmKVCreator &c) { c.NewProjectClick(); }, 1, false, false},
        {"Open", [&](TfmKVCreator &c) { EXPECT_TRUE(c.OpenProject(saved)); }, 1, false, true},
        {"a template",
         [](TfmKVCreator &c) {
             ASSERT_FALSE(c.mnuTemplates->actions().isEmpty());
             c.mnuTemplates->actions().first()->trigger();
         },
         1, false, true},
        {"Save", [&](TfmKVCreator &c) { c.SaveProject(box.path(QStringLiteral("other.kvc"))); }, 1, true, false},
    };
    for (const Case &c : cases) {
        ui.shown.clear();
        std::unique_ptr<TfmKVCreator> fresh = unpainted();
        ASSERT_FALSE(fresh->PagesBuilt()) << c.what;
        if (c.typed)
            fresh->fmGeneral->txtPublisher->setText(QStringLiteral("typed"));
        c.command(*fresh);
        ASSERT_TRUE(fresh->PagesBuilt()) << c.what;
        EXPECT_EQ(fresh->CurrentStep, c.step) << c.what;
        EXPECT_EQ(fresh->CurrentPage, fresh->StepPage(c.step)) << c.what;
        // The step's page on top; a page left stays beneath it, one never shown stays hidden.
        const QWidget *top = fresh->pnlWork->childAt(fresh->pnlWork->rect().center());
        EXPECT_TRUE(top == fresh->CurrentPage || fresh->CurrentPage->isAncestorOf(top)) << c.what;
        for (int step = 1; step <= 6; ++step)
            EXPECT_EQ(fresh->StepPage(step)->isVisible(), step == c.step || step == 1) << c.what << " page " << step;
        EXPECT_EQ(fresh->fmFileList->FileList(), &fresh->Project->FileList) << c.what;
        EXPECT_EQ(fresh->fmBuild->Project, fresh->Project.get()) << c.what;
        EXPECT_EQ(fresh->fmBuild->txtIco->text(), CreatorDir() + QStringLiteral("images/Default.ico")) << c.what;
        EXPECT_EQ(fresh->fmGeneral->txtPublisher->text(), c.typed ? QStringLiteral("typed") : QString()) << c.what;
        EXPECT_EQ(fresh->fmFileList->Paths(), c.takesSaved ? QStringList{a} : QStringList()) << c.what;
        EXPECT_TRUE(ui.shown.empty()) << c.what;

        // A saved project is unchanged; otherwise only the typing is a change.
        EXPECT_EQ(fresh->Modified(), c.typed && fresh->FileName.isEmpty()) << c.what;
        if (c.takesSaved) {
            ASSERT_TRUE(w->OpenProject(saved));
        }
        fresh->fmGeneral->txtPublisher->clear();
        fresh->CollectPages();
        w->CollectPages();
        EXPECT_TRUE(fresh->Project->SameContent(*w->Project)) << c.what;
        if (c.takesSaved)
            w->NewProjectClick();
    }
}

TEST_F(CreatorWindow, NavigationSequences)
{
    struct Move {
        char kind; // 'n' next, 'b' back, 'c' click a row
        int row;
        int step;
    };
    const std::vector<std::vector<Move>> sequences{
        {{'b', 0, 1}, {'n', 0, 2}, {'n', 0, 3}, {'b', 0, 2}},
        {{'c', 6, 6}, {'n', 0, 6}, {'b', 0, 5}, {'c', 1, 1}, {'b', 0, 1}},
        {{'c', 4, 4}, {'c', 2, 2}, {'n', 0, 3}, {'n', 0, 4}, {'n', 0, 5}, {'n', 0, 6}, {'n', 0, 6}},
    };
    for (const auto &moves : sequences) {
        w->NavClick(1);
        for (const Move &m : moves) {
            if (m.kind == 'n')
                w->btnNext->click();
            else if (m.kind == 'b' && w->btnBack->isEnabled())
                w->btnBack->click();
            else if (m.kind == 'b')
                w->btnBackClick();
            else
                w->NavClick(m.row);
            expectStep(m.step, "sequence");
        }
    }
    // Hover: the current row bold and underlined, another underlined only.
    w->NavClick(3);
    w->HoverStepLabel(true, 3);
    EXPECT_TRUE(w->NameLabels[2]->font().bold());
    EXPECT_TRUE(w->NameLabels[2]->font().underline());
    w->HoverStepLabel(false, 3);
    EXPECT_TRUE(w->NameLabels[2]->font().bold());
    EXPECT_FALSE(w->NameLabels[2]->font().underline());
    w->HoverStepLabel(true, 5);
    EXPECT_FALSE(w->NameLabels[4]->font().bold());
    EXPECT_TRUE(w->NameLabels[4]->font().underline());
    w->HoverStepLabel(false, 5);
    EXPECT_FALSE(w->NameLabels[4]->font().underline());
}

TEST_F(CreatorWindow, SaveAsNewOpenBringsThePagesBack)
{
    const QString a = picture(QStringLiteral("pics/a.jpg"));
    const QString b = picture(QStringLiteral("pics/b.jpg"));
    w->NavClick(2);
    w->fmFileList->DropFiles({a, b});
    w->NavClick(6);
    w->fmBuild->txtFileName->setText(box.path(QStringLiteral("out/My.scr")));

    // Save on an unnamed project asks; a name without extension gets ".kvc".
    QDir().mkpath(box.path(QStringLiteral("proj")));
    ui.files = {{box.path(QStringLiteral("proj/first"))}};
    w->SaveProjectClick();
    const QString path = box.path(QStringLiteral("proj/first.kvc"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(w->FileName, path);
    EXPECT_EQ(w->fmBuild->ProjectFileName, path);
    EXPECT_EQ(caption(), QStringLiteral("Kelvara Screensaver Creator - first.kvc"));
    EXPECT_EQ(RecentFiles(), QStringList{path});

    // Save on a named project writes at once, no dialog.
    ui.files.clear();
    w->fmFileList->DropFiles({a});
    w->SaveProjectClick();
    TKVCProject saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_EQ(saved.FileList.Files, (QStringList{a, b, a}));

    w->NewProjectClick();
    EXPECT_EQ(caption(), QStringLiteral("Kelvara Screensaver Creator - [New Project]"));
    EXPECT_TRUE(w->FileName.isEmpty());
    EXPECT_EQ(w->fmFileList->Count(), 0);
    EXPECT_TRUE(w->Project->FileList.Files.isEmpty());
    EXPECT_TRUE(w->Project->Setting.BuildInstall.isEmpty());

    ui.files = {{path}};
    w->OpenProjectClick();
    EXPECT_EQ(w->FileName, path);
    EXPECT_EQ(caption(), QStringLiteral("Kelvara Screensaver Creator - first.kvc"));
    EXPECT_EQ(w->fmFileList->Paths(), (QStringList{a, b, a}));
    EXPECT_EQ(w->fmBuild->txtFileName->text(), box.path(QStringLiteral("out/My.scr")));
    EXPECT_FALSE(saved.Setting.BuildInstall.isEmpty()); // the setup file follows the screensaver's
    EXPECT_EQ(w->Project->Setting.BuildInstall, saved.Setting.BuildInstall);
    EXPECT_TRUE(ui.shown.empty());

    // New twice, then the thumbnail view.
    w->NewProjectClick();
    w->NewProjectClick();
    w->NavClick(2);
    w->fmFileList->btnThumbClick();
    w->fmFileList->DropFiles({b});
    EXPECT_EQ(w->fmFileList->Thumbnails->itemCount(), 1);
    EXPECT_EQ(w->Project->FileList.Files, QStringList{b});
}

TEST_F(CreatorWindow, PendingInstallerSettingsMoveOnTheFirstSaveOnly)
{
    const QString pending = InstallerSettingsFile(QString());
    // A dot in a folder name never cuts the name.
    QDir().mkpath(box.path(QStringLiteral("john.doe")));
    QFile f(pending);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("first");
    f.close();
    const QString path = box.path(QStringLiteral("john.doe/x.v2.kvc"));
    w->SaveProject(path);
    const QString moved = box.path(QStringLiteral("john.doe/x.ws1"));
    EXPECT_EQ(InstallerSettingsFile(path), moved);
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_EQ(kvtest::Sandbox::readFile(moved), QByteArray("first"));

    // A later save of the named project leaves a new temporary file alone.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("second");
    f.close();
    w->SaveProject(path);
    EXPECT_TRUE(QFileInfo::exists(pending));
    EXPECT_EQ(kvtest::Sandbox::readFile(moved), QByteArray("first"));

    // New deletes it; a first save onto an existing target keeps the temporary one.
    w->NewProjectClick();
    EXPECT_FALSE(QFileInfo::exists(pending));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("third");
    f.close();
    w->SaveProject(box.path(QStringLiteral("john.doe/x.kvc")));
    EXPECT_TRUE(QFileInfo::exists(pending));
    EXPECT_EQ(kvtest::Sandbox::readFile(moved), QByteArray("first"));
    // Closing the window deletes it.
    w->close();
    EXPECT_FALSE(QFileInfo::exists(pending));
}

TEST_F(CreatorWindow, FailedOpenOrSaveChangesNothing)
{
    const QString a = picture(QStringLiteral("a.jpg"));
    const QString good = box.path(QStringLiteral("good.kvc"));
    w->fmFileList->DropFiles({a});
    w->SaveProject(good);
    ASSERT_EQ(RecentFiles(), QStringList{good});
    w->Project->Setting.Publisher = QStringLiteral("Me");

    const std::vector<std::pair<const char *, QString>> opens{
        {"missing", box.path(QStringLiteral("gone.kvc"))},
        {"foreign", box.writeFile(QStringLiteral("text.kvc"), "[UI]\r\nUIFile=x\r\n")},
        {"folder", box.path(QStringLiteral("dir.kvc/"))},
        // Other containers of the suite: an installer settings file, a built
        // screensaver (engine bytes first) and a container of more entries.
        {"installer settings",
         box.writeFile(QStringLiteral("setup.ws1"),
                       ContainerBytes({"[General]\r\nProgName=Sea\r\n", "eula", "readme [UI]"}))},
        {"built screensaver", box.writeFile(QStringLiteral("Sea.scr"),
                                            "\x7f" "ELF engine bytes" + ContainerBytes(TKVCProject().SaveToEntries()))},
        {"four entries", box.writeFile(QStringLiteral("four.kvc"),
                                       ContainerBytes(TKVCProject().SaveToEntries() << QByteArray("skin")))},
    };
    QDir().mkpath(box.path(QStringLiteral("dir.kvc")));
    for (const auto &[what, path] : opens) {
        ui.shown.clear();
        const QByteArray before = QFileInfo(path).isFile() ? kvtest::Sandbox::readFile(path) : QByteArray();
        EXPECT_FALSE(w->OpenProject(path)) << what;
        if (!before.isEmpty()) {
            EXPECT_EQ(kvtest::Sandbox::readFile(path), before) << what;
        }
        ASSERT_EQ(ui.shown.size(), 1u) << what;
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error) << what;
        EXPECT_EQ(w->FileName, good) << what;
        EXPECT_EQ(caption(), QStringLiteral("Kelvara Screensaver Creator - good.kvc")) << what;
        EXPECT_EQ(w->fmFileList->Paths(), QStringList{a}) << what;
        EXPECT_EQ(w->Project->Setting.Publisher, QStringLiteral("Me")) << what;
        EXPECT_EQ(RecentFiles(), QStringList{good}) << what;
    }

    // A save the file system refuses (a folder at the path) keeps name and recent list.
    const QString blocked = box.path(QStringLiteral("blocked.kvc"));
    QDir().mkpath(blocked);
    EXPECT_THROW(w->SaveProject(blocked), std::exception);
    EXPECT_EQ(w->FileName, good);
    EXPECT_EQ(RecentFiles(), QStringList{good});
}

TEST_F(CreatorWindow, AboutHelpAndHome)
{
    creator::TfmAbout about;
    EXPECT_EQ(about.size(), QSize(384, 150));
    EXPECT_EQ(about.lblProduct->text(), QStringLiteral("Kelvara Professional"));
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version 2.30"));
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(102, 123, 216));

    w->btnHomeClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], HomePageUrl());

    w->btnHelpClick(); // no page beside the creator: a message naming it
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("KVCreator.html")));
    box.writeFile(QStringLiteral("Program/Creator/KVCreator.html"), "<html></html>");
    w->btnHelpClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(CreatorDir() + QStringLiteral("KVCreator.html")));
}

TEST_F(CreatorWindow, ClosingWithUnsavedChangesAsks)
{
    const QString a = picture(QStringLiteral("a.jpg"));
    const QString saved = box.path(QStringLiteral("saved.kvc"));
    // Nothing changed since New: closes without a question.
    EXPECT_FALSE(w->Modified());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ui.shown.empty());

    w->show();
    w->NavClick(2);
    w->fmFileList->DropFiles({a});
    EXPECT_TRUE(w->Modified());
    // Cancel keeps the window and the work.
    ui.answers = {kv::Answer::Cancel};
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Question);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("You have not saved your new project\r\nDo you want to save it?"));
    EXPECT_EQ(w->fmFileList->Paths(), QStringList{a});

    // Yes with the save dialog cancelled keeps the window too.
    ui.answers = {kv::Answer::Yes};
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(saved));

    // Yes and a name: saved, then closed.
    ui.answers = {kv::Answer::Yes};
    ui.files = {{saved}};
    w->close();
    EXPECT_FALSE(w->isVisible());
    TKVCProject back;
    ASSERT_TRUE(back.LoadFromFile(saved));
    EXPECT_EQ(back.FileList.Files, QStringList{a});

    // Reopened and changed on another page: No discards and closes.
    w->show();
    ASSERT_TRUE(w->OpenProject(saved));
    EXPECT_FALSE(w->Modified());
    w->NavClick(1);
    w->Project->Setting.Publisher = QStringLiteral("typed");
    w->fmGeneral->LoadFromProject();
    ui.shown.clear();
    ui.answers = {kv::Answer::No};
    w->close();
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("You have made some changes")));
    ASSERT_TRUE(back.LoadFromFile(saved));
    EXPECT_TRUE(back.Setting.Publisher.isEmpty());
}

TEST_F(CreatorWindow, TheSkinStepRebuildsItsMiniatureOnEveryVisit)
{
    w->NavClick(4);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !w->fmUserInterface->tmrShowSmallPreview->isActive(); }, 5000));
    for (int visit = 0; visit < 2; ++visit) {
        w->NavClick(1);
        EXPECT_FALSE(w->fmUserInterface->tmrShowSmallPreview->isActive()) << visit;
        w->NavClick(4);
        EXPECT_TRUE(w->fmUserInterface->tmrShowSmallPreview->isActive()) << visit;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !w->fmUserInterface->tmrShowSmallPreview->isActive(); }, 5000));
    }
}
