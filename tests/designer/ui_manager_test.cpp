// The designer's manager: the windows list (add, rename, delete, open), the action of
// the selected control, opening a skin file, and the preview's scratch file.
#include "designer/uUIManager.h"
#include "designer/uDesignerImages.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/ClassRegistry.h"
#include "saver/FKVConfigWindow.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "skins/uAction.h"
#include "skins/uSkinClasses.h"
#include "saver/uMyButton.h"
#include "tests/support/Sandbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A creator project of two pictures, saved to 'path'.
void saveTwoPictureProject(const QString &path)
{
    TKVCProject project;
    // Files and Enabled are parallel lists, with one flag for each file at the same index.
    project.FileList.Files = {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")};
    project.FileList.Enabled = {QStringLiteral("TRUE"), QStringLiteral("TRUE")};
    project.SaveToFile(path);
}

class Manager : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the members that may still use files in it.
    kvtest::Sandbox sandbox;
    kv::ScriptedUi ui;
    QMdiArea area;
    TKVForms forms;
    // Held by pointer so that TearDown can destroy it at a chosen moment, before the forms and the
    // scripted answers are detached.
    std::unique_ptr<TfmUIManager> manager;

    void SetUp() override
    {
        // The images are written before the designer folder is set, so the manager created further
        // down finds them. The blank image is also copied one level up, into the designer folder
        // itself.
        kv::WriteDesignerImages(sandbox.path(QStringLiteral("designer/images")));
        QFile::copy(sandbox.path(QStringLiteral("designer/images/BlankImage.bmp")),
                    sandbox.path(QStringLiteral("designer/BlankImage.bmp")));
        SetDesignerDir(sandbox.path(QStringLiteral("designer")));
        kv::setUi(&ui);
        // A fixed size, so that places in the work area do not depend on the platform's default
        // window size.
        area.resize(1200, 900);
        area.show();
        manager = std::make_unique<TfmUIManager>();
        manager->Area = &area;
        manager->show();
        manager->SetForms(&forms);
        // The area and the forms must be set by now, since the new window is opened in the one and
        // stored in the other. The first window becomes MainWindow without a prompt, which is why
        // no answer is queued.
        manager->NewForm();
    }
    void TearDown() override
    {
        // Some tests install a hook that captures their local variables by reference. It must not
        // outlive them.
        SetSkinWindowShow(nullptr);
        // The manager goes first, while the forms it points to and their open window still exist.
        manager.reset();
        forms.CloseWindow();
        kv::setUi(nullptr);
        SetDesignerDir(QString());
    }
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < manager->lstWindow->count(); ++i)
            list << manager->lstWindow->item(i)->text();
        return list;
    }
    void add(const QString &name)
    {
        // The answer has to be queued before the command, which asks for the name while it runs.
        ui.inputs.push_back(name);
        manager->NewForm();
    }
    void select(const QString &name)
    {
        // The name must match the row exactly. An unknown one gives index -1, which clears the
        // selection. Setting the row does not count as a click, so the handler is called directly
        // afterwards.
        manager->lstWindow->setCurrentRow(int(names().indexOf(name)));
        manager->lstWindowClick();
    }
    QString active() const { return manager->ActiveWindow ? manager->ActiveWindow->getName() : QString(); }
    QStringList messages() const
    {
        QStringList texts;
        // Questions are left out, so that tests can count the notices alone.
        for (const auto &s : ui.shown)
            if (s.kind != kv::MsgKind::Question)
                texts << s.text;
        return texts;
    }
    TControl *place(TPaletteTool tool, QPoint at)
    {
        TfmForm *form = manager->ActiveWindow;
        // The tool is set for each placement, because a placement switches back to the arrow.
        form->SetTool(tool);
        // The position is given in the form's coordinates, but CreateControl takes screen
        // coordinates. The new control is left selected, which is how it can be fetched from the
        // resizer.
        form->CreateControl(form->mapToGlobal(at).x(), form->mapToGlobal(at).y(), 0, 0);
        return form->Resizer->Control();
    }
    static QString windowText(const QString &name)
    {
        // The name fills both placeholders, the object's name and its caption.
        return QStringLiteral("object %1: TfmForm\r\n  Caption = '%1'\r\nend").arg(name);
    }
};

