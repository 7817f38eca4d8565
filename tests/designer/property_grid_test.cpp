// The designer's settings panel on controls of a window made in the test.
#include "designer/uPropertyGrid.h"

#include "designer/FTextEditor.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/VclControls.h"
#include "saver/MyBevel.h"
#include "saver/MyMemo.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "saver/uSkinControls.h"
#include "skins/uSkinClasses.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QBuffer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using Vcl::TColor;

namespace {

// Checks how the settings panel carries values between a selected control and the grid's rows.
// SetComponent fills the rows from a control, enter() commits a text as a user would, and the
// tests then look at the control, at the text shown again, at the list of reported changes and at
// the messages in the scripted UI. A value set directly on a control appears in the grid after the
// next SetComponent, so tests select the control again before reading such a row. Dialogs are
// answered from queues that must be filled before the button is clicked.
class DesignerGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted UI is installed first, so that refusals end up in ui.shown and do not open
        // a message box.
        kv::setUi(&ui);
        window = std::make_unique<TfmKVFormParent>();
        window->setName("MainWindow");
        // An accepted edit adds its control here and a refused one adds nothing, which is how the
        // tests tell them apart.
        adapter.OnChange = [this](TControl *c) { changes.append(c); };
    }
    void TearDown() override { kv::setUi(nullptr); }

    // The window is both parent and owner of the control, so the returned pointer is borrowed and
    // lives as long as the window. Ownership also makes the control a component that can be found
    // by name.
    template <typename T> T *add(const QString &name)
    {
        auto *c = new T(window.get());
        c->setOwner(window.get());
        c->setName(name);
        return c;
    }
    // Returns the first row with this label. A missing label is recorded as a failure, but the
    // test goes on with -1.
    int row(const QString &name) const
    {
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.label(r) == name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // As the user commits a cell's text.
    void enter(const QString &name, const QString &text)
    {
        // The grid already holds the typed text when the signal goes out. A refused edit therefore
        // has to put the old value back, which the tests check with shown().
        const int r = row(name);
        grid.setValue(r, text);
        emit grid.setEditText(r, text);
    }
    QString shown(const QString &name) const { return grid.value(row(name)); }

    kv::ScriptedUi ui;
    std::unique_ptr<TfmKVFormParent> window;
    PropertyGrid grid;
    // It is built on the grid's address, so it has to be declared after the grid and is destroyed
    // before it.
    TMyPropertyGrid adapter{&grid};
    QList<TControl *> changes;
};

TEST_F(DesignerGridTest, EachClassGetsItsListAndEveryRowReachesTheControl)
{
    struct Case {
        TControl *control;
        QString first;
        QString last;
        int count;
    };
    // All the controls live in the same window at once, so their names have to differ. The count
    // together with the first and last row catches a list that is too long, too short or shifted;
    // rows in between are checked by name against the control.
    const Case cases[] = {
        {add<TBitBtn>("b"), "Caption=string", "TabOrder=string", 8},
        {add<TLabel>("l"), "Align=talign", "ShowHint=boolean", 12},
        {add<TImage>("i"), "Align=talign", "ShowHint=boolean", 9},
        {add<TMyBevel>("bv"), "Align=talign", "Style=tbevelstyle", 3},
        {add<TMyShape>("s"), "Align=talign", "Shape=tshapetype", 6},
        {add<TPanel>("p"), "Align=talign", "BevelOuter=tpanelbevel", 5},
        {add<TPageControl>("pc"), "Align=talign", "TabOrder=string", 7},
        {add<TTabSheet>("ts"), "Caption=string", "Caption=string", 1},
        {window.get(), "Caption=string", "MaximizeOnShow=boolean", 8},
        {add<TMyButton>("mb"), "Caption=string", "Transparent=boolean", 7},
        {add<TKVThumbnail2>("th"), "Align=talign", "PictureHeight=string", 8},
        {add<TKVPreview>("pv"), "Align=talign", "Hint=ttext", 4},
        {add<TMyMemo>("mm"), "Align=talign", "TabOrder=string", 8},
        {add<TEdit>("e"), "BorderStyle=tborderstyle", "TabOrder=string", 5},
        {add<TCheckBox>("cb"), "Name=string", "Name=string", 1},
        {add<TMemo>("plainMemo"), "Name=string", "Name=string", 1},
    };
    // These rows have no published property of the same name on the control. BrushColor, for
    // example, leads to the colour of the shape's brush.
    const QStringList unbacked = {"BrushColor", "BrushStyle", "PenColor", "PenSize", "Tabs"};
    for (const Case &c : cases) {
        const QString cls = QString::fromLatin1(c.control->metaObject()->className());
        adapter.SetComponent(c.control);
        // This has to stop the test on a mismatch, since first() and last() need a list that is
        // not empty.
        ASSERT_EQ(adapter.Rows.size(), c.count) << cls.toStdString();
        EXPECT_EQ(adapter.Rows.first(), c.first) << cls.toStdString();
        EXPECT_EQ(adapter.Rows.last(), c.last) << cls.toStdString();
        EXPECT_EQ(grid.rowCount(), c.count);
        EXPECT_EQ(grid.currentRowIndex(), 0);
        for (const QString &r : adapter.Rows) {
            // "Align=talign" gives "Align"; the part behind the sign is the kind of editor.
            const QString name = r.section('=', 0, 0);
            EXPECT_TRUE(unbacked.contains(name) || HasPublishedProperty(c.control, name))
                << cls.toStdString() << "." << name.toStdString();
        }
    }
    // Index 12 is the TMyMemo entry. A case inserted above it shifts the index and has to be
    // matched here.
    adapter.SetComponent(cases[12].control);
    EXPECT_TRUE(adapter.Rows.contains("Text=ttext"));
    EXPECT_TRUE(adapter.Rows.contains("WordWrap=boolean"));
}

