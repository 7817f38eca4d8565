/*
 * Converts a QTextDocument to RTF and back, and loads a file as RTF or plain text. Writing goes
 * block by block into a body that collects font names on the way; the header with the finished
 * font table is put in front afterwards. Reading takes two steps: run walks the bytes once,
 * keeping a stack of group states and gathering paragraphs of equally formatted runs, then build
 * turns those paragraphs into blocks. Characters in their various notations end up in
 * RtfReader::text, where the current group's destination decides whether they are dropped, join a
 * font name or extend the paragraph.
 */
#include "platform/vcl/RichText.h"

#include "platform/core/BoundedRead.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QVector>

#include <algorithm>
#include <memory>

namespace Vcl {

namespace {

constexpr double kDefaultPointSize = 12.0; // \fs24, what RTF assumes without \fs
const char kBulletFont[] = "Symbol";

// ------------------------------------------------------------------ writing

void appendEscaped(QByteArray &out, const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == 0x2029 || u == u'\n' || u == u'\r') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u < 0x20 || u == 0x7F) {
            // other control characters have no place in a paragraph's text
        } else if (kv::fitsAnsi(QString(ch))) {
            out += "\\'" + kv::toAnsi(QString(ch)).toHex();
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
}

QString familyOf(const QTextCharFormat &f, const QFont &fallback)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return fallback.family();
}

double pointSizeOf(const QTextCharFormat &f, const QFont &fallback)
{
    if (f.fontPointSize() > 0)
        return f.fontPointSize();
    if (fallback.pointSizeF() > 0)
        return fallback.pointSizeF();
    return kDefaultPointSize;
}

const char *alignmentWord(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return "\\qc";
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return "\\qr";
    if (a & Qt::AlignJustify)
        return "\\qj";
    return "\\ql";
}

// ------------------------------------------------------------------ reading

struct CharState {
    int font = 0;
    double size = kDefaultPointSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const CharState &) const = default;
};

enum class Dest { Text, Skip, FontTable };

// The state that a '{' copies and the matching '}' drops again, so character formatting set inside
// a group ends with it. Alignment and bullets are not here: they belong to the paragraph and
// outlast the group.
struct Group {
    CharState chars;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct Run {
    QString text;
    CharState chars;
};

struct Paragraph {
    Qt::Alignment align = Qt::AlignLeft;
    bool bullet = false;
    QVector<Run> runs;
};

// Destinations whose text is not part of the document.
bool isSkippedDestination(const QByteArray &word)
{
    // A group nested in a skipped one inherits the skipping. pntext is listed because it holds a
    // ready-made bullet that would otherwise show up beside the list's own. Of a field the
    // instruction (fldinst) is dropped, while its result stays in the text.
    static const char *const words[] = {
        "colortbl", "stylesheet", "info",     "pict",      "object",    "header",   "headerl", "headerr",
        "headerf",  "footer",     "footerl",  "footerr",   "footerf",   "footnote", "pntext",  "listtext",
        "xe",       "tc",         "fldinst",  "themedata", "listtable", "listoverridetable",   "revtbl",
        "rsidtbl",  "generator",  "latentstyles", "datastore", "xmlnstbl", "filetbl",  "annotation",
        "atnid",    "atnauthor",  "private",  "nonshppict", "bkmkstart", "bkmkend",
    };
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return word == w; });
}

class RtfReader {
public:
    explicit RtfReader(const QByteArray &data) : m_data(data) {}

    void run();
    void build(QTextDocument &doc) const;

private:
    Group &top() { return m_groups.back(); }
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void text(QChar ch);
    void byte(char b);
    void flushBytes();
    void endParagraph();
    void setCodePage(int cp);

    const QByteArray m_data;
    qsizetype m_pos = 0;
    std::vector<Group> m_groups{Group{}};
    int m_overflow = 0;     // groups open beyond the depth limit
    int m_skipChars = 0;    // fallback characters still to pass over after \uN
    int m_defaultFont = 0;
    int m_fontBeingDefined = -1;
    QHash<int, QString> m_fonts;
    QByteArray m_pendingBytes;
    std::unique_ptr<QStringDecoder> m_decoder; // null: Windows-1252
    Paragraph m_current;
    QVector<Paragraph> m_paragraphs;
};

// Bytes already pending belong to the old code page and are decoded first. Page 1251 is looked up
// as "windows-1251", then as "CP1251"; if neither is known, the decoder stays null and
// Windows-1252 applies.
void RtfReader::setCodePage(int cp)
{
    flushBytes();
    m_decoder.reset();
    if (cp == 1252 || cp <= 0)
        return;
    for (const QByteArray &name : {"windows-" + QByteArray::number(cp), "CP" + QByteArray::number(cp)}) {
        auto dec = std::make_unique<QStringDecoder>(name.constData());
        if (dec->isValid()) {
            m_decoder = std::move(dec);
            return;
        }
    }
}

