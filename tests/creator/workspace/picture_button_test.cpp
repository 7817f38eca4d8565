// The creator's picture button: colour arithmetic, which look is drawn where, the
// two-step shadow, the accelerator and a button without picture.
#include "creator/workspace/uMyButton2.h"
#include "engine/uGraphicUtil.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

Vcl::TColor rgb(int r, int g, int b)
{
    return Vcl::TColor(r | g << 8 | b << 16);
}

// A picture of 'size' with a filled square of 'colour' at (x, y), the rest see-through.
QImage figure(QSize size, QRect square, QColor colour)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(square, colour);
    return img;
}

} // namespace

TEST(PictureButton, ColourArithmetic)
{
    EXPECT_EQ(BlendColor(Vcl::TColor::clBlack, Vcl::TColor::clWhite, 80), rgb(51, 51, 51));
    // A white tint or a strength of 0 leaves every pixel as it is.
    const QRgb pixels[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(12, 200, 99), qRgb(255, 0, 128)};
    for (QRgb px : pixels) {
        EXPECT_EQ(TMyButton2::TintPixel(Vcl::TColor::clWhite, px, 70) & 0xFFFFFFu, px & 0xFFFFFFu);
        EXPECT_EQ(TMyButton2::TintPixel(rgb(10, 20, 30), px, 0) & 0xFFFFFFu, px & 0xFFFFFFu);
    }
    // 50 % of a black tint halves the brightness left.
    EXPECT_EQ(TMyButton2::TintPixel(Vcl::TColor::clBlack, qRgb(200, 100, 0), 50) & 0xFFFFFFu,
              qRgb(73, 0, 0) & 0xFFFFFFu);

    // A whole button at intensity 0 keeps its picture's colours; the key stays.
    TMyButton2 button;
    button.SetShadow(false);
    button.SetColor(Vcl::TColor::clRed);
    button.SetIntensity(0);
    button.SetImage(figure(QSize(4, 4), QRect(1, 1, 2, 2), QColor(10, 100, 200)));
    EXPECT_EQ(button.size(), QSize(6, 6));
    EXPECT_EQ(button.NormalImage().pixel(1, 1) & 0xFFFFFFu, qRgb(10, 100, 200) & 0xFFFFFFu);
    EXPECT_EQ(button.NormalImage().pixel(0, 5) & 0xFFFFFFu, 0xFF00FFu);
    // The pressed look is shifted by one pixel.
    button.SetHoverIntensity(0);
    EXPECT_EQ(button.PressedImage().pixel(2, 2) & 0xFFFFFFu, qRgb(10, 100, 200) & 0xFFFFFFu);
    EXPECT_EQ(button.PressedImage().pixel(1, 1) & 0xFFFFFFu, 0xFF00FFu);
}

TEST(PictureButton, LookAndOffsets)
{
    struct Row {
        bool shadow, enabled, inside, pressed, down;
        TMyButton2::Look look;
        QPoint image;
        int caption;
    };
    using L = TMyButton2::Look;
    const Row rows[] = {
        {true, true, false, false, false, L::Normal, {0, 0}, 0},
        {false, true, false, false, false, L::Normal, {2, 2}, 0},
        {true, true, true, false, false, L::Hover, {0, 0}, 0},
        {false, true, true, false, false, L::Hover, {0, 0}, 0},
        {true, true, true, true, false, L::Pressed, {0, 0}, 1},
        {false, true, false, true, false, L::Normal, {2, 2}, 0}, // pressed, mouse gone
        {true, true, false, false, true, L::Pressed, {0, 0}, 1},  // down, mouse away
        {false, true, true, false, true, L::Pressed, {0, 0}, 1},  // down, mouse over
        {true, false, true, true, true, L::Disabled, {0, 0}, 0},
        {false, false, false, false, false, L::Disabled, {0, 0}, 0},
    };
    int i = 0;
    for (const Row &r : rows) {
        QWidget host;
        auto *b = new TMyButton2(&host);
        b->SetShadow(r.shadow);
        b->SetImage(figure(QSize(8, 8), QRect(2, 2, 4, 4), Qt::black));
        b->SetDown(r.down);
        host.show();
        if (r.inside || r.pressed) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), b->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(b, &press);
            if (!r.inside) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(b, &leave);
            }
            if (!r.pressed) {
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), b->mapToGlobal(QPointF(30, 30)),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(b, &release);
            }
        }
        b->setEnabled(r.enabled);
        EXPECT_EQ(b->CurrentLook(), r.look) << "row " << i;
        EXPECT_EQ(b->ImageOffset(), r.image) << "row " << i;
        EXPECT_EQ(b->CaptionOffset(), r.caption) << "row " << i;
        ++i;
    }
}

TEST(PictureButton, TwoStepShadowOfASmallFigure)
{
    // A 3 x 3 red square at (1, 1) of a 4 x 4 picture; shadow colour white on black:
    // the step two pixels out is BlendColor(white, black, 80) = 204, the step one
    // pixel out BlendColor(white, black, 60) = 153.
    TMyButton2 button;
    button.SetIntensity(0);
    button.SetShadowColor(Vcl::TColor::clWhite);
    button.SetShadowBackColor(Vcl::TColor::clBlack);
    button.SetImage(figure(QSize(4, 4), QRect(1, 1, 3, 3), Qt::red));
    const QImage &img = button.NormalImage();
    ASSERT_EQ(img.size(), QSize(6, 6));
    const QRgb red = 0xFF0000u, near = 0x999999u, far = 0xCCCCCCu, ground = 0xFF00FFu;
    const QRgb expected[6][6] = {
        {ground, ground, ground, ground, ground, ground},
        {ground, red, red, red, ground, ground},
        {ground, red, red, red, near, ground},
        {ground, red, red, red, near, far},
        {ground, ground, near, near, near, far},
        {ground, ground, ground, far, far, far},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(img.pixel(x, y) & 0xFFFFFFu, expected[y][x]) << x << "," << y;
    // The hover look always has the shadow; the pressed look never.
    button.SetShadow(false);
    EXPECT_EQ(button.NormalImage().pixel(4, 4) & 0xFFFFFFu, ground);
    EXPECT_EQ(button.HoverImage().pixel(4, 4) & 0xFFFFFFu, near);
    EXPECT_EQ(button.PressedImage().pixel(5, 5) & 0xFFFFFFu, ground);
}

TEST(PictureButton, EmptyPicturePaintsNothingAndCaptionDarkens)
{
    QWidget host;
    host.resize(60, 40);
    auto *b = new TMyButton2(&host);
    b->resize(40, 30);
    b->SetCaption(QStringLiteral("&Go"));
    host.show();
    QImage canvas(b->size(), QImage::Format_RGB32);
    canvas.fill(qRgb(1, 2, 3));
    b->render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            ASSERT_EQ(canvas.pixel(x, y), qRgb(1, 2, 3));

    // With a white picture the caption's text darkens it and nothing else changes.
    QImage white(38, 28, QImage::Format_RGB32);
    white.fill(Qt::white);
    b->SetShadow(false);
    b->SetImage(white);
    QImage painted(b->size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    b->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    int dark = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            dark += qGray(painted.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);

    // The marked letter clicks the button; another letter does not.
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    EXPECT_FALSE(b->DialogChar(u'x'));
    EXPECT_TRUE(b->DialogChar(u'g'));
    b->setEnabled(false);
    EXPECT_FALSE(b->DialogChar(u'G'));
    EXPECT_EQ(clicks, 1);
}
