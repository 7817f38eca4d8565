// A skin window holding every skin control, built from its text through the
// designer's and the runtime's class lists and written back unchanged.
#include "saver/MyMemo.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "saver/uSkinControls.h"

#include "SaverFixtures.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "skins/uSkinClasses.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Gives the text that the test compares character by character after a round trip. Property order,
// indentation, CRLF line ends and the properties left out must all match what the writer produces,
// so an edit here has to follow the writer's form.
QString windowText()
{
    // The two button pictures differ in class and colour, so a mix-up of the up and down states or
    // a conversion to another format is noticed. Their 24x18 size equals the button's Width and
    // Height below, so sizing the button to its picture changes nothing in the text.
    const QByteArray bmp =
        kvtest::pictureData("TBitmap", kvtest::encoded(kvtest::solid(QSize(24, 18), QColor(200, 30, 30)), "BMP"));
    const QByteArray jpeg =
        kvtest::pictureData("TJPEGImage", kvtest::encoded(kvtest::solid(QSize(24, 18), QColor(30, 30, 200)), "JPEG"));
    // The picture data goes through the same value writer as the form text, so its line breaks and
    // indentation agree with the output and need not be spelled out by hand.
    const auto binary = [](const QByteArray &data) {
        return kv::form::writeFormValue(kv::form::FormValue::makeBinary(data), 2);
    };
    // Several controls leave out properties: the memo, the shape and the bevel give no Width or
    // Height. The writer must leave those out too, or the comparison fails. Down stands before
    // AllowDown, and the memo holds its lines twice, as Lines.Strings and as Text; both are
    // deliberate traps for the reader.
    return QStringLiteral("object MainWindow: TForm\r\n"
                          "  Left = 240\r\n"
                          "  Top = 2\r\n"
                          "  Width = 500\r\n"
                          "  Height = 400\r\n"
                          "  Caption = 'MainWindow'\r\n"
                          "  object MyButton1: TMyButton\r\n"
                          "    Tag = 3\r\n"
                          "    Left = 16\r\n"
                          "    Top = 16\r\n"
                          "    Width = 24\r\n"
                          "    Height = 18\r\n"
                          "    Caption = '&Close'\r\n"
                          "    ButtonUp.Data = ")
           + binary(bmp) + QStringLiteral("\r\n    ButtonDown.Data = ") + binary(jpeg)
           + QStringLiteral("\r\n"
                            "    Down = True\r\n"
                            "    AllowDown = True\r\n"
                            "    ShowCaption = True\r\n"
                            "    OnClick = MyButton1Click\r\n"
                            "    OnMousePressed = MyButton1MousePressed\r\n"
                            "  end\r\n"
                            "  object KVThumbnail21: TKVThumbnail2\r\n"
                            "    Tag = 3\r\n"
                            "    Left = 16\r\n"
                            "    Top = 48\r\n"
                            "    Width = 350\r\n"
                            "    Height = 250\r\n"
                            "    ColCount = 3\r\n"
                            "    DefaultColWidth = 100\r\n"
                            "    DefaultRowHeight = 110\r\n"
                            "    DefaultDrawing = False\r\n"
                            "    FixedCols = 0\r\n"
                            "    RowCount = 3\r\n"
                            "    FixedRows = 0\r\n"
                            "    Options = [goFixedVertLine, goFixedHorzLine]\r\n"
                            "    ScrollBars = ssVertical\r\n"
                            "    TabOrder = 0\r\n"
                            "    ShowCheckBox = True\r\n"
                            "    ShowTitle = True\r\n"
                            "  end\r\n"
                            "  object KVPreview1: TKVPreview\r\n"
                            "    Tag = 3\r\n"
                            "    Left = 376\r\n"
                            "    Top = 48\r\n"
                            "    Width = 152\r\n"
                            "    Height = 112\r\n"
                            "    Stretch = True\r\n"
                            "    OnClick = KVPreview1Click\r\n"
                            "  end\r\n"
                            "  object MyMemo1: TMyMemo\r\n"
                            "    Tag = 3\r\n"
                            "    Left = 376\r\n"
                            "    Top = 168\r\n"
                            "    Lines.Strings = (\r\n"
                            "      'Line one'\r\n"
                            "      'Line two')\r\n"
                            "    ReadOnly = True\r\n"
                            "    TabOrder = 1\r\n"
                            "    Text = 'Line one'#13#10'Line two'#13#10\r\n"
                            "  end\r\n"
                            "  object MyShape1: TMyShape\r\n"
                            "    Tag = 3\r\n"
                            "    Left = 16\r\n"
                            "    Top = 304\r\n"
                            "    Brush.Color = clRed\r\n"
                            "    Shape = stCircle\r\n"
                            "    OnMouseDown = MyShape1MouseDown\r\n"
                            "  end\r\n"
                            "  object MyBevel1: TMyBevel\r\n"
                            "    Tag = 3\r\n"
                            "    Left = 96\r\n"
                            "    Top = 304\r\n"
                            "    Shape = bsFrame\r\n"
                            "    Style = bsRaised\r\n"
                            "    OnClick = MyBevel1Click\r\n"
                            "  end\r\n"
                            "end\r\n");
}

} // namespace