TEST_F(DesignerGridTest, RowsGetTheEditorsOfTheirKinds)
{
    adapter.SetComponent(add<TLabel>("Label1"));
    struct Case {
        const char *row;
        PropertyGrid::EditStyle style;
        bool readOnly;
        int names;
    };
    // A read-only row can be changed through its list or button but not by typing. Color stays
    // open to typing because it also takes texts outside its list, such as "$0080FF00". The last
    // number is the size of the pick list, which is 0 for rows with a button.
    const Case cases[] = {
        {"Align", PropertyGrid::EditStyle::PickList, true, 6},
        {"Color", PropertyGrid::EditStyle::PickList, false, 40},
        {"Cursor", PropertyGrid::EditStyle::PickList, true, 2},
        {"Caption", PropertyGrid::EditStyle::Ellipsis, false, 0},
        {"Font", PropertyGrid::EditStyle::Ellipsis, true, 0},
    };
    for (const Case &c : cases) {
        const int r = row(c.row);
        EXPECT_EQ(grid.editStyle(r), c.style) << c.row;
        EXPECT_EQ(grid.readOnly(r), c.readOnly) << c.row;
        EXPECT_EQ(grid.pickList(r).size(), c.names) << c.row;
    }
    // Font and Glyph hold objects, so the row shows a type name in angle brackets.
    EXPECT_EQ(shown("Font"), "<Font>");
    // The name given in add() does not become the label's caption.
    EXPECT_EQ(shown("Caption"), "");
    EXPECT_EQ(shown("Align"), "None");
    EXPECT_EQ(shown("Color"), "BtnFace");
    adapter.SetComponent(add<TBitBtn>("b"));
    EXPECT_EQ(grid.editStyle(row("TabOrder")), PropertyGrid::EditStyle::Text);
    EXPECT_EQ(shown("Glyph"), "<Bitmap>");
}

TEST_F(DesignerGridTest, ColourRows)
{
    auto *label = add<TLabel>("Label1");
    adapter.SetComponent(label);
    enter("Color", "InactiveCaptionText");
    EXPECT_EQ(label->getColor(), TColor::clInactiveCaptionText);
    // Selecting the label again rebuilds the row from the stored colour, so the check does not
    // merely see the typed text.
    adapter.SetComponent(label);
    EXPECT_EQ(shown("Color"), "InactiveCaptionText");

    // The full identifier is accepted in any letter case, here as clRed and without a message.
    enter("Color", "clred");
    EXPECT_EQ(label->getColor(), TColor::clRed);
    EXPECT_TRUE(ui.shown.empty());

    // A name of the table in another letter case is no colour.
    const int before = int(changes.size());
    // The refusal leaves the control red, so the row goes back to "Red", with one message and no
    // reported change.
    enter("Color", "red");
    EXPECT_EQ(label->getColor(), TColor::clRed);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(shown("Color"), "Red");
    EXPECT_EQ(changes.size(), before);

    // A value without a name in the table is shown as a dollar sign and eight hexadecimal digits.
    label->setColor(TColor(0x0080FF00));
    adapter.SetComponent(label);
    EXPECT_EQ(shown("Color"), "$0080FF00");
    // White is set in between so that the entry below has a value to change; otherwise the check
    // would pass even if nothing were written.
    label->setColor(TColor::clWhite);
    enter("Color", "$0080FF00");
    EXPECT_EQ(label->getColor(), TColor(0x0080FF00));
    EXPECT_EQ(TMyPropertyGrid::ColorName(TColor::clInfoBk), "InfoBk");
}

