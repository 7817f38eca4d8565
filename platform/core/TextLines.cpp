/*
 * Cuts a text into lines in one forward scan, with start at the first character of the line being
 * read.
 */
#include "platform/core/TextLines.h"

namespace kv {

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // For "a\r\nb", start is 3 here and "b" is added.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace kv
