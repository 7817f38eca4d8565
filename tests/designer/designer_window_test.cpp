// GuiForge's main window: the command line, the save questions of close, new and
// open, a skin that cannot be read, the menus, the toolbar colour and the window
// class by which the creator finds the designer.
#include "designer/uKVUIDesigner.h"
#include "designer/uDesignerImages.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "saver/uKVThumbnail2.h"
#include "tests/support/Sandbox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The caption without a file. With one, " - " and the file name follow.
const QString kTitle = QStringLiteral("Kelvara GUI Designer");

// Every test runs whole designers in a sandbox of its own. Answers to questions, inputs and file
// dialogs are queued in ui before the action that asks for them, and the messages shown are read
// back from it afterwards.
class Designer : public ::testing::Test {
protected:
    kvtest::Sandbox sandbox;
    kv::ScriptedUi ui;
    // Taken when the fixture is built, so a test is free to change the current directory.
    QString oldCurrent = QDir::currentPath();

    void SetUp() override
    {
        kv::WriteDesignerImages(sandbox.path(QStringLiteral("designer/images")));
        QFile::copy(sandbox.path(QStringLiteral("designer/images/BlankImage.bmp")),
                    sandbox.path(QStringLiteral("designer/BlankImage.bmp")));
        SetDesignerDir(sandbox.path(QStringLiteral("designer")));
        kv::setUi(&ui);
    }
    void TearDown() override
    {
        // Done here so that the process has left the sandbox before that member is destroyed.
        QDir::setCurrent(oldCurrent);
        kv::setUi(nullptr);
        SetDesignerDir(QString());
    }
    // The arguments are the skin, the project file and the window to show, in this order; later
    // ones may be left out.
    static std::unique_ptr<TfmKVUIDesigner> start(const QStringList &arguments)
    {
        auto designer = std::make_unique<TfmKVUIDesigner>(arguments);
        designer->show();
        return designer;
    }
    static QStringList names(TfmKVUIDesigner &d)
    {
        QStringList list;
        for (int i = 0; i < d.Manager()->lstWindow->count(); ++i)
            list << d.Manager()->lstWindow->item(i)->text();
        return list;
    }
    static QString active(TfmKVUIDesigner &d) { return d.ActiveWindow() ? d.ActiveWindow()->getName() : QString(); }
    QStringList errors() const
    {
        QStringList texts;
        // Save questions land in the same list as errors, so they are sorted out here.
        for (const auto &s : ui.shown)
            if (s.kind != kv::MsgKind::Question)
                texts << s.text;
        return texts;
    }
    // A skin with MainWindow and Options, saved by the designer itself.
    QString writeSkin(const QString &relative, const QString &project = QString())
    {
        // "nil" starts a new skin, which already has MainWindow. The queued input names the second
        // window and the queued file answers the save dialog.
        auto d = start({QStringLiteral("nil"), project});
        ui.inputs.push_back(QStringLiteral("Options"));
        d->Manager()->NewForm();
        const QString path = sandbox.path(relative);
        ui.files.push_back({path});
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(d->SaveAsClick());
        d.reset();
        // Messages from making the skin must not count in the calling test's errors().
        ui.shown.clear();
        return path;
    }
};

