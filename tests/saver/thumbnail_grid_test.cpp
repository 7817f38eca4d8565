// The thumbnail grid: layout from the list, the item a cell stands for, the check
// boxes, the thumbnails and titles per item, and the looks of a cell.
#include "saver/uKVThumbnail2.h"

#include "SaverFixtures.h"
#include "engine/uGraphicUtil.h"
#include "platform/core/UiSeam.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using kvtest::near;

namespace {

// Builds n paths that lead nowhere, so layout and selection can be tested without real pictures;
// the thumbnails are just blank. names(3) ends with picture2.jpg.
QStringList names(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("/no/such/folder/picture%1.jpg").arg(i));
    return list;
}

// Paints the cells straight into an image, so the grid need not be on screen. The black ground
// makes any area left unpainted stand out from the white cells.
QImage paint(TKVThumbnail2 &grid)
{
    QImage img(grid.clientSize(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    grid.paintCells(p, img.rect());
    return img;
}

// The position is in viewport pixels, so scrolling changes which cell it hits.
void clickAt(TKVThumbnail2 &grid, QPoint at)
{
    QTest::mouseMove(grid.viewport(), at);
    // sendEvent delivers at once, so the grid has surely seen the pointer at this place before the
    // button goes down.
    QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(ThumbnailGrid, LayoutFollowsTheListTheOptionsAndTheWidth)
{
    struct Case {
        const char *name;
        int width;
        bool showTitle, multiRows;
        int cols, rows, colWidth, rowHeight;
        bool horizontalBar;
    };
    // Cells are 20 pixels larger than the 80x60 picture each way, and a title adds 30 to the
    // height. At 350 pixels three columns of 100 fit, so seven files need three rows; at 450 four
    // fit and two rows do. At 60 there is still one column. As a single row, seven columns take
    // 700 pixels and need the scroll bar.
    const Case cases[] = {
        {"default 350 wide", 350, false, true, 3, 3, 100, 80, false},
        {"with titles", 350, true, true, 3, 3, 100, 110, false},
        {"one row", 350, false, false, 7, 1, 100, 80, true},
        {"narrower than a column", 60, false, true, 1, 7, 100, 80, false},
        {"450 wide", 450, false, true, 4, 2, 100, 80, false},
    };
    // The list is declared before the grids and so outlives them; they are handed only its
    // address.
    const QStringList files = names(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKVThumbnail2 grid;
        grid.setShowTitle(c.showTitle);
        grid.setMultiRows(c.multiRows);
        grid.setWidth(c.width);
        grid.SetFiles(&files);
        EXPECT_EQ(grid.getColCount(), c.cols);
        EXPECT_EQ(grid.getRowCount(), c.rows);
        EXPECT_EQ(grid.getDefaultColWidth(), c.colWidth);
        EXPECT_EQ(grid.getDefaultRowHeight(), c.rowHeight);
        EXPECT_EQ(grid.horizontalScrollBarShown(), c.horizontalBar);
    }
    // A grid that grows from 350 to 450 pixels lays itself out again.
    TKVThumbnail2 grid;
    grid.SetFiles(&files);
    EXPECT_EQ(grid.getColCount(), 3);
    grid.setWidth(450);
    EXPECT_EQ(grid.getColCount(), 4);
    EXPECT_EQ(grid.getRowCount(), 2);
    // Sizes out of bounds stay within them: no column of zero width.
    grid.setPictureWidth(-20);
    EXPECT_EQ(grid.getPictureWidth(), TKVThumbnail2::kMinPictureSize);
    // The smallest picture width is 1, and with the usual 20 pixels around it the column becomes
    // 21.
    EXPECT_EQ(grid.getDefaultColWidth(), 21);
    grid.setPictureHeight(1 << 30);
    EXPECT_EQ(grid.getPictureHeight(), TKVThumbnail2::kMaxPictureSize);
    // The pictures are made again at the limited sizes: the width of 1 set before stays, and the
    // height of 1 << 30 has come down to 1000.
    EXPECT_EQ(grid.Images().first().size(), QSize(1, 1000));
}

TEST(ThumbnailGrid, ACellReportsItsItemAndAnEmptyCellTheLast)
{
    const QStringList files = names(7);
    TKVThumbnail2 grid;
    // Without a border the cells start at the viewport's origin, so the click positions can be
    // computed from column and row alone.
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.SetFiles(&files);
    std::vector<int> reported;
    grid.OnSelectItem = [&](QObject *sender, int item) {
        EXPECT_EQ(sender, &grid);
        reported.push_back(item);
    };
    struct Case {
        int col, row, item;
    };
    // With three columns the item is row * 3 + column: cell (2, 1) is 5. Cells (1, 2) and (2, 2)
    // would be 7 and 8, past the last of seven items, and report 6. The final case returns to item
    // 0, where the key presses below start.
    const Case cases[] = {{1, 0, 1}, {2, 1, 5}, {0, 2, 6}, {1, 2, 6}, {2, 2, 6}, {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        reported.clear();
        clickAt(grid, QPoint(c.col * 100 + 50, c.row * 80 + 40));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.front(), c.item);
        // Only the reported item is limited to the list; the selected cell is the one clicked,
        // even when it is empty.
        EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(c.col, c.row));
    }
    // The keys go the same way: down twice from item 0 lands on item 6.
    reported.clear();
    QTest::keyClick(grid.scrollArea(), Qt::Key_Down);
    QTest::keyClick(grid.scrollArea(), Qt::Key_Down);
    QTest::keyClick(grid.scrollArea(), Qt::Key_Right);
    // Down goes from 0 to 3 and then 6. Right moves on to the empty cell beside it, which reports
    // 6 once more.
    EXPECT_EQ(reported, (std::vector<int>{3, 6, 6}));
    // SelectItem moves to the item's cell.
    reported.clear();
    grid.SelectItem(4);
    // Item 4 with three columns is column 4 % 3 = 1 and row 4 / 3 = 1.
    EXPECT_EQ(std::make_pair(grid.col(), grid.row()), std::make_pair(1, 1));
    EXPECT_EQ(reported, std::vector<int>{4});
}

TEST(ThumbnailGrid, CheckBoxAreaToggleWithInclusiveBounds)
{
    const QStringList files = names(7);
    TKVThumbnail2 grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setShowCheckBox(true);
    grid.SetFiles(&files);
    // Cell (1, 0) starts at x 100; its box covers x 113..124 and y 66..77.
    struct Case {
        QPoint at;
        bool toggles;
    };
    // Two opposite corners and a point inside must toggle; one pixel beyond each of the four sides
    // must not.
    const Case cases[] = {
        {{113, 66}, true}, {{124, 77}, true}, {{118, 70}, true}, {{112, 70}, false},
        {{125, 70}, false}, {{118, 65}, false}, {{118, 78}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        // The grid is shared by all cases and the flag carries over, so each click is judged
        // against the state just before it.
        const bool before = grid.GetChecked(1);
        // Item 6 lies in column 0, so finding column 1 selected afterwards proves that the click
        // moved the selection.
        grid.SelectItem(6);
        clickAt(grid, c.at);
        // When a toggle is due the expected value is the opposite of before, otherwise the same.
        EXPECT_EQ(grid.GetChecked(1), before != c.toggles);
        EXPECT_EQ(grid.col(), 1); // selected either way
        EXPECT_EQ(grid.getCursor(), c.toggles ? Vcl::TCursor::crHandPoint : Vcl::TCursor::crArrow);
    }
    // The box of an empty cell is no box.
    clickAt(grid, QPoint(213, 2 * 80 + 70));
    EXPECT_FALSE(grid.GetChecked(8));
    EXPECT_EQ(grid.getCursor(), Vcl::TCursor::crArrow);
}

TEST(ThumbnailGrid, CheckFlagsCoverTheWholeListAndNothingBeyond)
{
    const QStringList files = names(1500);
    TKVThumbnail2 grid;
    EXPECT_FALSE(grid.GetChecked(0));
    // Setting a flag without a list must be harmless and leave no trace, which the check after
    // SetFiles confirms.
    grid.SetChecked(0, true); // no list yet
    grid.SetFiles(&files);
    EXPECT_FALSE(grid.GetChecked(0));
    grid.SetChecked(1400, true);
    grid.SetChecked(1499, true);
    // The last valid index is 1499. Indexes just past the end and below zero are ignored on
    // writing and read back as unchecked.
    grid.SetChecked(1500, true);
    grid.SetChecked(-1, true);
    EXPECT_TRUE(grid.GetChecked(1400));
    EXPECT_TRUE(grid.GetChecked(1499));
    EXPECT_FALSE(grid.GetChecked(1399));
    EXPECT_FALSE(grid.GetChecked(1500));
    EXPECT_FALSE(grid.GetChecked(-1));
    // The flags stay with their positions through a reload.
    grid.LoadThumbnails();
    EXPECT_TRUE(grid.GetChecked(1400));
}

TEST(ThumbnailGrid, EveryItemKeepsItsOwnThumbnailAndTitle)
{
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    // Has to be in place before SetFiles, since loading the damaged project raises a message box.
    kv::setUi(&ui);
    const QSize big(320, 240);
    // The order matters: entry i belongs to row i of the expected table and to cell (i % 3, i /
    // 3).
    const QStringList files = {
        box.writeFile(QStringLiteral("red.jpg"), kvtest::encoded(kvtest::solid(big, Qt::red), "JPEG")),
        box.path(QStringLiteral("missing.bmp")),
        // JPEG data under a bitmap's name, as a build ships its preview picture.
        box.writeFile(QStringLiteral("green.bmp"), kvtest::encoded(kvtest::solid(big, QColor(0, 160, 0)), "JPEG")),
        box.writeFile(QStringLiteral("blue.gif"), kvtest::solidGif(QSize(8, 6), QColor(0, 0, 255))),
        box.writeFile(QStringLiteral("notes.txt"), "not a picture"),
        kvtest::writeProject(box, QStringLiteral("lake.kvp"), big, QColor(0, 200, 200), QColor(200, 200, 0),
                             QStringLiteral("Lake at dawn")),
        box.writeFile(QStringLiteral("broken.kvp"), "KVP but nothing more"),
        box.writeFile(QStringLiteral("yellow.BMP"), kvtest::encoded(kvtest::solid(big, QColor(250, 250, 0)), "BMP")),
    };
    const QRgb white = qRgb(255, 255, 255);
    // Whatever cannot be read gets a white thumbnail and its file name as title. A readable
    // project shows its own title instead.
    const struct {
        QRgb color;
        const char *title;
    } expected[] = {
        {qRgb(255, 0, 0), "red.jpg"},           {white, "missing.bmp"},
        {qRgb(0, 160, 0), "green.bmp"},         {qRgb(0, 0, 255), "blue.gif"},
        {white, "notes.txt"},                   {qRgb(200, 200, 0), "Lake at dawn"}, // the stored thumbnail
        {white, "broken.kvp"},                  {qRgb(250, 250, 0), "yellow.BMP"},
    };
    TKVThumbnail2 grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setShowTitle(true);
    grid.SetFiles(&files);
    ASSERT_EQ(grid.Images().size(), files.size());
    ASSERT_EQ(grid.Titles().size(), files.size());
    // The damaged project showed the loader's error box, once.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown.front().text.contains(QStringLiteral("broken.kvp")));
    kv::setUi(nullptr);
    // Eight files make three rows of 110 pixels, 330 in all, so this height lets the last row be
    // probed as well.
    grid.setHeight(400);
    grid.setTopRow(0);
    const QImage img = paint(grid);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        // The readable pictures are all 4:3, including the 8x6 GIF, so they fill the 80x60
        // thumbnail and its centre has their colour. Blank ones have the same size.
        EXPECT_EQ(grid.Images().at(i).size(), QSize(80, 60));
        EXPECT_EQ(grid.Titles().at(i), QString::fromLatin1(expected[i].title));
        const int col = i % 3;
        const int row = i / 3;
        // Keeps the probe inside the image. For the last row the value is 2 * 110 + 90 = 310, so
        // it is checked only if the painted area is higher than that.
        if (row * 110 + 90 >= img.height())
            continue;
        // The thumbnail sits at (left + 15, top + 15) of its cell.
        EXPECT_TRUE(near(img.pixel(col * 100 + 15 + 40, row * 110 + 15 + 30), expected[i].color))
            << std::hex << img.pixel(col * 100 + 55, row * 110 + 45);
    }
}

TEST(ThumbnailGrid, FramesAndCheckBoxesInTheirShades)
{
    // The first row then holds the three states to compare: item 0 plain, item 1 selected, item 2
    // checked.
    const QStringList files = names(4);
    TKVThumbnail2 grid;
    grid.setBorderStyle(Vcl::TBorderStyle::bsNone);
    grid.setShowCheckBox(true);
    grid.SetFiles(&files);
    grid.SetChecked(2, true);
    grid.SelectItem(1);
    const QImage img = paint(grid);
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // Taken from the system palette as the grid's selection colour, so the test does not depend on
    // a fixed shade.
    const QColor highlight = Vcl::toQColor(Vcl::TColor::clHighlight);
    const auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
    struct Probe {
        const char *what;
        QPoint at;
        QColor color;
    };
    // The second and third cells start at x 100 and 200, and a check box begins 13 pixels right
    // and 66 down in its cell. The selected frame is probed at offsets 10 and 11 because it is
    // thicker than the plain one. The check mark's offset is also probed in unchecked item 0, to
    // show that the mark and not the box gives the colour.
    const Probe probes[] = {
        {"cell background", {3, 3}, white},
        {"unselected frame", {10, 40}, ShadeColor(black, white, 20)},
        {"unselected frame, right edge", {99, 40}, ShadeColor(black, white, 20)},
        {"unselected inside", {12, 12}, ShadeColor(black, white, 5)},
        {"selected frame", {100 + 11, 40}, ShadeColor(highlight, white, 100)},
        {"selected frame, outer pixel", {100 + 10, 40}, ShadeColor(highlight, white, 100)},
        {"selected inside", {100 + 13, 13}, ShadeColor(black, white, 10)},
        {"blank thumbnail", {55, 45}, white},
        {"unselected check box outline", {13, 70}, ShadeColor(black, white, 30)},
        {"selected check box outline", {113, 70}, ShadeColor(highlight, white, 100)},
        {"check box inside", {13 + 6, 66 + 3}, ShadeColor(black, white, 0)},
        {"check mark", {200 + 13 + 4, 66 + 7}, ShadeColor(black, white, 30)},
        {"no check mark", {13 + 4, 66 + 7}, ShadeColor(black, white, 0)},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        // Exact equality is right here: the cells are drawn shades and blank thumbnails, with no
        // JPEG loss to allow for.
        EXPECT_EQ(at(p.at.x(), p.at.y()), p.color);
    }
}
