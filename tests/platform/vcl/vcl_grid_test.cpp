// The string grid stand-in: selection through SelectCell, scrolling by cells, the
// scroll bars it shows, the cells it asks a derived grid to paint, its window text.
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/VclGrid.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

// Records what the grid asks of a derived grid; refuses the cells listed in 'refuse'.
class ProbeGrid : public TStringGrid {
public:
    std::vector<std::pair<int, int>> asked;
    std::set<std::pair<int, int>> refuse;
    std::vector<std::pair<int, int>> drawn;
    std::vector<std::pair<int, int>> selectedDrawn;
    int topLeftChanges = 0;
    using TStringGrid::KeyDown;

protected:
    bool SelectCell(int col, int row) override
    {
        asked.emplace_back(col, row);
        return !refuse.count({col, row});
    }
    void TopLeftChanged() override { ++topLeftChanges; }
    void DrawCell(QPainter &, int col, int row, const QRect &, DrawStates state) override
    {
        drawn.emplace_back(col, row);
        if (state.testFlag(DrawState::Selected))
            selectedDrawn.emplace_back(col, row);
    }
};

void click(TStringGrid &grid, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(grid.viewport(), button, Qt::NoModifier, at);
    QTest::mouseRelease(grid.viewport(), button, Qt::NoModifier, at);
}

} // namespace

TEST(StringGrid, MouseAndKeysMoveTheSelectionThroughSelectCell)
{
    ProbeGrid grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setFixedCols(0);
    grid.setFixedRows(0);
    grid.setColCount(3);
    grid.setRowCount(10);
    grid.setDefaultColWidth(50);
    grid.setDefaultRowHeight(20);
    grid.setOptions({});
    grid.setScrollBars(Vcl::TScrollStyle::ssNone);
    grid.setBounds(0, 0, 150, 60); // three rows in view
    EXPECT_EQ(grid.visibleRowCount(), 3);

    click(grid, QPoint(120, 45)); // column 2, row 2
    ASSERT_EQ(grid.asked.size(), 1u);
    EXPECT_EQ(grid.asked.back(), std::make_pair(2, 2));
    EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(2, 2));

    // A refused cell keeps the selection where it was.
    grid.refuse.insert({0, 0});
    click(grid, QPoint(10, 10));
    EXPECT_EQ(grid.asked.back(), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(2, 2));

    // A right press selects nothing; a press outside the cells neither.
    const size_t before = grid.asked.size();
    click(grid, QPoint(60, 10), Qt::RightButton);
    EXPECT_EQ(grid.asked.size(), before);

    // Down past the last row in view scrolls one row and says so.
    EXPECT_TRUE(grid.KeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.topRow(), 1);
    EXPECT_EQ(grid.topLeftChanges, 1);
    EXPECT_EQ(grid.cellRect(2, 3), QRect(100, 40, 50, 20));
    EXPECT_TRUE(grid.cellRect(0, 0).isEmpty()); // scrolled out of sight
    // Left stops at the first column; End goes to the last one.
    grid.KeyDown(Qt::Key_Left, Qt::NoModifier);
    grid.KeyDown(Qt::Key_Left, Qt::NoModifier);
    grid.KeyDown(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(grid.col(), 0);
    grid.KeyDown(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(2, 9));
    EXPECT_EQ(grid.topRow(), 7);
    EXPECT_FALSE(grid.KeyDown(Qt::Key_A, Qt::NoModifier));
}

TEST(StringGrid, FixedCellsStayAndAreNeverSelected)
{
    ProbeGrid grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setColCount(6);
    grid.setRowCount(6);
    grid.setDefaultColWidth(40);
    grid.setDefaultRowHeight(20);
    grid.setOptions(Vcl::TGridOption::goFixedVertLine | Vcl::TGridOption::goVertLine);
    grid.setScrollBars(Vcl::TScrollStyle::ssNone);
    grid.setBounds(0, 0, 125, 200);
    // One fixed column and row by default; columns are 41 apart with their lines.
    EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(1, 1));
    EXPECT_EQ(grid.cellRect(1, 1), QRect(41, 20, 40, 20));
    EXPECT_FALSE(grid.moveSelection(0, 3));
    EXPECT_TRUE(grid.asked.empty());
    grid.setLeftCol(3);
    EXPECT_EQ(grid.cellRect(0, 2), QRect(0, 40, 40, 20)); // the fixed column stays
    EXPECT_EQ(grid.cellRect(3, 2), QRect(41, 40, 40, 20));
    EXPECT_TRUE(grid.cellRect(2, 2).isEmpty());
    int col = -1;
    int row = -1;
    ASSERT_TRUE(grid.mouseToCell(81, 45, &col, &row)); // the line right of a cell belongs to it
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(3, 2));
    EXPECT_FALSE(grid.mouseToCell(50, 150, &col, &row)); // below the last row
    // A fixed count may not reach the count.
    grid.setFixedCols(9);
    EXPECT_EQ(grid.getFixedCols(), 5);
    grid.setColCount(0);
    EXPECT_EQ(grid.getColCount(), 1);
    EXPECT_EQ(grid.getFixedCols(), 0);
}