TEST_F(Designer, TheCommandLineChoosesSkinAndWindow)
{
    const QString skin = writeSkin(QStringLiteral("skin.kui"));
    QDir::setCurrent(sandbox.root());
    // Just the lower-case word "nil" means no skin. This copy, found through the current
    // directory, shows that "NIL" is taken as a file name.
    ASSERT_TRUE(QFile::copy(skin, sandbox.path(QStringLiteral("NIL"))));
    const QStringList both{QStringLiteral("MainWindow"), QStringLiteral("Options")};
    // The window name matters only with a skin and is matched without regard to case, so "options"
    // opens Options. An unknown name falls back to MainWindow without an error.
    const struct {
        QStringList arguments;
        QString fileName;
        QStringList windows;
        QString active;
    } cases[] = {
        {{}, "", {"MainWindow"}, "MainWindow"},
        {{""}, "", {"MainWindow"}, "MainWindow"},
        {{"nil", "", "Options"}, "", {"MainWindow"}, "MainWindow"},
        {{"NIL"}, "NIL", both, "MainWindow"},
        {{skin, "", "options"}, skin, both, "Options"},
        {{skin, "", "Unknown"}, skin, both, "MainWindow"},
    };
    for (const auto &c : cases) {
        const std::string what = c.arguments.join(u'|').toStdString();
        auto d = start(c.arguments);
        EXPECT_EQ(d->FileName, c.fileName) << what;
        EXPECT_EQ(names(*d), c.windows) << what;
        EXPECT_EQ(active(*d), c.active) << what;
        EXPECT_EQ(d->windowTitle(), c.fileName.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + c.fileName)
            << what;
    }
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(Designer, TheProjectArgumentFillsThePictureControls)
{
    QStringList pictures;
    for (const char *name : {"a.bmp", "b.bmp"}) {
        pictures << sandbox.path(QString::fromLatin1(name));
        ASSERT_TRUE(kv::DrawBlankImage().save(pictures.last(), "BMP"));
    }
    TKVCProject project;
    project.FileList.Files = pictures;
    // One entry for each picture, in the same order as Files.
    project.FileList.Enabled = {QStringLiteral("TRUE"), QStringLiteral("TRUE")};
    const QString kvc = sandbox.path(QStringLiteral("~KUI.kvc"));
    project.SaveToFile(kvc);

    auto d = start({QStringLiteral("nil"), kvc});
    TfmForm *form = d->ActiveWindow();
    form->SetTool(TPaletteTool::Thumbnails);
    // CreateControl takes screen coordinates, so the window point is mapped first.
    form->CreateControl(form->mapToGlobal(QPoint(16, 16)).x(), form->mapToGlobal(QPoint(16, 16)).y(), 0, 0);
    EXPECT_EQ(form->Pictures, pictures);
    EXPECT_EQ(d->Manager()->ProjectFile, kvc);
    EXPECT_EQ(d->Forms->ProjectFile, kvc);
    // A skin opened later keeps the project too.
    const QString skin = sandbox.path(QStringLiteral("k.kui"));
    ui.files.push_back({skin});
    ASSERT_TRUE(d->SaveAsClick());
    // The new designer is built before the assignment destroys the old one. form belongs to the
    // old one and must not be used from here on, so the window is fetched again.
    d = start({skin, kvc});
    EXPECT_EQ(d->ActiveWindow()->Pictures, pictures);
    auto *grid = qobject_cast<TKVThumbnail2 *>(d->ActiveWindow()->findComponent(QStringLiteral("KVThumbnail21")));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Files(), &d->ActiveWindow()->Pictures);
}

TEST_F(Designer, SaveAsOfANewSkinStartsInTheSkinFolder)
{
    // The creator lists the skins of the GUI folder beside it (and the designer).
    QDir().mkpath(sandbox.path(QStringLiteral("designer/GUI")));
    auto d = start({QStringLiteral("nil"), QString()});
    const QString path = sandbox.path(QStringLiteral("designer/GUI/Fresh.kui"));
    ui.files.push_back({path});
    ASSERT_TRUE(d->SaveAsClick());
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(ui.fileDialogStarts.size(), 1);
    EXPECT_EQ(ui.fileDialogStarts[0], DesignerDir() + QStringLiteral("GUI/"));
    EXPECT_TRUE(QFileInfo(path).isFile());
    // Once named, Save As starts from the skin's own file.
    ui.files.push_back({path});
    ASSERT_TRUE(d->SaveAsClick());
    EXPECT_EQ(ui.fileDialogStarts[1], path);
}

