/*
 * Reads the text form of a component tree into FormObject values and writes such a tree back as
 * text. Parser is a recursive descent reader with one current token: its parse methods start on
 * the first token of a construct and return with the token after it current, while malformed text
 * ends in a FormTextError. The writer is a set of functions that append to one string and recurse
 * with a nesting level, which sets the indentation. A float carries its spelling from reader to
 * writer, so a number nobody changed comes out as it was read.
 */
#include "platform/vcl/FormText.h"

#include "platform/core/TextCodec.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kv::form {

FormTextError::FormTextError(int line, const QString &message)
    : kv::Error(QStringLiteral("Form text, line %1: %2").arg(line).arg(message)), m_line(line)
{
}

// ---------------------------------------------------------------------------
// Values

FormValue FormValue::makeInteger(qint64 v)
{
    FormValue r;
    r.kind = Kind::Integer;
    r.integer = v;
    return r;
}

FormValue FormValue::makeFloat(double v, QChar suffix)
{
    FormValue r;
    r.kind = Kind::Float;
    r.real = v;
    r.floatSuffix = suffix;
    return r;
}

FormValue FormValue::makeString(const QString &s)
{
    FormValue r;
    r.kind = Kind::String;
    r.text = s;
    return r;
}

FormValue FormValue::makeIdent(const QString &s)
{
    FormValue r;
    r.kind = Kind::Ident;
    r.text = s;
    return r;
}

FormValue FormValue::makeSet(const QStringList &elements)
{
    FormValue r;
    r.kind = Kind::Set;
    r.set = elements;
    return r;
}

FormValue FormValue::makeBinary(const QByteArray &data)
{
    FormValue r;
    r.kind = Kind::Binary;
    r.binary = data;
    return r;
}

FormValue FormValue::makeList(const QList<FormValue> &values)
{
    FormValue r;
    r.kind = Kind::List;
    r.list = values;
    return r;
}

// Looks at identifiers only: the quoted string 'True' is of kind String and is not a Boolean.
bool FormValue::isBool() const
{
    return kind == Kind::Ident
           && (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
               || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0);
}

// Gives false for every value that is not the identifier True, an integer 1 included, so ask
// isBool() first where False must be told from "not a Boolean".
bool FormValue::toBool() const
{
    return kind == Kind::Ident && text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The index counts only when both items have one; a number left in 'index' while hasIndex is false
// makes no difference.
bool operator==(const FormValue::Item &a, const FormValue::Item &b)
{
    return a.hasIndex == b.hasIndex && (!a.hasIndex || a.index == b.index)
           && a.properties == b.properties;
}

// Compares the member that 'kind' selects and ignores the others. A float's spelling is left out,
// so 1.5 and 1.50 are equal. Identifiers compare with case, so True and true differ here although
// isBool() accepts both.
bool operator==(const FormValue &a, const FormValue &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case FormValue::Kind::Integer:
        return a.integer == b.integer;
    case FormValue::Kind::Float:
        return a.real == b.real && a.floatSuffix == b.floatSuffix;
    case FormValue::Kind::String:
        return a.text == b.text;
    case FormValue::Kind::Ident:
        return a.text == b.text;
    case FormValue::Kind::Set:
        return a.set == b.set;
    case FormValue::Kind::Binary:
        return a.binary == b.binary;
    case FormValue::Kind::List:
        return a.list == b.list;
    case FormValue::Kind::Collection:
        return a.items == b.items;
    }
    return false;
}

