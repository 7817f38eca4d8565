// Rich text files of the dialogs' text editors: what we write reads back with its
// styles, paragraphs and characters, an independent reader (unrtf) sees the same,
// what word processors write is understood, and damaged input ends cleanly.
#include "platform/vcl/RichText.h"
#include "platform/core/Error.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

// A run of text in one format, with the size in whole points. The defaulted comparison lets whole
// documents be compared as vectors, so a difference in any field fails the test.
struct Span {
    QString text;
    QString family;
    int size;
    bool bold;
    bool italic;
    bool underline;
    bool operator==(const Span &) const = default;
};

// A paragraph as the tests compare it: alignment reduced by horizontal(), whether it belongs to a
// list, and its runs. An empty paragraph has no spans.
struct Para {
    Qt::Alignment align;
    bool bullet;
    std::vector<Span> spans;
    bool operator==(const Para &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Span;
// without it a failed comparison would not show readable values.
void PrintTo(const Span &s, std::ostream *os)
{
    *os << '"' << s.text.toStdString() << "\" " << s.family.toStdString() << ' ' << s.size << (s.bold ? " b" : "")
        << (s.italic ? " i" : "") << (s.underline ? " u" : "");
}
void PrintTo(const Para &p, std::ostream *os)
{
    *os << "align " << int(p.align) << (p.bullet ? " bullet" : "") << " [";
    for (const Span &s : p.spans) {
        PrintTo(s, os);
        *os << "; ";
    }
    *os << ']';
}

// Sets each property that read() looks at, so a span that went through fill() and read() comes
// back equal without help from the document's defaults.
QTextCharFormat format(const Span &s)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{s.family});
    f.setFontPointSize(s.size);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    return f;
}

// Builds a document from the description; read() is its inverse. A cleared document already holds
// one block, so the first paragraph formats that block, where inserting another would leave an
// empty paragraph in front.
void fill(QTextDocument &doc, const std::vector<Para> &paras)
{
    doc.clear();
    QTextCursor c(&doc);
    QTextList *list = nullptr;
    for (size_t i = 0; i < paras.size(); ++i) {
        QTextBlockFormat bf;
        bf.setAlignment(paras[i].align);
        if (i == 0)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        // Bullets that follow each other join one list, and a paragraph without a bullet ends it.
        // In sample() the two points share a list, and the paragraph after them gets a block
        // format that belongs to no list.
        if (paras[i].bullet) {
            if (list)
                list->add(c.block());
            else
                list = c.createList(QTextListFormat::ListDisc);
        } else {
            list = nullptr;
        }
        for (const Span &s : paras[i].spans)
            c.insertText(s.text, format(s));
    }
}

// Alignment reduced to left, centre, right and justify.
Qt::Alignment horizontal(Qt::Alignment a)
{
    // The value may carry vertical flags as well, so single bits are tested instead of comparing
    // the whole.
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    if (a & Qt::AlignJustify)
        return Qt::AlignJustify;
    // A value with none of the flags above counts as left, the same as an explicit left.
    return Qt::AlignLeft;
}

// Turns a document into the form fill() takes, so that a written and a reread document can be
// compared with ==.
std::vector<Para> read(const QTextDocument &doc)
{
    std::vector<Para> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Para p{horizontal(b.blockFormat().alignment()), b.textList() != nullptr, {}};
        // A fragment is a stretch of text with one character format, so neighbouring text of equal
        // format arrives as one span.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList fam = f.fontFamilies().toStringList();
            // A format without a family gives an empty name and one without a size gives 0, so
            // formatting lost on the way shows up as a difference. Weights above Medium count as
            // bold, and the size is rounded because Qt keeps it as a floating-point number.
            p.spans.push_back(Span{it.fragment().text(), fam.value(0), qRound(f.fontPointSize()),
                                   f.fontWeight() > QFont::Medium, f.fontItalic(), f.fontUnderline()});
        }
        out.push_back(p);
    }
    return out;
}