TEST(ManagerNames, TheProposalIsTheFirstFreeNumber)
{
    // The second case shows that a gap is filled: 1 and 3 are taken, so 2 is proposed. The third
    // shows that names are compared regardless of letter case.
    const struct {
        QStringList existing;
        QString proposal;
    } cases[] = {
        {{"MainWindow"}, "SubWindow1"},
        {{"MainWindow", "SubWindow1", "SubWindow3"}, "SubWindow2"},
        {{"MainWindow", "SUBWINDOW1", "subwindow2"}, "SubWindow3"},
    };
    for (const auto &c : cases) {
        TKVForms forms;
        // The form's name is not passed separately. It comes from the object line of the text.
        for (const QString &name : c.existing)
            forms.AddForm(QStringLiteral("object %1: TfmForm\r\nend").arg(name), QStringLiteral("0"));
        EXPECT_EQ(TfmUIManager::ProposedWindowName(forms), c.proposal) << c.existing.join(u',').toStdString();
    }
    TKVForms full;
    for (int n = 1; n <= 100; ++n)
        full.AddForm(QStringLiteral("object SubWindow%1: TfmForm\r\nend").arg(n), QStringLiteral("0"));
    // The search stops at 100 even though that name is taken, so a proposal is not a promise that
    // the name is free. NewForm still has to check the answer.
    EXPECT_EQ(TfmUIManager::ProposedWindowName(full), QStringLiteral("SubWindow100"));
}

TEST(ManagerNames, WindowNamesAreIdentifiers)
{
    for (const char *good : {"Options", "Sub_Window2", "_x"})
        EXPECT_TRUE(TfmUIManager::IsValidWindowName(QString::fromLatin1(good))) << good;
    // Trailing line breaks have cases of their own because in many pattern languages an end anchor
    // also matches just before a final line feed. The last entry is a Latin-1 accented letter:
    // letters outside ASCII are refused.
    for (const char *bad : {"", "two words", "a:b", "it's", "say\"hi\"", "line\nbreak", "1st", " Lead", "Trailing\n",
                            "Trailing\r\n", "Caf\xe9"})
        EXPECT_FALSE(TfmUIManager::IsValidWindowName(QString::fromLatin1(bad))) << bad;
}

TEST_F(Manager, AddingAsksAgainForATakenOrBadNameAndCancelAddsNothing)
{
    ASSERT_EQ(names(), QStringList{QStringLiteral("MainWindow")});
    EXPECT_EQ(active(), QStringLiteral("MainWindow"));

    // One command uses up the three answers: the first is taken, apart from letter case, the
    // second is not an identifier, and Cancel ends the asking.
    ui.inputs = {QStringLiteral("mainWINDOW"), QStringLiteral("two words"), std::nullopt};
    manager->NewForm();
    EXPECT_EQ(names(), QStringList{QStringLiteral("MainWindow")});
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().at(0), QStringLiteral("A window named mainWINDOW already exists."));
    EXPECT_TRUE(messages().at(1).contains(QStringLiteral("not a valid window name")));

    add(QString()); // an empty answer ends the command too
    EXPECT_EQ(names().size(), 1);

    add(QStringLiteral("Options"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("Options")}));
    EXPECT_EQ(manager->lstWindow->currentRow(), 1);
    EXPECT_EQ(active(), QStringLiteral("Options"));
    // The addresses are compared: the manager edits the actions stored in the form's entry, not a
    // copy.
    EXPECT_EQ(manager->Actions, &forms.FindForm(QStringLiteral("Options")).Actions);
}

