// Reading and writing the text form of streamed components.
#include "platform/vcl/FormText.h"

#include "platform/core/TextCodec.h"
#include "support/TextSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kv::form;

namespace {

// Wraps the value text as the single property P of an otherwise empty object, so a bare value can
// go through the full parser. The size check does not stop the test. If it fails because nothing
// was read, value(0) gives a default value instead of indexing past the end, and the caller's
// comparison then fails as well.
FormValue valueOf(const QString &valueText)
{
    const FormObject o = parseFormText(QStringLiteral("object A: TA\n  P = ") + valueText + QStringLiteral("\nend\n"));
    EXPECT_EQ(o.properties.size(), 1);
    return o.properties.value(0).value;
}

// Because 7 is odd, the first 256 steps give each byte value exactly once, starting 3, 10, 17, and
// the remaining 44 repeat the start. The block therefore covers every hex digit pair. Its length
// of 300 leaves a short last line when split into lines of 32 bytes.
QByteArray bytes300()
{
    QByteArray b;
    for (int i = 0; i < 300; ++i)
        b.append(char((i * 7 + 3) & 0xFF));
    return b;
}

} // namespace

TEST(FormTextValues, EveryValueFormReads)
{
    struct Case {
        const char *text;
        FormValue expected;
    };
    // Expected result for the last row of the table. The first item has no bracketed number, so
    // hasIndex keeps its default, while "item [2]" sets both hasIndex and index.
    FormValue coll;
    coll.kind = FormValue::Kind::Collection;
    FormValue::Item i1;
    i1.properties.append({QStringLiteral("Caption"), FormValue::makeString(QStringLiteral("x"))});
    FormValue::Item i2;
    i2.hasIndex = true;
    i2.index = 2;
    i2.properties.append({QStringLiteral("Width"), FormValue::makeInteger(64)});
    coll.items = {i1, i2};

    // Several rows pin down one value with different spellings. A doubled quote and #39 both give
    // one apostrophe, and #$41#66 mixes a hexadecimal and a decimal code to give "AB". Leading
    // zeros after $ are dropped, True stays an identifier, and the s of 2.5s is kept apart from
    // the number. A + joins string parts across lines.
    const Case cases[] = {
        {"42", FormValue::makeInteger(42)},
        {"-11", FormValue::makeInteger(-11)},
        {"$FF", FormValue::makeInteger(255)},
        {"$00C0DCC0", FormValue::makeInteger(0xC0DCC0)},
        {"-16777201", FormValue::makeInteger(-16777201)},
        {"1.500000000000000000", FormValue::makeFloat(1.5)},
        {"-0.25", FormValue::makeFloat(-0.25)},
        {"2.5s", FormValue::makeFloat(2.5, u's')},
        {"'Hello'", FormValue::makeString(QStringLiteral("Hello"))},
        {"''", FormValue::makeString(QString())},
        {"'It''s'", FormValue::makeString(QStringLiteral("It's"))},
        {"'It'#39's'", FormValue::makeString(QStringLiteral("It's"))},
        {"'Line1'#13#10'Line2'", FormValue::makeString(QStringLiteral("Line1\r\nLine2"))},
        {"#$41#66", FormValue::makeString(QStringLiteral("AB"))},
        {"#8364", FormValue::makeString(QString(QChar(0x20AC)))},
        {"'first part ' +\n    'second part' +\n    #13#10", FormValue::makeString(QStringLiteral("first part second part\r\n"))},
        {"clBtnFace", FormValue::makeIdent(QStringLiteral("clBtnFace"))},
        {"True", FormValue::makeIdent(QStringLiteral("True"))},
        {"Frame1.Button1", FormValue::makeIdent(QStringLiteral("Frame1.Button1"))},
        {"[]", FormValue::makeSet({})},
        {"[fsBold, fsItalic]", FormValue::makeSet({QStringLiteral("fsBold"), QStringLiteral("fsItalic")})},
        {"[biSystemMenu,biMinimize]", FormValue::makeSet({QStringLiteral("biSystemMenu"), QStringLiteral("biMinimize")})},
        {"{0A0b FF}", FormValue::makeBinary(QByteArray::fromHex("0A0BFF"))},
        {"{}", FormValue::makeBinary(QByteArray())},
        {"(\n 'a'\n 'b')", FormValue::makeList({FormValue::makeString(QStringLiteral("a")), FormValue::makeString(QStringLiteral("b"))})},
        {"( 64 64 )", FormValue::makeList({FormValue::makeInteger(64), FormValue::makeInteger(64)})},
        {"()", FormValue::makeList({})},
        {"<\n item\n  Caption = 'x'\n end\n item [2]\n  Width = 64\n end>", coll},
    };
    for (const Case &c : cases) {
        // Adds the value text to any failure message, including one raised inside valueOf, so the
        // failing row can be told apart.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueOf(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(FormTextValues, BinaryBlockOverManyLinesReadsAndWrites)
{
    const QByteArray data = bytes300();
    // Upper case matters here: the same digits are compared later with the writer's output, which
    // uses capitals.
    const QString hex = QString::fromLatin1(data.toHex().toUpper());
    QString text = QStringLiteral("object A: TA\n  Picture.Data = {");
    // 64 digits are 32 bytes. The 600 digits give nine full lines and a last one of 24, where mid
    // simply returns what is left. The reader has to skip the line breaks and blanks between the
    // braces.
    for (int i = 0; i < hex.size(); i += 64)
        text += QStringLiteral("\n    ") + hex.mid(i, 64);
    text += QStringLiteral("}\nend\n");
    const FormObject o = parseFormText(text);
    // A fatal check, because the next lines index properties[0] directly.
    ASSERT_EQ(o.properties.size(), 1);
    EXPECT_EQ(o.properties[0].name, QStringLiteral("Picture.Data"));
    EXPECT_EQ(o.properties[0].value.binary, data);

    // Written back: 32 bytes a line, the last line shorter, '}' right after it.
    const QString written = writeFormText(o);
    // The input used bare line feeds, but the writer ends its lines with CR LF. After the split,
    // index 0 is the object header, 1 the property line, 2 to 10 the full data lines and 11 the
    // remainder with the brace.
    const QStringList lines = written.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[1], QStringLiteral("  Picture.Data = {"));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lines[2 + i], QStringLiteral("    ") + hex.mid(i * 64, 64));
    EXPECT_EQ(lines[11], QStringLiteral("    ") + hex.mid(9 * 64) + QStringLiteral("}"));
    EXPECT_EQ(parseFormText(written), o);
}

