/*
 * Maps a skin control to a list of editable rows and turns property values into row text and back.
 * SetComponent picks the rows by the control's class and fills the grid; a typed or picked value
 * arrives in SetPropertyValue, a click on an ellipsis button in GridEditButtonClick. Both rely on
 * the shared Component and Rows, so grid row numbers must match the positions in Rows. Properties
 * are reached by name through Qt's meta-object, apart from a control's name and a shape's brush
 * and pen. A successful edit ends in OnChange, while a refused text shows a message and restores
 * the row.
 */
#include "designer/uPropertyGrid.h"

#include "designer/uDesignSurface.h"

#include "designer/FTabManager.h"
#include "designer/FTextEditor.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/VclControls.h"
#include "saver/MyMemo.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMetaProperty>
#include <QtEndian>

namespace {

// Each entry is Name=kind, split at the commas by PropertyRows. The name is the label and the
// property looked up; the kind selects the editor in FillRows and the conversion in
// GetDisplayValue and SetPropertyValue. A kind without a case of its own, such as string, becomes
// a plain text row.
const QString kBitBtnRows = QStringLiteral(
    "Caption=string,Cursor=tcursor,Font=tfont,Glyph=tglyph,NumGlyphs=string,Hint=ttext,ShowHint=boolean,"
    "TabOrder=string");
const QString kLabelRows = QStringLiteral(
    "Align=talign,Alignment=talignment,AutoSize=boolean,Caption=ttext,Color=tcolor,Cursor=tcursor,Font=tfont,"
    "Layout=ttextlayout,Transparent=boolean,WordWrap=boolean,Hint=ttext,ShowHint=boolean");
const QString kImageRows = QStringLiteral(
    "Align=talign,AutoSize=boolean,Center=boolean,Cursor=tcursor,Picture=tpicture,Stretch=boolean,"
    "Transparent=boolean,Hint=ttext,ShowHint=boolean");
const QString kBevelRows = QStringLiteral("Align=talign,Shape=tbevelshape,Style=tbevelstyle");
// The brush and pen entries belong to the shape's brush and pen objects, so isShapeRow routes them
// away from the lookup by property name; Align and Shape go the usual way.
const QString kShapeRows = QStringLiteral(
    "Align=talign,BrushColor=tbrushcolor,BrushStyle=tbrushstyle,PenColor=tpencolor,PenSize=string,"
    "Shape=tshapetype");
const QString kPanelRows =
    QStringLiteral("Align=talign,Color=tcolor,Caption=string,BevelInner=tpanelbevel,BevelOuter=tpanelbevel");
const QString kPageControlRows = QStringLiteral(
    "Align=talign,Tabs=ttabs,Font=tfont,HotTrack=boolean,Style=ttabstyle,TabPosition=ttabposition,"
    "TabOrder=string");
const QString kTabSheetRows = QStringLiteral("Caption=string");
const QString kFormRows = QStringLiteral(
    "Caption=string,Color=tcolor,NoFrame=boolean,Sizeable=boolean,ShowButtons=boolean,MaximizeButton=boolean,"
    "MinimizeButton=boolean,MaximizeOnShow=boolean");
const QString kMyButtonRows = QStringLiteral(
    "Caption=string,Font=tfont,ShowCaption=boolean,ButtonUp=tpicture,ButtonDown=tpicture,ButtonOver=tpicture,"
    "Transparent=boolean");
const QString kThumbnailRows = QStringLiteral(
    "Align=talign,Ctl3D=boolean,ShowCheckBox=boolean,ShowTitle=boolean,MultiRows=boolean,Color=tcolor,"
    "PictureWidth=string,PictureHeight=string");
const QString kPreviewRows = QStringLiteral("Align=talign,Cursor=tcursor,ShowHint=boolean,Hint=ttext");
const QString kMemoRows = QStringLiteral(
    "Align=talign,BorderStyle=tborderstyle,Ctl3D=boolean,Color=tcolor,WordWrap=boolean,Font=tfont,Text=ttext,"
    "TabOrder=string");
const QString kEditRows =
    QStringLiteral("BorderStyle=tborderstyle,Ctl3D=boolean,Color=tcolor,Font=tfont,TabOrder=string");
// The fallback for a control of no listed class, and for no control at all.
const QString kOtherRows = QStringLiteral("Name=string");

// The order of each list is data: except for tcursor, the position is the number stored in the
// property, so Client in talign stands for 5. Inserting or reordering names changes what is shown
// and written.
const QHash<QString, QStringList> &nameTables()
{
    static const QHash<QString, QStringList> tables = {
        {QStringLiteral("talign"), {"None", "Top", "Bottom", "Left", "Right", "Client"}},
        {QStringLiteral("talignment"), {"LeftJustify", "RightJustify", "Center"}},
        {QStringLiteral("boolean"), {"False", "True"}},
        {QStringLiteral("ttextlayout"), {"Top", "Center", "Bottom"}},
        {QStringLiteral("tbevelshape"), {"Box", "Frame", "TopLine", "BottomLine", "LeftLine", "RightLine", "Spacer"}},
        {QStringLiteral("tbevelstyle"), {"Lowered", "Raised"}},
        {QStringLiteral("tbrushstyle"),
         {"Solid", "Clear", "Horizontal", "Vertical", "FDiagonal", "BDiagonal", "Cross", "DiagCross"}},
        {QStringLiteral("tshapetype"), {"Rectangle", "Square", "RoundRect", "RoundSquare", "Ellipse", "Circle"}},
        {QStringLiteral("tpanelbevel"), {"None", "Lowered", "Raised", "Space"}},
        {QStringLiteral("ttabstyle"), {"Tabs", "tsButtons", "tsFlatButtons"}},
        {QStringLiteral("ttabposition"), {"Top", "Bottom", "Left", "Right"}},
        {QStringLiteral("tborderstyle"), {"None", "Single"}},
        {QStringLiteral("tcursor"), {"Arrow", "HandPoint"}},
    };
    return tables;
}

// Colour kinds have no entry in nameTables: their names come from ColorTable, and colours outside
// that list are accepted too, so callers test for them separately.
bool isColorKind(const QString &kind)
{
    return kind == QLatin1String("tcolor") || kind == QLatin1String("tbrushcolor")
           || kind == QLatin1String("tpencolor");
}

// Kinds whose position in their name table is the value written.
bool isEnumerationKind(const QString &kind)
{
    // The cursor names are in the table for the pick list only: HandPoint is at position 1, but
    // its stored value is -21.
    return kind != QLatin1String("tcursor") && nameTables().contains(kind);
}

bool isShapeRow(const QString &name)
{
    return name == QLatin1String("BrushColor") || name == QLatin1String("BrushStyle")
           || name == QLatin1String("PenColor") || name == QLatin1String("PenSize");
}

// The stored cursor numbers the grid can write; GetDisplayValue shows a value other than -21 as
// Arrow.
constexpr int kCursorArrow = -2;
constexpr int kCursorHandPoint = -21;

// Published names are those the control classes declare, not the widget's own
// ("cursor", "font"): the search runs from the most derived class down.
QMetaProperty findProperty(const QMetaObject *meta, const QString &name)
{
    // For a control the search stops where TControl's own properties begin, which leaves out those
    // of QWidget and QObject. Another object is searched down to index 0, so objectName can be
    // found there.
    const int first = meta->inherits(&TControl::staticMetaObject) ? TControl::staticMetaObject.propertyOffset() : 0;
    for (int i = meta->propertyCount() - 1; i >= first; --i) {
        const QMetaProperty p = meta->property(i);
        if (name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    }
    return {};
}

// A control's name bypasses the meta-object because a change has to pass the identifier and
// duplicate checks in RenameControl.
bool isNameProperty(const QObject *object, const QString &name)
{
    return qobject_cast<const TControl *>(object) && name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
}

// Enums and flags count only when they are four bytes wide, since they are read and written
// through the address of a qint32; with another size the wrong bytes would be copied.
bool isOrdinal(const QMetaProperty &p)
{
    return ((p.isEnumType() || p.isFlagType()) && p.metaType().sizeOf() == sizeof(qint32))
           || p.metaType().id() == QMetaType::Int || p.metaType().id() == QMetaType::Bool;
}

QString appCaption()
{
    return QCoreApplication::applicationName();
}

// A folder gets the same error as a file that cannot be opened. An empty file is no error here and
// yields an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot open file \"%1\".").arg(path));
    return f.readAll();
}

// A BMP file that decodes: its bytes can be stored as they are.
bool isBmpFile(const QByteArray &bytes)
{
    // The signature alone is not enough: a damaged file that merely starts with BM fails to
    // decode, and the callers then hand it to loadFromFile instead of storing it raw.
    return bytes.startsWith("BM") && !QImage::fromData(bytes, "BMP").isNull();
}

// Puts the byte count in front as four bytes, lowest first: 300 bytes of data give 2C 01 00 00,
// then the data.
QByteArray withSize(const QByteArray &bytes)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size()), out.data());
    return out + bytes;
}