// A new window stays open as the window that made its text. It must be what the
// window built again from that text would be: the same text, stored and saved, the
// same place and size in the work area, the same pictures and actions, and the same
// pixels.
TEST_F(Manager, ANewWindowIsOpenedAsABuildOfItsTextWouldBe)
{
    const QString kvc = sandbox.path(QStringLiteral("pictures.kvc"));
    saveTwoPictureProject(kvc);

    // One pass without a project and one with two pictures, since the project file affects what a
    // window shows.
    for (const QString &projectFile : {QString(), kvc}) {
        SCOPED_TRACE(projectFile.toStdString());
        // The designer's way, in a work area of its own.
        QMdiArea designArea;
        // Both work areas get the same size, otherwise the geometries and pixels compared below
        // could differ for that reason alone.
        designArea.resize(1200, 900);
        designArea.show();
        TKVForms designed;
        designed.ProjectFile = projectFile;
        TfmUIManager designer;
        designer.Area = &designArea;
        designer.ProjectFile = projectFile;
        designer.show();
        designer.SetForms(&designed);
        // The window made, its text taken, freed, and built again from the text.
        QMdiArea builtArea;
        builtArea.resize(1200, 900);
        builtArea.show();
        TKVForms built;
        built.ProjectFile = projectFile;
        // The hooks make these forms open as design windows in the second area, without a manager
        // of their own.
        InstallDesignerHooks(built, &builtArea);

        for (const QString &name : {QStringLiteral("MainWindow"), QStringLiteral("Options")}) {
            SCOPED_TRACE(name.toStdString());
            // Only the second window is asked for by name. An answer queued for the first would be
            // left over and used by the wrong prompt.
            if (name != QLatin1String("MainWindow"))
                ui.inputs.push_back(name);
            designer.NewForm();
            built.NewWindow(name);
            TfmForm *a = designer.ActiveWindow;
            // Opening by name builds the window again from its stored text, which is the reference
            // that the designer's live window is compared with.
            TfmForm *b = DesignWindowOf(*built.OpenWindow(name));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a->getName(), name);
            EXPECT_EQ(designed.Current, &designed.FindForm(name));
            EXPECT_EQ(a->Actions, &designed.FindForm(name).Actions);
            // This compares the stored texts. The ComponentText comparison below covers the
            // windows as they are now, so a difference between a live window and its entry would
            // show up.
            EXPECT_EQ(designed.FindForm(name).Text, built.FindForm(name).Text);
            EXPECT_EQ(designed.FindForm(name).ProjectFile, projectFile);
            EXPECT_EQ(designed.Current->Window->ComponentText().toStdString(),
                      built.Current->Window->ComponentText().toStdString());
            EXPECT_EQ(a->Pictures, b->Pictures);
            ASSERT_NE(a->subWindow(), nullptr);
            ASSERT_NE(b->subWindow(), nullptr);
            EXPECT_EQ(a->subWindow()->geometry(), b->subWindow()->geometry());
            EXPECT_EQ(a->subWindow()->pos(), QPoint(240, 2));
            EXPECT_EQ(a->geometry(), b->geometry());
            EXPECT_EQ(a->subWindow()->windowTitle(), b->subWindow()->windowTitle());
            EXPECT_EQ(a->subWindow()->windowFlags(), b->subWindow()->windowFlags());
            EXPECT_EQ(designArea.subWindowList().size(), builtArea.subWindowList().size());
            EXPECT_EQ(designArea.activeSubWindow(), a->subWindow());
            // A comparison of the rendered images catches differences that the texts do not carry.
            EXPECT_EQ(a->grab().toImage(), b->grab().toImage());
            // A later move still ends at the locked place.
            a->subWindow()->move(10, 10);
            EXPECT_EQ(a->subWindow()->pos(), QPoint(240, 2));
        }
        const QString designedFile = sandbox.path(QStringLiteral("designed.kui"));
        const QString builtFile = sandbox.path(QStringLiteral("built.kui"));
        designed.SaveToFile(designedFile);
        built.SaveToFile(builtFile);
        QFile d(designedFile), b(builtFile);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The saved files must agree byte for byte, so the two ways cannot be told apart after
        // saving.
        EXPECT_EQ(d.readAll(), b.readAll());
        // The designer lets go of the forms before their window is closed, so that it keeps no
        // pointer to a window that is gone.
        designer.SetForms(nullptr);
        designed.CloseWindow();
        built.CloseWindow();
    }
}

