// The selection frame: its arithmetic (snapping, flipping, outline and handle places,
// the drag table of the eight handles) and its widgets (where the handles live, which
// mouse buttons act, what a drag does to the control).
#include "designer/uSelection.h"
#include "platform/vcl/VclControls.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The cases imply a grid of 8 pixels. A tie goes to the even multiple: 12 is 1.5 steps and becomes
// 16, while 20 is 2.5 steps and also becomes 16. Plain rounding up would give 24 for the latter.
TEST(ResizerGeometry, SnapsToTheNearestGridLineHalvesToEven)
{
    TResizerGeometry g;
    const struct {
        int in, out;
    } cases[] = {{4, 0}, {12, 16}, {20, 16}, {-4, 0}, {3, 0}, {5, 8}, {28, 32}, {-12, -16}, {-13, -16}};
    for (const auto &c : cases) {
        int a = c.in;
        int b = c.in;
        // Both arguments are changed in place. Passing the same number twice shows that the two
        // coordinates follow the same rule.
        g.SnapToGrid(a, b);
        EXPECT_EQ(a, c.out) << c.in;
        EXPECT_EQ(b, c.out) << c.in;
    }
}

TEST(ResizerGeometry, FrameFlipsNegativeSizesThenSnaps)
{
    TResizerGeometry g;
    g.Snap = true;
    g.SetFrame(13, 21, 50, 30);
    // Position and size are snapped separately, not the far edges. The bottom edge 21 + 30 = 51
    // would snap to 48 and leave a height of 24, but the height 30 itself snaps to 32.
    EXPECT_EQ(g.Frame, QRect(16, 24, 48, 32));
    // Flipped first: (63, 51, -50, -30) is the same area.
    g.SetFrame(63, 51, -50, -30);
    // The order matters here. Snapping first would turn (63, 51, -50, -30) into (64, 48, -48,
    // -32), which flips to a top of 16 instead of 24.
    EXPECT_EQ(g.Frame, QRect(16, 24, 48, 32));
    g.Snap = false;
    g.SetFrame(63, 51, -50, -30);
    EXPECT_EQ(g.Frame, QRect(13, 21, 50, 30));
}

TEST(ResizerGeometry, OutlineAndHandlesSurroundTheFrame)
{
    TResizerGeometry g;
    g.SetFrame(16, 24, 48, 32);
    const std::array<QRect, 4> bars = {QRect(16, 24, 2, 34), QRect(16, 24, 50, 2), QRect(64, 24, 2, 34),
                                       QRect(16, 56, 50, 2)};
    // The order is left, top, right, bottom, each bar 2 pixels thick. The right bar starts at 16 +
    // 48 = 64, just outside the frame, and the lengths 34 and 50 are the frame's size plus one
    // thickness, so the corners are closed.
    EXPECT_EQ(g.Bars, bars);
    // Handles around (14, 22, 46, 30).
    const std::array<QRect, 8> handles = {QRect(14, 22, 6, 6), QRect(37, 22, 6, 6), QRect(60, 22, 6, 6),
                                          QRect(60, 37, 6, 6), QRect(60, 52, 6, 6), QRect(37, 52, 6, 6),
                                          QRect(14, 52, 6, 6), QRect(14, 37, 6, 6)};
    // The array runs clockwise from the top left corner, so handle number n is at index n - 1. The
    // middle ones are at 14 + 46 / 2 = 37 across and 22 + 30 / 2 = 37 down.
    EXPECT_EQ(g.Handles, handles);
    // Halving truncates towards zero, also for the negative span of a tiny frame
    // (-3 div 2 is -1, not -2).
    const auto tiny = TResizerGeometry::PlaceHandles(8, 8, -3, -3);
    // Index 1 is the top middle handle, at 8 + (-1) = 7 across. Index 7 is the left middle one,
    // with the same sum going down.
    EXPECT_EQ(tiny[1].topLeft(), QPoint(7, 8));
    EXPECT_EQ(tiny[7].topLeft(), QPoint(8, 7));
}