TEST_F(DesignerGridTest, EnumerationsTakeAnyLetterCase)
{
    auto *label = add<TLabel>("Label1");
    adapter.SetComponent(label);
    // The list spells this "Client"; the lower-case text still finds alClient.
    enter("Align", "client");
    EXPECT_EQ(label->getAlign(), Vcl::TAlign::alClient);
    enter("Transparent", "TRUE");
    EXPECT_TRUE(label->getTransparent());
    enter("Layout", "bottom");
    EXPECT_EQ(label->getLayout(), Vcl::TTextLayout::tlBottom);
    auto *bevel = add<TMyBevel>("Bevel1");
    adapter.SetComponent(bevel);
    enter("Shape", "BOTTOMLINE");
    EXPECT_EQ(bevel->getShape(), Vcl::TBevelShape::bsBottomLine);
    // The row is rebuilt to show the table's own spelling in place of the typed capitals.
    adapter.SetComponent(bevel);
    EXPECT_EQ(shown("Shape"), "BottomLine");
    // A name outside the table writes nothing.
    enter("Style", "Sunken");
    EXPECT_EQ(bevel->getStyle(), Vcl::TBevelStyle::bsLowered);
    EXPECT_EQ(shown("Style"), "Lowered");
}

TEST_F(DesignerGridTest, CursorShowsAgainAfterReselection)
{
    auto *image = add<TImage>("Image1");
    adapter.SetComponent(image);
    EXPECT_EQ(shown("Cursor"), "Arrow");
    enter("Cursor", "HandPoint");
    EXPECT_EQ(image->getCursor(), Vcl::TCursor::crHandPoint);
    // Selecting another control replaces the rows, so the text seen afterwards must come from the
    // image itself.
    adapter.SetComponent(add<TLabel>("Label1"));
    adapter.SetComponent(image);
    EXPECT_EQ(shown("Cursor"), "HandPoint");
    enter("Cursor", "Arrow");
    EXPECT_EQ(image->getCursor(), Vcl::TCursor::crArrow);
}

TEST_F(DesignerGridTest, NumbersThatDoNotConvertOrFitAreRefused)
{
    auto *edit = add<TEdit>("Edit1");
    edit->setTabOrder(3);
    adapter.SetComponent(edit);
    // The text is no number, so the old 3 stays in the control and returns to the row, with one
    // message and no reported change.
    enter("TabOrder", "abc");
    EXPECT_EQ(edit->getTabOrder(), 3);
    EXPECT_EQ(shown("TabOrder"), "3");
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(changes.isEmpty());
    enter("TabOrder", "5");
    EXPECT_EQ(edit->getTabOrder(), 5);

    auto *thumbs = add<TKVThumbnail2>("Thumbs");
    adapter.SetComponent(thumbs);
    // The values lie on both sides of the permitted range: 0 is too small and 1001 too large,
    // while 1000 is accepted for the height below. The width stays at its initial 80.
    for (const char *bad : {"-20", "0", "1001", "x"}) {
        enter("PictureWidth", bad);
        EXPECT_EQ(thumbs->getPictureWidth(), 80) << bad;
        EXPECT_EQ(shown("PictureWidth"), "80") << bad;
    }
    enter("PictureHeight", "1000");
    EXPECT_EQ(thumbs->getPictureHeight(), 1000);

    auto *shape = add<TMyShape>("Shape1");
    adapter.SetComponent(shape);
    // Set after the selection, so the row does not know this width. The loop therefore looks at
    // the pen and not at the shown text.
    shape->getPen()->setWidth(3);
    for (const char *bad : {"-1", "wide"}) {
        enter("PenSize", bad);
        EXPECT_EQ(shape->getPen()->getWidth(), 3) << bad;
    }
    // Zero is accepted where -1 was refused. The check asks only that the 3 is gone and leaves
    // open which width the pen keeps for 0.
    enter("PenSize", "0");
    EXPECT_NE(shape->getPen()->getWidth(), 3);
    // The colours and the style belong to the shape's brush and pen objects. The three entries
    // also mix the ways of writing: a table name, a full identifier and a style in lower case.
    enter("BrushColor", "Yellow");
    enter("PenColor", "clNavy");
    enter("BrushStyle", "diagcross");
    EXPECT_EQ(shape->getBrush()->getColor(), TColor::clYellow);
    EXPECT_EQ(shape->getPen()->getColor(), TColor::clNavy);
    EXPECT_EQ(shape->getBrush()->getStyle(), Vcl::TBrushStyle::bsDiagCross);
    adapter.SetComponent(shape);
    EXPECT_EQ(shown("BrushColor"), "Yellow");
    EXPECT_EQ(shown("BrushStyle"), "DiagCross");
    EXPECT_EQ(shown("PenColor"), "Navy");
}