// Compares the whole dotted name, so "Font" does not find "Font.Name". With duplicate names the
// first one wins. The pointer goes into 'properties' and holds until that list is changed; it is
// null when nothing matches.
const FormProperty *FormObject::find(const QString &propertyName) const
{
    for (const FormProperty &p : properties)
        if (p.name.compare(propertyName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Properties and children must match in order as well as in content.
bool operator==(const FormObject &a, const FormObject &b)
{
    return a.kind == b.kind && a.name == b.name && a.className == b.className
           && a.hasChildPos == b.hasChildPos && (!a.hasChildPos || a.childPos == b.childPos)
           && a.properties == b.properties && a.children == b.children;
}

// ---------------------------------------------------------------------------
// Parser

namespace {

constexpr int kMaxDepth = 128; // objects, lists and collections nested in one another

enum class Tok { End, Symbol, String, Integer, Float, Char };

// ASCII letters only: an accented letter outside a string becomes a Char token, which no grammar
// rule accepts.
bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return isIdentStart(c) || (u >= '0' && u <= '9');
}

// Gives -1 for anything else, including the null character peek() returns past the end, so callers
// can use the sign as the test.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// While a token is current, m_pos stands directly behind its last character. parseValue() and
// parseBinary() rely on this to go on reading raw characters before they call next().
class Parser {
public:
    // Reads the first token at once, so a bad first token already throws from the constructor.
    explicit Parser(const QString &text) : m_s(text) { next(); }

    FormObject parseRoot()
    {
        FormObject root = parseObject(0);
        if (m_tok != Tok::End)
            fail(QStringLiteral("text after the final 'end'"));
        return root;
    }

private:
    // A reference, not a copy: the text must outlive the parser.
    const QString &m_s;
    qsizetype m_pos = 0;
    int m_line = 1;
    // current token
    Tok m_tok = Tok::End;
    // Line on which the current token starts. It is kept apart from m_line, which has already
    // moved on with m_pos, so that fail() names the line of the offending token.
    int m_tokLine = 1;
    QString m_text;  // symbol or string
    QChar m_char;    // Char token
    // The token fields are overwritten by next(), and only those that belong to m_tok mean
    // anything, so callers copy what they need before moving on.
    qint64 m_int = 0;
    double m_real = 0;
    QChar m_suffix;
    QString m_spelling; // Float token as written

    [[noreturn]] void fail(const QString &message) const { throw FormTextError(m_tokLine, message); }

    // Past the end this gives a null character, which equals no character of the grammar, so
    // looking ahead needs no bounds check of its own.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_s.size() ? m_s.at(m_pos + ahead) : QChar();
    }
    bool atEnd() const { return m_pos >= m_s.size(); }

    // Must not be called at the end of the text. CR LF counts as one line break: the CR is passed
    // over because LF follows, and the LF is counted. A lone CR or a lone LF counts too.
    void advance()
    {
        const QChar c = m_s.at(m_pos++);
        if (c == u'\n' || (c == u'\r' && peek() != u'\n'))
            ++m_line;
    }

    // Control characters count as blanks as well, not just spaces, tabs and line ends.
    void skipBlanks()
    {
        while (!atEnd() && m_s.at(m_pos).unicode() <= ' ')
            advance();
    }

    QString tokenDescription() const
    {
        switch (m_tok) {
        case Tok::End:
            return QStringLiteral("end of text");
        case Tok::Symbol:
            return QStringLiteral("'%1'").arg(m_text);
        case Tok::String:
            return QStringLiteral("a string");
        case Tok::Integer:
        case Tok::Float:
            return QStringLiteral("a number");
        case Tok::Char:
            return QStringLiteral("'%1'").arg(m_char);
        }
        return {};
    }

    void next()
    {
        skipBlanks();
        // Taken after the blanks are skipped; earlier it would give the line of the previous
        // token.
        m_tokLine = m_line;
        if (atEnd()) {
            m_tok = Tok::End;
            return;
        }
        const QChar c = peek();
        if (isIdentStart(c)) {
            const qsizetype start = m_pos;
            while (!atEnd() && isIdentChar(peek()))
                advance();
            m_text = m_s.mid(start, m_pos - start);
            m_tok = Tok::Symbol;
        } else if (c == u'\'' || c == u'#') {
            // A minus sign starts a number only when a digit or '$' follows directly; otherwise it
            // becomes a Char token, as '+' does, which parseValue() needs for joining strings.
            readString();
        } else if (c == u'$' || (c == u'-' && (peek(1) == u'$' || (peek(1) >= u'0' && peek(1) <= u'9')))
                   || (c >= u'0' && c <= u'9')) {
            readNumber();
        } else {
            m_char = c;
            advance();
            m_tok = Tok::Char;
        }
    }

    // Quoted parts and #codes that touch form one token: 'It'#39's' reads as It's. A blank ends
    // the token, and further parts are then joined only by '+' in parseValue().
    void readString()
    {
        QString out;
        for (;;) {
            const QChar c = peek();
            if (c == u'\'') {
                advance();
                for (;;) {
                    // A quoted part may not run over a line end; longer strings are split with
                    // '+'.
                    if (atEnd() || peek() == u'\r' || peek() == u'\n')
                        throw FormTextError(m_line, QStringLiteral("unterminated string"));
                    const QChar d = peek();
                    advance();
                    if (d == u'\'') {
                        // Two quotes in a row inside a quoted part stand for one: 'a''b' gives
                        // a'b. A single quote closes the part.
                        if (peek() == u'\'') {
                            advance();
                            out += u'\'';
                            continue;
                        }
                        break;
                    }
                    out += d;
                }
            } else if (c == u'#') {
                advance();
                quint32 code = 0;
                int digits = 0;
                if (peek() == u'$') {
                    advance();
                    while (!atEnd() && hexDigit(peek()) >= 0) {
                        code = code * 16 + quint32(hexDigit(peek()));
                        advance();
                        // Stopping after the fifth digit keeps 'code' far from overflowing, while
                        // a value such as $10000 is still read whole and refused by the range
                        // check below.
                        if (++digits > 4)
                            break;
                    }
                } else {
                    while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
                        code = code * 10 + quint32(peek().unicode() - '0');
                        advance();
                        if (++digits > 5)
                            break;
                    }
                }
                if (digits == 0 || code > 0xFFFF)
                    throw FormTextError(m_line, QStringLiteral("invalid character code after '#'"));
                // One code is one UTF-16 unit, so a character beyond 0xFFFF takes two codes in a
                // row.
                out += QChar(char16_t(code));
            } else {
                break;
            }
        }
        m_text = out;
        m_tok = Tok::String;
    }

    void readNumber()
    {
        const qsizetype start = m_pos;
        bool negative = false;
        if (peek() == u'-') {
            negative = true;
            advance();
        }
        if (peek() == u'$') {
            advance();
            quint64 v = 0;
            int digits = 0;
            while (!atEnd() && hexDigit(peek()) >= 0) {
                v = v * 16 + quint64(hexDigit(peek()));
                advance();
                // Sixteen digits fill the 64 bits, and the seventeenth is refused. The bits are
                // taken as they are, so $FFFFFFFFFFFFFFFF reads as -1.
                if (++digits > 16)
                    fail(QStringLiteral("hexadecimal number too long"));
            }
            if (digits == 0)
                fail(QStringLiteral("invalid hexadecimal number"));
            // Without this check "$1G" would split into the number $1 and a symbol G.
            if (!atEnd() && isIdentChar(peek()))
                fail(QStringLiteral("invalid hexadecimal number"));
            // Negated as an unsigned number: "-$8000000000000000" is the least qint64.
            m_int = qint64(negative ? 0 - v : v);
            m_tok = Tok::Integer;
            return;
        }
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            advance();
        bool isFloat = false;
        while (!atEnd()) {
            const QChar c = peek();
            if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+'
                || c == u'-') {
                isFloat = true;
                advance();
            } else {
                break;
            }
        }
        m_suffix = QChar();
        m_spelling.clear();
        // The suffix is stored in lower case and makes the number a float even without a point:
        // 12S becomes 12 with suffix 's', while m_spelling keeps "12S".
        const QChar s = peek().toLower();
        if (s == u'c' || s == u'd' || s == u's') {
            isFloat = true;
            m_suffix = s;
            advance();
        }
        const QString number = m_s.mid(start, m_pos - start - (m_suffix.isNull() ? 0 : 1));
        // A letter or underscore directly behind the number is an error, not the start of a new
        // token; the message shows the number with that character, "12a" for 12ab.
        if (!atEnd() && isIdentChar(peek()))
            fail(QStringLiteral("invalid number '%1'").arg(m_s.mid(start, m_pos - start + 1)));
        bool ok = false;
        if (isFloat) {
            m_real = number.toDouble(&ok);
            // Numbers beyond the range of a double, such as 1e999, are refused, so a Float token
            // is finite.
            if (!ok || !std::isfinite(m_real))
                fail(QStringLiteral("invalid number '%1'").arg(number));
            m_spelling = m_s.mid(start, m_pos - start);
            m_tok = Tok::Float;
        } else {
            m_int = number.toLongLong(&ok, 10);
            if (!ok)
                fail(QStringLiteral("number out of range '%1'").arg(number));
            m_tok = Tok::Integer;
        }
    }

    bool isChar(char16_t c) const { return m_tok == Tok::Char && m_char == QChar(c); }
    // Keywords are ordinary symbols that count as keywords only where a parse method asks for
    // them. A property may therefore be called Item, but not End or Object.
    bool isSymbol(const char *word) const
    {
        return m_tok == Tok::Symbol && m_text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void expectChar(char16_t c)
    {
        if (!isChar(c))
            fail(QStringLiteral("'%1' expected but %2 found").arg(QChar(c), tokenDescription()));
        next();
    }

    QString expectSymbol(const QString &what)
    {
        if (m_tok != Tok::Symbol)
            fail(QStringLiteral("%1 expected but %2 found").arg(what, tokenDescription()));
        // Copied before next(), which may replace m_text with the following symbol.
        QString s = m_text;
        next();
        return s;
    }

    qint64 expectInteger()
    {
        if (m_tok != Tok::Integer)
            fail(QStringLiteral("integer expected but %1 found").arg(tokenDescription()));
        const qint64 v = m_int;
        next();
        return v;
    }

    bool atObjectStart() const
    {
        return isSymbol("object") || isSymbol("inherited") || isSymbol("inline");
    }

    // Reads header, properties, nested objects and the closing 'end', in that order. 'depth' is 0
    // for the root and bounds the recursion, and with it the stack: 129 objects inside one another
    // pass (depths 0 to 128), the next one fails.
    FormObject parseObject(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("objects nested too deeply"));
        FormObject obj;
        // Kept for the messages below: an unclosed object is noticed only at the end of the text,
        // far from the header that the user has to look for.
        obj.line = m_tokLine;
        if (isSymbol("object"))
            obj.kind = FormObject::Kind::Object;
        else if (isSymbol("inherited"))
            obj.kind = FormObject::Kind::Inherited;
        else if (isSymbol("inline"))
            obj.kind = FormObject::Kind::Inline;
        else
            fail(QStringLiteral("'object' expected but %1 found").arg(tokenDescription()));
        next();
        // Whether this is the object's name or its class shows only with the next token: a colon
        // makes it the name, anything else the class of an unnamed object.
        QString first = expectSymbol(QStringLiteral("object name or class name"));
        if (isChar(u':')) {
            next();
            obj.name = first;
            obj.className = expectSymbol(QStringLiteral("class name"));
        } else {
            obj.className = first;
        }
        if (isChar(u'[')) {
            next();
            obj.hasChildPos = true;
            obj.childPos = expectInteger();
            expectChar(u']');
        }
        // The first nested object ends the properties; in the loop after this one a property is an
        // error.
        while (!isSymbol("end") && !atObjectStart()) {
            if (m_tok == Tok::End)
                fail(QStringLiteral("'end' expected for object '%1' of line %2 but end of text found")
                         .arg(obj.name.isEmpty() ? obj.className : obj.name)
                         .arg(obj.line));
            obj.properties.append(parseProperty(depth));
        }
        while (!isSymbol("end")) {
            if (m_tok == Tok::End)
                fail(QStringLiteral("'end' expected for object '%1' of line %2 but end of text found")
                         .arg(obj.name.isEmpty() ? obj.className : obj.name)
                         .arg(obj.line));
            if (!atObjectStart())
                fail(QStringLiteral("'object' or 'end' expected but %1 found").arg(tokenDescription()));
            obj.children.append(parseObject(depth + 1));
        }
        // For the root this already reads what follows the last 'end', and parseRoot() then
        // expects the end of the text there.
        next(); // end
        return obj;
    }

    FormProperty parseProperty(int depth)
    {
        FormProperty p;
        p.name = expectSymbol(QStringLiteral("property name"));
        // The parts are separate tokens here, so blanks around the dot are accepted and dropped:
        // "Font . Name" is stored as "Font.Name".
        while (isChar(u'.')) {
            next();
            p.name += u'.';
            p.name += expectSymbol(QStringLiteral("property name"));
        }
        expectChar(u'=');
        p.value = parseValue(depth);
        return p;
    }

    // Turns the current token, or the construct it opens, into a value. Brackets leave the switch
    // and are told apart below it; both ends that find no value call fail(), which does not
    // return.
    FormValue parseValue(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("values nested too deeply"));
        switch (m_tok) {
        case Tok::Integer: {
            FormValue v = FormValue::makeInteger(m_int);
            next();
            return v;
        }
        case Tok::Float: {
            FormValue v = FormValue::makeFloat(m_real, m_suffix);
            // Kept beside the value so that writeValue() can repeat the number as written,
            // trailing zeros included.
            v.spelling = m_spelling;
            next();
            return v;
        }
        case Tok::String: {
            QString s = m_text;
            next();
            // Joins the pieces of a wrapped string with nothing between them. The writer puts '+'
            // at the line's end, but line breaks are blanks here, so it may stand on either line.
            while (isChar(u'+')) {
                next();
                if (m_tok != Tok::String)
                    fail(QStringLiteral("string expected after '+' but %1 found").arg(tokenDescription()));
                s += m_text;
                next();
            }
            return FormValue::makeString(s);
        }
        case Tok::Symbol: {
            QString ident = m_text;
            // A dotted identifier (a reference into another component) has no blanks.
            while (peek() == u'.' && isIdentStart(peek(1))) {
                // Works on the raw text because next() would deliver the dot as a token of its own
                // and lose whether blanks stood around it. next() must therefore wait until the
                // whole reference has been read.
                advance();
                const qsizetype start = m_pos;
                while (!atEnd() && isIdentChar(peek()))
                    advance();
                ident += u'.';
                ident += m_s.mid(start, m_pos - start);
            }
            next();
            return FormValue::makeIdent(ident);
        }
        case Tok::Char:
            break;
        case Tok::End:
            fail(QStringLiteral("value expected but end of text found"));
        }
        if (isChar(u'['))
            return parseSet();
        if (isChar(u'('))
            return parseList(depth);
        if (isChar(u'{'))
            return parseBinary();
        if (isChar(u'<'))
            return parseCollection(depth);
        fail(QStringLiteral("value expected but %1 found").arg(tokenDescription()));
    }

    // Integers are stored as decimal text, so [$10] gives the element "16". [] is an empty set,
    // and after a comma another element must follow, so [a,] is refused.
    FormValue parseSet()
    {
        next();
        QStringList elements;
        if (!isChar(u']')) {
            for (;;) {
                if (m_tok == Tok::Symbol)
                    elements.append(m_text);
                else if (m_tok == Tok::Integer)
                    elements.append(QString::number(m_int));
                else
                    fail(QStringLiteral("set element expected but %1 found").arg(tokenDescription()));
                next();
                if (isChar(u']'))
                    break;
                expectChar(u',');
            }
        }
        next();
        return FormValue::makeSet(elements);
    }

    // Values follow one another without separators, as in (1 2 3); a comma is an error. One level
    // more is passed down so that nested lists run into the depth limit.
    FormValue parseList(int depth)
    {
        next();
        QList<FormValue> values;
        while (!isChar(u')')) {
            if (m_tok == Tok::End)
                fail(QStringLiteral("')' expected but end of text found"));
            values.append(parseValue(depth + 1));
        }
        next();
        return FormValue::makeList(values);
    }

    // Called with the current token '{': reads hexadecimal digits straight from the text.
    FormValue parseBinary()
    {
        // The digits cannot go through next(), which would read 0754 as a decimal integer and stop
        // at 0A as an invalid number.
        QByteArray data;
        // The high digit waiting for its low one, or -1. Blanks and line breaks may fall between
        // the two: "4 D" still gives 4 * 16 + 13 = 77.
        int pending = -1;
        for (;;) {
            skipBlanks();
            if (atEnd()) {
                // m_tokLine still names the line of the '{', so it is moved to the line reached
                // before fail() uses it.
                m_tokLine = m_line;
                fail(QStringLiteral("'}' expected but end of text found in binary data"));
            }
            const QChar c = peek();
            if (c == u'}') {
                advance();
                break;
            }
            const int d = hexDigit(c);
            if (d < 0) {
                m_tokLine = m_line;
                fail(QStringLiteral("invalid character '%1' in binary data").arg(c));
            }
            advance();
            if (pending < 0) {
                pending = d;
            } else {
                data.append(char(pending * 16 + d));
                pending = -1;
            }
        }
        if (pending >= 0) {
            m_tokLine = m_line;
            fail(QStringLiteral("odd number of hexadecimal digits in binary data"));
        }
        next();
        return FormValue::makeBinary(data);
    }

    // Reads "item ... end" groups up to '>'. The end of the text is not an 'item' either, so an
    // unclosed collection fails instead of looping.
    FormValue parseCollection(int depth)
    {
        next();
        FormValue v;
        v.kind = FormValue::Kind::Collection;
        while (!isChar(u'>')) {
            if (!isSymbol("item"))
                fail(QStringLiteral("'item' or '>' expected but %1 found").arg(tokenDescription()));
            next();
            FormValue::Item item;
            if (isChar(u'[')) {
                next();
                item.hasIndex = true;
                item.index = expectInteger();
                expectChar(u']');
            }
            while (!isSymbol("end")) {
                if (m_tok == Tok::End)
                    fail(QStringLiteral("'end' expected for a collection item but end of text found"));
                item.properties.append(parseProperty(depth + 1));
            }
            next();
            v.items.append(item);
        }
        next();
        return v;
    }
};

