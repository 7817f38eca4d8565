#pragma once
// The designer's settings panel: a fixed list of rows per control class, each value
// shown as text in a PropertyGrid, pick lists and dialogs for the values, and every
// entry written back to the control.
//
// Rows are "name=kind" lines. Enumerations, booleans and cursors are offered as pick
// lists of names whose position is the value written; colours as a pick list of the
// 40 colour names that also takes typed colour texts; fonts, pictures, glyphs and
// tabs through dialogs; multi-line texts through the text editor. The shape rows
// BrushColor, BrushStyle, PenColor and PenSize stand for the shape's brush and pen.
//
// A value that cannot be written (a colour or number that does not convert, a name
// that is taken, a size out of range) is refused with a message and the cell shows
// the current value again. After every write, from the cell or from a dialog,
// OnChange runs with the control.
#include "platform/vcl/PropertyGrid.h"
#include "platform/vcl/VclTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class TActionList;
class TBitmap;
class TControl;
class TPicture;

class TMyPropertyGrid : public QObject {
    Q_OBJECT
public:
    // Hooks the grid's commit and "..." signals; the grid is not owned.
    explicit TMyPropertyGrid(PropertyGrid *grid);

    PropertyGrid *Grid;
    QPointer<TControl> Component;
    QStringList Rows;
    std::function<void(TControl *component)> OnChange;
    // The action list of the window being designed: a page removed in the tab
    // manager takes the actions of its controls with it. May stay null.
    TActionList *Actions = nullptr;

    void SetComponent(TControl *component);
    void FillRows();
    QString GetDisplayValue(TControl *component, const QString &name, const QString &kind) const;
    void SetPropertyValue(int row, const QString &text);
    void GridEditButtonClick(int row);

    // The "name=kind" rows of a control's class.
    static QStringList PropertyRows(const TControl *component);
    // The pick-list names of a kind (the colour table for the colour kinds); empty for
    // kinds without one.
    static QStringList NameTable(const QString &kind);
    static QStringList ColorTable();
    // The position of 'text' in 'table', letter case ignored; -1 when absent.
    static int IndexOfName(const QStringList &table, const QString &text);
    // "Red" for clRed, "$0080FF00" for a colour without an identifier.
    static QString ColorName(Vcl::TColor color);
    // A name of the colour table (exact letter case), a colour identifier (any case) or
    // a number, decimal or hexadecimal after "$". Throws kv::Error for anything else.
    static Vcl::TColor ColorFromName(const QString &text);

private:
    void refuse(int row, const QString &message);
    void showRow(int row);
    void changed();
};

// A published property found by name, letter case ignored; "Name" is the
// component name. Integers, enumerations and booleans read as int, strings as
// QString; any other type or a missing property reads as an invalid QVariant.
QVariant ReadPropertyValue(const QObject *object, const QString &name);
// Writes an int (or a text holding a whole number) to an integer, enumeration or
// boolean property, a text to a string property. Returns false, writing nothing, for
// a missing property, one of another type or a value that does not convert.
bool WritePropertyValue(QObject *object, const QString &name, const QVariant &value);
// Whether the object publishes a property of that name (letter case ignored).
bool HasPublishedProperty(const QObject *object, const QString &name);

// Gives a control of a design window a new name: an identifier that no other
// component of its window has (letter case ignored). A caption that equalled the old
// name follows. Throws kv::Error, changing nothing, for a name it refuses.
void RenameControl(TControl *control, const QString &name);

// Loads a picture file, keeping a BMP file's bytes as a TBitmap and a JPEG file's as
// a TJPEGImage, so that a window text stores the file as it was. Throws kv::Error.
void LoadPictureFile(TPicture *picture, const QString &path);
// Loads a BMP file's bytes into a bitmap as they are (other pictures are converted).
// Throws kv::Error.
void LoadBitmapFile(TBitmap *bitmap, const QString &path);