TEST_F(DesignerGridTest, AutoSizedLabelGrowsWithItsCaptionAndTheFrameIsTold)
{
    auto *label = add<TLabel>("Label1");
    // This caption is set directly and so reports nothing, which leaves exactly one change for the
    // entry made through the grid.
    label->setCaption("x");
    const int narrow = label->width();
    adapter.SetComponent(label);
    enter("Caption", "a much longer caption than before");
    EXPECT_GT(label->width(), narrow);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first(), label);
}

TEST_F(DesignerGridTest, NameRowTakesOnlyFreeIdentifiers)
{
    auto *box = add<TCheckBox>("CheckBox1");
    // The caption starts out equal to the name, and the rename at the end carries it along to
    // "Agree".
    box->setCaption("CheckBox1");
    add<TLabel>("Label1");
    adapter.SetComponent(box);
    // A name ending in a line break would end the object's line in the window text.
    for (const char *bad : {"1abc", "label1", "MainWindow", "", "Agree\n", "Ag ree"}) {
        enter("Name", bad);
        EXPECT_EQ(box->getName(), "CheckBox1") << bad;
        EXPECT_EQ(shown("Name"), "CheckBox1") << bad;
    }
    EXPECT_EQ(ui.shown.size(), 6u);
    // The setter refuses the name as well, so code that bypasses the grid cannot bring it in.
    EXPECT_THROW(box->setName("Agree\n"), kv::Error);
    EXPECT_EQ(box->getName(), "CheckBox1");
    enter("Name", "Agree");
    EXPECT_EQ(box->getName(), "Agree");
    EXPECT_EQ(box->getCaption(), "Agree");
}

TEST_F(DesignerGridTest, FontDialogSetsFontAndColour)
{
    auto *label = add<TLabel>("Label1");
    adapter.SetComponent(label);
    QFont chosen("DejaVu Serif");
    chosen.setPixelSize(20);
    chosen.setBold(true);
    chosen.setItalic(true);
    // The answer is queued before the button is clicked, because the click asks for the font and
    // applies the choice before it returns.
    ui.fonts.push_back(kv::FontChoice{chosen, QColor(Qt::red)});
    adapter.GridEditButtonClick(row("Font"));
    ASSERT_EQ(ui.fontsOffered.size(), 1u);
    EXPECT_EQ(ui.fontsOffered.front().font.family(), "MS Sans Serif");
    EXPECT_EQ(label->getFont()->getName(), "DejaVu Serif");
    // A negative height gives the character size in pixels, so a pixel size of 20 is stored as
    // -20.
    EXPECT_EQ(label->getFont()->getHeight(), -20);
    EXPECT_EQ(label->getFont()->getStyle(), Vcl::TFontStyle::fsBold | Vcl::TFontStyle::fsItalic);
    EXPECT_EQ(label->getFont()->getColor(), TColor::clRed);
    // A font of its own detaches the label from its parent's font; otherwise the choice could be
    // overwritten from there.
    EXPECT_FALSE(label->getParentFont());
    EXPECT_EQ(changes.size(), 1);

    // The colour offered back unchanged keeps a system colour; Cancel changes nothing.
    label->getFont()->setColor(TColor::clWindowText);
    // The answer repeats the colour from the first offer, read before that list is cleared.
    // Storing it as a plain RGB value would lose the link to the system colour.
    ui.fonts.push_back(kv::FontChoice{chosen, ui.fontsOffered.back().color});
    ui.fontsOffered.clear();
    adapter.GridEditButtonClick(row("Font"));
    EXPECT_EQ(label->getFont()->getColor(), TColor::clWindowText);
    // No answer is queued, which stands for Cancel. The count stays at 2, from the two clicks that
    // were answered.
    adapter.GridEditButtonClick(row("Font"));
    EXPECT_EQ(changes.size(), 2);
}