// ---------------------------------------------------------------------------
// Writer

constexpr int kLineLength = 64;  // characters of a string before it is wrapped
constexpr int kBytesPerLine = 32; // bytes of binary data per line

void newLine(QString &out, int level)
{
    out += QLatin1String("\r\n");
    out += QString(level * 2, u' ');
}

// Characters written inside quotes; the rest are written as #code.
bool isPlain(QChar c)
{
    const char16_t u = c.unicode();
    // A quote is written as #39, not doubled, although readString() takes both forms.
    if (u < ' ' || u == '\'')
        return false;
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    if (u < 0xA0)
        return false; // C1 controls
    // Above 0xFF a character stays in quotes only if it converts to one byte other than '?'. A
    // real question mark has already returned as ASCII, so here '?' can count as "no such
    // character".
    const QByteArray b = kv::toAnsi(QString(c));
    return b.size() == 1 && b.at(0) != '?';
}

void writeString(QString &out, const QString &s, int level)
{
    const qsizetype len = s.size();
    if (len == 0) {
        out += QLatin1String("''");
        return;
    }
    const int inner = level + 1;
    // A string that has to be wrapped starts on a line of its own; one of exactly 64 characters
    // stays behind the "Name = ".
    if (len > kLineLength)
        newLine(out, inner);
    qsizetype i = 0;
    // 'k' is where the current output line starts in 's', so i - k counts characters of the
    // string, not of the output: #39 counts as one. For 100 plain characters the first line takes
    // 64, k becomes 64, and the second line takes 36.
    qsizetype k = 0;
    do {
        bool lineBreak = false;
        if (isPlain(s.at(i))) {
            const qsizetype j = i;
            do {
                ++i;
            } while (i < len && isPlain(s.at(i)) && (i - k) < kLineLength);
            if (i - k >= kLineLength)
                lineBreak = true;
            out += u'\'';
            out += s.mid(j, i - j);
            out += u'\'';
        } else {
            out += u'#';
            out += QString::number(s.at(i).unicode());
            ++i;
            if (i - k >= kLineLength)
                lineBreak = true;
        }
        // No '+' after the last piece, since the parser demands another string behind it.
        if (lineBreak && i < len) {
            out += QLatin1String(" +");
            newLine(out, inner);
            k = i;
        }
    } while (i < len);
}

