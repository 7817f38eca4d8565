#pragma once
// 8-bit text as the suite's files store it.
//
// The suite's rule for every 8-bit text it writes or reads (project strings, ini
// files, the registry store, skin files, the error log):
// - writing: Windows-1252 when every character fits it, else UTF-8;
// - reading: bytes that are valid UTF-8 and hold at least one multi-byte sequence are
//   UTF-8, anything else is Windows-1252.
// So files the original programs wrote, and text that fits Windows-1252, keep their
// bytes, while names and titles beyond it (Polish, Cyrillic, CJK, ...) survive.
// Windows-1252 text whose bytes happen to form UTF-8 multi-byte sequences (such as
// "Ã©") reads back as UTF-8; real text practically never has that shape.
#include <QByteArray>
#include <QString>

namespace kv {

// Decodes Windows-1252 bytes. The five unassigned codes map to the C1 controls
// of the same value, so every byte survives a round trip.
QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
// Encodes to Windows-1252; characters the code page lacks become '?'.
QByteArray toAnsi(const QString &text);
// True when every character of the text has a Windows-1252 byte.
bool fitsAnsi(const QString &text);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) and hold at least one multi-byte sequence.
bool isMultiByteUtf8(const char *data, qsizetype size);

// The rule above.
QByteArray to8Bit(const QString &text);
QString from8Bit(const QByteArray &bytes);
QString from8Bit(const char *data, qsizetype size);

} // namespace kv