// Reads into a new document with no default font set by the test, so fonts and sizes must come
// from the rich text itself.
std::vector<Para> readRtf(const QByteArray &rtf)
{
    QTextDocument doc;
    Vcl::RtfToDocument(rtf, doc);
    return read(doc);
}

QString plainOf(const QByteArray &rtf)
{
    QTextDocument doc;
    Vcl::RtfToDocument(rtf, doc);
    return doc.toPlainText();
}

// Two families make the font table hold more than one entry, and the third paragraph of sample()
// switches between them.
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kOld = QStringLiteral("MS Sans Serif");

// A document with every style, the three alignments, bullets and characters that
// need each escape.
std::vector<Para> sample()
{
    // Neighbouring spans in a paragraph must differ in format, or the document would merge them
    // and the comparison would fail. The last character lies beyond U+FFFF, so it takes two UTF-16
    // units and tests that surrogate pairs survive.
    return {
        {Qt::AlignLeft, false, {{QStringLiteral("Plain {braces} and \\ back"), kOld, 8, false, false, false},
                                {QStringLiteral(" bold"), kOld, 8, true, false, false}}},
        {Qt::AlignHCenter, false, {{QStringLiteral("Caf\u00e9 \u20ac\tZa\u017c\u00f3\u0142\u0107 \u65e5\u672c"), kSans, 14, false, true, false}}},
        {Qt::AlignRight, false, {{QStringLiteral("under"), kSans, 10, false, false, true},
                                 {QStringLiteral("all"), kOld, 12, true, true, true}}},
        {Qt::AlignLeft, true, {{QStringLiteral("first point"), kOld, 8, false, false, false}}},
        {Qt::AlignLeft, true, {{QStringLiteral("second point"), kOld, 8, true, false, false}}},
        {Qt::AlignLeft, false, {{QStringLiteral("after the list \U0001F600"), kOld, 9, false, false, false}}},
    };
}

TEST(RichText, StylesAlignmentBulletsAndCharactersRoundTrip)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(kOld, 8));
    fill(doc, sample());
    const QByteArray rtf = Vcl::DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // 7-bit text only: Windows-1252 characters as \'hh, others as \uN.
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf.toStdString();
    // U+00E9 and the euro sign exist in Windows-1252 as e9 and 80, so they become byte escapes.
    // U+017C does not, so it is written by its decimal code 380, followed by "?" for readers
    // without Unicode.
    EXPECT_TRUE(rtf.contains("Caf\\'e9 \\'80\\tab Za\\u380?"));
    EXPECT_TRUE(rtf.contains("{\\*\\pn\\pnlvlblt"));
    EXPECT_EQ(readRtf(rtf), sample());
}