TEST_F(Manager, DeletingTheLastOpensTheOneBeforeAndMainWindowIsProtected)
{
    add(QStringLiteral("SubWindow1"));
    add(QStringLiteral("SubWindow2"));
    select(QStringLiteral("SubWindow2"));
    manager->DelForm();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("SubWindow1")}));
    // Row 2 was the last one. After its removal the row before it is selected, and its window is
    // opened as well.
    EXPECT_EQ(manager->lstWindow->currentRow(), 1);
    EXPECT_EQ(active(), QStringLiteral("SubWindow1"));

    select(QStringLiteral("MainWindow"));
    manager->DelForm();
    // No answer is queued, because the rename is refused before a name is asked for.
    manager->SpeedButton4Click();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("MainWindow can not be deleted!"),
                                      QStringLiteral("MainWindow can not be renamed.")}));
    EXPECT_EQ(names().size(), 2);

    // No other window takes the name, in any letter case.
    select(QStringLiteral("SubWindow1"));
    // Cleared so that the count below covers only the messages of the next rename.
    ui.shown.clear();
    // The rename keeps asking just as adding does: a taken name, an invalid one, then Cancel,
    // which leaves the old name in place.
    ui.inputs = {QStringLiteral("MAINWINDOW"), QStringLiteral("bad:name"), std::nullopt};
    manager->SpeedButton4Click();
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().at(0), QStringLiteral("Window name already exists. Specify a different window name"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("SubWindow1")}));
}

TEST_F(Manager, RenamingFollowsTheShowWindowActionsTheRuntimeWouldMatch)
{
    add(QStringLiteral("SubWindow1"));
    add(QStringLiteral("SubWindow10"));
    TActionList &main = forms.FindForm(QStringLiteral("MainWindow")).Actions;
    // Four actions that differ in one point each. The exact name and the one with a leading blank
    // and other letter case are followed. SubWindow10 only begins with the old name, so the whole
    // name must be compared. The URL action has the same text but another kind, so it stays.
    main.SetAction(QStringLiteral("Exact"), akShowWindow, QStringLiteral("SubWindow1"));
    main.SetAction(QStringLiteral("Loose"), akShowWindow, QStringLiteral(" subwindow1"));
    main.SetAction(QStringLiteral("Longer"), akShowWindow, QStringLiteral("SubWindow10"));
    main.SetAction(QStringLiteral("Url"), akOpenURL, QStringLiteral("SubWindow1"));
    // An action in another window, to show that the rename goes through the actions of more than
    // the main window.
    forms.FindForm(QStringLiteral("SubWindow10")).Actions.SetAction(QStringLiteral("Back"), akShowWindow,
                                                                     QStringLiteral("SubWindow1"));

    select(QStringLiteral("SubWindow1"));
    ui.inputs = {QStringLiteral("Options")};
    manager->SpeedButton4Click();

    EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("Options"), QStringLiteral("SubWindow10")}));
    EXPECT_EQ(active(), QStringLiteral("Options"));
    EXPECT_EQ(main.FindAction(QStringLiteral("Exact"))->Param1, QStringLiteral("Options"));
    EXPECT_EQ(main.FindAction(QStringLiteral("Loose"))->Param1, QStringLiteral("Options"));
    EXPECT_EQ(main.FindAction(QStringLiteral("Longer"))->Param1, QStringLiteral("SubWindow10"));
    EXPECT_EQ(main.FindAction(QStringLiteral("Url"))->Param1, QStringLiteral("SubWindow1"));
    EXPECT_EQ(forms.FindForm(QStringLiteral("SubWindow10")).Actions.FindAction(QStringLiteral("Back"))->Param1,
              QStringLiteral("Options"));

    // The open window was renamed with its entry: stored, its text names it.
    forms.CloseWindow();
    // Closing stores the window's text again. Had only the list entry been renamed, the old name
    // would come back here.
    EXPECT_TRUE(forms.FindForm(QStringLiteral("Options")).Text.first().startsWith(QStringLiteral("object Options:")));
}

TEST_F(Manager, DeletingAWindowThatActionsShowAsksFirst)
{
    add(QStringLiteral("SubWindow1"));
    // The trailing blank and the small letters still count as a reference, by the same loose match
    // that renaming uses.
    forms.FindForm(QStringLiteral("MainWindow")).Actions.SetAction(QStringLiteral("Go"), akShowWindow,
                                                                   QStringLiteral("subwindow1 "));
    select(QStringLiteral("SubWindow1"));
    // The answer No leaves the window in place. The question names the reference as window, dot,
    // control, so the user can find it.
    ui.answers = {kv::Answer::No};
    manager->DelForm();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().kind, kv::MsgKind::Question);
    EXPECT_TRUE(ui.shown.back().text.contains(QStringLiteral("MainWindow.Go")));
    EXPECT_EQ(names().size(), 2);

    // Yes deletes the window although the action still refers to it, and the window before it in
    // the list is opened.
    ui.answers = {kv::Answer::Yes};
    manager->DelForm();
    EXPECT_EQ(names(), QStringList{QStringLiteral("MainWindow")});
    EXPECT_EQ(active(), QStringLiteral("MainWindow"));
}

