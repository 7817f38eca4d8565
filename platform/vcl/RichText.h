#pragma once
// Rich text files (RTF) for the text editors of the suite's dialogs, which keep
// their texts as rich text on disk and hand them to programs that read RTF.
//
// The writer covers what the editors can do: a font table, font name and size
// (\f, \fs in half points), bold, italic, underline, paragraph alignment (\ql, \qc,
// \qr, \qj), bullets in the classic paragraph-numbering form ({\pntext ...} and
// {\*\pn\pnlvlblt ...}), tabs and line breaks; characters beyond ASCII as \'hh when
// Windows-1252 has them, else as \uN with a '?' fallback.
//
// The reader takes the same and what common word processors write: unknown
// destinations and {\* ...} groups are skipped, \'hh is decoded by the document's
// code page (\ansicpg), \uN with its \ucN fallback, list paragraphs (\ls) count as
// bullets. It never fails: bad escapes are passed over, a truncated file gives what
// was read, and groups nested deeper than kRtfMaxDepth are skipped whole.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace Vcl {

inline constexpr int kRtfMaxDepth = 200;

QByteArray DocumentToRtf(const QTextDocument &doc);
// Replaces the document's content with the rich text.
void RtfToDocument(const QByteArray &rtf, QTextDocument &doc);
// Loads a text file into the document: a ".txt" file, or one that does not start
// as rich text, as plain 8-bit text (platform/core/TextCodec.h), anything else as
// rich text. Throws kv::Error when the file cannot be read.
void LoadRichTextFile(const QString &path, QTextDocument &doc);

} // namespace Vcl