TEST(RichText, IndependentReaderSeesOurTextAndStyles)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps.sh installs it)";
    kvtest::Sandbox box;
    QTextDocument doc;
    doc.setDefaultFont(QFont(kOld, 8));
    fill(doc, sample());
    const QString file = box.writeFile(QStringLiteral("sample.rtf"), Vcl::DocumentToRtf(doc));

    // Runs the converter on the same file in the given output mode. The time limit of 30 seconds
    // turns a hanging converter into a failure instead of a blocked test run.
    const auto run = [&](const char *mode) {
        QProcess p;
        p.start(unrtf, {QString::fromLatin1(mode), file});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString text = run("--text");
    // The first string covers two spans, so it also shows that a change of style adds no space or
    // break between them.
    for (const char *expected : {"Plain {braces} and \\ back bold", "first point", "second point", "under"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QString html = run("--html");
    EXPECT_TRUE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<i>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<u>"))) << html.toStdString();
    // Converters may write this character as a named entity, as itself or as a numeric reference;
    // each form is right.
    EXPECT_TRUE(html.contains(QStringLiteral("Caf&eacute;")) || html.contains(QStringLiteral("Caf\u00e9")) ||
                html.contains(QStringLiteral("Caf&#233;")))
        << html.toStdString();
}

TEST(RichText, WhatWordProcessorsWrite)
{
    // Shapes of other programs' files: a generator, a style sheet, colour table,
    // list tables with \ls paragraphs, \uc with fallbacks, another code page, a
    // field whose result is the visible text, and a picture.
    const QByteArray rtf =
        "{\\rtf1\\adeflang1025\\ansi\\ansicpg1251\\uc1\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset204{\\*\\panose 020b0604020202020204}Arial;}}"
        "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\ql \\f1 Normal;}}"
        "{\\*\\generator Some Writer 1.0;}{\\info{\\title Secret title}{\\author Someone}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}}}}\n"
        "\\pard\\plain \\qc\\f1\\fs28\\b \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\b0  \\uc2\\u8364\\'80\\'80 x\\uc1\\par\n"
        "{\\listtext\\pard\\plain \\'b7\\tab}\\ls1\\ilvl0 item\\par\n"
        "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://a\"}{\\fldrslt link}} "
        "{\\pict\\pngblip 89504e47}\\ul under\\ulnone  end}";
    const std::vector<Para> paras = readRtf(rtf);
    // Two paragraph marks give three paragraphs, as the text after the last mark forms one too.
    // The font, colour and style tables, the title and the author must add none.
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[0].align, Qt::AlignHCenter);
    ASSERT_EQ(paras[0].spans.size(), 2u);
    // The bytes are read in code page 1251, where cf is U+041F; in 1252 it would be U+00CF. Font
    // sizes are in half points, so 28 becomes 14.
    EXPECT_EQ(paras[0].spans[0], (Span{QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"), QStringLiteral("Arial"), 14, true, false, false}));
    EXPECT_EQ(paras[0].spans[1].text, QStringLiteral(" \u20ac x"));
    EXPECT_FALSE(paras[0].bullet);
    EXPECT_TRUE(paras[1].bullet);
    // The bullet and tab inside the \listtext group are a copy for older readers; keeping them
    // would show the mark twice.
    EXPECT_EQ(paras[1].spans.at(0).text, QStringLiteral("item"));
    // The first paragraph was centred, and \pard puts the alignment back to the default.
    EXPECT_EQ(paras[2].align, Qt::AlignLeft);
    QString last;
    for (const Span &s : paras[2].spans)
        last += s.text;
    // The runs are joined because underlining splits the text. The field gives its result but not
    // its instruction, and the hexadecimal digits of the picture do not appear.
    EXPECT_EQ(last, QStringLiteral("link under end"));
    EXPECT_TRUE(std::any_of(paras[2].spans.begin(), paras[2].spans.end(),
                            [](const Span &s) { return s.text == QStringLiteral("under") && s.underline; }));
}

TEST(RichText, HostileInputEndsCleanly)
{
    struct Row {
        const char *name;
        QByteArray rtf;
        QString text; // the plain text read
    };
    // Text in groups beyond the limit is dropped, yet their braces must still be matched: "b" is
    // read only if the reader knows that all 200000 groups have closed. One level of recursion for
    // each brace could exhaust the stack.
    const QByteArray deep = "{\\rtf1 a" + QByteArray(200000, '{') + "hidden" + QByteArray(200000, '}') + "b}";
    const QByteArray deepUnclosed = "{\\rtf1 a" + QByteArray(100000, '{') + "x";
    const Row rows[] = {
        {"nesting far beyond the limit is skipped", deep, QStringLiteral("ab")},
        {"unclosed deep nesting", deepUnclosed, QStringLiteral("a")},
        {"nesting at the limit keeps its text",
         "{\\rtf1 " + QByteArray(Vcl::kRtfMaxDepth - 2, '{') + "in" + QByteArray(Vcl::kRtfMaxDepth - 2, '}') + "}",
         QStringLiteral("in")},
        {"bad hex escape", "{\\rtf1 a\\'zzb\\'4}", QStringLiteral("azzb4")},
        {"hex escape cut by the end", "{\\rtf1 a\\'", QStringLiteral("a")},
        {"unicode without number", "{\\rtf1 a\\u b}", QStringLiteral("ab")},
        {"negative unicode", "{\\rtf1 \\u-4064?}", QStringLiteral("\uF020")},
        {"lone surrogate", "{\\rtf1 \\u55357?x}", QStringLiteral("\uFFFDx")},
        {"huge numbers", "{\\rtf1\\fs99999999999999999999 \\uc99999999999 a\\u65 bcd}", QStringLiteral("aA")},
        {"binary data runs past the end", "{\\rtf1 a\\bin999999 xyz", QStringLiteral("a")},
        {"binary data is not text", "{\\rtf1 a\\bin3 {}\\b}", QStringLiteral("ab")},
        {"backslash at the end", "{\\rtf1 ab\\", QStringLiteral("ab")},
        {"truncated inside a group", "{\\rtf1{\\b bold", QStringLiteral("bold")},
        {"more closing than opening", "{\\rtf1 a}}}}b", QStringLiteral("ab")},
        {"overlong control word", "{\\rtf1 \\" + QByteArray(5000, 'x') + " a}", QStringLiteral("a")},
        {"not rich text at all", QByteArray("\x00\x01 plain\xff", 10), QStringLiteral(" plain\u00ff")},
        {"empty", QByteArray(), QString()},
    };
    // Each row is checked even when an earlier one fails, and its name tells which input was
    // misread.
    for (const Row &r : rows)
        EXPECT_EQ(plainOf(r.rtf), r.text) << r.name;
}

TEST(RichText, TextFilesOpenAsPlainText)
{
    kvtest::Sandbox box;
    QTextDocument doc;
    // A ".txt" file is plain text even when it looks like rich text.
    Vcl::LoadRichTextFile(box.writeFile(QStringLiteral("notes.TXT"), "{\\rtf1 \\b x}\r\nline 2 \xe9"), doc);
    // The upper-case extension still counts as ".txt". The line end \r\n becomes a single break,
    // and the lone byte e9, which is not valid UTF-8, is read as a single-byte character.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("{\\rtf1 \\b x}\nline 2 \u00e9"));
    Vcl::LoadRichTextFile(box.writeFile(QStringLiteral("notes.rtf"), "{\\rtf1 \\b bold\\b0  text}"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("bold text"));
    Vcl::LoadRichTextFile(box.writeFile(QStringLiteral("plain.rtf"), "\xef\xbb\xbf\xc5\x81\xc3\xb3" "d\xc5\xba"), doc);
    // The extension is ".rtf", but the content does not start as rich text, so it is read as plain
    // text. The UTF-8 byte order mark selects the encoding and does not become a character.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("\u0141\u00f3d\u017a"));
    EXPECT_THROW(Vcl::LoadRichTextFile(box.path(QStringLiteral("missing.rtf")), doc), kv::Error);
}

// A text file is read whole, so its size is bound: one larger than any licence or
// readme (here a sparse one) is refused before it is read and the editor keeps its text.
TEST(RichText, FilesLargerThanAnyTextAreRefusedBeforeTheyAreRead)
{
    kvtest::Sandbox box;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kept"));
    // The peak never falls, so the growth measured at the end covers both files, even if memory
    // had been freed in between.
    const qint64 peakBefore = kvtest::peakMemory();
    for (const char *name : {"huge.rtf", "huge.txt"}) {
        const QString path = box.path(QString::fromLatin1(name));
        // The file starts like real rich text, so its size has to be the reason for the refusal.
        // Being sparse, its 2 GiB need hardly any disk space.
        if (!kvtest::writeSparseFile(path, "{\\rtf1 a", qint64(1) << 31))
            GTEST_SKIP() << "this file system cannot hold a sparse file of 2 GiB";
        try {
            Vcl::LoadRichTextFile(path, doc);
            // Reached only when the load does not throw; without it a file that was accepted would
            // pass unnoticed.
            ADD_FAILURE() << name << ": no error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
        // The same document serves both files, so a refusal must come before the old text is
        // cleared.
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept"));
    }
    // The growth may be 100 MiB at most, far less than reading either file of 2 GiB would need.
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(100) << 20);
}

} // namespace
