// The settings inspector driven with the keyboard and the mouse.
#include "platform/vcl/PropertyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The values are row numbers of the grid and also indexes into the label list in SetUp, so both
// must keep the same order. RowCount comes last to give the number of rows, and it is also the
// index of the first row added after them.
enum Row { Caption, Visible, Color, Font, Hint, RowCount };

// Each test gets a fresh grid whose rows cover the editor kinds: plain text (Caption), a read-only
// pick list (Visible), an editable pick list (Color), a button alone (Font) and text with a button
// (Hint).
class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(300, 200);
        grid.setRowCount(RowCount);
        const QStringList labels = {"Caption", "Visible", "Color", "Font", "Hint"};
        for (int r = 0; r < RowCount; ++r)
            grid.setLabel(r, labels[r]);
        grid.setValue(Caption, "Label1");
        grid.setValue(Visible, "False");
        grid.setEditStyle(Visible, PropertyGrid::EditStyle::PickList);
        // Read-only here rules out typing, not changing: a pick from the list still commits, as
        // ReadOnlyPickListOffersOnlyItsNames shows.
        grid.setReadOnly(Visible, true);
        grid.setPickList(Visible, {"False", "True"});
        grid.setValue(Color, "BtnFace");
        grid.setEditStyle(Color, PropertyGrid::EditStyle::PickList);
        grid.setPickList(Color, {"Aqua", "Black", "Red", "BtnFace"});
        grid.setValue(Font, "<Font>");
        grid.setEditStyle(Font, PropertyGrid::EditStyle::Ellipsis);
        grid.setReadOnly(Font, true);
        grid.setValue(Hint, "a hint");
        grid.setEditStyle(Hint, PropertyGrid::EditStyle::Ellipsis);
        grid.show();
        grid.activateWindow();
        // A fatal failure in SetUp keeps the test body from running, so no test sends input to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Opens a row's editor; deleted editors of earlier edits are gone first.
    QWidget *edit(int row)
    {
        // No event loop runs between the steps of a test and processEvents() does not deliver
        // deferred deletions by itself, so a closed editor would otherwise live on beside the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.editRow(row);
        QWidget *editor = grid.activeEditor();
        // ASSERT_NE needs a function returning void, so this one only records the failure; callers
        // must check the pointer before they use it.
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    PropertyGrid grid;
    // The spies come after the grid because members are built in order, and they listen before
    // SetUp runs. A setValue() that reported its change would therefore upset the counts, which
    // the tests expect to start at 0.
    QSignalSpy committed{&grid, &PropertyGrid::setEditText};
    QSignalSpy buttons{&grid, &PropertyGrid::editButtonClicked};
};

