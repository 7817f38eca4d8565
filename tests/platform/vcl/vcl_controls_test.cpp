// Behaviour of the stock control stand-ins and their property values.
#include "platform/core/Error.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/VclControls.h"

#include <QBuffer>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <climits>
#include <memory>

TEST(VclColors, IdentifiersValuesAndScreenColours)
{
    // For rejected text, with ok false, the value and the written form are placeholders that the
    // loop does not compare.
    struct Case {
        const char *text;
        bool ok;
        qint32 value;
        const char *written;
    };
    // Names are matched without regard to case but written in their usual spelling. Screen colours
    // have FF in the top byte and an index in the lowest, so clBtnFace is FF00000F, the same
    // number as -16777201. A value without a name is written as eight hexadecimal digits: 33023
    // becomes $000080FF.
    const Case cases[] = {
        {"clRed", true, 0x0000FF, "clRed"},
        {"CLRED", true, 0x0000FF, "clRed"},
        {"clBtnFace", true, qint32(0xFF00000F), "clBtnFace"},
        {"clInfoBk", true, qint32(0xFF000018), "clInfoBk"},
        {"clScrollBar", true, qint32(0xFF000000), "clScrollBar"},
        {"clNone", true, 0x1FFFFFFF, "clNone"},
        {"33023", true, 33023, "$000080FF"},
        {"$00C0DCC0", true, 0xC0DCC0, "$00C0DCC0"},
        {"-16777201", true, qint32(0xFF00000F), "clBtnFace"},
        {"red", false, 0, ""},
        {"clMoneyGreen", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const Vcl::TColor color = Vcl::stringToColor(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(qint32(color), c.value);
        EXPECT_EQ(Vcl::colorToString(color), QString::fromLatin1(c.written));
    }
    // Red is in the lowest byte, the reverse of the usual RGB order: 0080FF has red FF, green 80
    // and blue 00, which is 255, 128, 0.
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor(0x0080FF)), QColor(255, 128, 0));
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor::clWindow), QColor(Qt::white));
    // The absence of a colour has to become full transparency, not some opaque colour.
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor::clNone).alpha(), 0);
}

TEST(VclControls, AlignedControlsShareTheClientAreaInsideTheBevels)
{
    TPanel panel;
    panel.resize(200, 100); // raised outer bevel of 1 pixel
    auto *top = new TLabel(&panel);
    // With automatic sizing on, the label would set its own height from its text, and the 20
    // pixels expected below would not hold.
    top->setAutoSize(false);
    top->setHeight(20);
    top->setAlign(Vcl::TAlign::alTop);
    auto *left = new TPanel(&panel);
    left->setWidth(30);
    left->setAlign(Vcl::TAlign::alLeft);
    auto *client = new TPanel(&panel);
    client->setAlign(Vcl::TAlign::alClient);
    // The bevel leaves 198 x 98 pixels from (1, 1). The top control takes the full width and 20
    // rows, the left one takes 30 columns of the 78 rows below, and the client gets the remaining
    // 198 - 30 = 168 columns.
    EXPECT_EQ(top->geometry(), QRect(1, 1, 198, 20));
    EXPECT_EQ(left->geometry(), QRect(1, 21, 30, 78));
    EXPECT_EQ(client->geometry(), QRect(31, 21, 168, 78));
    panel.setWidth(300);
    // A new width lays the children out again at once, without an event loop: 300 - 2 - 30 = 268.
    EXPECT_EQ(client->geometry(), QRect(31, 21, 268, 78));
    panel.setBevelInner(Vcl::TBevelCut::bvLowered);
    // The inner bevel adds a second pixel on each side, so the top control moves to (2, 2) and is
    // 300 - 4 = 296 wide.
    EXPECT_EQ(top->geometry(), QRect(2, 2, 296, 20));
}