// Each handle dragged from a frame of (100, 100, 40, 30): a small drag and one across
// the opposite edge, which flips the frame.
struct DragCase {
    // Counted from 1, clockwise from the top left corner: odd numbers are corners, even numbers
    // are edges.
    int handle;
    // The distance from the point of the press, not a position.
    QPoint drag;
    QRect frame;
};
// Handle 1 dragged by (60, 50) puts the left edge at 160 with width 40 - 60 = -20, which flips to
// 140 and 20. The top goes to 150 with height -20, which flips to 130 and 20. Handles 2 and 6
// ignore the horizontal part of a drag, 4 and 8 the vertical part.
const DragCase kDrags[] = {
    {1, {10, 5}, {110, 105, 30, 25}}, {1, {60, 50}, {140, 130, 20, 20}},
    {2, {10, 5}, {100, 105, 40, 25}}, {2, {0, 40}, {100, 130, 40, 10}},
    {3, {10, 5}, {100, 105, 50, 25}}, {3, {-50, 0}, {90, 100, 10, 30}},
    {4, {10, 5}, {100, 100, 50, 30}}, {4, {-45, 0}, {95, 100, 5, 30}},
    {5, {10, 5}, {100, 100, 50, 35}}, {5, {-50, -40}, {90, 90, 10, 10}},
    {6, {10, 5}, {100, 100, 40, 35}}, {6, {0, -35}, {100, 95, 40, 5}},
    {7, {10, 5}, {110, 100, 30, 35}}, {7, {50, 0}, {140, 100, 10, 30}},
    {8, {10, 5}, {110, 100, 30, 30}}, {8, {45, 0}, {140, 100, 5, 30}},
};

// A window with a panel and a label, and the resizer on the window.
struct Surface {
    // Declared before the resizer, so it is destroyed after it: the resizer is built on this
    // window and must go first.
    TForm window;
    TPanel *panel;
    TLabel *label;
    std::unique_ptr<TResizer> resizer;
    Surface()
    {
        window.resize(400, 300);
        panel = new TPanel;
        panel->setOwner(&window);
        panel->setParentComponent(&window);
        panel->setBounds(200, 150, 120, 80);
        label = new TLabel;
        // Switched off before the bounds are set, because the tests compare the exact 40 by 30
        // size, which a label fitting itself to its text would not keep.
        label->setAutoSize(false);
        label->setOwner(&window);
        label->setParentComponent(&window);
        label->setBounds(100, 100, 40, 30);
        resizer = std::make_unique<TResizer>(&window);
        // Child widgets report themselves visible only inside a shown window, and a later test
        // checks that of a handle.
        window.show();
    }
};

TEST(Resizer, EachHandleDragsItsEdgesAndTheControlTakesTheFlippedFrame)
{
    for (const DragCase &c : kDrags) {
        // A fresh surface for each case, because a finished drag leaves the label at its new
        // bounds while the table counts from (100, 100, 40, 30).
        Surface s;
        s.resizer->Select(s.label);
        // The press is far from the label on purpose: only the distance moved since the press may
        // count.
        const QPoint start(500, 500);
        s.resizer->HandleMouseDown(c.handle, Qt::LeftButton, start);
        EXPECT_TRUE(s.resizer->OutlineShown);
        EXPECT_FALSE(s.resizer->HandlesShown);
        s.resizer->HandleMouseMove(c.handle, start + c.drag);
        EXPECT_EQ(s.resizer->Geometry.Frame, c.frame) << "handle " << c.handle;
        // Only the outline moves while dragging.
        EXPECT_EQ(s.label->geometry(), QRect(100, 100, 40, 30)) << "handle " << c.handle;
        // The release hands the outline's frame to the control and brings the handles back.
        s.resizer->HandleMouseUp(c.handle, Qt::LeftButton);
        EXPECT_EQ(s.label->geometry(), c.frame) << "handle " << c.handle;
        EXPECT_TRUE(s.resizer->HandlesShown);
        EXPECT_FALSE(s.resizer->Resizing);
    }
}