// The fewest significant digits that read back as the same double.
QString shortestFloat(double value, std::chars_format format)
{
    // Without a precision to_chars gives the shortest text that reads back the same. In the
    // general and scientific formats this takes at most 24 characters, as in
    // -2.2250738585072014e-308; the fixed format could need over 300.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, format);
    return QString::fromLatin1(buf, result.ptr - buf);
}

// Whether the float's spelling as read still gives its value and suffix.
bool spellingHolds(const FormValue &v)
{
    // The spelling is checked again at each write, so code that changes 'real' or 'floatSuffix'
    // need not clear it: "1.50" is dropped once the value is 2.
    if (v.spelling.isEmpty())
        return false;
    QString number = v.spelling;
    QChar suffix;
    const QChar last = number.back().toLower();
    if (last == u's' || last == u'c' || last == u'd') {
        suffix = last;
        number.chop(1);
    }
    bool ok = false;
    const double read = number.toDouble(&ok);
    // The signs are compared separately because -0.0 == 0.0 holds.
    return ok && suffix == v.floatSuffix && read == v.real && std::signbit(read) == std::signbit(v.real);
}

// Declared ahead because writeValue() and writeProperty() call each other through collection
// items.
void writeProperty(QString &out, const FormProperty &p, int level);

// Continues on the current line and adds no line end after the value; writeProperty() does that.
// 'level' is that of the line holding the property's name.
void writeValue(QString &out, const FormValue &v, int level)
{
    switch (v.kind) {
    case FormValue::Kind::Integer:
        out += QString::number(v.integer);
        return;
    case FormValue::Kind::Float:
        if (spellingHolds(v))
            out += v.spelling;
        else if (v.floatSuffix.isNull())
            out += formatFormFloat(v.real);
        else
            out += shortestFloat(v.real, std::chars_format::general) + v.floatSuffix;
        return;
    case FormValue::Kind::String:
        writeString(out, v.text, level);
        return;
    case FormValue::Kind::Ident:
        out += v.text;
        return;
    case FormValue::Kind::Set:
        out += u'[';
        out += v.set.join(QLatin1String(", "));
        out += u']';
        return;
    case FormValue::Kind::Binary: {
        out += u'{';
        // 31 bytes stay on the line of the name, while 32 already move to a line of their own; 40
        // bytes give lines of 32 and 8. The closing brace follows the last byte directly.
        const bool multiLine = v.binary.size() >= kBytesPerLine;
        for (qsizetype i = 0; i < v.binary.size(); i += kBytesPerLine) {
            if (multiLine)
                newLine(out, level + 1);
            out += QString::fromLatin1(v.binary.mid(i, kBytesPerLine).toHex().toUpper());
        }
        out += u'}';
        return;
    }
    case FormValue::Kind::List:
        out += u'(';
        for (const FormValue &item : v.list) {
            newLine(out, level + 1);
            writeValue(out, item, level + 1);
        }
        out += u')';
        return;
    case FormValue::Kind::Collection:
        out += u'<';
        for (const FormValue::Item &item : v.items) {
            newLine(out, level + 1);
            out += QLatin1String("item");
            if (item.hasIndex)
                out += QStringLiteral(" [%1]").arg(item.index);
            out += QLatin1String("\r\n");
            for (const FormProperty &p : item.properties)
                writeProperty(out, p, level + 2);
            // The indentation is added by hand because the line before has already ended with CR
            // LF; newLine() would leave an empty line.
            out += QString((level + 1) * 2, u' ');
            out += QLatin1String("end");
        }
        out += u'>';
        return;
    }
}

