// The tab manager and the text editor dialogs.
#include "designer/FTabManager.h"
#include "designer/FTextEditor.h"

#include "platform/core/UiSeam.h"
#include "platform/vcl/VclControls.h"
#include "skins/uAction.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Runs 'act' on the visible top-level widget of type T once a modal loop runs.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    // The timer fires only when an event loop runs, so this must be called before the call that
    // opens the dialog and blocks. The action is captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                act(t);
                return;
            }
        // Without this failure, a dialog that was not found would let the expectations inside the
        // action be skipped silently.
        ADD_FAILURE() << "no dialog shown";
    });
}

class TabManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seam keeps a pointer to a member of this fixture, so TearDown clears it before the
        // fixture is destroyed.
        kv::setUi(&ui);
        window = std::make_unique<TfmKVFormParent>();
        window->setName("MainWindow");
        pages = new TPageControl(window.get());
        pages->setOwner(window.get());
        pages->setName("PageControl1");
    }
    void TearDown() override { kv::setUi(nullptr); }

    // The page is owned by the window but attached to the page control. It is returned so that a
    // test can put controls on it.
    TTabSheet *addPage(const QString &caption)
    {
        auto *page = new TTabSheet;
        page->setOwner(window.get());
        page->setCaption(caption);
        page->setPageControl(pages);
        return page;
    }
    QStringList listed(const TfmTabManager &m) const
    {
        QStringList rows;
        for (int i = 0; i < m.TabList->count(); ++i)
            rows << m.TabList->item(i)->text();
        return rows;
    }

    // Answers are queued in inputs before the command that asks for them: a string is a confirmed
    // entry, nullopt is Cancel. The prompts are recorded in shown.
    kv::ScriptedUi ui;
    std::unique_ptr<TfmKVFormParent> window;
    // Not freed here: it was created with the window as its parent and owner.
    TPageControl *pages;
    TActionList actions;
};

TEST_F(TabManagerTest, ListsThePagesAndSelectsTheFirst)
{
    addPage("General");
    addPage("");
    // The constructor fills the list from the existing pages and selects the first, so the pages
    // have to be added before it runs.
    TfmTabManager manager(pages, window.get(), &actions);
    EXPECT_EQ(manager.windowTitle(), "fmTabManager");
    EXPECT_EQ(manager.size(), QSize(248, 196));
    EXPECT_EQ(manager.AddTab->size(), QSize(70, 22));
    EXPECT_FALSE(manager.AddTab->icon().isNull());
    EXPECT_EQ(listed(manager), QStringList({"General", "<No Caption>"}));
    EXPECT_EQ(manager.TabList->currentRow(), 0);
}

TEST_F(TabManagerTest, AddAsksTheCaptionAndCancelStillAddsAPage)
{
    addPage("General");
    TfmTabManager manager(pages, window.get(), &actions);
    ui.inputs.push_back(QString("Music"));
    manager.AddTabClick();
    // Cancel does not stop the command. The page is added with an empty caption, which the list
    // shows as a placeholder.
    ui.inputs.push_back(std::nullopt);
    manager.AddTabClick();
    ASSERT_EQ(pages->pageCount(), 3);
    EXPECT_EQ(pages->page(1)->getCaption(), "Music");
    EXPECT_EQ(pages->page(2)->getCaption(), "");
    EXPECT_EQ(pages->page(2)->owner(), window.get());
    // The new page has an owner but no name, so it can't be looked up by name.
    EXPECT_TRUE(pages->page(2)->getName().isEmpty());
    EXPECT_EQ(listed(manager), QStringList({"General", "Music", "<No Caption>"}));
    EXPECT_EQ(manager.TabList->currentRow(), 2);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].caption, "New Tab");
    EXPECT_EQ(ui.shown[0].text, "Caption");
}

TEST_F(TabManagerTest, EditRenamesTheSelectedPageAndCancelKeepsIt)
{
    addPage("General");
    TfmTabManager manager(pages, window.get(), &actions);
    ui.inputs.push_back(QString("Options"));
    manager.EditTabClick();
    EXPECT_EQ(pages->page(0)->getCaption(), "Options");
    // Here Cancel leaves the page alone, unlike in the Add command, where it still has an effect.
    ui.inputs.push_back(std::nullopt);
    manager.EditTabClick();
    EXPECT_EQ(pages->page(0)->getCaption(), "Options");
    EXPECT_EQ(ui.shown.back().caption, "Edit Tab");
    EXPECT_EQ(listed(manager), QStringList({"Options"}));
}

