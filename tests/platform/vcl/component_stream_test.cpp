// Window texts built into live controls and written back.
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/core/Error.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/VclControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtEndian>
#include <gtest/gtest.h>

using kv::form::FormTextError;

// A window with handlers that event bindings name.
class TTestWindow : public TfmKVFormParent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTestWindow(QWidget *parent = nullptr) : TfmKVFormParent(parent) {}
    QStringList calls;
    Q_INVOKABLE void Button1Click(QObject *sender) { calls << QStringLiteral("Button1Click:") + sender->objectName(); }
    Q_INVOKABLE void Label1Click() { calls << QStringLiteral("Label1Click"); }
    Q_INVOKABLE void BindResizer(QObject *sender, QMouseEvent *e)
    {
        calls << QStringLiteral("BindResizer:%1:%2,%3").arg(sender->objectName()).arg(e->position().x()).arg(e->position().y());
    }
};

namespace {

void registerStock()
{
    RegisterStockControls();
    kv::RegisterClass<TTestWindow>();
}

QImage testImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 20 % 256, y * 30 % 256, (x + y) * 10 % 256));
    return img;
}

// Binary data laid out as the writer does at the given property level.
QString hexBlock(const QByteArray &data, int level)
{
    QString out = QStringLiteral("{");
    const QString hex = QString::fromLatin1(data.toHex().toUpper());
    for (int i = 0; i < hex.size(); i += 64)
        out += QStringLiteral("\r\n") + QString((level + 1) * 2, u' ') + hex.mid(i, 64);
    return out + QStringLiteral("}");
}

QByteArray sized(const QByteArray &file)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(file.size()), out.data());
    return out + file;
}

QByteArray pictureData()
{
    return QByteArray("\x07TBitmap") + sized(kv::bmpFileBytes(testImage(8, 6)));
}

QByteArray glyphData()
{
    QImage g(32, 16, QImage::Format_RGB32);
    g.fill(qRgb(255, 0, 255));
    for (int i = 2; i < 14; ++i)
        g.setPixel(i, i, qRgb(0, 128, 0));
    return sized(kv::bmpFileBytes(g));
}

