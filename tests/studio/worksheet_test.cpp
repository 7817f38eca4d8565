// The worksheet: layout and mapping tables, the view it draws, and painting driven
// by mouse events (pen, fill, erase, axis lock, one snapshot per stroke).
#include "StudioFixtures.h"

#include "studio/FWorkSheet.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <gtest/gtest.h>

using kvtest::Mouse;
using kvtest::rgbAt;

namespace {

// Mask colours are plain 0xRRGGBB values without alpha. Code that sets pixels directly therefore
// adds 0xFF000000, and rgbAt results are compared without it.
const uint32_t kBlue = MaskColors[0];
const uint32_t kRed = MaskColors[2];

// 'client' is the space before scroll bars take their share and 'view' what is left after. Offsets
// are margins in view pixels, scroll positions are in picture pixels; on each axis a case has a
// margin or a scroll, not both.
struct LayoutCase {
    const char *name;
    QSize picture;
    int zoom;
    QSize client;
    QPoint scroll;
    // expected
    QSize view;
    QPoint offset;
    QPoint scrolled;
    QPoint maxScroll;
    bool vBar, hBar;
};

} // namespace

TEST(WorksheetLayout, Table)
{
    // In the sixth case 390 fits into 400, but the vertical bar leaves only 384, so a horizontal
    // bar follows and cuts the height to 484. The limits become 390 - 384 = 6 and 900 - 484 = 416,
    // and the requested scroll of 50 across is cut to 6. In the fifth case the centring uses the
    // narrowed view: (384 - 300) / 2 = 42.
    const LayoutCase cases[] = {
        {"800x600 at 25% is 200x150, centred", {800, 600}, 25, {1000, 700}, {0, 0},
         {1000, 700}, {400, 275}, {0, 0}, {0, 0}, false, false},
        {"scroll is dropped when everything fits", {800, 600}, 25, {1000, 700}, {50, 60},
         {1000, 700}, {400, 275}, {0, 0}, {0, 0}, false, false},
        {"100% in a smaller client: both bars, scroll clamped", {800, 600}, 100, {400, 300}, {1000, 1000},
         {384, 284}, {0, 0}, {416, 316}, {416, 316}, true, true},
        {"400% keeps a scroll within range", {800, 600}, 400, {1000, 700}, {100, 40},
         {984, 684}, {0, 0}, {100, 40}, {800 - 984 / 4, 600 - 684 / 4}, true, true},
        {"only too tall: vertical bar, centred across", {300, 900}, 100, {400, 500}, {7, 9},
         {384, 500}, {42, 0}, {0, 9}, {0, 400}, true, false},
        {"the vertical bar makes the horizontal one needed", {390, 900}, 100, {400, 500}, {50, 50},
         {384, 484}, {0, 0}, {6, 50}, {6, 416}, true, true},
        {"only too wide: horizontal bar", {900, 200}, 100, {400, 500}, {3, 3},
         {400, 484}, {0, 142}, {3, 0}, {500, 0}, false, true},
    };
    for (const LayoutCase &c : cases) {
        // The two 16s are the thickness of the scroll bars, fixed here so that the table does not
        // depend on the widget style.
        const TLayout l = computeLayout({c.picture, c.zoom, c.client, 16, 16, c.scroll.x(), c.scroll.y()});
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QSize(l.viewWidth, l.viewHeight), c.view);
        EXPECT_EQ(QPoint(l.offsetX, l.offsetY), c.offset);
        EXPECT_EQ(QPoint(l.scrollX, l.scrollY), c.scrolled);
        EXPECT_EQ(QPoint(l.maxScrollX, l.maxScrollY), c.maxScroll);
        EXPECT_EQ(l.vBar, c.vBar);
        EXPECT_EQ(l.hBar, c.hBar);
    }
}