TEST_F(TabManagerTest, RemoveKeepsTheLastPageAndMovesTheSelectionUp)
{
    addPage("One");
    TfmTabManager single(pages, window.get(), &actions);
    // With one page left, the command does nothing.
    single.RemoveTabClick();
    EXPECT_EQ(pages->pageCount(), 1);

    addPage("Two");
    addPage("Three");
    // A second manager, because the first one filled its list when there was only one page.
    TfmTabManager manager(pages, window.get(), &actions);
    manager.TabList->setCurrentRow(2);
    manager.RemoveTabClick();
    EXPECT_EQ(listed(manager), QStringList({"One", "Two"}));
    EXPECT_EQ(manager.TabList->currentRow(), 1);

    manager.TabList->setCurrentRow(0);
    // Removing the first row leaves no row above to select, so the selection becomes -1 although a
    // page remains.
    manager.RemoveTabClick();
    EXPECT_EQ(listed(manager), QStringList({"Two"}));
    EXPECT_EQ(manager.TabList->currentRow(), -1);
    // Nothing selected: Edit and Remove do nothing.
    ui.inputs.push_back(QString("Changed"));
    // The queued answer would rename the page if the command asked. The unchanged caption and the
    // empty record of prompts both show that it did not.
    manager.EditTabClick();
    EXPECT_EQ(pages->page(0)->getCaption(), "Two");
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TabManagerTest, RemovingAPageRemovesTheActionsOfItsControls)
{
    addPage("Keep");
    TTabSheet *page = addPage("Gone");
    auto *panel = new TPanel(page);
    panel->setOwner(window.get());
    panel->setName("Panel1");
    // The label is nested in the panel on the page, so the removal has to search deeper than the
    // page's direct children.
    auto *label = new TLabel(panel);
    label->setOwner(window.get());
    label->setName("Label1");
    // This label is on the window and not on the page, so its action has to survive.
    auto *other = new TLabel(window.get());
    other->setOwner(window.get());
    other->setName("Label2");
    actions.SetAction("Panel1", akNextPicture, QString());
    // Stored in another letter case than the control's name Label1, to show that actions are
    // matched to controls regardless of case.
    actions.SetAction("label1", akOpenURL, QString("http://example.org"));
    actions.SetAction("Label2", akCloseWindow, QString());

    TfmTabManager manager(pages, window.get(), &actions);
    manager.TabList->setCurrentRow(1);
    manager.RemoveTabClick();
    EXPECT_EQ(pages->pageCount(), 1);
    EXPECT_EQ(window->findComponent("Label1"), nullptr);
    // Three actions were set. Those of the panel and the nested label went with the page, which
    // leaves one.
    EXPECT_EQ(actions.Count(), 1);
    EXPECT_NE(actions.FindAction("Label2"), nullptr);
}

TEST_F(TabManagerTest, ShowTabManagerRunsModallyUntilOk)
{
    addPage("One");
    whenShown<TfmTabManager>([](TfmTabManager *m) {
        EXPECT_EQ(m->TabList->count(), 1);
        // The click ends the modal loop. Without it the ShowTabManager call below would not
        // return.
        m->OKButton->click();
    });
    ShowTabManager(pages, window.get(), &actions);
    EXPECT_EQ(pages->pageCount(), 1);
}

TEST(TextEditorTest, OkJoinsTheLinesWithCrLfAndCancelReturnsTheInput)
{
    whenShown<TfmTextEditor>([](TfmTextEditor *e) {
        EXPECT_EQ(e->windowTitle(), "Text Editor");
        EXPECT_EQ(e->Memo1->toPlainText(), "a\nb");
        e->Memo1->setPlainText("line one\nline two\n");
        e->OKButton->click();
    });
    // The editor holds plain line feeds and the result has CR LF. The line feed at the end of the
    // text is kept too, as a final CR LF.
    EXPECT_EQ(EditText("a\r\nb"), "line one\r\nline two\r\n");

    whenShown<TfmTextEditor>([](TfmTextEditor *e) {
        e->Memo1->setPlainText("thrown away");
        e->CancelButton->click();
    });
    EXPECT_EQ(EditText("kept\r\nas is"), "kept\r\nas is");
}

} // namespace