// Every stock class, panels inside panels, a page control with three pages (one
// unnamed), pictures, an event binding and lines the classes do not publish. The
// lines are in the order the writer gives, so that writing gives the same text.
QString fixtureText()
{
    QString t = QStringLiteral(
        "object MainWindow: TTestWindow\r\n"
        "  Tag = 3\r\n"
        "  Left = 240\r\n"
        "  Top = 2\r\n"
        "  BorderIcons = [biSystemMenu, biMinimize]\r\n"
        "  BorderStyle = bsSingle\r\n"
        "  Caption = 'Kelvara '#39'Demo'#39\r\n"
        "  ClientHeight = 403\r\n"
        "  ClientWidth = 517\r\n"
        "  Color = clBtnFace\r\n"
        "  Font.Charset = DEFAULT_CHARSET\r\n"
        "  Font.Color = clWindowText\r\n"
        "  Font.Height = -11\r\n"
        "  Font.Name = 'MS Sans Serif'\r\n"
        "  Font.Style = []\r\n"
        "  OldCreateOrder = False\r\n"
        "  Visible = True\r\n"
        "  Sizeable = True\r\n"
        "  ShowButtons = True\r\n"
        "  OnCreate = FormCreate\r\n"
        "  PixelsPerInch = 96\r\n"
        "  TextHeight = 13\r\n"
        "  object Panel1: TPanel\r\n"
        "    Tag = 3\r\n"
        "    Left = 8\r\n"
        "    Top = 8\r\n"
        "    Width = 250\r\n"
        "    Height = 180\r\n"
        "    BevelInner = bvLowered\r\n"
        "    Caption = ' '\r\n"
        "    Color = clSilver\r\n"
        "    TabOrder = 0\r\n"
        "    object Label1: TLabel\r\n"
        "      Tag = 3\r\n"
        "      Left = 12\r\n"
        "      Top = 10\r\n"
        "      Width = 120\r\n"
        "      Height = 16\r\n"
        "      Cursor = crHandPoint\r\n"
        "      Hint = 'Opens the site'\r\n"
        "      AutoSize = False\r\n"
        "      Caption = 'Visit <Website>'\r\n"
        "      Font.Charset = ANSI_CHARSET\r\n"
        "      Font.Color = clBlue\r\n"
        "      Font.Height = -13\r\n"
        "      Font.Name = 'Arial'\r\n"
        "      Font.Style = [fsBold, fsUnderline]\r\n"
        "      ParentFont = False\r\n"
        "      ShowHint = True\r\n"
        "      Transparent = True\r\n"
        "      OnClick = Label1Click\r\n"
        "    end\r\n"
        "    object Panel2: TPanel\r\n"
        "      Tag = 3\r\n"
        "      Left = 12\r\n"
        "      Top = 40\r\n"
        "      Width = 220\r\n"
        "      Height = 120\r\n"
        "      BevelOuter = bvNone\r\n"
        "      Caption = 'Inner'\r\n"
        "      TabOrder = 0\r\n"
        "      object Shape1: TShape\r\n"
        "        Tag = 3\r\n"
        "        Left = 4\r\n"
        "        Top = 4\r\n"
        "        Width = 50\r\n"
        "        Height = 40\r\n"
        "        Brush.Color = 33023\r\n"
        "        Pen.Color = clRed\r\n"
        "        Pen.Width = 3\r\n"
        "        Shape = stEllipse\r\n"
        "      end\r\n"
        "      object Image1: TImage\r\n"
        "        Tag = 3\r\n"
        "        Left = 60\r\n"
        "        Top = 4\r\n"
        "        Width = 64\r\n"
        "        Height = 48\r\n"
        "        Picture.Data = %1\r\n"
        "        Stretch = True\r\n"
        "      end\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object PageControl1: TPageControl\r\n"
        "    Tag = 3\r\n"
        "    Left = 270\r\n"
        "    Top = 8\r\n"
        "    Width = 240\r\n"
        "    Height = 180\r\n"
        "    ActivePage = TabSheet2\r\n"
        "    TabOrder = 1\r\n"
        "    object TabSheet1: TTabSheet\r\n"
        "      Caption = 'General'\r\n"
        "      object Edit1: TEdit\r\n"
        "        Tag = 3\r\n"
        "        Left = 8\r\n"
        "        Top = 8\r\n"
        "        Width = 121\r\n"
        "        Height = 21\r\n"
        "        TabOrder = 0\r\n"
        "        Text = 'Edit1'\r\n"
        "      end\r\n"
        "      object CheckBox1: TCheckBox\r\n"
        "        Tag = 3\r\n"
        "        Left = 8\r\n"
        "        Top = 40\r\n"
        "        Width = 97\r\n"
        "        Height = 17\r\n"
        "        Caption = 'Play music'\r\n"
        "        Checked = True\r\n"
        "        State = cbChecked\r\n"
        "        TabOrder = 1\r\n"
        "      end\r\n"
        "    end\r\n"
        "    object TabSheet2: TTabSheet\r\n"
        "      Caption = 'Pictures'\r\n"
        "      ImageIndex = 1\r\n"
        "      object Button1: TButton\r\n"
        "        Tag = 3\r\n"
        "        Left = 8\r\n"
        "        Top = 8\r\n"
        "        Width = 75\r\n"
        "        Height = 25\r\n"
        "        Caption = 'OK'\r\n"
        "        TabOrder = 0\r\n"
        "        OnClick = Button1Click\r\n"
        "      end\r\n"
        "    end\r\n"
        "    object TTabSheet\r\n"
        "      Caption = 'Unnamed'\r\n"
        "      ImageIndex = 2\r\n"
        "    end\r\n"
        "  end\r\n"
        "  object BitBtn1: TBitBtn\r\n"
        "    Tag = 3\r\n"
        "    Left = 8\r\n"
        "    Top = 200\r\n"
        "    Width = 100\r\n"
        "    Height = 30\r\n"
        "    Caption = 'Close'\r\n"
        "    TabOrder = 2\r\n"
        "    Glyph.Data = %2\r\n"
        "    NumGlyphs = 2\r\n"
        "  end\r\n"
        "  object JetButton1: TJetButton\r\n"
        "    Left = 120\r\n"
        "    Top = 200\r\n"
        "    Width = 80\r\n"
        "    Height = 30\r\n"
        "    Caption = 'Jet'\r\n"
        "    FlatStyle = fsJet\r\n"
        "    HotColor = clRed\r\n"
        "  end\r\n"
        "  object Label2: TLabel\r\n"
        "    Left = 0\r\n"
        "    Top = 390\r\n"
        "    Width = 517\r\n"
        "    Height = 13\r\n"
        "    Align = alBottom\r\n"
        "    AutoSize = False\r\n"
        "    Caption = \r\n"
        "      'A caption long enough to be wrapped by the writer onto lines of ' +\r\n"
        "      'sixty-four'#13#10'characters'\r\n"
        "    Font.Quality = fqAntialiased\r\n"
        "  end\r\n"
        "end\r\n");
    return t.arg(hexBlock(pictureData(), 4), hexBlock(glyphData(), 2));
}