TEST(WorksheetMapping, HalvesRoundToEven)
{
    // The result is (pos - offset) * 100 / zoom, rounded, plus scroll. At 400 % the positions 2,
    // 6, 10 and 14 give 0.5, 1.5, 2.5 and 3.5, which become 0, 2, 2 and 4. Left of the picture, 34
    // - 40 = -6 gives -1.5 and so -2.
    struct {
        int pos, offset, scroll, zoom, expected;
    } const cases[] = {
        {2, 0, 0, 400, 0},   {6, 0, 0, 400, 2},   {10, 0, 0, 400, 2},  {14, 0, 0, 400, 4},
        {1, 0, 0, 200, 0},   {3, 0, 0, 200, 2},   {5, 0, 10, 200, 12}, {41, 40, 0, 200, 0},
        {38, 40, 0, 400, 0}, {34, 40, 0, 400, -2}, {1, 0, 0, 25, 4},   {3, 0, 5, 100, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mapToPicture(c.pos, c.offset, c.scroll, c.zoom), c.expected)
            << c.pos << " " << c.offset << " " << c.scroll << " " << c.zoom;
}

TEST(WorksheetZoom, StepsAndLimits)
{
    // At a limit the step functions return their argument unchanged, and that is what ends these
    // loops.
    std::vector<int> up{25};
    while (zoomInStep(up.back()) != up.back())
        up.push_back(zoomInStep(up.back()));
    EXPECT_EQ(up, (std::vector<int>{25, 50, 75, 100, 200, 300, 400}));
    std::vector<int> down{400};
    while (zoomOutStep(down.back()) != down.back())
        down.push_back(zoomOutStep(down.back()));
    EXPECT_EQ(down, (std::vector<int>{400, 300, 200, 100, 75, 50, 25}));
    EXPECT_EQ(zoomInStep(400), 400);
    EXPECT_EQ(zoomOutStep(25), 25);
}

// The mask is combined with the picture bit by bit. For the blue channel 0x30, OR with 0xFF gives
// 0xFF and XOR gives 0xCF; a black mask pixel leaves the picture unchanged either way.
TEST(WorksheetView, PictureOrMaskXorWhenInvertedGreyMargins)
{
    QImage pic(4, 3, QImage::Format_RGB32);
    pic.fill(qRgb(0x10, 0x20, 0x30));
    QImage mask(4, 3, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.setPixel(1, 1, 0xFF000000u | kBlue);
    // 4x3 at 400% = 16x12 in a 40x30 view: offset (12, 9).
    const TLayout l = computeLayout({pic.size(), 400, {40, 30}, 16, 16, 0, 0});
    ASSERT_EQ(QPoint(l.offsetX, l.offsetY), QPoint(12, 9));
    QImage out(40, 30, QImage::Format_RGB32);
    TViewSource src{&pic, &mask, nullptr, false};
    RenderView(out, out.rect(), src, l, 400);
    EXPECT_EQ(rgbAt(out, 0, 0), kBackgroundColor & 0xFFFFFF);
    EXPECT_EQ(rgbAt(out, 11, 10), kBackgroundColor & 0xFFFFFF);
    EXPECT_EQ(rgbAt(out, 12, 9), 0x102030u);
    // Picture pixel (1, 1) covers view pixels 16..19 x 13..16.
    for (int y = 13; y < 17; ++y)
        for (int x = 16; x < 20; ++x)
            EXPECT_EQ(rgbAt(out, x, y), 0x1020FFu);
    EXPECT_EQ(rgbAt(out, 20, 13), 0x102030u);
    // The first view pixel beyond the picture's lower right corner: 12 + 16 = 28 and 9 + 12 = 21.
    EXPECT_EQ(rgbAt(out, 28, 21), kBackgroundColor & 0xFFFFFF);
    src.invert = true;
    RenderView(out, out.rect(), src, l, 400);
    EXPECT_EQ(rgbAt(out, 17, 14), 0x1020CFu);
    EXPECT_EQ(rgbAt(out, 12, 9), 0x102030u);
}

namespace {

// The worksheet works directly on 'project', whose mask the tests read after each stroke.
// 'project' is declared before 'ws' so that it is destroyed after the widget that points to it;
// 'mouse' points to 'ws' and comes later still.
class Worksheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::fillPlainProject(project, 300, 200);
        ws.resize(400, 300);
        ws.SetTool(TfmWorksheet::ToolPen, 2);
        ws.OnMaskChanged = [this] { ++maskChanged; };
        ws.OnErased = [this] { ++erased; };
        // Attaching the project stores the first snapshot but calls neither callback, so a test
        // starts with one history state and both counters at 0.
        ws.SetProject(&project);
    }
    // The window point over picture point (x, y) at the current zoom and scroll.
    QPoint at(int x, int y) const
    {
        // The inverse of mapToPicture. Below 100 % several picture points share one window point,
        // as the division drops the remainder: at 25 % the points 40 to 43 all land 10 pixels into
        // the picture, when nothing is scrolled.
        return {ws.OffsetX + (x - ws.ScrollX) * ws.Zoom / 100, ws.OffsetY + (y - ws.ScrollY) * ws.Zoom / 100};
    }
    TProject project;
    TfmWorksheet ws;
    Mouse mouse{&ws, Qt::NoButton};
    int maskChanged = 0;
    int erased = 0;
};

} // namespace