TEST(Resizer, HandleWidgetsAnswerTheMouse)
{
    Surface s;
    s.resizer->Select(s.label);
    QWidget *h5 = s.resizer->handle(5);
    ASSERT_TRUE(h5->isVisible());
    // The same drag as the first table row of handle 5, but sent through the widget's own mouse
    // events. From (3, 3) to (13, 8) is (10, 5), so 40 by 30 becomes 50 by 35.
    QTest::mousePress(h5, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(h5, QPoint(13, 8));
    QTest::mouseRelease(h5, Qt::LeftButton, {}, QPoint(13, 8));
    EXPECT_EQ(s.label->geometry(), QRect(100, 100, 50, 35));
}

TEST(Resizer, RightButtonStartsNeitherResizingNorMoving)
{
    Surface s;
    s.resizer->Select(s.label);
    QTest::mousePress(s.resizer->handle(5), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_FALSE(s.resizer->Resizing);
    // A move without an accepted press must be ignored. If the right button had started a resize,
    // this point would stretch the frame far beyond the label.
    s.resizer->HandleMouseMove(5, QPoint(900, 900));
    QTest::mouseRelease(s.resizer->handle(5), Qt::RightButton, {}, QPoint(3, 3));
    s.resizer->ControlMouseDown(Qt::RightButton, QPoint(10, 10));
    EXPECT_FALSE(s.resizer->Moving);
    s.resizer->ControlMouseMove(QPoint(90, 90));
    s.resizer->ControlMouseUp(Qt::RightButton);
    EXPECT_EQ(s.label->geometry(), QRect(100, 100, 40, 30));
    EXPECT_TRUE(s.resizer->HandlesShown);
}

TEST(Resizer, MovingFollowsTheMouseAndAClickWithSnapSnapsTheControl)
{
    Surface s;
    s.resizer->Select(s.label);
    s.resizer->ControlMouseDown(Qt::LeftButton, QPoint(300, 300));
    // The mouse went by (17, -10), so the label goes from (100, 100) to (117, 90). Unlike a
    // resize, a move shifts the control at once, before the release.
    s.resizer->ControlMouseMove(QPoint(317, 290));
    EXPECT_EQ(s.label->pos(), QPoint(117, 90));
    EXPECT_EQ(s.resizer->Geometry.Frame, QRect(117, 90, 40, 30));
    s.resizer->ControlMouseUp(Qt::LeftButton);
    EXPECT_EQ(s.label->geometry(), QRect(117, 90, 40, 30));
    EXPECT_FALSE(s.resizer->Moving);

    s.label->setBounds(13, 21, 50, 30);
    s.resizer->SetSnap(true);
    // The label was moved directly, so the resizer must read its bounds again, or the click would
    // work on the old frame.
    s.resizer->Reselect();
    s.resizer->ControlMouseDown(Qt::LeftButton, QPoint(300, 300));
    // There was no move in between: press and release alone are enough to snap both place and
    // size.
    s.resizer->ControlMouseUp(Qt::LeftButton);
    EXPECT_EQ(s.label->geometry(), QRect(16, 24, 48, 32));
}

TEST(Resizer, HandlesLiveInTheControlsContainerAndGoHomeOnDeselection)
{
    Surface s;
    auto *inner = new TLabel;
    inner->setAutoSize(false);
    inner->setOwner(&s.window);
    // Owner and parent differ on purpose. The frame has to follow the parent, since the control's
    // coordinates are relative to it.
    inner->setParentComponent(s.panel);
    inner->setBounds(0, 0, 30, 20);
    s.resizer->Select(inner);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(s.resizer->handle(i)->parentWidget(), s.panel) << i;
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(s.resizer->bar(i)->parentWidget(), s.panel) << i;
    // Handle 1 sits at (-2, -2): the panel clips it to its inner 4 x 4 pixels.
    EXPECT_EQ(s.resizer->handle(1)->visibleRegion().boundingRect(), QRect(2, 2, 4, 4));

    // Selecting the window itself frames nothing, and the frame returns to the window.
    s.resizer->Select(&s.window);
    EXPECT_EQ(s.resizer->Control(), nullptr);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(s.resizer->handle(i)->parentWidget(), &s.window) << i;
        // The window itself is still shown, so this means that the handles were hidden.
        EXPECT_FALSE(s.resizer->handle(i)->isVisible()) << i;
    }
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(s.resizer->bar(i)->parentWidget(), &s.window) << i;
}

TEST(Resizer, SelectingTheSelectedControlAgainChangesNothing)
{
    Surface s;
    s.resizer->Select(s.label);
    s.label->setBounds(0, 0, 10, 10);
    s.resizer->Select(s.label);
    // The frame still has the old bounds, because selecting the same control again does not read
    // them. Code that changes a selected control's bounds directly has to call Reselect, as below.
    EXPECT_EQ(s.resizer->Geometry.Frame, QRect(100, 100, 40, 30));
    s.resizer->Reselect();
    EXPECT_EQ(s.resizer->Geometry.Frame, QRect(0, 0, 10, 10));
}

} // namespace