template <typename T> T *find(TControl *root, const char *name)
{
    T *c = qobject_cast<T *>(root->findComponent(QString::fromLatin1(name)));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class ComponentStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::UnregisterAllClasses();
        registerStock();
    }
};

} // namespace

TEST_F(ComponentStream, FixtureWindowBuildsIntoLiveControls)
{
    std::unique_ptr<TControl> root = TextToComponent(fixtureText());
    auto *w = qobject_cast<TTestWindow *>(root.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(w->getCaption(), QStringLiteral("Kelvara 'Demo'"));
    EXPECT_EQ(w->geometry(), QRect(240, 2, 517, 403));
    EXPECT_EQ(w->getBorderIcons(), Vcl::TBorderIcon::biSystemMenu | Vcl::TBorderIcon::biMinimize);
    EXPECT_TRUE(w->Sizeable);
    EXPECT_TRUE(w->ShowButtons);
    EXPECT_FALSE(w->NoFrame);
    EXPECT_TRUE(w->getVisible());
    EXPECT_FALSE(w->isVisible()); // showing is up to the caller

    // Ownership: every control belongs to the window, in text order, whatever its container.
    QStringList owned;
    for (TControl *c : w->components())
        owned << (c->objectName().isEmpty() ? QStringLiteral("<page>") : c->objectName());
    EXPECT_EQ(owned, (QStringList{"Panel1", "Label1", "Panel2", "Shape1", "Image1", "PageControl1", "TabSheet1",
                                  "Edit1", "CheckBox1", "TabSheet2", "Button1", "<page>", "BitBtn1", "JetButton1",
                                  "Label2"}));

    auto *panel1 = find<TPanel>(w, "Panel1");
    auto *panel2 = find<TPanel>(w, "Panel2");
    auto *label1 = find<TLabel>(w, "Label1");
    EXPECT_EQ(panel2->parentControl(), panel1);
    EXPECT_EQ(label1->parentControl(), panel1);
    EXPECT_EQ(label1->owner(), w);
    EXPECT_EQ(panel2->geometry(), QRect(12, 40, 220, 120));
    EXPECT_EQ(label1->geometry(), QRect(12, 10, 120, 16));
    EXPECT_EQ(panel1->getColor(), Vcl::TColor::clSilver);
    EXPECT_EQ(label1->getColor(), Vcl::TColor::clSilver); // taken from its panel
    EXPECT_EQ(panel2->getColor(), Vcl::TColor::clBtnFace);
    EXPECT_EQ(label1->getCaption(), QStringLiteral("Visit <Website>"));
    EXPECT_EQ(label1->getCursor(), Vcl::TCursor::crHandPoint);
    EXPECT_EQ(label1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label1->getFont()->getName(), QStringLiteral("Arial"));
    EXPECT_EQ(label1->getFont()->getHeight(), -13);
    EXPECT_EQ(label1->getFont()->getColor(), Vcl::TColor::clBlue);
    EXPECT_EQ(label1->getFont()->getStyle(), Vcl::TFontStyle::fsBold | Vcl::TFontStyle::fsUnderline);
    EXPECT_TRUE(label1->font().bold());
    EXPECT_EQ(label1->font().pixelSize(), 13);
    EXPECT_EQ(panel2->getFont()->getName(), QStringLiteral("MS Sans Serif")); // the window's font
    EXPECT_EQ(label1->toolTip(), QStringLiteral("Opens the site"));

    auto *shape = find<TShape>(w, "Shape1");
    EXPECT_EQ(shape->parentControl(), panel2);
    EXPECT_EQ(int(shape->getBrush()->getColor()), 33023);
    EXPECT_EQ(Vcl::toQColor(shape->getBrush()->getColor()), QColor(255, 128, 0));
    EXPECT_EQ(shape->getPen()->getColor(), Vcl::TColor::clRed);
    EXPECT_EQ(shape->getPen()->getWidth(), 3);
    EXPECT_EQ(shape->getShape(), Vcl::TShapeType::stEllipse);

    auto *image = find<TImage>(w, "Image1");
    EXPECT_EQ(image->getPicture()->graphicClass(), QStringLiteral("TBitmap"));
    ASSERT_EQ(image->getPicture()->image().size(), QSize(8, 6));
    EXPECT_EQ(image->getPicture()->image().pixel(3, 2), testImage(8, 6).pixel(3, 2));
    EXPECT_EQ(image->destRect(), QRect(0, 0, 64, 48)); // stretched

    auto *pages = find<TPageControl>(w, "PageControl1");
    ASSERT_EQ(pages->pageCount(), 3);
    EXPECT_EQ(pages->page(0)->getCaption(), QStringLiteral("General"));
    EXPECT_EQ(pages->page(1)->getCaption(), QStringLiteral("Pictures"));
    EXPECT_EQ(pages->page(2)->getCaption(), QStringLiteral("Unnamed"));
    EXPECT_EQ(pages->page(2)->objectName(), QString());
    EXPECT_EQ(pages->activePage(), pages->page(1));
    EXPECT_EQ(pages->tabBar()->count(), 3);
    EXPECT_EQ(pages->tabBar()->currentIndex(), 1);
    EXPECT_EQ(pages->tabBar()->tabText(2), QStringLiteral("Unnamed"));
    EXPECT_FALSE(pages->page(0)->isHidden() && pages->page(1)->isHidden());
    EXPECT_TRUE(pages->page(0)->isHidden());

    auto *edit = find<TEdit>(w, "Edit1");
    EXPECT_EQ(edit->parentControl(), pages->page(0));
    EXPECT_EQ(edit->editor()->text(), QStringLiteral("Edit1"));
    auto *check = find<TCheckBox>(w, "CheckBox1");
    EXPECT_TRUE(check->box()->isChecked());
    EXPECT_EQ(check->box()->text(), QStringLiteral("Play music"));
    auto *button = find<TButton>(w, "Button1");
    EXPECT_EQ(button->parentControl(), pages->page(1));
    EXPECT_EQ(button->button()->text(), QStringLiteral("OK"));

    auto *bitBtn = find<TBitBtn>(w, "BitBtn1");
    EXPECT_EQ(bitBtn->getGlyph()->image().size(), QSize(32, 16));
    const QImage glyph = bitBtn->shownGlyph();
    ASSERT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0); // the lower left colour is transparent
    EXPECT_EQ(glyph.pixel(5, 5), qRgb(0, 128, 0));

    auto *jet = find<TJetButton>(w, "JetButton1");
    EXPECT_EQ(jet->getCaption(), QStringLiteral("Jet"));

    auto *label2 = find<TLabel>(w, "Label2");
    EXPECT_EQ(label2->geometry(), QRect(0, 403 - 13, 517, 13)); // aligned to the bottom
    EXPECT_EQ(label2->getCaption(),
              QStringLiteral("A caption long enough to be wrapped by the writer onto lines of sixty-four\r\ncharacters"));
}