void writeProperty(QString &out, const FormProperty &p, int level)
{
    out += QString(level * 2, u' ');
    out += p.name;
    out += QLatin1String(" = ");
    writeValue(out, p.value, level);
    out += QLatin1String("\r\n");
}

// Writes whole lines, from indentation to CR LF. Properties go before children, the order
// parseObject() insists on.
void writeObject(QString &out, const FormObject &o, int level)
{
    out += QString(level * 2, u' ');
    switch (o.kind) {
    case FormObject::Kind::Object:
        out += QLatin1String("object ");
        break;
    case FormObject::Kind::Inherited:
        out += QLatin1String("inherited ");
        break;
    case FormObject::Kind::Inline:
        out += QLatin1String("inline ");
        break;
    }
    if (!o.name.isEmpty()) {
        out += o.name;
        out += QLatin1String(": ");
    }
    out += o.className;
    if (o.hasChildPos)
        out += QStringLiteral(" [%1]").arg(o.childPos);
    out += QLatin1String("\r\n");
    for (const FormProperty &p : o.properties)
        writeProperty(out, p, level + 1);
    for (const FormObject &c : o.children)
        writeObject(out, c, level + 1);
    out += QString(level * 2, u' ');
    out += QLatin1String("end\r\n");
}

} // namespace