// Has to run before the group, the formatting or the code page changes, because text files the
// characters under the state of the moment. Bytes are gathered so that multi-byte characters stay
// whole: with code page 932, \'82\'a0 is decoded here in one go into a single character.
void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QByteArray bytes = m_pendingBytes;
    m_pendingBytes.clear();
    const QString decoded = m_decoder ? QString((*m_decoder)(bytes)) : kv::fromAnsi(bytes);
    for (const QChar ch : decoded)
        text(ch);
}

void RtfReader::byte(char b)
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (top().dest == Dest::Skip)
        return;
    m_pendingBytes += b;
}

void RtfReader::text(QChar ch)
{
    // Control characters are no text of a paragraph; tabs are.
    if (ch.unicode() < 0x20 && ch != u'\t')
        return;
    Group &g = top();
    if (g.dest == Dest::Skip)
        return;
    // For {\f0\fnil Arial;} the word \f sets the number to 0, the letters are added to the name of
    // font 0, and ';' sets the number back to -1, after which further characters are dropped.
    if (g.dest == Dest::FontTable) {
        if (m_fontBeingDefined < 0)
            return;
        if (ch == u';')
            m_fontBeingDefined = -1;
        else
            m_fonts[m_fontBeingDefined] += ch;
        return;
    }
    if (!m_current.runs.isEmpty() && m_current.runs.back().chars == g.chars)
        m_current.runs.back().text += ch;
    else
        m_current.runs.push_back(Run{QString(ch), g.chars});
}

// An empty paragraph is kept as a blank line. Alignment and bullet are left alone, so they carry
// over to the next paragraph until \pard resets them.
void RtfReader::endParagraph()
{
    m_paragraphs.push_back(m_current);
    m_current.runs.clear();
}

void RtfReader::controlWord(const QByteArray &word, bool hasParam, int param)
{
    Group &g = top();
    const bool on = !hasParam || param != 0;
    // Bullets of the classic form are told inside a skipped {\*\pn ...} group.
    if (word == "pnlvlblt") {
        m_current.bullet = true;
        return;
    }
    if (word == "fonttbl") {
        g.dest = Dest::FontTable;
        return;
    }
    if (isSkippedDestination(word)) {
        g.dest = Dest::Skip;
        return;
    }
    if (g.dest == Dest::FontTable) {
        if (word == "f" && hasParam)
            m_fontBeingDefined = param;
        return;
    }
    if (word == "ansicpg" && hasParam) {
        setCodePage(param);
    } else if (word == "deff" && hasParam) {
        m_defaultFont = param;
        g.chars.font = param;
    } else if (word == "uc" && hasParam) {
        g.uc = std::clamp(param, 0, 16);
    } else if (g.dest == Dest::Skip) {
        return;
    } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
        endParagraph();
    } else if (word == "pard") {
        m_current.align = Qt::AlignLeft;
        m_current.bullet = false;
    } else if (word == "ql") {
        m_current.align = Qt::AlignLeft;
    } else if (word == "qc") {
        m_current.align = Qt::AlignHCenter;
    } else if (word == "qr") {
        m_current.align = Qt::AlignRight;
    } else if (word == "qj") {
        m_current.align = Qt::AlignJustify;
    } else if (word == "ls") {
        // A list reference counts as a bullet whatever the list's numbering; \ls0 leaves the
        // paragraph as it is.
        if (hasParam && param > 0)
            m_current.bullet = true;
    } else if (word == "plain") {
        g.chars = CharState{};
        g.chars.font = m_defaultFont;
    } else if (word == "f") {
        if (hasParam)
            g.chars.font = param;
    } else if (word == "fs") {
        // The parameter is in half points: \fs21 gives 10.5. The clamp keeps sizes from 1 to 1638
        // points, and \fs0 leaves the size in force.
        if (hasParam && param > 0)
            g.chars.size = std::clamp(param, 2, 3276) / 2.0;
    } else if (word == "b") {
        g.chars.bold = on;
    } else if (word == "i") {
        g.chars.italic = on;
    } else if (word == "ul") {
        g.chars.underline = on;
    } else if (word == "ulnone") {
        g.chars.underline = false;
    } else if (word == "tab" || word == "cell") {
        text(u'\t');
    } else if (word == "line") {
        text(QChar(0x2028));
    } else if (word == "emdash") {
        text(QChar(0x2014));
    } else if (word == "endash") {
        text(QChar(0x2013));
    } else if (word == "bullet") {
        text(QChar(0x2022));
    } else if (word == "lquote") {
        text(QChar(0x2018));
    } else if (word == "rquote") {
        text(QChar(0x2019));
    } else if (word == "ldblquote") {
        text(QChar(0x201C));
    } else if (word == "rdblquote") {
        text(QChar(0x201D));
    }
}