TEST_F(ComponentStream, FixtureWindowWritesBackTheSameText)
{
    std::unique_ptr<TControl> root = TextToComponent(fixtureText());
    const QString written = ComponentToText(root.get());
    EXPECT_EQ(written.split(QStringLiteral("\r\n")), fixtureText().split(QStringLiteral("\r\n")));
    // And the written text reads back into the same tree.
    std::unique_ptr<TControl> again = TextToComponent(written);
    EXPECT_EQ(kv::componentToFormObject(again.get()), kv::form::parseFormText(fixtureText()));
}

TEST_F(ComponentStream, ChangedControlsAreWrittenWithTheirNewState)
{
    std::unique_ptr<TControl> root = TextToComponent(fixtureText());
    auto *label1 = find<TLabel>(root.get(), "Label1");
    label1->setCaption(QStringLiteral("It's new"));
    label1->setTag(0); // back to the class default, but it was in the text
    auto *pages = find<TPageControl>(root.get(), "PageControl1");
    pages->setActivePage(pages->page(0));
    find<TShape>(root.get(), "Shape1")->getPen()->setWidth(1);
    const kv::form::FormObject fo = kv::form::parseFormText(ComponentToText(root.get()));
    const kv::form::FormObject &label = fo.children[0].children[0];
    EXPECT_EQ(label.find(QStringLiteral("Caption"))->value.text, QStringLiteral("It's new"));
    EXPECT_EQ(label.find(QStringLiteral("Tag"))->value.integer, 0);
    EXPECT_EQ(fo.children[1].find(QStringLiteral("ActivePage"))->value.text, QStringLiteral("TabSheet1"));
    EXPECT_EQ(fo.children[0].children[1].children[0].find(QStringLiteral("Pen.Width"))->value.integer, 1);

    // The unnamed page as active page is not written: the first page is the default.
    pages->setActivePage(pages->page(2));
    const kv::form::FormObject fo2 = kv::form::parseFormText(ComponentToText(root.get()));
    EXPECT_EQ(fo2.children[1].find(QStringLiteral("ActivePage")), nullptr);
}