TEST_F(Manager, ChoosingAKindBindsItWithEmptyParametersAndTheEmptyEntryRemovesIt)
{
    add(QStringLiteral("Options"));
    select(QStringLiteral("MainWindow"));
    TControl *button = place(TPaletteTool::CoolButton, {40, 40});
    ASSERT_TRUE(qobject_cast<TMyButton *>(button));
    manager->ActiveWindow->SelectControl(button);
    EXPECT_EQ(manager->SelectedControl, button);
    EXPECT_TRUE(manager->cbActionList->isEnabled());
    // Entry 0 is the empty one, meaning that no action is bound to the control yet.
    EXPECT_EQ(manager->cbActionList->currentIndex(), 0);

    // The entry is found by its stored kind and not by its row, because the two differ. A negative
    // kind stands for the empty entry. The change handler is called directly, as a user's choice
    // would cause it to be.
    auto choose = [&](int kind) {
        manager->cbActionList->setCurrentIndex(kind < 0 ? 0 : manager->cbActionList->findData(kind));
        manager->cbActionListChange();
    };
    // "Show window": a choice of the listed windows.
    choose(akShowWindow);
    TAction *action = manager->Actions->FindAction(button->getName());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Kind, akShowWindow);
    EXPECT_FALSE(manager->EditActParam1->isHidden());
    // For this kind the box offers only the listed windows, so a name that does not exist cannot
    // be typed.
    EXPECT_FALSE(manager->EditActParam1->isEditable());
    EXPECT_EQ(manager->lblParam1->text(), QStringLiteral("Window"));
    // No handler is called here: a change in the box is written to the action at once.
    manager->EditActParam1->setCurrentIndex(manager->EditActParam1->findText(QStringLiteral("Options")));
    EXPECT_EQ(action->Param1, QStringLiteral("Options"));

    // Another kind empties the parameters; "Open URL" takes typed text.
    choose(akOpenURL);
    // Looked up again, so that the test does not rely on the earlier pointer surviving a change of
    // kind.
    action = manager->Actions->FindAction(button->getName());
    EXPECT_EQ(action->Kind, akOpenURL);
    EXPECT_TRUE(action->Param1.isEmpty());
    EXPECT_TRUE(manager->EditActParam1->isEditable());
    manager->EditActParam1->setEditText(QStringLiteral("https://example.org"));
    EXPECT_EQ(action->Param1, QStringLiteral("https://example.org"));

    // A kind without parameters hides the boxes.
    choose(akSetWallpaper);
    EXPECT_TRUE(manager->EditActParam1->isHidden());
    EXPECT_EQ(manager->Actions->FindAction(button->getName())->Kind, akSetWallpaper);

    choose(-1);
    EXPECT_EQ(manager->Actions->FindAction(button->getName()), nullptr);
    // The manager's own pointer is cleared with the entry, so it does not point to an action that
    // was removed.
    EXPECT_EQ(manager->CurrentAction, nullptr);
}

TEST_F(Manager, TheActionListIsOfferedInKindOrderWithoutTheUnnamedKinds)
{
    QList<int> kinds;
    // Starts at 1 because entry 0 is the empty one.
    for (int i = 1; i < manager->cbActionList->count(); ++i)
        kinds << manager->cbActionList->itemData(i).toInt();
    // Kinds 7 and 8 are left out, so from there on row and kind no longer go together: row 8 holds
    // kind 9. Code must read the kind from the item's data.
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2, 3, 4, 5, 6, 9}));
    EXPECT_TRUE(manager->cbActionList->itemText(0).isEmpty());
    EXPECT_EQ(manager->cbActionList->itemText(8), ActionKindName(akSetWallpaper));
}