TEST(VclControls, PagesKeepTheirOrderAndTheTabsFollow)
{
    TPageControl pc;
    auto *a = new TTabSheet;
    a->setCaption(QStringLiteral("A"));
    a->setPageControl(&pc);
    auto *b = new TTabSheet;
    b->setCaption(QStringLiteral("B"));
    b->setPageControl(&pc);
    auto *c = new TTabSheet;
    c->setCaption(QStringLiteral("C"));
    c->setPageControl(&pc);
    EXPECT_EQ(pc.activePage(), a); // the first page inserted
    // The order becomes C, A, B; the tab bar and the page indexes must both follow.
    c->setPageIndex(0);
    EXPECT_EQ(pc.tabBar()->tabText(0), QStringLiteral("C"));
    EXPECT_EQ(a->getPageIndex(), 1);
    pc.tabBar()->setCurrentIndex(2); // the user picks B
    EXPECT_EQ(pc.activePage(), b);
    // The page control is never shown, so isVisible() would be false for each page; isHidden()
    // tells which one was hidden on purpose.
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(a->isHidden());
    b->setTabVisible(false);
    // Hiding a tab removes it from the bar, but the page still belongs to the control: after the
    // deletion below two pages are left, not one.
    EXPECT_EQ(pc.tabBar()->count(), 2);
    delete b; // a freed page leaves the control
    EXPECT_EQ(pc.pageCount(), 2);
    // The active page must not go on pointing at the deleted one. It is checked after both steps,
    // the hidden tab and the deletion.
    EXPECT_EQ(pc.activePage(), c);
}

TEST(VclControls, PicturesKeepTheirClassAndData)
{
    QTemporaryDir dir;
    // Unequal sides make a swap of width and height visible.
    QImage img(10, 7, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    const QString jpg = dir.filePath(QStringLiteral("p.jpg"));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(jpg, "JPEG"));
    ASSERT_TRUE(img.save(png, "PNG"));

    TPicture pic;
    pic.loadFromFile(jpg);
    EXPECT_EQ(pic.graphicClass(), QStringLiteral("TJPEGImage"));
    // The data starts with the class name behind a length byte; 0A is 10, the number of letters in
    // TJPEGImage.
    EXPECT_TRUE(pic.getData().startsWith(QByteArray("\x0ATJPEGImage")));
    TPicture copy;
    copy.setData(pic.getData());
    // JPEG is lossy, so only the size is compared here; the bitmap below keeps its pixels and is
    // checked by colour.
    EXPECT_EQ(copy.image().size(), QSize(10, 7));

    pic.loadFromFile(png); // anything else is kept as a bitmap
    EXPECT_EQ(pic.graphicClass(), QStringLiteral("TBitmap"));
    copy.setData(pic.getData());
    EXPECT_EQ(copy.image().pixel(3, 3), qRgb(10, 200, 30));

    EXPECT_THROW(pic.loadFromFile(dir.filePath(QStringLiteral("missing.bmp"))), kv::Error);
    // Data that does not decode is kept as it is, with no picture.
    const QByteArray junk("\x07TBitmap\xFF\xFF\xFF\x7Fjunk", 16);
    copy.setData(junk);
    EXPECT_TRUE(copy.isEmpty());
    // Keeping the bytes means that data this code cannot show is not lost when it is written out
    // again.
    EXPECT_EQ(copy.getData(), junk);
    // The length byte announces 80 characters and none follow, so reading the name must stop at
    // the end of the data.
    copy.setData(QByteArray("\x50", 1)); // a class name longer than the data
    EXPECT_TRUE(copy.isEmpty());
}

TEST(VclControls, FontFollowsTheContainerUntilSetItself)
{
    TPanel outer;
    outer.getFont()->setName(QStringLiteral("Arial"));
    auto *inner = new TLabel;
    inner->setParentComponent(&outer);
    // The label took the font on joining the container, though the name had been set before that.
    EXPECT_EQ(inner->getFont()->getName(), QStringLiteral("Arial"));
    EXPECT_TRUE(inner->getParentFont());
    // A later change in the container reaches the label as well, so the font is followed and not
    // just copied once.
    outer.getFont()->setHeight(-20);
    EXPECT_EQ(inner->getFont()->getHeight(), -20);
    inner->getFont()->setName(QStringLiteral("Tahoma"));
    // Changing the label's own font ends the link by itself; nobody has to switch ParentFont off
    // first.
    EXPECT_FALSE(inner->getParentFont());
    outer.getFont()->setName(QStringLiteral("Verdana"));
    EXPECT_EQ(inner->getFont()->getName(), QStringLiteral("Tahoma"));
    // The height -20 taken over earlier stays when the link ends. A negative height is in pixels,
    // so at 96 dots per inch it gives 20 * 72 / 96 = 15 points.
    EXPECT_EQ(inner->getFont()->getSize(), 15);
}