// The fixed seed repeats the same 60 strokes on each run. Smoothed pen edges or a blended fill
// would leave mixed colours, which the allowed set would catch.
TEST_F(Worksheet, RandomStrokesLeaveOnlyAreaColoursAndBlack)
{
    QRandomGenerator rng(42);
    const std::set<uint32_t> allowed{0u, MaskColors[0], MaskColors[1], MaskColors[2], MaskColors[3]};
    for (int i = 0; i < 60; ++i) {
        ws.AreaIndex = int(rng.bounded(4));
        ws.SetTool(rng.bounded(4) == 0 ? TfmWorksheet::ToolFill : TfmWorksheet::ToolPen, 1 + int(rng.bounded(12)));
        if (rng.bounded(5) == 0)
            ws.SetZoom(QList<int>{25, 50, 100, 200, 400}[rng.bounded(5)]);
        std::vector<QPoint> path;
        // Points run from -10 to 409 and from -10 to 309, so some strokes start, pass or end just
        // outside the 400 x 300 widget.
        for (int k = 0, n = 2 + int(rng.bounded(6)); k < n; ++k)
            path.push_back({int(rng.bounded(420)) - 10, int(rng.bounded(320)) - 10});
        mouse.stroke(path, rng.bounded(3) == 0 ? Qt::RightButton : Qt::LeftButton);
    }
    const std::set<uint32_t> seen = kvtest::valuesOf(project.Mask);
    for (uint32_t v : seen)
        EXPECT_TRUE(allowed.count(v)) << std::hex << v;
    // At least two area colours besides black must be left, otherwise a run that painted nothing
    // would pass.
    EXPECT_GT(seen.size(), 2u);
    EXPECT_FALSE(ws.LeftDown || ws.RightDown);
}

TEST_F(Worksheet, EachAreaPaintsItsColourAndTheRightButtonErases)
{
    EXPECT_EQ(AreaColor(0), 0x0000FFu);
    EXPECT_EQ(AreaColor(4), 0u);
    for (int k = 0; k < 4; ++k) {
        ws.AreaIndex = k;
        const int y = 20 + 40 * k;
        mouse.stroke({at(20, y), at(120, y)});
        EXPECT_EQ(rgbAt(project.Mask, 70, y), MaskColors[size_t(k)]) << k;
        // Ten rows below the line the mask is still black, so the stroke has not spread over the
        // area.
        EXPECT_EQ(rgbAt(project.Mask, 70, y + 10), 0u);
    }
    // Erase across all four lines.
    mouse.stroke({at(70, 5), at(70, 190)}, Qt::RightButton);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rgbAt(project.Mask, 70, 20 + 40 * k), 0u) << k;
    EXPECT_EQ(rgbAt(project.Mask, 30, 20), MaskColors[0]);
    // The callbacks count strokes, not what they hit: the one erasing stroke crosses four lines
    // and reports once. With the four painting strokes that makes five mask changes.
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(maskChanged, 5);
}