TEST_F(ComponentStream, OnlyOwnedRegisteredControlsAreWrittenAndDefaultsAreLeftOut)
{
    TForm form;
    form.setName(QStringLiteral("Form1"));
    auto *owned = new TLabel(&form);
    owned->setOwner(&form);
    owned->setName(QStringLiteral("Label1"));
    owned->setAutoSize(false);
    auto *notOwned = new TLabel(&form); // Qt child, but owned by nobody
    notOwned->setName(QStringLiteral("Stray"));
    auto *panel = new TPanel(&form);
    panel->setOwner(&form);
    panel->setName(QStringLiteral("Panel1"));
    auto *inPanel = new TButton(panel);
    inPanel->setOwner(&form);
    inPanel->setName(QStringLiteral("Button1"));
    kv::UnregisterAllClasses();
    kv::RegisterClass<TForm>();
    kv::RegisterClass<TLabel>();
    kv::RegisterClass<TPanel>(); // TButton is not registered
    const QString text = ComponentToText(&form);
    EXPECT_EQ(text, QStringLiteral("object Form1: TForm\r\n"
                                   "  object Label1: TLabel\r\n"
                                   "    AutoSize = False\r\n"
                                   "  end\r\n"
                                   "  object Panel1: TPanel\r\n"
                                   "  end\r\n"
                                   "end\r\n"));
}

TEST_F(ComponentStream, AWindowHasItsOwnFontWithoutSayingSo)
{
    // A window's font is its own by default: a window with a font of its own is
    // written without "ParentFont = False", a control's is not.
    TForm fresh;
    EXPECT_FALSE(fresh.getParentFont());
    EXPECT_TRUE(TLabel().getParentFont());
    fresh.setName(QStringLiteral("Form1"));
    fresh.getFont()->setName(QStringLiteral("Arial"));
    EXPECT_EQ(ComponentToText(&fresh), QStringLiteral("object Form1: TForm\r\n"
                                                      "  Font.Name = 'Arial'\r\n"
                                                      "end\r\n"));

    const QString own = QStringLiteral("object Form1: TForm\r\n"
                                       "  Font.Charset = ANSI_CHARSET\r\n"
                                       "  Font.Color = clNavy\r\n"
                                       "  Font.Height = -13\r\n"
                                       "  Font.Name = 'Tahoma'\r\n"
                                       "  Font.Style = [fsBold]\r\n"
                                       "  object Label1: TLabel\r\n"
                                       "    AutoSize = False\r\n"
                                       "    Caption = 'x'\r\n"
                                       "  end\r\n"
                                       "end\r\n");
    std::unique_ptr<TControl> window = TextToComponent(own);
    EXPECT_EQ(ComponentToText(window.get()).toStdString(), own.toStdString());
    // The window's controls still take its font.
    EXPECT_EQ(window->findComponent(QStringLiteral("Label1"))->getFont()->getName(), QStringLiteral("Tahoma"));

    // Said in the text, either way, it stays.
    for (const char *lines : {"  ParentFont = True\r\n", "  ParentFont = False\r\n  Font.Name = 'Arial'\r\n"}) {
        const QString said = QStringLiteral("object Form1: TForm\r\n%1end\r\n").arg(QLatin1String(lines));
        EXPECT_EQ(ComponentToText(TextToComponent(said).get()).toStdString(), said.toStdString());
    }
}

