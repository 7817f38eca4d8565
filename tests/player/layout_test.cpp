// Frame sizes and positions of the player window.
#include "engine/uScrLayout.h"

#include <gtest/gtest.h>

TEST(ScrLayout, PictureTargetSizeRows)
{
    const QSize screen(1920, 1080);
    EXPECT_EQ(PictureTargetSize(true, false, 0, screen), QSize(1024, 768));
    EXPECT_EQ(PictureTargetSize(true, true, 1, screen), QSize(800, 600));
    EXPECT_EQ(PictureTargetSize(true, true, 2, screen), QSize(640, 480));
    EXPECT_EQ(PictureTargetSize(true, true, 3, screen), std::nullopt);
    EXPECT_EQ(PictureTargetSize(true, true, -1, screen), std::nullopt);
    EXPECT_EQ(PictureTargetSize(false, true, 0, screen), screen);
    EXPECT_EQ(PictureTargetSize(false, false, 0, screen), std::nullopt);
}

TEST(ScrLayout, FramePositionRows)
{
    const QSize screen(1920, 1080);
    struct Row {
        bool stretch, keep;
        QSize frame;
        QPoint pos;
    } rows[] = {
        {false, false, {800, 600}, {560, 240}},   // actual size: centred
        {false, true, {801, 601}, {559, 239}},    // truncating division
        {false, false, {2500, 1501}, {-290, -210}}, // larger than the screen: cut on all sides
        {true, true, {1440, 1080}, {240, 0}},     // full screen, keep aspect: centred
        {true, false, {1920, 1080}, {0, 0}},      // full screen stretched
        {true, false, {1000, 500}, {0, 0}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(FramePosition(r.stretch, r.keep, screen, r.frame), r.pos)
            << r.frame.width() << "x" << r.frame.height();
}

TEST(ScrLayout, ScaledDisplayRows)
{
    const QSize screen(1920, 1080);
    // An image-quality frame fills the screen, keeping its proportions when asked.
    EXPECT_EQ(DisplayTargetRect({1024, 768}, screen, true, true), QRect(240, 0, 1440, 1080));
    EXPECT_EQ(DisplayTargetRect({1024, 576}, screen, true, true), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(DisplayTargetRect({1024, 768}, screen, true, false), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(DisplayTargetRect({800, 200}, screen, true, true), QRect(0, 300, 1920, 480));
    // Any other frame is shown at its own size, centred.
    EXPECT_EQ(DisplayTargetRect({640, 480}, screen, false, true), QRect(640, 300, 640, 480));
    EXPECT_EQ(DisplayTargetRect({3000, 2000}, screen, false, false), QRect(-540, -460, 3000, 2000));
}