TEST_F(Manager, ControlsThatTakeNoActionStillShowAStoredOne)
{
    TfmForm *form = manager->ActiveWindow;
    // Made by hand and not through the palette. It needs a name, since actions are stored under
    // the control's name.
    auto *edit = new TEdit(form);
    TfmForm::SetComponentName(edit, QStringLiteral("Edit1"));
    const struct {
        const char *what;
        TControl *control;
    } cases[] = {
        {"memo", place(TPaletteTool::Memo, {16, 16})},
        {"page control", place(TPaletteTool::TabbedPage, {16, 160})},
        {"thumbnails", place(TPaletteTool::Thumbnails, {240, 16})},
        {"edit", edit},
        {"window", form},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.control, nullptr) << c.what;
        // The action is stored directly, because the list is disabled for these controls. This
        // must come before the selection, which is when the boxes are filled from the stored
        // action.
        manager->Actions->SetAction(c.control->getName(), akOpenURL, QStringLiteral("https://kept.example"));
        form->SelectControl(c.control);
        // Disabled but still filled: the user can see what is stored without being able to change
        // it here.
        EXPECT_FALSE(manager->cbActionList->isEnabled()) << c.what;
        EXPECT_FALSE(manager->lblAction->isEnabled()) << c.what;
        EXPECT_EQ(manager->cbActionList->currentText(), ActionKindName(akOpenURL)) << c.what;
        EXPECT_EQ(manager->EditActParam1->currentText(), QStringLiteral("https://kept.example")) << c.what;
    }
}

TEST_F(Manager, APlacementPushesTheArrowBackDown)
{
    QToolButton arrow, other;
    arrow.setCheckable(true);
    other.setCheckable(true);
    QButtonGroup group;
    group.addButton(&arrow);
    group.addButton(&other);
    // A button group is exclusive by default, so this releases the arrow. The check at the end can
    // then pass only if the placement pressed it again.
    other.setChecked(true);
    manager->ArrowButton = &arrow;
    place(TPaletteTool::Text, {24, 24});
    EXPECT_TRUE(arrow.isChecked());
}

TEST_F(Manager, ASkinThatCannotBeOpenedLeavesTheCurrentOne)
{
    add(QStringLiteral("Options"));
    // Kept to compare the pointer later: a failed opening must leave the very same window open,
    // not one built again.
    TfmForm *before = manager->ActiveWindow;
    const QString noMain = sandbox.path(QStringLiteral("nomain.kui"));
    {
        TKVForms skin;
        // A well-formed file whose only fault is that it has no MainWindow, so it gets past the
        // reading and fails on the content.
        skin.AddForm(windowText(QStringLiteral("Other")), QStringLiteral("0"));
        skin.SaveToFile(noMain);
    }
    const struct {
        const char *what;
        QString path;
    } cases[] = {
        {"missing", sandbox.path(QStringLiteral("missing.kui"))},
        {"damaged", sandbox.writeFile(QStringLiteral("damaged.kui"), "2\r\nx\r\n")},
        {"without MainWindow", noMain},
    };
    for (const auto &c : cases) {
        ui.shown.clear();
        EXPECT_FALSE(manager->OpenSkin(c.path)) << c.what;
        // One message for each failed opening, so that the user is told once and not by several
        // layers.
        EXPECT_EQ(messages().size(), 1) << c.what;
        EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("Options")})) << c.what;
        EXPECT_EQ(manager->ActiveWindow, before) << c.what;
    }

    const QString good = sandbox.path(QStringLiteral("good.kui"));
    {
        TKVForms skin;
        skin.AddForm(windowText(QStringLiteral("MainWindow")), QStringLiteral("0"));
        skin.AddForm(windowText(QStringLiteral("Second")), QStringLiteral("0"));
        skin.SaveToFile(good);
    }
    EXPECT_TRUE(manager->OpenSkin(good));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("MainWindow"), QStringLiteral("Second")}));
    EXPECT_EQ(active(), QStringLiteral("MainWindow"));
    // The main window is opened, yet no row is selected in the list. Do not take the current row
    // for the active window after opening a skin.
    EXPECT_EQ(manager->lstWindow->currentRow(), -1);
}

