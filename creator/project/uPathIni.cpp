/*
 * Reads, writes and replaces single sections of an ini text line by line, so that paths used as
 * keys come back as they were stored. Reading and replacing share one line splitter and one header
 * test, and so agree that a section runs from its header to the next header line or the end of the
 * text. Replacing gets its new text from the writer, which checks before it builds. No state is
 * kept between calls.
 */
#include "creator/project/uPathIni.h"

#include "platform/core/Error.h"

#include <QStringList>

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The text as a message shows it: control characters written out.
QString shown(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// A break ends a line rather than starting another: "a\r\n\r\n" gives "a" and one empty line, and
// an empty text gives no lines.
QStringList splitLines(const QString &text)
{
    QString t = text;
    // The pairs must go first; otherwise the CR and the LF of one pair would count as two breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ended the last line
    return lines;
}

// The name of a "[name]" line; false for any other line.
bool sectionHeader(const QString &line, QString &name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool sameSection(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void CheckStorableText(const QString &text, const QString &what)
{
    for (const QChar c : text)
        if (isControl(c))
            throw kv::Error(QStringLiteral("%1 \"%2\" cannot be stored: it contains a line break or another "
                                           "control character.")
                                .arg(what, shown(text)));
}

QList<TPathLine> ReadPathSection(const QString &text, const QString &section)
{
    QList<TPathLine> out;
    bool inside = false;
    for (const QString &line : splitLines(text)) {
        QString name;
        if (sectionHeader(line, name)) {
            inside = sameSection(name, section);
            continue;
        }
        if (!inside || line.trimmed().isEmpty())
            continue;
        // For "/a=b/c.jpg=1|0" the last "=" leaves the path "/a=b/c.jpg" and the value "1|0".
        const qsizetype eq = line.lastIndexOf(u'=');
        if (eq < 0)
            continue;
        out.push_back({line.left(eq), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QString WritePathSection(const QString &section, const QList<TPathLine> &lines)
{
    CheckStorableText(section, QStringLiteral("The section name"));
    for (const TPathLine &l : lines) {
        CheckStorableText(l.Path, QStringLiteral("The path"));
        CheckStorableText(l.Value, QStringLiteral("The value"));
    }
    QString out = u'[' + section + QLatin1String("]\r\n");
    for (const TPathLine &l : lines)
        out += l.Path + u'=' + l.Value + QLatin1String("\r\n");
    out += QLatin1String("\r\n");
    return out;
}

QString ReplacePathSection(const QString &text, const QString &section, const QList<TPathLine> &lines)
{
    // Built before the loop, so a text that cannot be stored throws before any output is put
    // together.
    const QString replacement = WritePathSection(section, lines);
    QString out;
    bool inside = false;
    bool placed = false;
    for (const QString &line : splitLines(text)) {
        QString name;
        if (sectionHeader(line, name)) {
            inside = sameSection(name, section);
            if (inside) {
                if (!placed)
                    out += replacement;
                placed = true;
                continue;
            }
        }
        // Lines ahead of the first header are kept too. The blank line that ended the old section
        // is dropped with it and the replacement brings its own, so repeated replacing does not
        // pile up blank lines.
        if (!inside)
            out += line + QLatin1String("\r\n");
    }
    if (!placed)
        out += replacement;
    return out;
}