void RtfReader::run()
{
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data[m_pos];
        if (m_overflow > 0) {
            // Inside groups beyond the depth limit: only their ends count.
            if (c == '{')
                ++m_overflow;
            else if (c == '}')
                --m_overflow;
            else if (c == '\\')
                ++m_pos; // an escaped brace does not count
            ++m_pos;
            continue;
        }
        if (c == '{') {
            ++m_pos;
            flushBytes();
            m_skipChars = 0;
            // The group that crosses the limit is not pushed. m_overflow counts it and the groups
            // inside it, so their closing braces are used up before another one can pop m_groups.
            if (int(m_groups.size()) >= kRtfMaxDepth) {
                m_overflow = 1;
                continue;
            }
            Group inner = top();
            m_groups.push_back(inner);
            continue;
        }
        if (c == '}') {
            ++m_pos;
            flushBytes();
            m_skipChars = 0;
            if (top().dest == Dest::FontTable)
                m_fontBeingDefined = -1;
            if (m_groups.size() > 1)
                m_groups.pop_back();
            continue;
        }
        // Line breaks in the source are no text. Pending bytes are not flushed here, so a two-byte
        // character split over two lines still decodes whole.
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c != '\\') {
            ++m_pos;
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            flushBytes();
            text(QChar(uchar(c)));
            continue;
        }
        // A control word or symbol.
        ++m_pos;
        if (m_pos >= n)
            break;
        const char s = m_data[m_pos];
        if (!((s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z'))) {
            ++m_pos;
            if (s == '\'') {
                // \'hh: one byte in the document's code page.
                bool ok = false;
                const int value = m_pos + 2 <= n ? m_data.mid(m_pos, 2).toInt(&ok, 16) : 0;
                if (ok) {
                    m_pos += 2;
                    byte(char(value));
                }
                continue;
            }
            flushBytes();
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            // The group's text is dropped from here on, but controlWord still sees its words,
            // which is how \pnlvlblt gets through.
            if (s == '*')
                top().dest = Dest::Skip;
            else if (s == '\\' || s == '{' || s == '}')
                text(QChar(uchar(s)));
            else if (s == '~')
                text(QChar(0x00A0));
            else if (s == '_')
                text(QChar(0x2011));
            else if (s == '\r' || s == '\n')
                endParagraph();
            continue;
        }
        QByteArray word;
        while (m_pos < n && word.size() < 32 &&
               ((m_data[m_pos] >= 'a' && m_data[m_pos] <= 'z') || (m_data[m_pos] >= 'A' && m_data[m_pos] <= 'Z')))
            word += m_data[m_pos++];
        while (m_pos < n && ((m_data[m_pos] >= 'a' && m_data[m_pos] <= 'z') || (m_data[m_pos] >= 'A' && m_data[m_pos] <= 'Z')))
            ++m_pos; // an overlong word is cut, not split into two
        bool negative = false;
        if (m_pos < n && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        bool hasParam = false;
        qint64 value = 0;
        // The value stops growing at twelve digits, so it cannot overflow 64 bits however many
        // digits follow; the clamp below brings it into the range of int.
        while (m_pos < n && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            hasParam = true;
            if (value < 100000000000LL)
                value = value * 10 + (m_data[m_pos] - '0');
            ++m_pos;
        }
        // One space belongs to the word as its delimiter; a second one is text.
        if (m_pos < n && m_data[m_pos] == ' ')
            ++m_pos;
        const int param = int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));

        if (word == "bin") {
            // Raw bytes follow; they are no text.
            flushBytes();
            m_pos += std::clamp<qint64>(hasParam ? param : 0, 0, n - m_pos);
            continue;
        }
        if (word == "u" && hasParam) {
            flushBytes();
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            // Units above 32767 are written as negative numbers: -3913 + 65536 = 61623, which is
            // U+F0B7.
            const int unit = param < 0 ? param + 65536 : param;
            if (unit >= 0 && unit <= 0xFFFF)
                text(QChar(char16_t(unit)));
            m_skipChars = top().uc;
            continue;
        }
        flushBytes();
        if (m_skipChars > 0) {
            --m_skipChars;
            continue;
        }
        controlWord(word, hasParam, param);
    }
    // The last paragraph need not have a \par of its own, so it is closed here; a text that does
    // end in \par gets an empty paragraph after it.
    flushBytes();
    endParagraph();
}

