#pragma once
// Splitting text into lines the way the suite's text files and text blocks are read.
#include <QString>
#include <QStringList>

namespace kv {

// Splits 'text' at CR, LF or CR LF. A line end at the very end of the text starts no
// further line, so "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}; "" gives no line
// and "\r\n" one empty line. Other characters, NUL included, stay in their line.
QStringList splitLines(const QString &text);

} // namespace kv
