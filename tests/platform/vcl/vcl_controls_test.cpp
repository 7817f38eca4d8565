// Behaviour of the stock control stand-ins and their property values.
#include "platform/core/Error.h"
#include "platform/vcl/VclControls.h"

#include <QBuffer>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VclColors, IdentifiersValuesAndScreenColours)
{
    struct Case {
        const char *text;
        bool ok;
        qint32 value;
        const char *written;
    };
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
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor(0x0080FF)), QColor(255, 128, 0));
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor::clWindow), QColor(Qt::white));
    EXPECT_EQ(Vcl::toQColor(Vcl::TColor::clNone).alpha(), 0);
}

TEST(VclControls, AlignedControlsShareTheClientAreaInsideTheBevels)
{
    TPanel panel;
    panel.resize(200, 100); // raised outer bevel of 1 pixel
    auto *top = new TLabel(&panel);
    top->setAutoSize(false);
    top->setHeight(20);
    top->setAlign(Vcl::TAlign::alTop);
    auto *left = new TPanel(&panel);
    left->setWidth(30);
    left->setAlign(Vcl::TAlign::alLeft);
    auto *client = new TPanel(&panel);
    client->setAlign(Vcl::TAlign::alClient);
    EXPECT_EQ(top->geometry(), QRect(1, 1, 198, 20));
    EXPECT_EQ(left->geometry(), QRect(1, 21, 30, 78));
    EXPECT_EQ(client->geometry(), QRect(31, 21, 168, 78));
    panel.setWidth(300);
    EXPECT_EQ(client->geometry(), QRect(31, 21, 268, 78));
    panel.setBevelInner(Vcl::TBevelCut::bvLowered);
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
    c->setPageIndex(0);
    EXPECT_EQ(pc.tabBar()->tabText(0), QStringLiteral("C"));
    EXPECT_EQ(a->getPageIndex(), 1);
    pc.tabBar()->setCurrentIndex(2); // the user picks B
    EXPECT_EQ(pc.activePage(), b);
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(a->isHidden());
    b->setTabVisible(false);
    EXPECT_EQ(pc.tabBar()->count(), 2);
    delete b; // a freed page leaves the control
    EXPECT_EQ(pc.pageCount(), 2);
    EXPECT_EQ(pc.activePage(), c);
}

TEST(VclControls, PicturesKeepTheirClassAndData)
{
    QTemporaryDir dir;
    QImage img(10, 7, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    const QString jpg = dir.filePath(QStringLiteral("p.jpg"));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(jpg, "JPEG"));
    ASSERT_TRUE(img.save(png, "PNG"));

    TPicture pic;
    pic.loadFromFile(jpg);
    EXPECT_EQ(pic.graphicClass(), QStringLiteral("TJPEGImage"));
    EXPECT_TRUE(pic.getData().startsWith(QByteArray("\x0ATJPEGImage")));
    TPicture copy;
    copy.setData(pic.getData());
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
    EXPECT_EQ(copy.getData(), junk);
    copy.setData(QByteArray("\x50", 1)); // a class name longer than the data
    EXPECT_TRUE(copy.isEmpty());
}

TEST(VclControls, FontFollowsTheContainerUntilSetItself)
{
    TPanel outer;
    outer.getFont()->setName(QStringLiteral("Arial"));
    auto *inner = new TLabel;
    inner->setParentComponent(&outer);
    EXPECT_EQ(inner->getFont()->getName(), QStringLiteral("Arial"));
    EXPECT_TRUE(inner->getParentFont());
    outer.getFont()->setHeight(-20);
    EXPECT_EQ(inner->getFont()->getHeight(), -20);
    inner->getFont()->setName(QStringLiteral("Tahoma"));
    EXPECT_FALSE(inner->getParentFont());
    outer.getFont()->setName(QStringLiteral("Verdana"));
    EXPECT_EQ(inner->getFont()->getName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(inner->getFont()->getSize(), 15);
}

TEST(VclControls, MemoLinesAndEditorStayInStep)
{
    TMemo memo;
    memo.getLines()->setStrings({QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_EQ(memo.editor()->toPlainText(), QStringLiteral("one\ntwo"));
    memo.editor()->setPlainText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(memo.getLines()->getStrings(), (QStringList{"a", "b", "c"}));
    memo.editor()->setPlainText(QString());
    EXPECT_TRUE(memo.getLines()->getStrings().isEmpty());
}