void RtfReader::build(QTextDocument &doc) const
{
    doc.clear();
    QTextCursor cursor(&doc);
    QTextList *list = nullptr;
    bool first = true;
    for (const Paragraph &p : m_paragraphs) {
        QTextBlockFormat bf;
        bf.setAlignment(p.align);
        // A cleared document already has one block, which the first paragraph takes over;
        // inserting a block for it would leave an empty line on top.
        if (first)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf, QTextCharFormat());
        first = false;
        // Neighbouring bullet paragraphs share one list; a paragraph without a bullet ends it, and
        // the next bullet starts a new one.
        if (p.bullet) {
            if (list) {
                list->add(cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                lf.setIndent(1);
                list = cursor.createList(lf);
            }
        } else {
            list = nullptr;
        }
        for (const Run &r : p.runs) {
            QString text = r.text;
            // A lone half of a surrogate pair cannot stand in the text.
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar ch = text[i];
                if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i;
                else if (ch.isSurrogate())
                    text[i] = QChar::ReplacementCharacter;
            }
            QTextCharFormat f;
            // An unknown font number falls back to the \deff font; if that has no name either, the
            // family stays unset and the document's own font applies.
            const QString family = m_fonts.value(r.chars.font, m_fonts.value(m_defaultFont)).trimmed();
            if (!family.isEmpty())
                f.setFontFamilies(QStringList{family});
            f.setFontPointSize(r.chars.size);
            f.setFontWeight(r.chars.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.chars.italic);
            f.setFontUnderline(r.chars.underline);
            cursor.insertText(text, f);
        }
    }
}

} // namespace

QByteArray DocumentToRtf(const QTextDocument &doc)
{
    const QFont def = doc.defaultFont();
    QStringList fonts{def.family()};
    int bulletFont = -1;
    const auto fontIndex = [&fonts](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts << family;
            i = fonts.size() - 1;
        }
        return int(i);
    };

    QByteArray body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        if (block.textList()) {
            if (bulletFont < 0)
                bulletFont = fontIndex(QString::fromLatin1(kBulletFont));
            const QByteArray f = QByteArray::number(bulletFont);
            // The bullet is written twice: as ready-made text in \pntext, for readers that know no
            // lists, and as \pnlvlblt, from which controlWord sets the paragraph's bullet. Lists
            // of other styles are written as bullets too.
            body += "{\\pntext\\f" + f + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + f +
                    "\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200";
        }
        body += alignmentWord(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat cf = frag.charFormat();
            body += "{\\f" + QByteArray::number(fontIndex(familyOf(cf, def)));
            body += "\\fs" + QByteArray::number(std::max(2, qRound(pointSizeOf(cf, def) * 2)));
            // A weight the fragment does not set comes from the document's font; one above Medium,
            // such as DemiBold, counts as bold.
            if (cf.hasProperty(QTextFormat::FontWeight) ? cf.fontWeight() > QFont::Medium : def.bold())
                body += "\\b";
            if (cf.hasProperty(QTextFormat::FontItalic) ? cf.fontItalic() : def.italic())
                body += "\\i";
            if (cf.fontUnderline())
                body += "\\ul";
            // The space ends the last control word; without it, text starting with 5 after \fs24
            // would read as \fs245.
            body += ' ';
            appendEscaped(body, frag.text());
            body += '}';
        }
        // \par stands between blocks and not after the last one, because the reader closes the
        // last paragraph itself; a \par there would add an empty block on each round trip.
        if (block.next().isValid())
            body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        QString name = fonts[i];
        // A ';' inside the name would end the font table entry early.
        name.remove(u';');
        out += "{\\f" + QByteArray::number(i) + (name == QLatin1String(kBulletFont) ? "\\fcharset2 " : "\\fnil ");
        appendEscaped(out, name);
        out += ";}";
    }
    out += "}\r\n\\viewkind4" + body + "}\r\n";
    return out;
}

// Replaces the contents of doc. Malformed input is not reported: the reader takes what it can, and
// groups still open end with the data.
void RtfToDocument(const QByteArray &rtf, QTextDocument &doc)
{
    RtfReader reader(rtf);
    reader.run();
    reader.build(doc);
}

void LoadRichTextFile(const QString &path, QTextDocument &doc)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = kv::readAllBounded(f, kv::kMaxTextFileBytes);
    // The extension .txt wins over the contents, so RTF source in such a file is shown as source;
    // with other names the first bytes decide.
    const bool plain = kv::extractFileExt(path).compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0 ||
                       !bytes.startsWith("{\\rtf");
    if (!plain) {
        RtfToDocument(bytes, doc);
        return;
    }
    // The three bytes of the UTF-8 mark are cut off so that they do not become a character of the
    // text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        doc.setPlainText(QString::fromUtf8(bytes.mid(3)));
    else
        doc.setPlainText(kv::from8Bit(bytes));
}

} // namespace Vcl