TEST_F(Manager, APreviewLeavesNoFileAndGivesTheFrameBack)
{
    add(QStringLiteral("Options"));
    TControl *button = place(TPaletteTool::CoolButton, {40, 40});
    manager->ActiveWindow->SelectControl(button);
    // The project file that a preview writes for the time it is shown.
    const QString scratch = WorkFolder() + QStringLiteral("~Preview.kvc");

    QString shownName;
    int shownWindows = 0;
    bool fileWhileShown = false;
    // Stands in for showing the window, so the preview does not block. The values are taken inside
    // the hook because the scratch file exists only during the call.
    SetSkinWindowShow([&](TKVForms &skin, TKVCProject &, const QString &name) {
        shownName = name;
        shownWindows = skin.GetCount();
        fileWhileShown = QFile::exists(scratch);
    });
    manager->PreviewSelectedWindow();
    // Options was added last and is therefore the selected window, while the skin handed over
    // still contains both windows.
    EXPECT_EQ(shownName, QStringLiteral("Options"));
    EXPECT_EQ(shownWindows, 2);
    EXPECT_TRUE(fileWhileShown);
    EXPECT_FALSE(QFile::exists(scratch));
    // The frame must be off the control while previewing and back on the same control, with its
    // handles, afterwards.
    EXPECT_EQ(manager->ActiveWindow->Resizer->Control(), button);
    EXPECT_TRUE(manager->ActiveWindow->Resizer->HandlesShown);

    // A preview that fails still takes its file away.
    SetSkinWindowShow([](TKVForms &, TKVCProject &, const QString &) -> void { throw kv::Error(QStringLiteral("no")); });
    // The error reaches the caller, and the clean-up has happened on the way out.
    EXPECT_THROW(manager->PreviewMainWindow(), kv::Error);
    EXPECT_FALSE(QFile::exists(scratch));
}