TEST_F(Designer, TheCloseQuestionDecidesWhetherTheDesignerEnds)
{
    const QString folderInTheWay = sandbox.path(QStringLiteral("taken.kui"));
    // A folder under the chosen name makes the save fail after the dialog was answered, which is a
    // different path from cancelling it.
    QDir().mkpath(folderInTheWay);
    const QString target = sandbox.path(QStringLiteral("closing.kui"));
    // The designer ends on No, or on Yes with a finished save. A cancelled dialog or a failed save
    // counts as not saved and keeps it open, so no work is lost.
    const struct {
        const char *what;
        kv::Answer answer;
        QStringList file; // the save dialog's answer; empty: cancelled
        bool closes;
        bool written;
    } cases[] = {
        {"cancel", kv::Answer::Cancel, {}, false, false},
        {"no", kv::Answer::No, {}, true, false},
        {"yes, dialog cancelled", kv::Answer::Yes, {}, false, false},
        {"yes, save fails", kv::Answer::Yes, {folderInTheWay}, false, false},
        {"yes, saved", kv::Answer::Yes, {target}, true, true},
    };
    for (const auto &c : cases) {
        // Each row starts without the target, so its existence afterwards tells about this row
        // alone.
        QFile::remove(target);
        auto d = start({});
        ui.shown.clear();
        ui.answers = {c.answer};
        ui.files.clear();
        // An empty queue stands for a cancelled dialog, so nothing is pushed for those rows.
        if (!c.file.isEmpty())
            ui.files.push_back(c.file);
        EXPECT_EQ(d->close(), c.closes) << c.what;
        EXPECT_EQ(d->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(QFile::exists(target), c.written) << c.what;
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_EQ(ui.shown.front().text, QStringLiteral("Do you want to save the changes ?")) << c.what;
        // Closing releases the skin and leaves Forms null while the designer object still exists,
        // so code running after a close has to allow for that.
        EXPECT_EQ(d->Forms != nullptr, !c.closes) << c.what;
        EXPECT_EQ(d->FileName, c.written ? target : QString()) << c.what;
    }
}

TEST_F(Designer, AFailedSaveKeepsTheFileNameAndTheCaption)
{
    auto d = start({});
    const QString first = sandbox.path(QStringLiteral("first"));
    ui.files.push_back({first});
    d->Command(QStringLiteral("Save As"))->trigger();
    EXPECT_EQ(d->FileName, first + QStringLiteral(".kui")); // the default suffix
    const QString caption = d->windowTitle();

    // The second save goes to a folder's path and fails, so the name from the first save has to
    // survive it.
    const QString folderInTheWay = sandbox.path(QStringLiteral("dir.kui"));
    QDir().mkpath(folderInTheWay);
    ui.files.push_back({folderInTheWay});
    d->Command(QStringLiteral("Save As"))->trigger();
    EXPECT_EQ(d->FileName, first + QStringLiteral(".kui"));
    EXPECT_EQ(d->windowTitle(), caption);
    EXPECT_EQ(errors().size(), 1); // reported, not dropped
}

TEST_F(Designer, NewAndOpenAskFirstAndAnUnreadableSkinKeepsTheCurrentOne)
{
    const QString skin = writeSkin(QStringLiteral("two.kui"));
    auto d = start({skin});
    const QStringList both{QStringLiteral("MainWindow"), QStringLiteral("Options")};

    ui.answers = {kv::Answer::Cancel};
    d->Command(QStringLiteral("New Project"))->trigger();
    EXPECT_EQ(names(*d), both);
    EXPECT_EQ(d->FileName, skin);

    // Open: Cancel stops before the dialog.
    ui.answers = {kv::Answer::Cancel};
    ui.files.push_back({sandbox.path(QStringLiteral("never.kui"))});
    d->Command(QStringLiteral("Open Project"))->trigger();
    // The queued file is still there, which proves that the dialog was not opened. It is removed
    // next so that it cannot answer the following one.
    EXPECT_EQ(ui.files.size(), 1u);
    ui.files.clear();

    // The text breaks off after two lines, so the read fails partway. The windows, the file name
    // and the active window must all still be those of the old skin.
    const QString damaged = sandbox.writeFile(QStringLiteral("damaged.kui"), "3\r\n1\r\n");
    ui.shown.clear();
    ui.answers = {kv::Answer::No};
    ui.files.push_back({damaged});
    d->Command(QStringLiteral("Open Project"))->trigger();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(names(*d), both);
    EXPECT_EQ(d->FileName, skin);
    EXPECT_EQ(active(*d), QStringLiteral("MainWindow"));

    // No drops the current skin unsaved, and the designer returns to the state of a start without
    // arguments.
    ui.answers = {kv::Answer::No};
    d->Command(QStringLiteral("New User Interface Project"))->trigger();
    EXPECT_EQ(names(*d), QStringList{QStringLiteral("MainWindow")});
    EXPECT_TRUE(d->FileName.isEmpty());
    EXPECT_EQ(d->windowTitle(), kTitle);
}

TEST_F(Designer, TheMenusCarryTheirItemsAndSeparators)
{
    auto d = start({});
    // Each menu becomes one line of text: "-" is a separator and "[x]" marks an item that can be
    // checked, not one that is checked.
    QStringList layout;
    for (QAction *menu : d->menuBar()->actions()) {
        QStringList items;
        for (QAction *item : menu->menu()->actions())
            items << (item->isSeparator() ? QStringLiteral("-")
                                          : item->text() + (item->isCheckable() ? QStringLiteral("[x]") : QString()));
        layout << menu->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    EXPECT_EQ(layout,
              (QStringList{QStringLiteral("&File: New User Interface Project, New &Window, -, &Open..., -, &Save, "
                                          "Save &As.., -, E&xit"),
                           QStringLiteral("&Edit: Bring to Front, Send to Back, -, Delete, -, Align to Grid[x], "
                                          "Show Grid[x]"),
                           QStringLiteral("Help: Content")}));
    // Triggering the action turns the option on in the window already open, without a reopen.
    d->actShowGrid->trigger();
    EXPECT_TRUE(d->ActiveWindow()->ShowGrid);
    d->actAlignToGrid->trigger();
    EXPECT_TRUE(d->ActiveWindow()->AlignToGrid);
}

TEST_F(Designer, ASkinReopenedAndSavedAgainKeepsItsBytes)
{
    auto d = start({QStringLiteral("nil")});
    TfmForm *form = d->ActiveWindow();
    TfmUIManager *manager = d->Manager();
    // Places a control and, unless kind is -1, gives it an action through the manager's list. The
    // entries carry the action kind as their data, and the change handler is called by hand after
    // the index is set.
    auto placeWithAction = [&](TPaletteTool tool, QPoint at, int kind) {
        form->SetTool(tool);
        form->CreateControl(form->mapToGlobal(at).x(), form->mapToGlobal(at).y(), 0, 0);
        TControl *control = form->Resizer->Control();
        form->SelectControl(control);
        if (kind >= 0) {
            manager->cbActionList->setCurrentIndex(manager->cbActionList->findData(kind));
            manager->cbActionListChange();
        }
        return control;
    };
    // Kept as a name because the button itself is gone once d is replaced below.
    const QString next = placeWithAction(TPaletteTool::CoolButton, {16, 16}, akNextPicture)->objectName();
    placeWithAction(TPaletteTool::Preview, {16, 80}, -1);
    TControl *close = placeWithAction(TPaletteTool::StandardButton, {200, 16}, akCloseWindow);
    const QString first = sandbox.path(QStringLiteral("first.kui"));
    ui.files.push_back({first});
    ASSERT_TRUE(d->SaveAsClick());
    // The selection frame is back after the save.
    EXPECT_EQ(form->Resizer->Control(), close);

    // Reopened and saved again: the window texts come back as they were, and the
    // action text only differs where an empty parameter now reads as one blank (as
    // every skin reader takes it); from then on the bytes stay the same.
    auto reopenAndSave = [&](const QString &from, const QString &to) {
        d = start({from});
        ui.files.push_back({to});
        EXPECT_TRUE(d->SaveAsClick());
        return kvtest::Sandbox::readFile(to);
    };
    const QString second = sandbox.path(QStringLiteral("second.kui"));
    const QByteArray secondBytes = reopenAndSave(first, second);
    TActionList *actions = d->Manager()->Actions;
    ASSERT_NE(actions->FindAction(next), nullptr);
    EXPECT_EQ(actions->FindAction(next)->Kind, akNextPicture);
    QByteArray firstWithBlanks = kvtest::Sandbox::readFile(first);
    // With line breaks on both sides the search skips "object MyButton1: TMyButton" in the window
    // text and finds the start of the actions.
    const int actionsAt = int(firstWithBlanks.indexOf("\r\nMyButton1\r\n"));
    ASSERT_GT(actionsAt, 0);
    // Puts a blank into each empty line of the action part and leaves the window text untouched.
    // It runs twice because a replacement does not look back: three line breaks in a row become
    // break, blank, break, break after the first pass, and just the second fills the remaining
    // gap.
    firstWithBlanks = firstWithBlanks.left(actionsAt) + firstWithBlanks.mid(actionsAt).replace("\r\n\r\n", "\r\n \r\n").replace("\r\n\r\n", "\r\n \r\n");
    EXPECT_EQ(secondBytes, firstWithBlanks);
    EXPECT_EQ(reopenAndSave(second, sandbox.path(QStringLiteral("third.kui"))), secondBytes);
    EXPECT_TRUE(errors().isEmpty());
}

TEST(DesignerColours, TheFaceIsFiveDarkerPerChannelStoppingAtZero)
{
    // 212 - 5 = 207 is the plain case. 3 and 4 would go below zero and stop there, and 5 lands on
    // it exactly.
    const struct {
        QColor face, darker;
    } cases[] = {
        {QColor(212, 208, 200), QColor(207, 203, 195)},
        {QColor(3, 100, 0), QColor(0, 95, 0)},
        {QColor(255, 4, 5), QColor(250, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DarkenedFace(c.face), c.darker) << c.face.name().toStdString();
}

TEST_F(Designer, TheWindowClassIsHeldFromTheFirstShowUntilDestruction)
{
    const QString cls = QStringLiteral("tfmkvuidesigner");
    // Built without start(), which would show it at once and hide the state before the first show.
    auto d = std::make_unique<TfmKVUIDesigner>(QStringList{});
    EXPECT_FALSE(kv::findWindowClass(cls));
    d->show();
    ASSERT_NE(d->ClassRegistration(), nullptr);
    EXPECT_TRUE(kv::findWindowClass(cls));
    kv::WindowClassRegistration *registration = d->ClassRegistration();
    d->hide();
    d->show(); // shown again: still the one registration
    EXPECT_EQ(d->ClassRegistration(), registration);

    // The spy is connected before the request. The signal arrives through the event loop, so the
    // test waits for it, for up to 5000 milliseconds.
    QSignalSpy raised(registration, &kv::WindowClassRegistration::raiseRequested);
    EXPECT_TRUE(kv::raiseWindowClass(cls));
    EXPECT_TRUE(raised.wait(5000));

    // Closed: still there until destroyed.
    ui.answers = {kv::Answer::No};
    EXPECT_TRUE(d->close());
    // The class follows the object's life and not its visibility, so a closed designer can still
    // be found until reset() destroys it.
    EXPECT_TRUE(kv::findWindowClass(cls));
    d.reset();
    EXPECT_FALSE(kv::findWindowClass(cls));
}

} // namespace