TEST_F(Worksheet, CtrlLocksTheAxisOfTheFirstMove)
{
    ws.SetTool(TfmWorksheet::ToolPen, 1); // 2 pixels wide
    ws.AreaIndex = 2;
    const QPoint press = at(100, 50);
    // First move (3, 8): vertical. Later moves far to the side stay on the press's x.
    mouse.stroke({press, press + QPoint(3, 8), press + QPoint(60, 70), press + QPoint(-40, 120)}, Qt::LeftButton,
                 Qt::ControlModifier);
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < project.Mask.height(); ++y)
        for (int x = 0; x < project.Mask.width(); ++x)
            if (rgbAt(project.Mask, x, y) != 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // The first move is 8 down and 3 across, so the stroke is locked to x = 100 although later
    // points lie at 160 and 60. The 2 pixel pen stays within 98 to 101, while y still follows the
    // mouse down to 50 + 120 = 170.
    EXPECT_GE(minX, 98);
    EXPECT_LE(maxX, 101);
    EXPECT_LE(minY, 51);
    EXPECT_GE(maxY, 169);
    EXPECT_EQ(rgbAt(project.Mask, 100, 120), kRed);

    // Without Ctrl the same moves leave the column.
    project.Mask.fill(Qt::black);
    mouse.stroke({press, press + QPoint(3, 8), press + QPoint(60, 70)});
    EXPECT_NE(rgbAt(project.Mask, 160, 120), 0u);
}

TEST_F(Worksheet, FillChangesOnlyTheConnectedRegion)
{
    // Two blue squares touching only at a corner, on black.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) {
            project.Mask.setPixel(x, y, 0xFF000000u | kBlue);
            project.Mask.setPixel(x + 20, y + 20, 0xFF000000u | kBlue);
        }
    // The squares were set straight in the mask, which the history does not notice. Starting it
    // again with this mask as its only state makes the count of 2 after the fill mean exactly one
    // new snapshot.
    ws.History.Clear();
    ws.SaveSnapshot();
    const QImage before = project.Mask.copy();
    ws.SetTool(TfmWorksheet::ToolFill, 2);
    ws.AreaIndex = 2;
    mouse.stroke({at(15, 15)});
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool first = x >= 10 && x < 30 && y >= 10 && y < 30;
            // (29, 29) and (30, 30) touch only diagonally, so the fill must spread across pixel
            // edges and not corners. ASSERT stops at the first wrong pixel instead of reporting up
            // to 60000 of them.
            ASSERT_EQ(rgbAt(project.Mask, x, y), first ? kRed : rgbAt(before, x, y)) << x << "," << y;
        }
    EXPECT_EQ(rgbAt(project.Mask, 30, 30), kBlue); // the diagonal neighbour
    EXPECT_EQ(ws.History.Count(), 2);

    // The right button fills black.
    mouse.stroke({at(20, 20)}, Qt::RightButton);
    EXPECT_EQ(rgbAt(project.Mask, 29, 29), 0u);
    EXPECT_EQ(rgbAt(project.Mask, 30, 30), kBlue);

    // Outside the picture (the grey margin at 25 %): nothing changes, no snapshot.
    ws.SetZoom(25);
    // Makes sure that the click at (2, 2) really falls on the margin.
    ASSERT_GT(ws.OffsetX, 5);
    const QImage kept = project.Mask.copy();
    const int snapshots = ws.History.Count();
    mouse.stroke({QPoint(2, 2)});
    EXPECT_EQ(project.Mask, kept);
    EXPECT_EQ(ws.History.Count(), snapshots);
}

