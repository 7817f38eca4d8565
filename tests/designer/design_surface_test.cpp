// The design surface in a bare MDI host: placing controls from the palette, names,
// containers, selection through presses, order, deletion, the store hooks, the
// position lock and a skin that goes to a file and comes back.
#include "designer/uDesignSurface.h"
#include "designer/uDesignerImages.h"

#include "creator/project/uCreatorProject.h"

#include "platform/core/UiSeam.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "saver/MyMemo.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "skins/uSkinClasses.h"

#include <QFile>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include "saver/FKVConfigWindow.h"

#include <gtest/gtest.h>

namespace {

// The names of a window text's objects, in text order.
QStringList objectOrder(const QString &text)
{
    // The name may be empty, hence \w*: "object Label1: TLabel" gives Label1, while an unnamed
    // "object : TTabSheet" falls back to its class name below. MultilineOption lets ^ match at the
    // start of each line instead of just at the start of the text.
    static const QRegularExpression object(QStringLiteral("^\\s*object (\\w*): (\\w+)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        names.append(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// Each test starts with MainWindow open for design in a visible MDI area, with scripted answers in
// place of dialogs and a temporary folder holding the default pictures. Tests drive the window
// through mouse events and read back the controls, the skin's stored text and the callbacks
// recorded here.
class DesignSurface : public ::testing::Test {
protected:
    QTemporaryDir folder;
    kv::ScriptedUi ui;
    QMdiArea area;
    TKVForms forms;
    // Borrowed from forms, which destroys the window in CloseWindow. After a close the pointer is
    // stale until open() sets it again, and so are the control pointers taken from it.
    TfmForm *form = nullptr;
    // Runs on over the whole test, so a test with several placements compares against a total or
    // an earlier value.
    int toolDone = 0;
    // The objects OnSelect reported, oldest first. Selecting the window reports the window itself.
    // Deleted controls stay in the list, so use the entries for comparing addresses and do not
    // dereference them.
    QList<QObject *> selections;

    void SetUp() override
    {
        // The pictures must be there before anything is placed: an image, a preview or a cool
        // button whose default picture is missing is not created.
        kv::WriteDesignerImages(folder.filePath(QStringLiteral("images")));
        QFile::copy(folder.filePath(QStringLiteral("images/BlankImage.bmp")),
                    folder.filePath(QStringLiteral("BlankImage.bmp")));
        SetDesignerDir(folder.path());
        kv::setUi(&ui);
        area.resize(1200, 900);
        area.show();
        // The hooks go in before the first window is opened, because open() expects DesignWindowOf
        // to find a TfmForm in what forms builds.
        InstallDesignerHooks(forms, &area);
        forms.NewWindow(QStringLiteral("MainWindow"));
        open(QStringLiteral("MainWindow"));
    }
    void TearDown() override
    {
        // The window closes first, while the scripted UI and the designer folder it was built with
        // are still set.
        forms.CloseWindow();
        kv::setUi(nullptr);
        SetDesignerDir(QString());
    }
    void open(const QString &name)
    {
        // Every opening builds a new TfmForm, so the callbacks have to be attached again each
        // time. The ASSERT below leaves this helper, not the test that called it.
        form = DesignWindowOf(*forms.OpenWindow(name));
        ASSERT_NE(form, nullptr);
        form->OnToolDone = [this] { ++toolDone; };
        form->OnSelect = [this](TControl *c) { selections.append(c); };
    }
    // A drag with the left button over the placing layer, in window coordinates.
    TControl *place(TPaletteTool tool, QPoint from, QPoint to)
    {
        // The tool is chosen anew for each placement because it falls back to None when one ends.
        // The result is whatever the resizer holds after the release: the new control, or nullptr
        // when nothing was created and nothing is selected.
        form->SetTool(tool);
        QWidget *layer = form->layer();
        QTest::mousePress(layer, Qt::LeftButton, {}, from);
        // A click sends no move at all, so it tests the path where press and release meet at one
        // point.
        if (to != from)
            QTest::mouseMove(layer, to);
        QTest::mouseRelease(layer, Qt::LeftButton, {}, to);
        return form->Resizer->Control();
    }
    TControl *click(TPaletteTool tool, QPoint at) { return place(tool, at, at); }
    QPoint global(QWidget *w, QPoint p) const { return w->mapToGlobal(p); }
};

TEST_F(DesignSurface, SnapPointRoundsHalvesToEven)
{
    // Worked in steps of 8: 4 / 8 = 0.5 goes to 0, 12 / 8 = 1.5 to 2 and 20 / 8 = 2.5 to 2, so
    // halves take the even neighbour. -4 / 8 = -0.5 goes to 0, and 13 and 27 are plain rounding to
    // 16 and 24.
    const struct {
        QPoint in, out;
    } cases[] = {{{4, 12}, {0, 16}}, {{20, -4}, {16, 0}}, {{13, 27}, {16, 24}}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmForm::SnapPoint(c.in), c.out);
}

TEST_F(DesignSurface, AClickPlacesTheClassSizeAtTheSnappedPointAndAOneWayDragKeepsIt)
{
    // 45 / 8 = 5.625 goes to 6 and 43 / 8 = 5.375 to 5, which gives (48, 40). The class size of
    // 185 by 41 is not rounded to the grid.
    TControl *clicked = click(TPaletteTool::Container, {45, 43});
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->geometry(), QRect(48, 40, 185, 41));
    // Horizontal only: the left end of the band; vertical upwards: its upper end.
    TControl *across = place(TPaletteTool::Container, {45, 203}, {150, 203});
    EXPECT_EQ(across->geometry(), QRect(48, 200, 185, 41));
    // The drag ends above its start, so the top comes from the release: 70 / 8 = 8.75 goes to 9,
    // hence 72. With no width to the band, the bevel keeps its class size of 50 by 50.
    TControl *up = place(TPaletteTool::Bevel, {300, 120}, {300, 70});
    EXPECT_EQ(up->geometry(), QRect(304, 72, 50, 50)); // 300 / 8 = 37.5 goes to 38
    EXPECT_EQ(toolDone, 3);
    EXPECT_EQ(form->Tool, TPaletteTool::None);
    EXPECT_FALSE(form->layer()->isVisible());
    // Every placed control carries this tag and this binding, and both must still be there after a
    // trip through the file, as the last test here checks.
    EXPECT_EQ(clicked->getTag(), 3);
    EXPECT_EQ(clicked->eventBinding(QStringLiteral("OnMouseDown")), QStringLiteral("BindResizer"));
}

TEST_F(DesignSurface, FourDragDirectionsOverOneAreaGiveOneRectangle)
{
    // The corners snap one by one: 41 and 39 both go to 40, 121 goes to 120 and 97 to 96. The
    // rectangle is therefore 80 by 56 from (40, 40), whichever corner the drag starts from.
    const QPoint a(41, 39);
    const QPoint b(121, 97);
    const std::pair<QPoint, QPoint> drags[] = {
        {a, b}, {b, a}, {{a.x(), b.y()}, {b.x(), a.y()}}, {{b.x(), a.y()}, {a.x(), b.y()}}};
    for (const auto &d : drags) {
        // The shapes pile up on the same spot. A shape is no container, so the later ones still
        // get the window as parent and their geometry stays in window coordinates.
        TControl *shape = place(TPaletteTool::Shape, d.first, d.second);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->geometry(), QRect(40, 40, 80, 56)) << shape->getName().toStdString();
    }
}

TEST_F(DesignSurface, TheRightButtonPlacesNothing)
{
    // Sent by hand because place() uses the left button. The tool has to stay chosen afterwards,
    // so that a left drag can still follow.
    form->SetTool(TPaletteTool::Container);
    QTest::mousePress(form->layer(), Qt::RightButton, {}, {40, 40});
    QTest::mouseMove(form->layer(), {120, 120});
    QTest::mouseRelease(form->layer(), Qt::RightButton, {}, {120, 120});
    EXPECT_EQ(form->componentCount(), 0);
    EXPECT_EQ(toolDone, 0);
    EXPECT_EQ(form->Tool, TPaletteTool::Container);
}

TEST_F(DesignSurface, UniqueNamesTakeTheSmallestFreeNumber)
{
    // The search ignores case, so panel2 blocks Panel2 and the next free name is Panel4. TMyShape
    // and TShape share the stem Shape and therefore one numbering. KVThumbnail21 is the stem
    // KVThumbnail2 with the number 1, not a twenty-first thumbnail.
    const struct {
        QStringList existing;
        const char *className;
        QString name;
    } cases[] = {
        {{"Panel1", "Panel3"}, "TPanel", "Panel2"},
        {{"Panel1", "panel2", "Panel3"}, "TPanel", "Panel4"},
        {{}, "TMyShape", "Shape1"},
        {{"Shape1"}, "TShape", "Shape2"},
        {{"Label1"}, "TLabel", "Label2"},
        {{}, "TKVThumbnail2", "KVThumbnail21"},
    };
    // Needed first, because the controls below are created from nothing but their class names.
    RegisterSkinClasses();
    for (const auto &c : cases) {
        auto window = TfmForm::CreateFromOwnForm();
        for (const QString &name : c.existing) {
            // Panels hold the taken names whatever the class under test: a name is taken in the
            // whole window, not per class. The owner is set before the name so that the window
            // knows the component under it.
            auto *panel = new TPanel;
            panel->setOwner(window.get());
            panel->setName(name);
            panel->setParentComponent(window.get());
        }
        std::unique_ptr<TControl> control(kv::CreateRegisteredComponent(QString::fromLatin1(c.className)));
        EXPECT_EQ(window->AssignUniqueName(control.get()), c.name) << c.className;
        EXPECT_EQ(control->getName(), c.name);
    }
}

TEST_F(DesignSurface, PlacedControlsShowTheirNamesAsTheirKindsDo)
{
    // Placing a page control asks for the caption of its first sheet, so the answer must be queued
    // before the click.
    ui.inputs.push_back(QStringLiteral("First"));
    auto *label = qobject_cast<TLabel *>(click(TPaletteTool::Text, {16, 16}));
    // The panel covers x 16 to 201 and y 48 to 89. The other clicks stay outside it, otherwise
    // their controls would land inside the panel.
    auto *panel = qobject_cast<TPanel *>(click(TPaletteTool::Container, {16, 48}));
    auto *memo = qobject_cast<TMyMemo *>(click(TPaletteTool::Memo, {16, 120}));
    auto *button = qobject_cast<TBitBtn *>(click(TPaletteTool::StandardButton, {216, 16}));
    auto *cool = qobject_cast<TMyButton *>(click(TPaletteTool::CoolButton, {216, 56}));
    auto *pages = qobject_cast<TPageControl *>(click(TPaletteTool::TabbedPage, {16, 240}));
    ASSERT_TRUE(label && panel && memo && button && cool && pages);
    EXPECT_EQ(label->getCaption(), QStringLiteral("Label1"));
    EXPECT_GT(label->width(), 20); // sized to its caption
    // A panel shows one blank instead of its name, while a label, a memo and a standard button
    // show theirs.
    EXPECT_EQ(panel->getCaption(), QStringLiteral(" "));
    EXPECT_EQ(memo->getLines()->getStrings(), QStringList{QStringLiteral("MyMemo1")});
    EXPECT_TRUE(memo->getReadOnly());
    EXPECT_EQ(button->getCaption(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(cool->getCaption(), QStringLiteral("Cool Button"));
    EXPECT_TRUE(cool->getShowCaption());
    EXPECT_EQ(cool->size(), kv::DrawDefaultButton(kv::ButtonLook::Up).size());
    ASSERT_EQ(pages->pageCount(), 1);
    EXPECT_EQ(pages->page(0)->getCaption(), QStringLiteral("First"));
    // The sheet belongs to the window although it sits in the page control, and it has no name.
    // This is the case for which objectOrder falls back to the class.
    EXPECT_EQ(pages->page(0)->owner(), form);
    EXPECT_TRUE(pages->page(0)->getName().isEmpty());
}

TEST_F(DesignSurface, TheContainerIsThePanelOrTabSheetUnderThePress)
{
    ui.inputs.push_back(QStringLiteral("Sheet"));
    // The panel spans (16, 16) to (216, 176), so the label and the memo placed next both start
    // inside it.
    TControl *panel = place(TPaletteTool::Container, {16, 16}, {216, 176});
    TControl *label = click(TPaletteTool::Text, {32, 32});
    TControl *memo = place(TPaletteTool::Memo, {32, 96}, {152, 160});
    auto *pages = qobject_cast<TPageControl *>(place(TPaletteTool::TabbedPage, {248, 16}, {480, 240}));
    ASSERT_TRUE(panel && label && memo && pages);
    EXPECT_EQ(label->parentControl(), panel);
    EXPECT_EQ(memo->parentControl(), panel);
    TTabSheet *sheet = pages->page(0);
    const QPoint inSheet = global(sheet, {40, 40});
    // The label lets the search through to the panel behind it. The memo is a windowed control
    // that covers the panel without being a container itself, so the answer is the window and not
    // the panel. The tab strip likewise counts as the window, since just the sheet's own area
    // takes controls.
    const struct {
        const char *what;
        QPoint at;
        TControl *container;
    } cases[] = {
        {"label in a panel", global(label, {2, 2}), panel},
        {"memo in a panel", global(memo, {20, 20}), form},
        {"panel background", global(panel, {180, 10}), panel},
        {"tab sheet", inSheet, sheet},
        {"tab strip", global(pages->tabBar(), pages->tabBar()->tabRect(0).center()), form},
        {"bare window", global(form, {10, 300}), form},
    };
    for (const auto &c : cases)
        EXPECT_EQ(form->ContainerAt(c.at), c.container) << c.what;

    // A control placed on the sheet lands there, relative to it.
    const QPoint onSheet = form->mapFromGlobal(inSheet);
    TControl *bevel = click(TPaletteTool::Bevel, onSheet);
    EXPECT_EQ(bevel->parentControl(), sheet);
    // Snapping happens in window coordinates and the sheet's origin is taken off afterwards, so
    // the position inside the sheet need not be a multiple of 8. With a sheet at (252, 40), say,
    // the press at (292, 80) would snap to (288, 80) and give (36, 40).
    EXPECT_EQ(bevel->pos(), TfmForm::SnapPoint(onSheet) - sheet->mapTo(form, QPoint(0, 0)));
}

TEST_F(DesignSurface, ATabSwitchesWhileBindResizerSeesThePress)
{
    ui.inputs.push_back(QStringLiteral("One"));
    auto *pages = qobject_cast<TPageControl *>(place(TPaletteTool::TabbedPage, {16, 16}, {320, 240}));
    ASSERT_NE(pages, nullptr);
    // The second sheet is built by hand, without the tool.
    auto *second = new TTabSheet;
    second->setOwner(form);
    second->setCaption(QStringLiteral("Two"));
    second->setParentComponent(pages);
    // Without this call the window would not have been told to watch a sheet that did not come
    // from its own tool.
    form->WatchControl(second);
    // Selecting the window empties the resizer, and clearing the list means that what follows was
    // caused by the click alone.
    form->SelectControl(form);
    selections.clear();

    QTabBar *bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(pages->activePage(), second);
    // The press has two effects: the bar turns the page, and the page control as a whole is
    // selected, not the sheet that comes up.
    EXPECT_EQ(form->Resizer->Control(), pages);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.first(), pages);
    EXPECT_EQ(pages->pos(), QPoint(16, 16)); // a click is no move
}

TEST_F(DesignSurface, PressesSelectMoveAndReachBindResizerAgainAfterDeselection)
{
    TControl *panel = place(TPaletteTool::Container, {16, 16}, {216, 96});
    TControl *memo = place(TPaletteTool::Memo, {16, 160}, {216, 240});
    form->SelectControl(form);
    EXPECT_EQ(form->Resizer->Control(), nullptr);
    // A press on the memo's editor: watched, not swallowed.
    QWidget *viewport = qobject_cast<TMemo *>(memo)->editor()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(form->Resizer->Control(), memo);
    // The pointer travels (24, 16) from the press, which takes the memo from (16, 160) to (40,
    // 176).
    QTest::mouseMove(viewport, {34, 26});
    EXPECT_EQ(memo->pos(), QPoint(40, 176));
    // The viewport has moved along with the memo, so this same local point is now elsewhere on the
    // screen. The release must end the move without adding to it.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, {34, 26});
    EXPECT_EQ(memo->pos(), QPoint(40, 176));
    EXPECT_FALSE(form->Resizer->Moving);

    // The window's background selects the window; the panel is reached again.
    QTest::mouseClick(form, Qt::LeftButton, {}, {400, 300});
    EXPECT_EQ(form->Resizer->Control(), nullptr);
    EXPECT_EQ(selections.last(), form);
    QTest::mouseClick(panel, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(form->Resizer->Control(), panel);
    EXPECT_EQ(selections.last(), panel);
}

TEST_F(DesignSurface, OrderKeepsGraphicControlsBeneathWindowedOnes)
{
    TControl *label = click(TPaletteTool::Text, {16, 16});
    TControl *memo = click(TPaletteTool::Memo, {16, 48});
    TControl *shape = click(TPaletteTool::Shape, {216, 16});
    TControl *button = click(TPaletteTool::StandardButton, {216, 160});
    // The stored text lists controls from back to front. mid(1) drops the first entry, which is
    // the window itself.
    const auto order = [this] { return objectOrder(ComponentToText(form)).mid(1); };
    EXPECT_EQ(order(), (QStringList{"Label1", "Shape1", "MyMemo1", "BitBtn1"}));

    // The steps build on one another: each starts from the order the one before it left. Bringing
    // Label1 to the front puts it behind Shape1 in the list but still ahead of MyMemo1, because a
    // control moves within its own group of graphic or windowed controls.
    const struct {
        TControl *control;
        bool front;
        QStringList after;
    } steps[] = {
        {label, true, {"Shape1", "Label1", "MyMemo1", "BitBtn1"}},
        {memo, true, {"Shape1", "Label1", "BitBtn1", "MyMemo1"}},
        {memo, false, {"Shape1", "Label1", "MyMemo1", "BitBtn1"}},
        {label, false, {"Label1", "Shape1", "MyMemo1", "BitBtn1"}},
        {button, false, {"Label1", "Shape1", "BitBtn1", "MyMemo1"}},
        {shape, true, {"Label1", "Shape1", "BitBtn1", "MyMemo1"}},
    };
    for (const auto &s : steps) {
        form->SelectControl(s.control);
        if (s.front)
            form->BringtoFront1Click(form);
        else
            form->SendtoBack1Click(form);
        EXPECT_EQ(order(), s.after) << s.control->getName().toStdString() << (s.front ? " front" : " back");
        // Reordering must not lose the selection, so that the same command can be repeated.
        EXPECT_EQ(form->Resizer->Control(), s.control);
    }
}

TEST_F(DesignSurface, EditCommandsDoNothingWhileTheWindowIsSelected)
{
    click(TPaletteTool::Text, {16, 16});
    click(TPaletteTool::Memo, {16, 48});
    click(TPaletteTool::Shape, {216, 16});
    form->SelectControl(form);
    // Comparing the whole text catches a change in order or in a property, which the component
    // count alone would miss.
    const QString before = ComponentToText(form);
    form->Delete1Click(form);
    form->BringtoFront1Click(form);
    form->SendtoBack1Click(form);
    EXPECT_EQ(ComponentToText(form), before);
    EXPECT_EQ(form->componentCount(), 3);
}

TEST_F(DesignSurface, DeletingAContainerDropsTheActionsOfEverythingInside)
{
    TControl *panel = place(TPaletteTool::Container, {16, 16}, {216, 176});
    TControl *label = click(TPaletteTool::Text, {32, 32});
    TControl *other = click(TPaletteTool::Text, {300, 300});
    ASSERT_EQ(label->parentControl(), panel);
    // Actions are kept by control name and not by pointer, so deleting a control does not remove
    // its action by itself. Label2 lies outside the panel and shows that the clean-up stops at the
    // panel's contents.
    TActionList &actions = forms.FindForm(QStringLiteral("MainWindow")).Actions;
    actions.SetAction(QStringLiteral("Panel1"), akNextPicture, QString());
    actions.SetAction(QStringLiteral("Label1"), akOpenURL, QStringLiteral("http://example.org/"));
    actions.SetAction(QStringLiteral("Label2"), akCloseWindow, QString());

    form->SelectControl(panel);
    form->DeleteSelection();
    EXPECT_EQ(actions.FindAction(QStringLiteral("Panel1")), nullptr);
    EXPECT_EQ(actions.FindAction(QStringLiteral("Label1")), nullptr);
    EXPECT_NE(actions.FindAction(QStringLiteral("Label2")), nullptr);
    EXPECT_EQ(form->componentCount(), 1);
    EXPECT_EQ(selections.last(), form);
    // A later control of a freed name starts without an action.
    TControl *again = click(TPaletteTool::Text, {32, 32});
    EXPECT_EQ(again->getName(), QStringLiteral("Label1"));
    EXPECT_EQ(actions.FindAction(QStringLiteral("Label1")), nullptr);

    // The Delete key released on the window deletes the selection too.
    form->SelectControl(other);
    QTest::keyClick(form, Qt::Key_Delete);
    EXPECT_EQ(form->findComponent(QStringLiteral("Label2")), nullptr);
    EXPECT_EQ(actions.FindAction(QStringLiteral("Label2")), nullptr);
}

TEST_F(DesignSurface, AMissingDefaultPictureLeavesNoControlAndNamesTheFile)
{
    QTemporaryDir empty;
    // Replaces the folder from SetUp after the window is already open, so the missing picture is
    // met when the control is placed.
    SetDesignerDir(empty.path());
    const struct {
        TPaletteTool tool;
        const char *file;
    } cases[] = {{TPaletteTool::Image, "BlankImage.bmp"},
                 {TPaletteTool::CoolButton, "DefButtonUp.bmp"},
                 {TPaletteTool::Preview, "BlankImage.bmp"}};
    for (const auto &c : cases) {
        ui.shown.clear();
        const int done = toolDone;
        EXPECT_EQ(click(c.tool, {40, 40}), nullptr);
        EXPECT_EQ(form->componentCount(), 0);
        // A failed placement still ends the tool, so the palette is told and does not stay on it.
        // Each failure gives one message.
        EXPECT_EQ(toolDone, done + 1);
        EXPECT_EQ(form->Tool, TPaletteTool::None);
        ASSERT_EQ(ui.shown.size(), 1u) << c.file;
        EXPECT_TRUE(ui.shown.front().text.contains(QLatin1String(c.file))) << ui.shown.front().text.toStdString();
    }
}

TEST_F(DesignSurface, StoringDropsTheFrameAndThePreviewPictures)
{
    auto *preview = qobject_cast<TKVPreview *>(place(TPaletteTool::Preview, {16, 16}, {136, 112}));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->getPicture()->isEmpty());
    EXPECT_EQ(form->Resizer->Control(), preview);
    // The frame's handles are child widgets of the window being stored, so they have to be out of
    // the way when its text is written.
    EXPECT_EQ(form->Resizer->handle(1)->parentWidget(), form);

    const QString path = folder.filePath(QStringLiteral("skin.kui"));
    forms.SaveToFile(path);
    const QString text = forms.FindForm(QStringLiteral("MainWindow")).Text.join(QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QLatin1String("object KVPreview1: TKVPreview")));
    // The preview did hold a picture before the save, so its absence from the text shows that
    // storing dropped it.
    EXPECT_FALSE(text.contains(QLatin1String("Picture.Data")));
    EXPECT_EQ(form->Resizer->Control(), nullptr);
    EXPECT_FALSE(form->Resizer->handle(1)->isVisible());
    // Shown again after the save.
    EXPECT_FALSE(preview->getPicture()->isEmpty());
}

TEST_F(DesignSurface, ProjectPicturesFillThumbnailsAndPreviews)
{
    place(TPaletteTool::Thumbnails, {16, 16}, {216, 136});
    place(TPaletteTool::Preview, {232, 16}, {352, 112});
    QStringList pictures;
    for (const char *name : {"a.bmp", "b.bmp"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(kv::DrawBlankImage().save(path, "BMP"));
        pictures.append(path);
    }
    TKVCProject project;
    // Files and Enabled run in parallel, one entry each. The second picture is switched off and is
    // still expected in the designer.
    project.FileList.Files = pictures;
    project.FileList.Enabled = {QStringLiteral("TRUE"), QStringLiteral("FALSE")};
    const QString withPictures = folder.filePath(QStringLiteral("pictures.kvc"));
    project.SaveToFile(withPictures);
    project.Clear();
    const QString empty = folder.filePath(QStringLiteral("empty.kvc"));
    project.SaveToFile(empty);

    // Every entry, enabled or not, in order; the previews show the first.
    forms.ProjectFile = withPictures;
    // The pictures are read while a window is being built, so the new ProjectFile takes effect
    // with the close and reopen.
    forms.CloseWindow();
    open(QStringLiteral("MainWindow"));
    EXPECT_EQ(form->Pictures, pictures);
    auto *grid = qobject_cast<TKVThumbnail2 *>(form->findComponent(QStringLiteral("KVThumbnail21")));
    auto *preview = qobject_cast<TKVPreview *>(form->findComponent(QStringLiteral("KVPreview1")));
    ASSERT_TRUE(grid && preview);
    // The grid points at the window's own list instead of holding a copy, so the list has to live
    // as long as the grid uses it.
    EXPECT_EQ(grid->Files(), &form->Pictures);
    EXPECT_EQ(preview->FileName, pictures.first());
    EXPECT_FALSE(preview->getPicture()->isEmpty());

    // An empty list leaves the previews without a picture.
    forms.ProjectFile = empty;
    forms.CloseWindow();
    open(QStringLiteral("MainWindow"));
    // The old preview went with the closed window, so it has to be looked up again by name.
    preview = qobject_cast<TKVPreview *>(form->findComponent(QStringLiteral("KVPreview1")));
    EXPECT_TRUE(form->Pictures.isEmpty());
    EXPECT_TRUE(preview->getPicture()->isEmpty());
}

TEST_F(DesignSurface, TheBuiltWindowSharesTheSkinWindowsActionList)
{
    // The same object, not an equal one: an action set on the design surface is in the skin at
    // once, with no copying back before a save.
    EXPECT_EQ(form->Actions, &forms.FindForm(QStringLiteral("MainWindow")).Actions);
}

TEST_F(DesignSurface, TheWindowStaysWhereTheLockPutsIt)
{
    // This window is owned by the test and unknown to forms, so its end can be watched separately.
    auto fresh = TfmForm::CreateFromOwnForm();
    QMdiSubWindow *sub = fresh->ShowInArea(&area, false);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->geometry(), QRect(235, 2, 500, 400));
    // The vertical move is undone and x settles at 240, although the window first appeared at 235.
    // The lock covers the position alone, since the resize below is accepted.
    sub->move(10, 300);
    EXPECT_EQ(sub->pos(), QPoint(240, 2));
    sub->resize(600, 450);
    EXPECT_EQ(sub->geometry(), QRect(240, 2, 600, 450));

    // A window read from its text: (240, 2) with the client size it stored.
    const QSize stored = form->size();
    forms.CloseWindow();
    open(QStringLiteral("MainWindow"));
    EXPECT_EQ(form->subWindow()->pos(), QPoint(240, 2));
    EXPECT_EQ(form->size(), stored);
    // The sub-window goes with its window, and never takes the window along.
    QPointer<QMdiSubWindow> gone(fresh->subWindow());
    fresh.reset();
    EXPECT_TRUE(gone.isNull());
    // From here on the name open means this pointer and hides the fixture's helper.
    QPointer<TfmForm> open(form);
    // Qt deletes child widgets with their parent, so the design window must detach itself before
    // its sub-window goes. forms still owns it and destroys it in CloseWindow. TearDown then
    // closes once more with no window open.
    delete form->subWindow();
    ASSERT_FALSE(open.isNull());
    EXPECT_EQ(form->subWindow(), nullptr);
    forms.CloseWindow();
    EXPECT_TRUE(open.isNull());
}

TEST_F(DesignSurface, GridDotsEveryEightPixels)
{
    form->SetShowGrid(true);
    const QImage shot = form->grab().toImage();
    // (8, 16) and (0, 0) lie on multiples of 8, while (12, 12) lies midway between dots and must
    // show the plain background.
    EXPECT_EQ(shot.pixelColor(8, 16), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_NE(shot.pixelColor(12, 12), QColor(Qt::black));
    form->SetShowGrid(false);
    EXPECT_NE(form->grab().toImage().pixelColor(8, 16), QColor(Qt::black));
}

TEST_F(DesignSurface, ASkinKeepsItsControlsThroughTheFileAndBuildsForTheRuntime)
{
    TControl *panel = place(TPaletteTool::Container, {16, 16}, {216, 176});
    TControl *label = click(TPaletteTool::Text, {32, 32});
    TControl *memo = place(TPaletteTool::Memo, {232, 16}, {400, 120});
    TControl *cool = click(TPaletteTool::CoolButton, {232, 160});
    ASSERT_TRUE(panel && label && memo && cool);
    form->Actions->SetAction(QStringLiteral("MyButton1"), akCloseWindow, QString());
    // Names and bounds are kept by value because CloseWindow destroys the controls they come from.
    struct Kept {
        QString name;
        QString parent;
        QRect bounds;
    };
    QList<Kept> kept;
    for (TControl *c : {panel, label, memo, cool})
        kept.append({c->getName(), c->parentControl()->getName(), c->geometry()});

    const QString path = folder.filePath(QStringLiteral("skin.kui"));
    forms.SaveToFile(path);
    forms.CloseWindow();
    forms.LoadFromFile(path);
    open(QStringLiteral("MainWindow"));
    for (const Kept &k : kept) {
        TControl *c = form->findComponent(k.name);
        ASSERT_NE(c, nullptr) << k.name.toStdString();
        EXPECT_EQ(c->parentControl()->getName(), k.parent) << k.name.toStdString();
        EXPECT_EQ(c->geometry(), k.bounds) << k.name.toStdString();
        EXPECT_EQ(c->getTag(), 3);
        EXPECT_EQ(c->eventBinding(QStringLiteral("OnMouseDown")), QStringLiteral("BindResizer"));
    }
    EXPECT_EQ(form->getTag(), 3);
    // The window answers presses through a handler of its own, not through BindResizer like its
    // controls.
    EXPECT_EQ(form->eventBinding(QStringLiteral("OnMouseDown")), QStringLiteral("FormMouseDown"));
    EXPECT_NE(form->Actions->FindAction(QStringLiteral("MyButton1")), nullptr);
    // The read-back window works as a design surface: a press selects.
    QTest::mouseClick(form->findComponent(QStringLiteral("Panel1")), Qt::LeftButton, {}, {150, 10});
    EXPECT_EQ(form->Resizer->Control(), form->findComponent(QStringLiteral("Panel1")));

    forms.CloseWindow();
    // Chosen before building, because it decides the class of the runtime window, which is checked
    // by name below.
    kv::SetSkinClass<TfmKVCOnfigWindow>();
    const QString prepared = forms.FindForm(QStringLiteral("MainWindow")).PrepareFormText();
    std::unique_ptr<TLiveWindow> runtime = RuntimeWindowBuilder()(prepared);
    auto *built = dynamic_cast<TControlWindow *>(runtime.get());
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built->Control()->metaObject()->className(), "TfmKVCOnfigWindow");
    for (const Kept &k : kept) {
        TControl *c = built->Control()->findComponent(k.name);
        ASSERT_NE(c, nullptr) << k.name.toStdString();
        EXPECT_EQ(c->geometry(), k.bounds) << k.name.toStdString();
        // The design binding is in the skin but must not reach the running window, where a press
        // would otherwise be tied to the designer's selection.
        EXPECT_TRUE(c->eventBinding(QStringLiteral("OnMouseDown")).isEmpty());
    }
}

} // namespace