// A colour equal to one of the basic ones returns its named constant. Any other is packed with red
// in the lowest byte: red 255, green 128, blue 0 becomes 255 + 128 * 256 = 33023. Alpha takes part
// in the comparison but is not packed.
Vcl::TColor fontColorOf(QColor chosen)
{
    static const Vcl::TColor basics[] = {
        Vcl::TColor::clBlack, Vcl::TColor::clMaroon, Vcl::TColor::clGreen,   Vcl::TColor::clOlive,
        Vcl::TColor::clNavy,  Vcl::TColor::clPurple, Vcl::TColor::clTeal,    Vcl::TColor::clGray,
        Vcl::TColor::clSilver, Vcl::TColor::clRed,   Vcl::TColor::clLime,    Vcl::TColor::clYellow,
        Vcl::TColor::clBlue,  Vcl::TColor::clFuchsia, Vcl::TColor::clAqua,   Vcl::TColor::clWhite,
    };
    for (Vcl::TColor c : basics)
        if (Vcl::toQColor(c) == chosen)
            return c;
    return Vcl::TColor(qint32(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
}

} // namespace

// ---------------------------------------------------------------------------
// Properties by name

bool HasPublishedProperty(const QObject *object, const QString &name)
{
    return object && (isNameProperty(object, name) || findProperty(object->metaObject(), name).isValid());
}

// Gives an int for ordinals, with booleans as 0 or 1 so they can index the False and True names,
// and a string for text. An invalid QVariant stands for a null object, an unknown or unreadable
// property, or another type such as a picture.
QVariant ReadPropertyValue(const QObject *object, const QString &name)
{
    if (!object)
        return {};
    if (isNameProperty(object, name))
        return static_cast<const TControl *>(object)->getName();
    const QMetaProperty p = findProperty(object->metaObject(), name);
    if (!p.isValid() || !p.isReadable())
        return {};
    const QVariant v = p.read(object);
    if (!v.isValid())
        return {};
    if (isOrdinal(p)) {
        if (p.metaType().id() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        if (p.metaType().id() == QMetaType::Int)
            return v.toInt();
        return int(*static_cast<const qint32 *>(v.constData()));
    }
    if (p.metaType().id() == QMetaType::QString)
        return v.toString();
    return {};
}

// A refused rename comes back as a plain false, so a caller that wants the reason has to call
// RenameControl itself, as SetPropertyValue does.
bool WritePropertyValue(QObject *object, const QString &name, const QVariant &value)
{
    if (!object)
        return false;
    if (isNameProperty(object, name)) {
        try {
            RenameControl(static_cast<TControl *>(object), value.toString());
            return true;
        } catch (const kv::Error &) {
            return false;
        }
    }
    const QMetaProperty p = findProperty(object->metaObject(), name);
    if (!p.isValid() || !p.isWritable())
        return false;
    if (isOrdinal(p)) {
        // An int variant is used as it is; any other type goes through its text, so a typed 12 and
        // the int 12 have the same effect.
        bool ok = value.metaType().id() == QMetaType::Int;
        qint32 n = ok ? value.toInt() : kv::parseInt(value.toString(), &ok);
        if (!ok)
            return false;
        if (p.metaType().id() == QMetaType::Bool)
            return p.write(object, QVariant(n != 0));
        if (p.metaType().id() == QMetaType::Int)
            return p.write(object, QVariant(int(n)));
        // Builds a variant of the property's own enum type from the four bytes of n. Membership in
        // the enum is not checked here, so the caller must pass a number from the right table.
        return p.write(object, QVariant(p.metaType(), &n));
    }
    if (p.metaType().id() == QMetaType::QString)
        return p.write(object, value.toString());
    return false;
}

// Names are unique within one window without regard to case, and the window's own name counts. The
// control being renamed is skipped, so Button1 can become BUTTON1. The checks come before
// SetComponentName, so a refused name leaves the old one in place.
void RenameControl(TControl *control, const QString &name)
{
    if (!TControl::IsIdentifier(name))
        throw kv::Error(QStringLiteral("'%1' is not a valid component name").arg(name));
    TControl *window = control->root();
    const auto taken = [&](const TControl *c) {
        return c != control && c->getName().compare(name, Qt::CaseInsensitive) == 0;
    };
    if (window != control && taken(window))
        throw kv::Error(QStringLiteral("A component named %1 already exists").arg(name));
    for (const TControl *c : window->components())
        if (taken(c))
            throw kv::Error(QStringLiteral("A component named %1 already exists").arg(name));
    TfmForm::SetComponentName(control, name);
}

// A decodable BMP keeps its exact bytes: the picture receives a length byte of 7, the class name
// TBitmap, a four-byte size and the file, 12 bytes more than the file alone. Other formats go to
// loadFromFile by path. A file that cannot be opened throws before the picture is touched.
void LoadPictureFile(TPicture *picture, const QString &path)
{
    const QByteArray bytes = readFile(path);
    if (isBmpFile(bytes)) {
        const QByteArray className = "TBitmap";
        picture->setData(QByteArray(1, char(className.size())) + className + withSize(bytes));
        return;
    }
    picture->loadFromFile(path);
}

// The same split as for pictures, but a bitmap's own data has no class name in front, only the
// four-byte size.
void LoadBitmapFile(TBitmap *bitmap, const QString &path)
{
    const QByteArray bytes = readFile(path);
    if (isBmpFile(bytes))
        bitmap->setData(withSize(bytes));
    else
        bitmap->loadFromFile(path);
}

// ---------------------------------------------------------------------------
// Tables

QStringList TMyPropertyGrid::PropertyRows(const TControl *c)
{
    // The first matching class wins, so a derived class must be tested before its base or excluded
    // from the base's test. That is why TKVPreview is excluded from the TImage test and gets its
    // own rows further down.
    QString rows = kOtherRows;
    if (qobject_cast<const TBitBtn *>(c))
        rows = kBitBtnRows;
    else if (qobject_cast<const TLabel *>(c))
        rows = kLabelRows;
    else if (qobject_cast<const TImage *>(c) && !qobject_cast<const TKVPreview *>(c))
        rows = kImageRows;
    else if (qobject_cast<const TBevel *>(c))
        rows = kBevelRows;
    else if (qobject_cast<const TShape *>(c))
        rows = kShapeRows;
    else if (qobject_cast<const TPanel *>(c))
        rows = kPanelRows;
    else if (qobject_cast<const TPageControl *>(c))
        rows = kPageControlRows;
    else if (qobject_cast<const TTabSheet *>(c))
        rows = kTabSheetRows;
    else if (qobject_cast<const TForm *>(c))
        rows = kFormRows;
    else if (qobject_cast<const TMyButton *>(c))
        rows = kMyButtonRows;
    else if (qobject_cast<const TKVThumbnail2 *>(c))
        rows = kThumbnailRows;
    else if (qobject_cast<const TKVPreview *>(c))
        rows = kPreviewRows;
    else if (qobject_cast<const TMyMemo *>(c))
        rows = kMemoRows;
    else if (qobject_cast<const TEdit *>(c))
        rows = kEditRows;
    return rows.split(QLatin1Char(','));
}

// The names lack the cl prefix of the VCL identifiers; ColorName strips it and ColorFromName puts
// it back.
QStringList TMyPropertyGrid::ColorTable()
{
    static const QStringList table = {
        "Aqua",          "Black",         "Blue",        "Fuchsia",      "Gray",          "Green",
        "Lime",          "Maroon",        "Navy",        "Olive",        "Purple",        "Red",
        "Silver",        "Teal",          "White",       "Yellow",       "Background",    "ActiveCaption",
        "InactiveCaption", "Menu",        "Window",      "WindowFrame",  "MenuText",      "WindowText",
        "CaptionText",   "ActiveBorder",  "InactiveBorder", "AppWorkSpace", "Highlight",  "HighlightText",
        "BtnFace",       "BtnShadow",     "GrayText",    "BtnText",      "InactiveCaptionText", "BtnHighlight",
        "3DDkShadow",    "3DLight",       "InfoText",    "InfoBK",
    };
    return table;
}

QStringList TMyPropertyGrid::NameTable(const QString &kind)
{
    if (isColorKind(kind))
        return ColorTable();
    return nameTables().value(kind);
}

// Returns -1 when the text is not in the table. Case is ignored, so client finds Client at 5 in
// the talign names.
int TMyPropertyGrid::IndexOfName(const QStringList &table, const QString &text)
{
    for (int i = 0; i < table.size(); ++i)
        if (table.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// clAqua shows as Aqua; a colour without an identifier is shown the way colorToString writes it.
QString TMyPropertyGrid::ColorName(Vcl::TColor color)
{
    const QString ident = Vcl::colorIdent(qint32(color));
    return ident.isEmpty() ? Vcl::colorToString(color) : ident.mid(2);
}

// Aqua is in the table and is parsed as clAqua. That lookup is case-sensitive, and text not found
// there goes to stringToColor as typed; whatever it cannot parse throws.
Vcl::TColor TMyPropertyGrid::ColorFromName(const QString &text)
{
    bool ok = false;
    const QString colorText = ColorTable().contains(text) ? QStringLiteral("cl") + text : text;
    const Vcl::TColor color = Vcl::stringToColor(colorText, &ok);
    if (!ok)
        throw kv::Error(QStringLiteral("'%1' is not a valid colour").arg(text));
    return color;
}

// ---------------------------------------------------------------------------
// The grid

TMyPropertyGrid::TMyPropertyGrid(PropertyGrid *grid) : QObject(grid), Grid(grid)
{
    // The grid is also this object's QObject parent, so the object is deleted with it and the
    // connections need no separate cleanup.
    connect(grid, &PropertyGrid::setEditText, this, &TMyPropertyGrid::SetPropertyValue);
    connect(grid, &PropertyGrid::editButtonClicked, this, &TMyPropertyGrid::GridEditButtonClick);
}

// Rows has to be replaced before FillRows, which reads it. Null is accepted and leaves a single
// Name row with an empty value.
void TMyPropertyGrid::SetComponent(TControl *component)
{
    Component = component;
    Rows = PropertyRows(component);
    FillRows();
}

void TMyPropertyGrid::FillRows()
{
    Grid->setRowCount(int(Rows.size()));
    for (int row = 0; row < Rows.size(); ++row) {
        const QString name = Rows.at(row).section(QLatin1Char('='), 0, 0);
        const QString kind = Rows.at(row).section(QLatin1Char('='), 1);
        Grid->setLabel(row, name);
        Grid->setValue(row, GetDisplayValue(Component, name, kind));
        // Grid rows serve one control after another, so these defaults are set again before the
        // branches below change them.
        Grid->setReadOnly(row, false);
        Grid->setPickList(row, {});
        if (nameTables().contains(kind) || isColorKind(kind)) {
            Grid->setEditStyle(row, PropertyGrid::EditStyle::PickList);
            // Colour rows can also be typed, since a colour need not be in the list; the other
            // pick-list rows are closed to typing.
            Grid->setReadOnly(row, !isColorKind(kind));
            Grid->setPickList(row, NameTable(kind));
        } else if (kind == QLatin1String("ttext")) {
            Grid->setEditStyle(row, PropertyGrid::EditStyle::Ellipsis);
        } else if (kind == QLatin1String("tfont") || kind == QLatin1String("tpicture")
                   || kind == QLatin1String("ttabs") || kind == QLatin1String("tglyph")) {
            Grid->setEditStyle(row, PropertyGrid::EditStyle::Ellipsis);
            // The cell holds only a placeholder such as <Font>, so the value changes through the
            // dialog alone; ttext rows stay editable in the cell as well.
            Grid->setReadOnly(row, true);
        } else {
            Grid->setEditStyle(row, PropertyGrid::EditStyle::Text);
        }
    }
    Grid->setCurrentRowIndex(Rows.isEmpty() ? -1 : 0);
}

// Brush and pen values come first because a lookup by name on the shape is not meant to find them;
// then the kinds with a fixed placeholder, and ReadPropertyValue for the rest.
QString TMyPropertyGrid::GetDisplayValue(TControl *component, const QString &name, const QString &kind) const
{
    if (!component)
        return {};
    auto *shape = qobject_cast<TShape *>(component);
    if (kind == QLatin1String("tbrushcolor"))
        return shape ? ColorName(shape->getBrush()->getColor()) : QString();
    if (kind == QLatin1String("tpencolor"))
        return shape ? ColorName(shape->getPen()->getColor()) : QString();
    if (name == QLatin1String("BrushStyle") && shape)
        return nameTables().value(QStringLiteral("tbrushstyle")).value(int(shape->getBrush()->getStyle()));
    if (name == QLatin1String("PenSize") && shape)
        return QString::number(shape->getPen()->getWidth());
    if (kind == QLatin1String("tfont"))
        return QStringLiteral("<Font>");
    if (kind == QLatin1String("tpicture"))
        return QStringLiteral("<Picture>");
    if (kind == QLatin1String("ttabs"))
        return QStringLiteral("<Tabs>");
    if (kind == QLatin1String("tglyph"))
        return QStringLiteral("<Bitmap>");
    const QVariant value = ReadPropertyValue(component, name);
    if (!value.isValid())
        return {};
    // A number outside the table gives an empty string from QList::value, so the cell stays blank.
    if (isEnumerationKind(kind))
        return nameTables().value(kind).value(value.toInt());
    if (kind == QLatin1String("tcolor"))
        return ColorName(Vcl::TColor(value.toInt()));
    if (kind == QLatin1String("tcursor"))
        return value.toInt() == kCursorHandPoint ? QStringLiteral("HandPoint") : QStringLiteral("Arrow");
    return value.toString();
}

// Text is converted and checked before anything is written, and a failure throws kv::Error, which
// ends in refuse. Only a successful write reaches changed(). A row outside Rows or a control
// already deleted is ignored.
void TMyPropertyGrid::SetPropertyValue(int row, const QString &text)
{
    if (!Component || row < 0 || row >= Rows.size())
        return;
    const QString name = Rows.at(row).section(QLatin1Char('='), 0, 0);
    const QString kind = Rows.at(row).section(QLatin1Char('='), 1);
    try {
        auto *shape = qobject_cast<TShape *>(Component.data());
        if (shape && isShapeRow(name)) {
            if (name == QLatin1String("BrushColor")) {
                shape->getBrush()->setColor(ColorFromName(text));
            } else if (name == QLatin1String("PenColor")) {
                shape->getPen()->setColor(ColorFromName(text));
            } else if (name == QLatin1String("PenSize")) {
                bool ok = false;
                const int width = kv::parseInt(text, &ok);
                if (!ok || width < 0)
                    throw kv::Error(QStringLiteral("PenSize takes a whole number from 0 up, not '%1'").arg(text));
                shape->getPen()->setWidth(width);
            } else {
                const int style = IndexOfName(nameTables().value(QStringLiteral("tbrushstyle")), text);
                if (style < 0)
                    throw kv::Error(QStringLiteral("'%1' is not a brush style").arg(text));
                shape->getBrush()->setStyle(Vcl::TBrushStyle(style));
            }
        } else if (isNameProperty(Component, name)) {
            // Called directly so that the reason for a refused name reaches the user.
            RenameControl(Component, text);
        } else {
            QVariant value;
            if (isEnumerationKind(kind)) {
                const int at = IndexOfName(nameTables().value(kind), text);
                if (at < 0)
                    throw kv::Error(QStringLiteral("'%1' is not a value of %2").arg(text, name));
                // The table position is the value: Client for Align writes 5, True for a boolean
                // writes 1.
                value = at;
            } else if (kind == QLatin1String("tcolor")) {
                value = int(ColorFromName(text));
            } else if (kind == QLatin1String("tcursor")) {
                if (text == QLatin1String("Arrow"))
                    value = kCursorArrow;
                else if (text == QLatin1String("HandPoint"))
                    value = kCursorHandPoint;
                else
                    throw kv::Error(QStringLiteral("'%1' is not a cursor").arg(text));
            } else {
                value = text;
                // WritePropertyValue knows no ranges, so the thumbnail limits are enforced here,
                // where the message can name them.
                if (name == QLatin1String("PictureWidth") || name == QLatin1String("PictureHeight")) {
                    bool ok = false;
                    const int size = kv::parseInt(text, &ok);
                    if (!ok || size < TKVThumbnail2::kMinPictureSize || size > TKVThumbnail2::kMaxPictureSize)
                        throw kv::Error(QStringLiteral("%1 takes a whole number from %2 to %3, not '%4'")
                                            .arg(name)
                                            .arg(TKVThumbnail2::kMinPictureSize)
                                            .arg(TKVThumbnail2::kMaxPictureSize)
                                            .arg(text));
                }
            }
            if (!WritePropertyValue(Component, name, value))
                throw kv::Error(QStringLiteral("'%1' is not a valid value for %2").arg(text, name));
        }
    } catch (const kv::Error &e) {
        refuse(row, e.message());
        return;
    }
    changed();
}

void TMyPropertyGrid::GridEditButtonClick(int row)
{
    if (!Component || row < 0 || row >= Rows.size())
        return;
    const QString name = Rows.at(row).section(QLatin1Char('='), 0, 0);
    const QString kind = Rows.at(row).section(QLatin1Char('='), 1);
    // The control can be deleted or another one selected while a dialog is open, so the work uses
    // this copy, which turns null on deletion.
    QPointer<TControl> control = Component;
    // A return inside the lambda ends the edit without changed(), and so does an exception, for
    // example from a picture file that cannot be opened.
    kv::guarded("TMyPropertyGrid::GridEditButtonClick", [&] {
        bool done = false;
        if (kind == QLatin1String("tfont")) {
            TFont *font = control->getFont();
            const kv::FontChoice initial{font->toQFont(), Vcl::toQColor(font->getColor())};
            const std::optional<kv::FontChoice> chosen = kv::ui().chooseFont(control, initial);
            // No choice means the dialog was cancelled. The font pointer was taken from the
            // control before the dialog, so it may be used only after this test.
            if (!chosen || !control)
                return;
            const QFont &f = chosen->font;
            font->setName(f.family());
            // A QFont has its size either in pixels or in points, and the unset one reads -1.
            // Pixels become a negative height, 13 giving -13, which in VCL means character height
            // rather than cell height.
            if (f.pixelSize() > 0)
                font->setHeight(-f.pixelSize());
            else if (f.pointSize() > 0)
                font->setSize(f.pointSize());
            Vcl::TFontStyles style;
            style.setFlag(Vcl::TFontStyle::fsBold, f.bold());
            style.setFlag(Vcl::TFontStyle::fsItalic, f.italic());
            style.setFlag(Vcl::TFontStyle::fsUnderline, f.underline());
            style.setFlag(Vcl::TFontStyle::fsStrikeOut, f.strikeOut());
            font->setStyle(style);
            // The dialog works with the resolved colour, so writing it back unchanged would turn a
            // system colour such as clWindowText into a fixed one.
            if (chosen->color != initial.color)
                font->setColor(fontColorOf(chosen->color));
            done = true;
        } else if (kind == QLatin1String("ttabs")) {
            if (auto *pages = qobject_cast<TPageControl *>(control.data())) {
                ShowTabManager(pages, pages->owner(), Actions);
                done = true;
            }
        } else if (kind == QLatin1String("tpicture") || kind == QLatin1String("tglyph")) {
            const QString path = kv::ui().openFileName(control, QStringLiteral("Open"), QString(),
                                                       QStringLiteral("Pictures (*.bmp *.jpg *.jpeg);;All files (*)"));
            if (path.isEmpty() || !control)
                return;
            if (kind == QLatin1String("tglyph")) {
                if (auto *button = qobject_cast<TBitBtn *>(control.data())) {
                    LoadBitmapFile(button->getGlyph(), path);
                    done = true;
                }
            } else if (auto *image = qobject_cast<TImage *>(control.data())) {
                LoadPictureFile(image->getPicture(), path);
                done = true;
            } else if (qobject_cast<TMyButton *>(control.data())) {
                // A TMyButton has three picture rows, so the row's name selects the property whose
                // TPicture is loaded. If none is found, nothing is loaded and no change is
                // reported.
                const QMetaProperty p = findProperty(control->metaObject(), name);
                if (auto *picture = p.isValid() ? qvariant_cast<TPicture *>(p.read(control)) : nullptr) {
                    LoadPictureFile(picture, path);
                    done = true;
                }
            }
        } else if (kind == QLatin1String("ttext")) {
            const QString text = EditText(Grid->value(row));
            if (!control)
                return;
            // This path does not pass through SetPropertyValue, so the cell and the property both
            // have to be set here.
            Grid->setValue(row, text);
            WritePropertyValue(control, name, text);
            done = true;
        }
        // changed() reports whatever Component is now, so it is skipped when another control was
        // selected in the meantime.
        if (done && control == Component)
            changed();
    });
}

// Called after a failed edit: showRow reads the control again, so the value still in force
// replaces the refused text.
void TMyPropertyGrid::refuse(int row, const QString &message)
{
    kv::ui().message(Grid, message, appCaption(), kv::MsgKind::Warning);
    showRow(row);
}

void TMyPropertyGrid::showRow(int row)
{
    // The row is checked again because Rows may have been replaced while the message was open; a
    // deleted control gives an empty cell.
    if (row < 0 || row >= Rows.size())
        return;
    const QString name = Rows.at(row).section(QLatin1Char('='), 0, 0);
    const QString kind = Rows.at(row).section(QLatin1Char('='), 1);
    Grid->setValue(row, GetDisplayValue(Component, name, kind));
}

// OnChange is optional, and it is not called once the control is gone, so it receives no null.
void TMyPropertyGrid::changed()
{
    if (OnChange && Component)
        OnChange(Component);
}