TEST_F(Worksheet, PressesOnTheMarginAreNoEdits)
{
    // At 25 % the 300 x 200 picture is 75 x 50 in the middle of the 400 x 300 view.
    ws.SetZoom(25);
    ASSERT_GT(ws.OffsetX, 100);
    ASSERT_GT(ws.OffsetY, 100);
    ws.SetTool(TfmWorksheet::ToolPen, 4);
    mouse.stroke({at(40, 40), at(200, 120)});
    const QImage painted = project.Mask.copy();
    // The mask must hold something besides one colour; on a blank mask the stray erasing presses
    // below could not show any damage.
    ASSERT_NE(kvtest::valuesOf(painted).size(), 1u);
    ASSERT_EQ(ws.History.Count(), 2);
    ASSERT_EQ(maskChanged, 1);

    // Four stray presses and a drag on the margin, with either button and tool.
    struct Stray {
        const char *name;
        int tool;
        Qt::MouseButton button;
        std::vector<QPoint> path;
    } const strays[] = {
        {"pen click", TfmWorksheet::ToolPen, Qt::LeftButton, {QPoint(5, 5)}},
        {"erase click", TfmWorksheet::ToolPen, Qt::RightButton, {QPoint(390, 290)}},
        {"fill click", TfmWorksheet::ToolFill, Qt::LeftButton, {QPoint(10, 150)}},
        {"erasing fill", TfmWorksheet::ToolFill, Qt::RightButton, {QPoint(200, 10)}},
        {"drag around the picture", TfmWorksheet::ToolPen, Qt::LeftButton,
         {QPoint(5, 5), QPoint(395, 5), QPoint(395, 295), QPoint(5, 295)}},
    };
    // A press that reaches no mask pixel must leave no trace: no snapshot, no callback. The button
    // state still has to be reset on release, or the next plain move would go on painting.
    for (const Stray &s : strays) {
        SCOPED_TRACE(s.name);
        ws.SetTool(s.tool, 4);
        mouse.stroke(s.path, s.button);
        EXPECT_EQ(project.Mask, painted);
        EXPECT_EQ(ws.History.Count(), 2);
        EXPECT_EQ(maskChanged, 1);
        EXPECT_EQ(erased, 0);
        EXPECT_FALSE(ws.LeftDown || ws.RightDown);
    }
    // The stroke is still the one step to undo.
    ws.Undo();
    // Had a stray press stored a snapshot of the unchanged mask, this single Undo would give back
    // the painted picture and not the blank one.
    EXPECT_EQ(kvtest::valuesOf(project.Mask), std::set<uint32_t>{0u});
    ws.Redo();
    EXPECT_EQ(project.Mask, painted);

    // A stroke beside the picture whose pen reaches into it paints, and is an edit; so
    // is a stroke that starts on the margin and enters the picture.
    ws.SetTool(TfmWorksheet::ToolPen, 8);
    ws.AreaIndex = 3;
    // One view pixel left of the picture is picture x = -4 at 25 %, and 25 rows down is y = 100.
    // The pen's centre stays outside, but its width covers column 0, so what counts is the pixels
    // reached and not where the mouse is.
    mouse.stroke({QPoint(ws.OffsetX - 1, ws.OffsetY + 25), QPoint(ws.OffsetX - 1, ws.OffsetY + 26)});
    EXPECT_EQ(rgbAt(project.Mask, 0, 100), MaskColors[3]);
    EXPECT_EQ(ws.History.Count(), 3);
    EXPECT_EQ(maskChanged, 2);
    mouse.stroke({QPoint(5, 5), at(150, 100)}, Qt::RightButton);
    EXPECT_EQ(ws.History.Count(), 4);
    EXPECT_EQ(maskChanged, 3);
    EXPECT_EQ(erased, 1);
}