TEST(FormTextWriter, ValuesAreWrittenAsTheStreamingWriterDoes)
{
    struct Case {
        FormValue value;
        const char *expected;
    };
    // The writer has one fixed spelling where the reader accepts several: an apostrophe goes out
    // as #39, not doubled, and hex digits are capitals. The e with acute and the euro sign exist
    // in Windows-1252 and stay inside the quotes, while U+03A9 does not and becomes #937. 0.1 is
    // padded with zeros after its shortest digits; printing the double to 18 decimals would end in
    // 006.
    const Case cases[] = {
        {FormValue::makeInteger(-11), "-11"},
        {FormValue::makeFloat(1.5), "1.500000000000000000"},
        {FormValue::makeFloat(0.1), "0.100000000000000000"},
        {FormValue::makeFloat(-1234.5), "-1234.500000000000000000"},
        {FormValue::makeString(QString()), "''"},
        {FormValue::makeString(QStringLiteral("It's")), "'It'#39's'"},
        {FormValue::makeString(QStringLiteral("a\r\nb")), "'a'#13#10'b'"},
        {FormValue::makeString(QStringLiteral("caf\u00e9 \u20ac")), "'caf\u00e9 \u20ac'"},
        {FormValue::makeString(QString(QChar(0x3A9))), "#937"},
        {FormValue::makeIdent(QStringLiteral("clRed")), "clRed"},
        {FormValue::makeSet({}), "[]"},
        {FormValue::makeSet({QStringLiteral("fsBold"), QStringLiteral("fsUnderline")}), "[fsBold, fsUnderline]"},
        {FormValue::makeBinary(QByteArray::fromHex("00ff10")), "{00FF10}"},
        {FormValue::makeList({FormValue::makeString(QStringLiteral("a")), FormValue::makeString(QStringLiteral("b"))}), "(\r\n  'a'\r\n  'b')"},
        {FormValue::makeList({}), "()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // The second argument is the nesting level. At level 0 the continuation lines of a value
        // are indented by two blanks, as the list row shows.
        EXPECT_EQ(writeFormValue(c.value, 0), QString::fromUtf8(c.expected));
    }
}

TEST(FormTextWriter, AnyUnicodeTextReadsBackIdentically)
{
    QList<QString> texts;
    for (const kvtest::TextSample &t : kvtest::textSamples())
        texts << t.text;
    // In the last sample U+0151 is written as the code #337, and the digits after it must go back
    // inside quotes. Written bare, #337 followed by 34 would read as the single code 33734.
    texts << QStringLiteral("It's \u00ab\u0080\u009f\u00bb\ttab")       // quote, C1 controls, tab
          << QString(QChar(0xD83C)) + QStringLiteral("lone")             // a lone surrogate
          << QString(70, QChar(0x4F8B)) + QString(70, u'a')               // wraps past 64
          << QStringLiteral("12") + QChar(0x0151) + QStringLiteral("34"); // digits after a code
    for (const QString &s : texts) {
        FormObject o;
        o.name = QStringLiteral("Label1");
        o.className = QStringLiteral("TLabel");
        o.properties.append({QStringLiteral("Caption"), FormValue::makeString(s)});
        const QString written = writeFormText(o);
        // Characters beyond Windows-1252 are written as codes, so a window text never
        // forces a skin file out of Windows-1252.
        EXPECT_TRUE(kv::fitsAnsi(written)) << written.toStdString();
        // Parsing the writer's own output is the real check: whatever mix of quotes, codes and
        // line breaks was chosen, the original text must come back unit for unit.
        const FormObject back = parseFormText(written);
        ASSERT_EQ(back.properties.size(), 1);
        EXPECT_EQ(back.properties[0].value.text, s) << written.toStdString();
    }
}

TEST(FormTextWriter, LongStringsWrapAt64Characters)
{
    // 100 plain characters: the value moves to its own line and breaks after 64.
    const QString s = QString(100, u'x');
    // At level 1 the continuation indent is four blanks. The 100 characters split into 64 and 36,
    // and the + at the end of the first part tells the reader that the string goes on.
    EXPECT_EQ(writeFormValue(FormValue::makeString(s), 1),
              QStringLiteral("\r\n    '") + QString(64, u'x') + QStringLiteral("' +\r\n    '")
                  + QString(36, u'x') + QStringLiteral("'"));
    // Exactly 64 characters stay on the property line, unbroken.
    EXPECT_EQ(writeFormValue(FormValue::makeString(QString(64, u'y')), 1),
              QStringLiteral("'") + QString(64, u'y') + QStringLiteral("'"));
    // Character codes count towards the line length too.
    QString mixed = QString(63, u'a') + QStringLiteral("\r\nb");
    EXPECT_EQ(writeFormValue(FormValue::makeString(mixed), 0),
              QStringLiteral("\r\n  '") + QString(63, u'a') + QStringLiteral("'#13 +\r\n  #10'b'"));
    // And everything reads back.
    for (const QString &t : {s, mixed}) {
        // A wrapped value starts with a line break right after the equals sign, so this also
        // requires the reader to accept a value that begins on the next line.
        const FormObject o = parseFormText(QStringLiteral("object A: TA\r\n  S = ") + writeFormValue(FormValue::makeString(t), 1)
                                           + QStringLiteral("\r\nend\r\n"));
        EXPECT_EQ(o.properties[0].value.text, t);
    }
}

TEST(FormTextWriter, ObjectsNestWithTwoBlanksPerLevel)
{
    // The text is already in the writer's exact layout, CR LF included, because the last check
    // compares it character by character with the output. Properties stand before child objects at
    // each level, and closing brackets follow the last element directly.
    const QString text = QStringLiteral(
        "object fmMain: TfmForm\r\n"
        "  Left = 8\r\n"
        "  Font.Style = [fsBold]\r\n"
        "  Items = <\r\n"
        "    item\r\n"
        "      Width = 64\r\n"
        "    end\r\n"
        "    item [1]\r\n"
        "      Width = 32\r\n"
        "    end>\r\n"
        "  OnClick = FormClick\r\n"
        "  object PageControl1: TPageControl\r\n"
        "    Lines.Strings = (\r\n"
        "      'a'\r\n"
        "      'b')\r\n"
        "    object TTabSheet\r\n"
        "      Caption = 'One'\r\n"
        "    end\r\n"
        "  end\r\n"
        "  inherited Base: TPanel [2]\r\n"
        "  end\r\n"
        "  inline Frame1: TFrame1\r\n"
        "  end\r\n"
        "end\r\n");
    const FormObject o = parseFormText(text);
    EXPECT_EQ(o.name, QStringLiteral("fmMain"));
    EXPECT_EQ(o.className, QStringLiteral("TfmForm"));
    ASSERT_EQ(o.children.size(), 3);
    // A header with a single word, "object TTabSheet", gives the class only, and the name stays
    // empty.
    EXPECT_EQ(o.children[0].children[0].name, QString());
    EXPECT_EQ(o.children[0].children[0].className, QStringLiteral("TTabSheet"));
    EXPECT_EQ(o.children[1].kind, FormObject::Kind::Inherited);
    // The bracketed number after the class name is stored as childPos, separate from the index of
    // a collection item.
    EXPECT_EQ(o.children[1].childPos, 2);
    EXPECT_EQ(o.children[2].kind, FormObject::Kind::Inline);
    EXPECT_EQ(writeFormText(o), text);
}

TEST(FormTextReader, KeywordsAreCaseBlindAndLineEndsAnyKind)
{
    // One text holds a lone CR, a lone LF and a CR LF, and ends without any line break after the
    // last keyword.
    const FormObject o = parseFormText(QStringLiteral("OBJECT a: TA\r  Object B: TB\n  END\r\nEnd"));
    ASSERT_EQ(o.children.size(), 1);
    EXPECT_EQ(o.children[0].name, QStringLiteral("B"));
}

TEST(FormTextReader, MalformedTextsGiveClearErrors)
{
    struct Case {
        const char *text;
        // Line counted from 1 at which the error is reported. This is where the parser notices the
        // problem, which can be later than where it begins.
        int line;
        const char *messagePart;
    };
    const Case cases[] = {
        {"", 1, "'object' expected"},
        {"object A: TA\n  Left = 1\n", 3, "'end' expected for object 'A'"},
        {"object A: TA\n  object B: TB\n  end\n", 4, "'end' expected for object 'A'"},
        {"object A: TA\nend\nend\n", 3, "text after the final 'end'"},
        {"object A: TA\n  Left = 1\n  object B: TB\n  end\n  Top = 2\nend\n", 5, "'object' or 'end' expected"},
        {"object A: TA\n  Caption = 'abc\nend\n", 2, "unterminated string"},
        {"object A: TA\n  Caption = 'abc' +\n  Left = 1\nend\n", 3, "string expected after '+'"},
        {"object A: TA\n  Data = {0A0G}\nend\n", 2, "invalid character 'G' in binary data"},
        {"object A: TA\n  Data = {0A0\n  }\nend\n", 3, "odd number of hexadecimal digits"},
        {"object A: TA\n  Data = {0A0B\nend\n", 3, "invalid character 'n'"},
        {"object A: TA\n  Data = {0A0B", 2, "'}' expected"},
        {"object A: TA\n  Left = ]\nend\n", 2, "value expected but ']' found"},
        {"object A: TA\n  Left 5\nend\n", 2, "'=' expected"},
        {"object A: TA\n  Left = 12abc\nend\n", 2, "invalid number"},
        {"object A: TA\n  Left = $\nend\n", 2, "invalid hexadecimal number"},
        {"object A: TA\n  Left = 99999999999999999999\nend\n", 2, "number out of range"},
        {"object A: TA\n  Caption = #99999\nend\n", 2, "invalid character code"},
        {"object A: TA\n  Style = [fsBold fsItalic]\nend\n", 2, "',' expected"},
        {"object A: TA\n  Items = (\n 'a'\nend\n", 5, "')' expected"},
        {"object A: TA\n  Items = <\n  item\n  end\n", 5, "'item' or '>' expected"},
        {"object A: 5\n  Left = 1\nend\n", 1, "class name expected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseFormText(QString::fromUtf8(c.text));
            // Reached only when parsing succeeded. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const FormTextError &e) {
            EXPECT_EQ(e.line(), c.line) << e.message().toStdString();
            // Only part of the message is compared, so the surrounding wording may change, but the
            // line number and the fixed prefix are checked exactly.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Form text, line "))) << e.message().toStdString();
        }
    }
}

TEST(FormTextReader, DeepNestingIsRefusedWithoutCrashing)
{
    // Both inputs open 5000 levels and close none, first as nested objects and then as nested
    // lists. Each must end in a FormTextError and not exhaust the stack.
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("object A: TA\n");
    EXPECT_THROW(parseFormText(text), FormTextError);
    QString values = QStringLiteral("object A: TA\n P = ") + QString(5000, u'(');
    EXPECT_THROW(parseFormText(values), FormTextError);
}

TEST(FormTextReader, IntegersAtTheEndsOfTheRange)
{
    // Hexadecimal digits are taken as a 64-bit pattern and the sign is applied afterwards. So
    // $FFFFFFFFFFFFFFFF is -1 and its negative is 1, while negating the minimum wraps back to the
    // minimum. In decimal, 9223372036854775808 fits only with the minus sign, so the sign must
    // count in the range check.
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {"-$8000000000000000", std::numeric_limits<qint64>::min()},
        {"$8000000000000000", std::numeric_limits<qint64>::min()}, // 64 bits as they stand
        {"$7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
        {"-$7FFFFFFFFFFFFFFF", -std::numeric_limits<qint64>::max()},
        {"-$FFFFFFFFFFFFFFFF", 1},
        {"-$0", 0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueOf(QString::fromLatin1(c.text)), FormValue::makeInteger(c.value));
    }
}

TEST(FormTextFloats, SpellingsAreWrittenBackAsRead)
{
    // Form files carry up to 18 or more significant digits; a double holds fewer, so
    // the text as read is what goes back.
    const char *spellings[] = {
        "0.547337048607005300",
        "0.547337048607005312",
        "1.234567890123456789",
        "12345.678901234567890000",
        "-0.000012345678901234567",
        "1.500000000000000000",
        "0.1",
        "-0.0",
        "1.5E+20",
        "1e-300",
        "3.14159265358979323846d",
        "2.5S",
        "100.0c",
    };
    // The first two spellings differ by 1.2e-17, while neighbouring doubles at that size lie about
    // 1.1e-16 apart, so the number alone cannot bring back the digits. The sign of -0.0, the case
    // of E and S, and trailing zeros must survive too.
    for (const char *spelling : spellings) {
        SCOPED_TRACE(spelling);
        const QString text = QStringLiteral("object A: TA\r\n  Time = %1\r\nend\r\n").arg(QLatin1String(spelling));
        EXPECT_EQ(writeFormText(parseFormText(text)), text);
    }
}

TEST(FormTextFloats, ChangedValuesReadBackExactly)
{
    // Includes the extremes of the type, a direct neighbour of the value first parsed, and whole
    // numbers such as 1200, which must be written so that they read back as floats and not as
    // integers.
    const double values[] = {
        0.1 + 0.2,
        1.0 / 3,
        std::nextafter(0.547337048607005300, 1.0),
        -1234.5,
        123456789012345.6,
        1200,
        1e15,
        1e-19,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::epsilon(),
    };
    // A null QChar stands for no suffix.
    for (const QChar suffix : {QChar(), QChar(u's'), QChar(u'd')}) {
        // The object starts from parsed text and so carries a spelling as read. Below, only the
        // number and the suffix are replaced, and the writer must notice that the old spelling no
        // longer matches and must not write it again.
        FormObject o = parseFormText(QStringLiteral("object A: TA\r\n  Time = 0.547337048607005300\r\nend\r\n"));
        for (const double v : values) {
            SCOPED_TRACE(testing::Message() << v << " " << suffix.toLatin1());
            o.properties[0].value.real = v;
            o.properties[0].value.floatSuffix = suffix;
            const QString written = writeFormText(o);
            const FormValue back = parseFormText(written).properties.value(0).value;
            ASSERT_EQ(back.kind, FormValue::Kind::Float) << written.toStdString();
            // Compares the bits, so the value must return without any rounding; a tolerance would
            // hide a lost last digit.
            EXPECT_EQ(std::memcmp(&back.real, &v, sizeof v), 0) << written.toStdString();
            EXPECT_EQ(back.floatSuffix, suffix);
            // Written once more, the new spelling stays.
            EXPECT_EQ(writeFormText(parseFormText(written)), written);
        }
    }
    // A new value without a suffix keeps the writer's layout of 18 decimals where the
    // digits fit it.
    EXPECT_EQ(formatFormFloat(0.1 + 0.2), QStringLiteral("0.300000000000000040"));
    EXPECT_EQ(formatFormFloat(0.547337048607005300), QStringLiteral("0.547337048607005300"));
    EXPECT_EQ(formatFormFloat(1200), QStringLiteral("1200.000000000000000000"));
    // A value too large for the fixed layout switches to exponent form without padding.
    EXPECT_EQ(formatFormFloat(1e20), QStringLiteral("1e+20"));
}