TEST_F(ComponentStream, UnknownPropertiesSurviveARoundTripInTheirPlace)
{
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  Left = 10\r\n"
                                        "  AlphaBlendValue = 200\r\n"
                                        "  Caption = 'x'\r\n"
                                        "  HorzScrollBar.Visible = False\r\n"
                                        "  object Panel1: TPanel\r\n"
                                        "    Constraints.MinWidth = 20\r\n"
                                        "    Left = 1\r\n"
                                        "    Time = 0.547337048607005300\r\n"
                                        "    Ratio = 1.234567890123456789\r\n"
                                        "    Items.Strings = (\r\n"
                                        "      'a'\r\n"
                                        "      'b')\r\n"
                                        "    OnResize = Panel1Resize\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    std::unique_ptr<TControl> root = TextToComponent(text);
    EXPECT_EQ(root->getLeft(), 10);
    TControl *panel = root->findComponent(QStringLiteral("panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->eventBinding(QStringLiteral("OnResize")), QStringLiteral("Panel1Resize"));
    EXPECT_EQ(ComponentToText(root.get()), text);
    // A changed neighbour does not move them.
    panel->setLeft(5);
    EXPECT_EQ(ComponentToText(root.get()), QString(text).replace(QStringLiteral("Left = 1\r\n"), QStringLiteral("Left = 5\r\n")));
}

TEST_F(ComponentStream, MemoLinesAndBevelsRoundTrip)
{
    kv::RegisterClass<TMemo>();
    kv::RegisterClass<TBevel>();
    const QString text = QStringLiteral("object Form1: TForm\r\n"
                                        "  object Memo1: TMemo\r\n"
                                        "    Left = 8\r\n"
                                        "    Lines.Strings = (\r\n"
                                        "      'First line'\r\n"
                                        "      ''\r\n"
                                        "      'It'#39's the third')\r\n"
                                        "    ReadOnly = True\r\n"
                                        "    ScrollBars = ssVertical\r\n"
                                        "    TabOrder = 0\r\n"
                                        "  end\r\n"
                                        "  object Bevel1: TBevel\r\n"
                                        "    Shape = bsTopLine\r\n"
                                        "    Style = bsRaised\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    std::unique_ptr<TControl> root = TextToComponent(text);
    auto *memo = find<TMemo>(root.get(), "Memo1");
    EXPECT_EQ(memo->getLines()->getStrings(), (QStringList{"First line", "", "It's the third"}));
    EXPECT_EQ(find<TBevel>(root.get(), "Bevel1")->getShape(), Vcl::TBevelShape::bsTopLine);
    EXPECT_EQ(ComponentToText(root.get()), text);
}

TEST_F(ComponentStream, EventBindingsResolveByNameOnTheWindow)
{
    std::unique_ptr<TControl> root = TextToComponent(fixtureText());
    auto *w = qobject_cast<TTestWindow *>(root.get());
    find<TButton>(w, "Button1")->click();
    find<TLabel>(w, "Label1")->fireEvent(QStringLiteral("OnClick"));
    EXPECT_EQ(w->calls, (QStringList{"Button1Click:Button1", "Label1Click"}));
    // A handler in code takes the place of the bound name; a binding without a method does nothing.
    find<TButton>(w, "Button1")->setEventHandler(QStringLiteral("OnClick"), [w](QObject *) { w->calls << "code"; });
    find<TButton>(w, "Button1")->click();
    find<TButton>(w, "Button1")->setEventBinding(QStringLiteral("OnDblClick"), QStringLiteral("NoSuchHandler"));
    find<TButton>(w, "Button1")->fireEvent(QStringLiteral("OnDblClick"));
    EXPECT_EQ(w->calls.last(), QStringLiteral("code"));

    // A press and release with the mouse: the mouse-down handler gets the press, the
    // release inside the control clicks it.
    w->calls.clear();
    TLabel *label = find<TLabel>(w, "Label1");
    label->setEventBinding(QStringLiteral("OnMouseDown"), QStringLiteral("BindResizer"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), label->mapToGlobal(QPointF(5, 6)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 6), label->mapToGlobal(QPointF(5, 6)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    EXPECT_EQ(w->calls, (QStringList{"BindResizer:Label1:5,6", "Label1Click"}));
}

TEST_F(ComponentStream, BadTextsFailCleanly)
{
    struct Case {
        const char *text;
        const char *messagePart;
    };
    const Case cases[] = {
        {"object Form1: TForm\n  object X: TFooBar\n  end\nend\n", "line 2: Class TFooBar not found"},
        {"object Form1: TNoSuchForm\nend\n", "line 1: Class TNoSuchForm not found"},
        {"object Form1: TForm\n  object A: TLabel\n  end\n  object a: TPanel\n  end\nend\n",
         "line 4: A component named a already exists"},
        {"object Form1: TForm\n  Left = 'ten'\nend\n", "invalid value for property Left of Form1 (TForm)"},
        {"object Form1: TForm\n  Color = clMoneyGreen\nend\n", "invalid value for property Color"},
        {"object Form1: TForm\n  Font.Style = [fsBold, fsHeavy]\nend\n", "invalid value for property Font.Style"},
        {"object Form1: TForm\n  Visible = Yes\nend\n", "invalid value for property Visible"},
        {"object Form1: TForm\n  OnClick = 'x'\nend\n", "invalid event binding OnClick"},
        {"object Form1: TForm\n  object P: TPanel\n    Left = 1\n", "'end' expected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            TextToComponent(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
    }
}

TEST_F(ComponentStream, ClassRegistryIsCaseBlindAndIdempotent)
{
    kv::RegisterClass<TLabel>();
    EXPECT_EQ(kv::RegisteredClassNames().count(QStringLiteral("TLabel")), 1);
    EXPECT_EQ(kv::FindClass(QStringLiteral("tLABEL")), &TLabel::staticMetaObject);
    std::unique_ptr<TControl> root = TextToComponent(QStringLiteral("object F: tform\n object L: TLABEL\n end\nend"));
    EXPECT_NE(qobject_cast<TLabel *>(root->findComponent(QStringLiteral("L"))), nullptr);
    EXPECT_THROW(kv::RegisterClass(&QObject::staticMetaObject), kv::Error);
}

TEST_F(ComponentStream, AScopedRegistryStartsEmptyAndGivesTheOldOneBack)
{
    const QStringList before = kv::RegisteredClassNames();
    ASSERT_TRUE(before.contains(QStringLiteral("TLabel")));
    {
        kv::ScopedClassRegistry outer;
        EXPECT_TRUE(kv::RegisteredClassNames().isEmpty());
        EXPECT_THROW(TextToComponent(QStringLiteral("object F: TForm\nend")), kv::Error);
        kv::RegisterClass<TForm>();
        try {
            kv::ScopedClassRegistry inner;
            kv::RegisterClass<TPanel>();
            throw kv::Error(QStringLiteral("leaving by an exception"));
        } catch (const kv::Error &) {
        }
        EXPECT_EQ(kv::RegisteredClassNames(), QStringList{QStringLiteral("TForm")});
    }
    EXPECT_EQ(kv::RegisteredClassNames(), before);
    EXPECT_EQ(kv::FindClass(QStringLiteral("tlabel")), &TLabel::staticMetaObject);
    EXPECT_NO_THROW(kv::RegisterClass<TLabel>()); // the same class again: no effect
    EXPECT_EQ(kv::RegisteredClassNames(), before);
}

TEST_F(ComponentStream, OwnershipIsSeparateFromQtParenthood)
{
    auto form = std::make_unique<TForm>();
    auto *panel = new TPanel(form.get());
    panel->setOwner(form.get());
    panel->setName(QStringLiteral("Panel1"));
    auto *label = new TLabel(panel);
    label->setOwner(form.get());
    label->setName(QStringLiteral("Label1"));
    auto *floating = new TLabel; // owned, but on no container
    floating->setOwner(form.get());
    floating->setName(QStringLiteral("Floating"));
    EXPECT_EQ(form->componentCount(), 3);
    EXPECT_THROW(floating->setName(QStringLiteral("LABEL1")), kv::Error);
    EXPECT_THROW(floating->setName(QStringLiteral("1abc")), kv::Error);

    // Freeing a container frees what sits on it; the owner forgets it.
    QPointer<TLabel> watch(label);
    delete panel;
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(form->componentCount(), 1);
    // Freeing the owner frees what it owns, also off its widget tree.
    QPointer<TLabel> watchFloating(floating);
    form.reset();
    EXPECT_TRUE(watchFloating.isNull());
}

#include "component_stream_test.moc"