TEST_F(Worksheet, OneStrokeOneSnapshotOneNotification)
{
    ASSERT_EQ(ws.History.Count(), 1);
    EXPECT_FALSE(ws.History.CanUndo());
    mouse.press(at(50, 50));
    mouse.move(at(60, 55));
    mouse.move(at(90, 80));
    // Press and moves belong to one open stroke. The snapshot and the callback wait for the
    // release, so Undo takes back the whole stroke and not single mouse moves.
    EXPECT_EQ(ws.History.Count(), 1);
    EXPECT_EQ(maskChanged, 0);
    mouse.release(at(90, 80));
    EXPECT_EQ(ws.History.Count(), 2);
    EXPECT_EQ(maskChanged, 1);
    EXPECT_EQ(erased, 0);
    EXPECT_TRUE(ws.History.CanUndo());

    // Undo brings back the mask as shown, Redo the stroke.
    const QImage stroke = project.Mask.copy();
    ws.Undo();
    // The snapshot is taken after painting, so the newest state is the stroke itself and Undo goes
    // to the one before it, the blank mask stored when the project was attached.
    EXPECT_EQ(kvtest::valuesOf(project.Mask), std::set<uint32_t>{0u});
    ws.Redo();
    EXPECT_EQ(project.Mask, stroke);

    // A move without a button paints nothing.
    mouse.move(at(10, 150));
    EXPECT_EQ(rgbAt(project.Mask, 10, 150), 0u);
    EXPECT_EQ(ws.History.Count(), 2);
}

TEST_F(Worksheet, PaintsTheProjectsMaskInPlaceAndShowsIt)
{
    // constBits does not detach the image, so the address is that of the project's own pixels. A
    // worksheet painting on a copy would leave them black, and a detach would change the address.
    const uchar *bits = project.Mask.constBits();
    ws.AreaIndex = 0;
    mouse.stroke({at(40, 40), at(80, 40)});
    EXPECT_EQ(project.Mask.constBits(), bits);
    EXPECT_EQ(rgbAt(project.Mask, 60, 40), kBlue);
    // The back buffer shows picture OR mask there.
    const QPoint v = at(60, 40);
    // The back buffer is addressed in window coordinates, the picture in its own, hence the two
    // different points.
    EXPECT_EQ(rgbAt(ws.BackBuffer, v.x(), v.y()), (project.Picture.pixel(60, 40) | kBlue) & 0xFFFFFF);
}

TEST_F(Worksheet, NoProjectNoPainting)
{
    ws.DetachProject();
    const QImage before = project.Mask.copy();
    mouse.stroke({QPoint(10, 10), QPoint(50, 50)});
    EXPECT_EQ(project.Mask, before);
    EXPECT_EQ(maskChanged, 0);
    // isVisibleTo tells whether the bar would show if 'ws' were shown. The fixture does not show
    // the widget, so isVisible would be false in any case.
    EXPECT_FALSE(ws.sbVert->isVisibleTo(&ws));
}

TEST_F(Worksheet, ZoomedInScrollsAndMapsThroughTheScroll)
{
    ws.SetZoom(400);
    // At 400 % the picture is 1200 x 800 in a 400 x 300 widget, so it needs both scroll bars.
    EXPECT_TRUE(ws.sbVert->isVisibleTo(&ws));
    EXPECT_TRUE(ws.pnlBottom->isVisibleTo(&ws));
    ws.ScrollTo(100, 60);
    EXPECT_EQ(ws.sbHorz->value(), 100);
    EXPECT_EQ(ws.WindowToPicture(0, 0), QPoint(100, 60));
    // The scroll is in picture pixels: 40 / 4 + 100 = 110 and 20 / 4 + 60 = 65, with no margin to
    // take off.
    EXPECT_EQ(ws.WindowToPicture(40, 20), QPoint(110, 65));
    ws.ScrollTo(100000, -5); // kept within the bars' range
    EXPECT_EQ(ws.ScrollX, ws.sbHorz->maximum());
    EXPECT_EQ(ws.ScrollY, 0);
}