TEST_F(PropertyGridTest, LooksLikeAnInspector)
{
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Setting");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Value");
    EXPECT_TRUE(grid.horizontalHeader()->font().bold());
    EXPECT_EQ(grid.horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    EXPECT_EQ(grid.columnWidth(0), 90);
    for (int r = 0; r < RowCount; ++r)
        EXPECT_EQ(grid.rowHeight(r), 18) << r;
    // The value column takes whatever width the 90 pixels of the label column leave, with no gap
    // and no horizontal scrolling.
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
    // Rows added later are plain text rows with their own cells.
    grid.setRowCount(RowCount + 1);
    // RowCount is 5, the index of the sixth row just added.
    EXPECT_EQ(grid.editStyle(RowCount), PropertyGrid::EditStyle::Text);
    grid.setValue(RowCount, "x");
    EXPECT_EQ(grid.value(RowCount), "x");
    EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(PropertyGridTest, CurrentRowIsReadAndSet)
{
    grid.setCurrentRowIndex(Color);
    EXPECT_EQ(grid.currentRowIndex(), Color);
    // Going back to row 0 from another row shows that 0 is really set and is not just the starting
    // state.
    grid.setCurrentRowIndex(0);
    EXPECT_EQ(grid.currentRowIndex(), 0);
}

TEST_F(PropertyGridTest, TypedTextIsReportedOnceOnEnterNotPerKeystroke)
{
    auto *line = qobject_cast<QLineEdit *>(edit(Caption));
    ASSERT_NE(line, nullptr);
    // The editor opens with "Label1"; selecting it makes the typed text replace it instead of
    // adding to it.
    line->selectAll();
    QTest::keyClicks(line, "Hello");
    EXPECT_EQ(committed.count(), 0);
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(committed.count(), 1);
    // The signal carries the row first and the new text second.
    EXPECT_EQ(committed.at(0).at(0).toInt(), int(Caption));
    EXPECT_EQ(committed.at(0).at(1).toString(), "Hello");
    EXPECT_EQ(grid.value(Caption), "Hello");
    // Closing the editor may bring further events, such as a loss of focus; they must not report
    // the same edit again.
    QCoreApplication::processEvents();
    EXPECT_EQ(committed.count(), 1);
}

TEST_F(PropertyGridTest, LeavingTheCellCommitsAndEscapeDoesNot)
{
    auto *line = qobject_cast<QLineEdit *>(edit(Caption));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "Left");
    // Moving to another row while the editor is open counts as accepting the text.
    grid.setCurrentRowIndex(Color);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(1).toString(), "Left");

    line = qobject_cast<QLineEdit *>(edit(Caption));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "Dropped");
    QTest::keyClick(line, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The count is still the 1 from "Left", so the escaped edit added nothing.
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(grid.value(Caption), "Left");

    // Committing the text the cell already holds reports nothing.
    line = qobject_cast<QLineEdit *>(edit(Caption));
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(committed.count(), 1);
}

TEST_F(PropertyGridTest, ReadOnlyPickListOffersOnlyItsNames)
{
    auto *combo = qobject_cast<QComboBox *>(edit(Visible));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    // Neither "False" nor "True" starts with these letters, so the keyboard search of the list
    // finds no entry to move to.
    QTest::keyClicks(combo, "zq");
    QCoreApplication::processEvents();
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(grid.value(Visible), "False");

    // One step down goes from "False" to "True" and commits at once, without Return.
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(0).toInt(), int(Visible));
    EXPECT_EQ(committed.at(0).at(1).toString(), "True");
    EXPECT_EQ(grid.value(Visible), "True");
}

TEST_F(PropertyGridTest, EditablePickListTakesTypedTextAsTyped)
{
    auto *combo = qobject_cast<QComboBox *>(edit(Color));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable());
    QLineEdit *line = combo->lineEdit();
    line->selectAll();
    // The text resembles the entry "Red" but is not in the list; it must arrive unchanged, neither
    // completed nor replaced by an entry.
    QTest::keyClicks(line, "clred");
    EXPECT_EQ(committed.count(), 0);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(1).toString(), "clred");

    // A pick from the list of the editable row commits too.
    combo = qobject_cast<QComboBox *>(edit(Color));
    ASSERT_NE(combo, nullptr);
    // Setting the index from code does not emit activated(), which Qt keeps for choices of the
    // user, so the test emits it itself. The index goes first so that the combo already shows
    // "Aqua" when the signal is handled.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    ASSERT_EQ(committed.count(), 2);
    EXPECT_EQ(committed.at(1).at(1).toString(), "Aqua");
}

TEST_F(PropertyGridTest, EllipsisButtonIsReportedAfterTheClick)
{
    QWidget *editor = edit(Font);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QLineEdit *>(), nullptr); // the button alone
    auto *button = editor->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The report may be queued until the click has been handled, so pending events run before the
    // count is taken.
    QCoreApplication::processEvents();
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons.at(0).at(0).toInt(), int(Font));
    EXPECT_EQ(committed.count(), 0);

    // A text row with a button: text plus button.
    editor = edit(Hint);
    ASSERT_NE(editor, nullptr);
    // The editor of such a row is a container, so the line edit is looked up among its children
    // instead of by casting the editor itself.
    auto *line = editor->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "new hint");
    // This is the Enter key of the keypad, a different key code from the Return used in the other
    // tests; both have to commit.
    QTest::keyClick(line, Qt::Key_Enter);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(1).toString(), "new hint");
}

} // namespace