TEST(VclControls, MemoLinesAndEditorStayInStep)
{
    TMemo memo;
    memo.getLines()->setStrings({QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_EQ(memo.editor()->toPlainText(), QStringLiteral("one\ntwo"));
    // The other direction: text changed in the editor must reach the lines without an explicit
    // call.
    memo.editor()->setPlainText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(memo.getLines()->getStrings(), (QStringList{"a", "b", "c"}));
    memo.editor()->setPlainText(QString());
    // An empty editor means no lines at all, whereas splitting an empty string would give one
    // empty line.
    EXPECT_TRUE(memo.getLines()->getStrings().isEmpty());
}

namespace {

// The widget drawn into an image of the given size (its top left corner).
QImage painted(QWidget &widget, QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    // A new image has undefined content. The fill gives pixels the widget leaves untouched a fixed
    // colour, so two images can be compared.
    img.fill(Qt::magenta);
    // Only the part inside the image is drawn, which matters for controls far larger than it.
    widget.render(&img, QPoint(), QRegion(QRect(QPoint(), size)));
    return img;
}

} // namespace

TEST(VclControlExtents, PanelFramesTakeNoMoreThanThePanelHas)
{
    // A 40 x 30 panel has room for 15 one-pixel rings; a frame asked to be wider is
    // drawn and laid out as the widest that fits, in drawing order: the single line,
    // the outer bevel, the border, the inner bevel. Negative widths are the least.
    using Cut = Vcl::TBevelCut;
    using Style = Vcl::TBorderStyle;
    struct Frame {
        int bevelWidth;
        int borderWidth;
        Cut inner;
        Style style;
    };
    // Each case pairs the asked frame with a modest one that must look the same. For "bevels max"
    // the single line takes 1 of the 15 rings, the outer bevel the other 14, and nothing is left
    // for the inner one. For "border 2e9" the bevel takes 4 and the border 15 - 4 = 11. A negative
    // bevel width counts as 1.
    const struct {
        const char *what;
        Frame asked;
        Frame fitting;
    } cases[] = {
        {"bevel 2e9", {2000000000, 0, Cut::bvNone, Style::bsNone}, {15, 0, Cut::bvNone, Style::bsNone}},
        {"bevel 30e6", {30000000, 0, Cut::bvNone, Style::bsNone}, {15, 0, Cut::bvNone, Style::bsNone}},
        {"bevels max", {INT_MAX, 0, Cut::bvLowered, Style::bsSingle}, {14, 0, Cut::bvNone, Style::bsSingle}},
        {"border 2e9", {4, 2000000000, Cut::bvNone, Style::bsNone}, {4, 11, Cut::bvNone, Style::bsNone}},
        {"border max after inner", {3, INT_MAX, Cut::bvRaised, Style::bsNone}, {3, 12, Cut::bvNone, Style::bsNone}},
        {"all max", {INT_MAX, INT_MAX, Cut::bvLowered, Style::bsSingle}, {14, 0, Cut::bvNone, Style::bsSingle}},
        {"bevel negative", {-5, 0, Cut::bvLowered, Style::bsNone}, {1, 0, Cut::bvLowered, Style::bsNone}},
        {"border min", {1, INT_MIN, Cut::bvNone, Style::bsNone}, {1, 0, Cut::bvNone, Style::bsNone}},
    };
    // Builds a panel with the given frame around a red child that has no bevel and fills the
    // client area, so a shift of the inner edge shows in the painted image. The child belongs to
    // the panel and is freed with it.
    const auto makePanel = [](const Frame &f) {
        auto panel = std::make_unique<TPanel>();
        panel->resize(40, 30);
        panel->setCaption(QStringLiteral("Panel"));
        panel->setBevelWidth(f.bevelWidth);
        panel->setBorderWidth(f.borderWidth);
        panel->setBevelInner(f.inner);
        panel->setBorderStyle(f.style);
        auto *client = new TPanel(panel.get());
        client->setBevelOuter(Cut::bvNone);
        client->setColor(Vcl::TColor::clRed);
        client->setAlign(Vcl::TAlign::alClient);
        return panel;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto asked = makePanel(c.asked);
        const auto fitting = makePanel(c.fitting);
        const TPanel::Frame f = asked->frame();
        // 15 is half of the smaller side, 30; a wider frame would make opposite edges overlap. The
        // sum must not overflow either.
        EXPECT_LE(f.single + f.outer + f.border + f.inner, 15);
        // Layout and painting are compared separately, as both have to use the bounded widths.
        EXPECT_EQ(asked->alignRect(), fitting->alignRect());
        EXPECT_EQ(painted(*asked, {40, 30}), painted(*fitting, {40, 30}));
        // The text keeps the value as it was given.
        EXPECT_EQ(asked->getBevelWidth(), qMax(1, c.asked.bevelWidth));
    }
    // A frame that fits is drawn in full.
    const auto plain = makePanel({3, 5, Cut::bvLowered, Style::bsSingle});
    const TPanel::Frame f = plain->frame();
    // The four parts add up to 1 + 3 + 5 + 3 = 12 on each side, which leaves 40 - 24 = 16 by 30 -
    // 24 = 6 pixels.
    EXPECT_EQ((std::array{f.single, f.outer, f.border, f.inner}), (std::array{1, 3, 5, 3}));
    EXPECT_EQ(plain->alignRect(), QRect(12, 12, 16, 6));
}

TEST(VclControlExtents, HugeValuesInAWindowTextAreBoundedWhereTheyAreUsed)
{
    // Sizes, positions, the tab height, the font height, frames and a stack of
    // aligned controls each far past anything a screen holds: the window builds, lays
    // out and paints as it does with the largest values a control can take.
    RegisterStockControls();
    // The markers stand for the least position (%1), the greatest size or position (%2), the bevel
    // width (%3) and the font height (%4), so one text serves both windows.
    const QString text = QStringLiteral(
        "object Form1: TForm\r\n"
        "  Width = 120\r\n"
        "  Height = 90\r\n"
        "  object Panel1: TPanel\r\n"
        "    Left = 2\r\n"
        "    Top = 2\r\n"
        "    Width = %2\r\n"
        "    Height = 60\r\n"
        "    BevelWidth = %3\r\n"
        "    BorderWidth = %2\r\n"
        "    object Top1: TPanel\r\n"
        "      Height = %2\r\n"
        "      Align = alTop\r\n"
        "    end\r\n"
        "    object Top2: TPanel\r\n"
        "      Height = %2\r\n"
        "      Align = alTop\r\n"
        "    end\r\n"
        "    object Bottom1: TPanel\r\n"
        "      Height = %2\r\n"
        "      Align = alBottom\r\n"
        "    end\r\n"
        "    object Right1: TPanel\r\n"
        "      Width = %2\r\n"
        "      Align = alRight\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object Label1: TLabel\r\n"
        "    Left = 4\r\n"
        "    Top = 30\r\n"
        "    Width = %2\r\n"
        "    Height = %2\r\n"
        "    AutoSize = False\r\n"
        "    Caption = 'Big'\r\n"
        "    Font.Height = %4\r\n"
        "  end\r\n"
        "  object Far1: TPanel\r\n"
        "    Left = %2\r\n"
        "    Top = %1\r\n"
        "    Width = %2\r\n"
        "    Height = %2\r\n"
        "  end\r\n"
        "  object PageControl1: TPageControl\r\n"
        "    Left = 60\r\n"
        "    Top = 64\r\n"
        "    Width = 50\r\n"
        "    Height = 20\r\n"
        "    TabHeight = %2\r\n"
        "    object TabSheet1: TTabSheet\r\n"
        "      Caption = 'A'\r\n"
        "    end\r\n"
        "  end\r\n"
        "end\r\n");
    const int m = TControl::kMaxExtent;
    // Each arg() fills the lowest marker still left, so the order of the calls must match the
    // numbers.
    const auto huge = TextToComponent(
        text.arg(INT_MIN).arg(INT_MAX).arg(2000000000).arg(INT_MIN));
    // The reference window uses the limits themselves, so the expected result need not be worked
    // out by hand for each control.
    const auto largest = TextToComponent(text.arg(-m).arg(m).arg(m).arg(-m));
    auto *panel = qobject_cast<TPanel *>(huge->findComponent(QStringLiteral("Panel1")));
    ASSERT_TRUE(panel);
    // Only the width is cut to the limit; the height of 60 is within range and stays.
    EXPECT_EQ(panel->geometry(), QRect(2, 2, m, 60));
    // Both ends are bounded: the left edge comes down to m and the top comes up to -m.
    EXPECT_EQ(huge->findComponent(QStringLiteral("Far1"))->geometry(), QRect(m, -m, m, m));
    const QStringList names = {"Panel1", "Top1", "Top2", "Bottom1", "Right1", "Label1", "Far1", "PageControl1"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Top1, Top2, Bottom1 and Right1 compete for the little room inside Panel1, so equal
        // geometry also shows that the sums of the layout stay in range.
        EXPECT_EQ(huge->findComponent(name)->geometry(), largest->findComponent(name)->geometry());
    }
    // The image has the size given for the form; drawing must work with the bounded values too,
    // not just the layout.
    EXPECT_EQ(painted(*huge, {120, 90}), painted(*largest, {120, 90}));
}