TEST(StringGrid, ScrollBarsShowWhereAllowedAndNeeded)
{
    struct Case {
        Vcl::TScrollStyle bars;
        int cols, rows;
        bool horizontal, vertical;
    };
    const Case cases[] = {
        {Vcl::TScrollStyle::ssBoth, 2, 2, false, false},
        {Vcl::TScrollStyle::ssBoth, 8, 2, true, false},
        {Vcl::TScrollStyle::ssBoth, 2, 20, false, true},
        {Vcl::TScrollStyle::ssVertical, 8, 20, false, true},
        {Vcl::TScrollStyle::ssHorizontal, 8, 20, true, false},
        {Vcl::TScrollStyle::ssNone, 8, 20, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bars) << " " << c.cols << "x" << c.rows);
        TStringGrid grid;
        grid.setScrollBars(c.bars);
        grid.setColCount(c.cols);
        grid.setRowCount(c.rows);
        grid.setBounds(0, 0, 300, 200);
        grid.show();
        EXPECT_EQ(grid.horizontalScrollBarShown(), c.horizontal);
        EXPECT_EQ(grid.verticalScrollBarShown(), c.vertical);
        EXPECT_EQ(grid.scrollArea()->horizontalScrollBar()->isVisibleTo(&grid), c.horizontal);
        EXPECT_EQ(grid.scrollArea()->verticalScrollBar()->isVisibleTo(&grid), c.vertical);
        // The client area is what the frame and the bars leave.
        EXPECT_EQ(grid.viewport()->size(), grid.clientSize());
    }
}

TEST(StringGrid, PaintsOnlyTheCellsInViewAndMarksTheSelectedOne)
{
    ProbeGrid grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setFixedCols(0);
    grid.setFixedRows(0);
    grid.setOptions({});
    grid.setScrollBars(Vcl::TScrollStyle::ssNone);
    grid.setColCount(4);
    grid.setRowCount(100);
    grid.setDefaultColWidth(30);
    grid.setDefaultRowHeight(30);
    grid.setBounds(0, 0, 100, 70); // 3 full columns and a part, 2 rows and a part
    grid.setTopRow(50);
    grid.moveSelection(1, 51);
    QImage img(grid.clientSize(), QImage::Format_RGB32);
    QPainter p(&img);
    grid.paintCells(p, img.rect());
    p.end();
    EXPECT_EQ(grid.drawn.size(), 4u * 3u);
    for (const auto &[c, r] : grid.drawn)
        EXPECT_TRUE(r >= 50 && r <= 52) << r;
    ASSERT_EQ(grid.selectedDrawn.size(), 1u);
    EXPECT_EQ(grid.selectedDrawn.front(), std::make_pair(1, 51));
    // Default drawing filled the grid's colour; the derived grid drew nothing.
    EXPECT_EQ(img.pixel(5, 5), Vcl::toQColor(Vcl::TColor::clWindow).rgb());
}

TEST(StringGrid, WindowTextKeepsTheGridPropertiesInTheirOrder)
{
    kv::UnregisterAllClasses();
    kv::RegisterClass<TStringGrid>();
    const QString text = QStringLiteral("object Grid: TStringGrid\r\n"
                                        "  Left = 8\r\n"
                                        "  Top = 8\r\n"
                                        "  Width = 320\r\n"
                                        "  Height = 120\r\n"
                                        "  BorderStyle = bsNone\r\n"
                                        "  Color = clBtnFace\r\n"
                                        "  ColCount = 3\r\n"
                                        "  Ctl3D = False\r\n"
                                        "  DefaultColWidth = 100\r\n"
                                        "  DefaultRowHeight = 80\r\n"
                                        "  DefaultDrawing = False\r\n"
                                        "  FixedCols = 0\r\n"
                                        "  RowCount = 3\r\n"
                                        "  FixedRows = 0\r\n"
                                        "  Options = [goFixedVertLine, goFixedHorzLine]\r\n"
                                        "  ScrollBars = ssVertical\r\n"
                                        "  TabOrder = 0\r\n"
                                        "end\r\n");
    std::unique_ptr<TControl> c = TextToComponent(text);
    auto *grid = qobject_cast<TStringGrid *>(c.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getFixedCols(), 0);
    EXPECT_EQ(grid->getRowCount(), 3);
    EXPECT_EQ(grid->getOptions(), Vcl::TGridOption::goFixedVertLine | Vcl::TGridOption::goFixedHorzLine);
    EXPECT_EQ(ComponentToText(grid), text);
    // Properties set in code land in the same order.
    TStringGrid fresh;
    fresh.setName(QStringLiteral("G"));
    fresh.setFixedRows(0);
    fresh.setRowCount(7);
    fresh.setColCount(2);
    EXPECT_EQ(ComponentToText(&fresh), QStringLiteral("object G: TStringGrid\r\n"
                                                      "  ColCount = 2\r\n"
                                                      "  RowCount = 7\r\n"
                                                      "  FixedRows = 0\r\n"
                                                      "end\r\n"));
}