FormObject parseFormText(const QString &text)
{
    Parser parser(text);
    return parser.parseRoot();
}

QString writeFormText(const FormObject &object)
{
    QString out;
    writeObject(out, object, 0);
    return out;
}

QString writeFormValue(const FormValue &value, int level)
{
    QString out;
    writeValue(out, value, level);
    return out;
}

QString formatFormFloat(double value)
{
    // Negative zero also compares equal to 0 and is written without its sign.
    if (value == 0)
        return QStringLiteral("0.000000000000000000");
    const QString e = shortestFloat(value, std::chars_format::scientific); // [-]d[.ddd]e[+-]XX
    const qsizetype ePos = e.indexOf(u'e');
    const int exponent = e.mid(ePos + 1).toInt();
    const bool negative = e.startsWith(u'-');
    QString digits = e.left(ePos);
    digits.remove(u'-');
    digits.remove(u'.'); // the first digit stands before the point
    // Digits needed behind the point: 0.0015 is 1.5e-03, so the digits "15" and exponent -3 give 2
    // - 1 + 3 = 4. More than 18 would not fit the layout: 1e-18 still does, 1e-19 keeps its
    // exponent.
    const qsizetype decimals = qMax<qsizetype>(0, digits.size() - 1 - exponent);
    if (exponent >= 15 || decimals > 18)
        return e;
    QString intPart;
    QString fracPart;
    if (exponent >= 0) {
        // Zeros fill up a whole number with fewer digits than places: 1500 has the digits "15" and
        // exponent 3, giving "1500" and no fraction. 123.25 with exponent 2 splits into "123" and
        // "25".
        intPart = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        fracPart = digits.mid(exponent + 1);
    } else {
        intPart = QStringLiteral("0");
        // The exponent puts -exponent - 1 zeros before the first digit: -3 gives "00" and then
        // "15".
        fracPart = QString(-exponent - 1, u'0') + digits;
    }
    // The fraction has at most 18 digits by the check above, so padding only adds zeros and cuts
    // nothing off.
    return (negative ? QStringLiteral("-") : QString()) + intPart + u'.' + fracPart.leftJustified(18, u'0');
}

} // namespace kv::form
