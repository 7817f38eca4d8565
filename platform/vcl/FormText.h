#pragma once
// The text form of a streamed component (form-file text):
//
//   object Name: TClass
//     Left = 8
//     Font.Style = [fsBold]
//     Caption = 'It'#39's' +
//       'more'
//     Picture.Data = {
//       0754426974...}
//     object TTabSheet
//     end
//   end
//
// parseFormText() turns such a text into a tree of FormObject; writeFormText()
// writes a tree back exactly as the streaming writer lays it out (two blanks per
// level, strings wrapped at 64 characters, binary data 32 bytes a line).
#include "platform/core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::form {

// A malformed text; the message names the line.
class FormTextError : public kv::Error {
public:
    FormTextError(int line, const QString &message);
    int line() const { return m_line; }

private:
    int m_line;
};

struct FormProperty;

struct FormValue {
    enum class Kind { Integer, Float, String, Ident, Set, Binary, List, Collection };
    Kind kind = Kind::Integer;
    qint64 integer = 0;
    double real = 0;
    QChar floatSuffix; // 's' single, 'c' currency, 'd' date, null for extended
    // Float: the number as the text spelled it (its suffix included), written back
    // while it still reads as 'real' with 'floatSuffix'; empty for a new value.
    QString spelling;
    QString text;      // String, Ident (may be dotted, e.g. a component reference)
    QStringList set;   // Set elements
    QByteArray binary; // Binary
    QList<FormValue> list;       // List
    struct Item {
        bool hasIndex = false;
        qint64 index = 0;
        QList<FormProperty> properties;
    };
    QList<Item> items; // Collection

    static FormValue makeInteger(qint64 v);
    static FormValue makeFloat(double v, QChar suffix = QChar());
    static FormValue makeString(const QString &s);
    static FormValue makeIdent(const QString &s);
    static FormValue makeSet(const QStringList &elements);
    static FormValue makeBinary(const QByteArray &data);
    static FormValue makeList(const QList<FormValue> &values);

    bool isBool() const;
    bool toBool() const; // True/False identifiers, case-blind
    friend bool operator==(const FormValue &a, const FormValue &b);
};

struct FormProperty {
    QString name; // dotted, e.g. "Font.Name"
    FormValue value;
    friend bool operator==(const FormProperty &a, const FormProperty &b)
    {
        return a.name == b.name && a.value == b.value;
    }
};
bool operator==(const FormValue::Item &a, const FormValue::Item &b);

struct FormObject {
    enum class Kind { Object, Inherited, Inline };
    Kind kind = Kind::Object;
    QString name; // empty for an unnamed object ("object TTabSheet")
    QString className;
    bool hasChildPos = false;
    qint64 childPos = 0;
    QList<FormProperty> properties;
    QList<FormObject> children;
    int line = 0; // line of the header in the text read (not compared)

    const FormProperty *find(const QString &propertyName) const; // case-blind
    friend bool operator==(const FormObject &a, const FormObject &b);
};

// Parses one object (with everything nested in it). Anything after the closing
// "end" other than blanks is an error. Throws FormTextError.
FormObject parseFormText(const QString &text);

// Writes the object; every line ends with CR LF.
QString writeFormText(const FormObject &object);
// The value as it appears after "Name = " at the given nesting level (continuation
// lines of long strings, lists and binary data are indented one level deeper).
QString writeFormValue(const FormValue &value, int level = 0);

// Text of a new float: as many significant digits as it takes to read back the same
// double, laid out as the streaming writer does with 18 decimals
// ("1.500000000000000000", "0.300000000000000040"); a value too large or too small for
// that layout is written with an exponent ("1e+20", "5e-324").
QString formatFormFloat(double value);

} // namespace kv::form