TEST(SkinWindowText, EverySkinControlBuildsAndWritesBackThroughBothLists)
{
    const QString text = windowText();
    // The same text must work with either list, so each entry pairs a name for the failure trace
    // with the call that fills the registry.
    const struct {
        const char *name;
        std::function<void()> registerList;
    } lists[] = {
        {"designer", [] { RegisterSkinClasses(); }},
        {"runtime", [] { RegisterRuntimeSkinClasses(); }},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.name);
        // The registry is global. Without clearing it, the second round could pass on classes that
        // the first list had registered. The controls are then supplied again before the list is
        // registered, the order the other test follows too.
        kv::UnregisterAllClasses();
        SupplySkinControls();
        list.registerList();
        // Checking the names first makes a missing registration show up under its class name,
        // before it turns into a failure to build the window.
        for (const char *name : {"TMyButton", "TKVThumbnail2", "TKVPreview", "TMyMemo", "TMyShape", "TMyBevel"})
            EXPECT_TRUE(kv::IsClassRegistered(QString::fromLatin1(name))) << name;
        // The window owns the controls found below, so their pointers are good only for this round
        // of the loop.
        std::unique_ptr<TControl> window = TextToComponent(text);
        // The cast gives null both when no component has this name and when it has another class,
        // so the check after it covers the two cases and protects the calls that follow.
        auto *button = qobject_cast<TMyButton *>(window->findComponent(QStringLiteral("MyButton1")));
        ASSERT_NE(button, nullptr);
        // Down is read before AllowDown and still holds.
        EXPECT_TRUE(button->getAllowDown());
        EXPECT_TRUE(button->getDown());
        // The class names show that each picture kept its own format: the BMP came back as TBitmap
        // and the JPEG as TJPEGImage.
        EXPECT_EQ(button->getButtonUp()->graphicClass(), QStringLiteral("TBitmap"));
        EXPECT_EQ(button->getButtonDown()->graphicClass(), QStringLiteral("TJPEGImage"));
        EXPECT_EQ(button->getButtonDown()->image().size(), QSize(24, 18));
        auto *grid = qobject_cast<TKVThumbnail2 *>(window->findComponent(QStringLiteral("KVThumbnail21")));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->getShowTitle());
        auto *memo = qobject_cast<TMyMemo *>(window->findComponent(QStringLiteral("MyMemo1")));
        ASSERT_NE(memo, nullptr);
        // Text is read after Lines and ends with a line break. There must still be exactly two
        // lines: no doubling, and no empty third line.
        EXPECT_EQ(memo->getLines()->getStrings(), (QStringList{QStringLiteral("Line one"), QStringLiteral("Line two")}));
        // The strictest check of the test: a property that is lost, added, reordered or formatted
        // differently on writing makes the texts differ.
        EXPECT_EQ(ComponentToText(window.get()), text);
    }
}

TEST(SkinWindowText, AutoSizedButtonTakesItsPictureSizeOnceTheTextIsRead)
{
    // Starts from an empty registry whatever an earlier test left in it. Nothing is unregistered
    // at the end, so a test that relies on the registry's contents has to clear it itself.
    kv::UnregisterAllClasses();
    SupplySkinControls();
    RegisterRuntimeSkinClasses();
    // The 40x30 picture differs from the 75x25 given in the text, so the final size tells which of
    // them won. In the large text above both are the same and could not show it.
    const QByteArray bmp =
        kvtest::pictureData("TBitmap", kvtest::encoded(kvtest::solid(QSize(40, 30), QColor(1, 2, 3)), "BMP"));
    // Width and Height come before the picture in the text.
    const QString text = QStringLiteral("object W: TForm\r\n"
                                        "  object B: TMyButton\r\n"
                                        "    Width = 75\r\n"
                                        "    Height = 25\r\n"
                                        "    ButtonUp.Data = ")
                         + kv::form::writeFormValue(kv::form::FormValue::makeBinary(bmp), 2)
                         + QStringLiteral("\r\n  end\r\nend\r\n");
    std::unique_ptr<TControl> window = TextToComponent(text);
    // The text sets no auto-size property, so taking the picture's size is the button's default
    // behaviour, and it overrides the explicit Width and Height.
    EXPECT_EQ(window->findComponent(QStringLiteral("B"))->size(), QSize(40, 30));
    // A text holding Down without AllowDown leaves it released.
    const QString lonely = QStringLiteral("object W: TForm\r\n  object B: TMyButton\r\n    Down = True\r\n  end\r\nend\r\n");
    std::unique_ptr<TControl> other = TextToComponent(lonely);
    // Down cannot be rejected at the moment it is read, because the large text gives AllowDown
    // only afterwards and its button must stay down. The rule can be settled only when the whole
    // button has been read: with no AllowDown by then, the button is up.
    EXPECT_FALSE(qobject_cast<TMyButton *>(other->findComponent(QStringLiteral("B")))->getDown());
}