// Encodes in memory, so that the same bytes can be written to a file and later compared with what
// the control holds.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST_F(DesignerGridTest, PicturesKeepTheirFilesThroughAWindowText)
{
    // Reading the window text creates objects from class names, so the skin's classes and the
    // window class have to be registered before TextToComponent is called.
    SupplySkinControls();
    RegisterSkinClasses();
    kv::RegisterClass<TfmKVFormParent>();
    kvtest::Sandbox sandbox;
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    const QByteArray bmp = encoded(image, "BMP");
    const QByteArray jpeg = encoded(image, "JPEG");
    const QString bmpPath = sandbox.writeFile("pictures/green.bmp", bmp);
    const QString jpegPath = sandbox.writeFile("pictures/green.jpg", jpeg);

    auto *img = add<TImage>("Image1");
    adapter.SetComponent(img);
    // One file name is queued for each click on a picture row, and each of the three clicks
    // reports one change.
    ui.files.push_back({jpegPath});
    adapter.GridEditButtonClick(row("Picture"));
    auto *button = add<TMyButton>("MyButton1");
    adapter.SetComponent(button);
    ui.files.push_back({bmpPath});
    adapter.GridEditButtonClick(row("ButtonDown"));
    auto *bitBtn = add<TBitBtn>("BitBtn1");
    adapter.SetComponent(bitBtn);
    ui.files.push_back({bmpPath});
    adapter.GridEditButtonClick(row("Glyph"));
    EXPECT_EQ(changes.size(), 3);
    // Loading the picture for ButtonDown must not touch its neighbour.
    EXPECT_TRUE(button->getButtonUp()->isEmpty());

    const QString text = ComponentToText(window.get());
    const std::unique_ptr<TControl> back = TextToComponent(text);
    // The controls are looked up by name in the window read back. A missing one or one of another
    // class gives null, and the assertion then prints the text.
    auto *img2 = qobject_cast<TImage *>(back->findComponent("Image1"));
    auto *button2 = qobject_cast<TMyButton *>(back->findComponent("MyButton1"));
    auto *bitBtn2 = qobject_cast<TBitBtn *>(back->findComponent("BitBtn1"));
    ASSERT_TRUE(img2 && button2 && bitBtn2) << text.toStdString();
    EXPECT_EQ(img2->getPicture()->graphicClass(), "TJPEGImage");
    // The data may carry a header ahead of the file, so only the end is compared. Encoding a JPEG
    // again could change its bytes, so equality shows that the file itself was kept.
    EXPECT_TRUE(img2->getPicture()->getData().endsWith(jpeg));
    EXPECT_EQ(img2->getPicture()->width(), 6);
    EXPECT_EQ(button2->getButtonDown()->graphicClass(), "TBitmap");
    EXPECT_TRUE(button2->getButtonDown()->getData().endsWith(bmp));
    EXPECT_TRUE(bitBtn2->getGlyph()->getData().endsWith(bmp));
    // A BMP stores this colour without loss, so the pixel can be compared exactly.
    EXPECT_EQ(bitBtn2->getGlyph()->image().pixelColor(0, 0), QColor(10, 200, 30));

    // A file that is no picture is reported and changes nothing.
    const QString junk = sandbox.writeFile("pictures/junk.bmp", "not a picture");
    ui.files.push_back({junk});
    // The image already holds the JPEG, so the checks below show that a failed load leaves the old
    // picture in place and the count at 3.
    adapter.SetComponent(img);
    adapter.GridEditButtonClick(row("Picture"));
    EXPECT_EQ(img->getPicture()->graphicClass(), "TJPEGImage");
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(DesignerGridTest, TextRowsOpenTheTextEditor)
{
    auto *label = add<TLabel>("Label1");
    label->setCaption("one");
    adapter.SetComponent(label);
    // The timer has to be set before the click, because the click does not return until the editor
    // is closed. It fires inside the editor's own event loop, fills in the text and presses OK;
    // without it the test would hang.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TfmTextEditor *>(w); editor && editor->isVisible()) {
                EXPECT_EQ(editor->Memo1->toPlainText(), "one");
                editor->Memo1->setPlainText("first\nsecond");
                editor->OKButton->click();
            }
    });
    adapter.GridEditButtonClick(row("Caption"));
    // The editor works with single line feeds, while the caption gets a carriage return and line
    // feed at each break.
    EXPECT_EQ(label->getCaption(), "first\r\nsecond");
    EXPECT_EQ(shown("Caption"), "first\r\nsecond");
    EXPECT_EQ(changes.size(), 1);
}

} // namespace