TEST_F(Manager, APreviewGetsTheCreatorProject)
{
    const QString kvc = sandbox.path(QStringLiteral("two.kvc"));
    saveTwoPictureProject(kvc);
    // The preview loads the project from this path and passes it to the hook, where the file list
    // is read.
    manager->ProjectFile = kvc;
    QStringList files;
    SetSkinWindowShow([&](TKVForms &, TKVCProject &project, const QString &) { files = project.FileList.Files; });
    manager->PreviewMainWindow();
    EXPECT_EQ(files, (QStringList{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")}));
}

// The preview through the screensaver's own window: built with the screensaver's
// classes only, its controls act as they do in a built screensaver, and afterwards
// the designer's registrations and design surface are as they were.
TEST_F(Manager, APreviewRunsTheScreensaversWindowAndLeavesTheDesignerItsClasses)
{
    QStringList pictures;
    const QColor colours[] = {Qt::red, Qt::green};
    for (const QColor &colour : colours) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colour);
        // The colour's name starts with a number sign, which mid(1) drops, so the files are
        // ff0000.bmp and 00ff00.bmp. Unlike in the other tests, the pictures must exist here,
        // since they are really shown.
        pictures << sandbox.path(QStringLiteral("%1.bmp").arg(colour.name().mid(1)));
        ASSERT_TRUE(image.save(pictures.last(), "BMP"));
    }
    TKVCProject written;
    written.FileList.Files = pictures;
    written.FileList.Enabled = {QStringLiteral("TRUE"), QStringLiteral("TRUE")};
    manager->ProjectFile = sandbox.path(QStringLiteral("two.kvc"));
    written.SaveToFile(manager->ProjectFile);

    // Selecting the control first is needed, because the action list always works on the selected
    // one.
    auto bind = [&](TControl *control, int kind) {
        manager->ActiveWindow->SelectControl(control);
        manager->cbActionList->setCurrentIndex(manager->cbActionList->findData(kind));
        manager->cbActionListChange();
    };
    // Only the name is kept. The preview builds its own control from the text, and the name is
    // what finds it there, and again in the designer later.
    const QString next = place(TPaletteTool::CoolButton, {16, 16})->objectName();
    bind(manager->ActiveWindow->findComponent(next), akNextPicture);
    place(TPaletteTool::Preview, {16, 80});
    TControl *close = place(TPaletteTool::StandardButton, {200, 16});
    bind(close, akCloseWindow);
    auto registered = [] { return kv::RegisteredClassNames().join(u' ').toStdString(); };
    // A snapshot taken before the preview, compared after a successful one and after a failing
    // one.
    const std::string designerClasses = registered();
    ASSERT_TRUE(kv::IsClassRegistered(QStringLiteral("TfmForm")));

    SetSkinWindowShow(nullptr); // the real one
    // Filled in while the window is open and checked after it has closed. The defaults make an
    // early return in the callback show up as a failure there.
    struct {
        bool found = false;
        QStringList classes;
        QString buttonClass;
        QStringList shownFiles;
    } seen;
    // Set before the preview starts, because PreviewMainWindow blocks in the window's modal loop,
    // and that loop is what fires the timer.
    QTimer::singleShot(0, [&] {
        TfmKVCOnfigWindow *window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TfmKVCOnfigWindow *>(top); w && w->isVisible())
                window = w;
        if (!window)
            return;
        seen.found = true;
        seen.classes = kv::RegisteredClassNames();
        TControl *button = window->findComponent(next);
        auto *preview = qobject_cast<TKVPreview *>(window->findComponent(QStringLiteral("KVPreview1")));
        if (!button || !preview)
            return;
        seen.buttonClass = QString::fromLatin1(button->metaObject()->className());
        // Recorded before and after the click on the button bound to the next picture, so the list
        // must equal the two pictures in their order.
        seen.shownFiles << preview->FileName;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        seen.shownFiles << preview->FileName;
        // Ends the modal loop through the window's own close action, which lets the preview call
        // return.
        QTest::mouseClick(window->findComponent(close->objectName()), Qt::LeftButton, {}, QPoint(4, 4));
    });
    // If the close button does not work, this closes the window after ten seconds, so that the
    // test fails instead of hanging.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TfmKVCOnfigWindow *>(top))
                top->close();
    });
    failsafe.start(10000);
    manager->PreviewMainWindow();
    // A timer that is still running did not fire, so it was the button that closed the window.
    EXPECT_TRUE(failsafe.isActive()) << "the window did not close by its own button";

    ASSERT_TRUE(seen.found);
    // During the preview the registered classes are as many as the runtime list has. A class known
    // only to the designer would otherwise work in the preview and fail in the built screensaver.
    EXPECT_EQ(seen.classes.size(), kv::runtimeSkinClassNames().size());
    EXPECT_TRUE(seen.classes.contains(QStringLiteral("TfmKVCOnfigWindow")));
    EXPECT_FALSE(seen.classes.contains(QStringLiteral("TfmForm")));
    EXPECT_FALSE(seen.classes.contains(QStringLiteral("TJetButton"))); // the designer's list only
    EXPECT_EQ(seen.buttonClass, QStringLiteral("TMyButton"));
    EXPECT_EQ(seen.shownFiles, pictures);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(WorkFolder() + QStringLiteral("~Preview.kvc")));

    // The designer's side is untouched: the same registrations, a window read from its
    // text is a design surface again, and placing still makes controls.
    EXPECT_EQ(registered(), designerClasses);
    // The standard button was the last control selected, by bind, so the frame has to be on it
    // again.
    EXPECT_EQ(manager->ActiveWindow->Resizer->Control(), close);
    add(QStringLiteral("Options"));
    // Going to another window and back makes the manager build MainWindow from its text, which
    // works as a design window only if the designer's TfmForm is registered again.
    select(QStringLiteral("MainWindow"));
    ASSERT_NE(manager->ActiveWindow, nullptr);
    EXPECT_STREQ(manager->ActiveWindow->metaObject()->className(), "TfmForm");
    EXPECT_EQ(manager->Actions->FindAction(next)->Kind, akNextPicture);
    EXPECT_NE(qobject_cast<TMyButton *>(place(TPaletteTool::CoolButton, {300, 200})), nullptr);

    // A window the screensaver cannot build fails in the preview as it would there,
    // and the designer's classes are back after the failure too.
    EXPECT_THROW(ShowRuntimeSkinWindow(forms, written, QStringLiteral("Nowhere")), kv::Error);
    // The registrations must be restored when the call ends in an error too, or the designer could
    // no longer open its own windows.
    EXPECT_EQ(registered(), designerClasses);
}

} // namespace
