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
// Text that fits Windows-1252 but whose bytes there would form UTF-8 multi-byte
// sequences (such as "Ã©") is written as UTF-8, so it too reads back as it was.
// Every text thus reads back exactly, a leading U+FEFF included, except unpaired
// UTF-16 surrogates, which no 8-bit form holds (see holds8Bit()).
//
// Whole text files may start with a UTF-8 byte-order mark, as editors write: the
// file functions below skip one, and write one only in front of text that itself
// starts with U+FEFF (such text is UTF-8 anyway), so that character is kept.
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

// The rule above, for a text stored within a file (a string of a project, a line).
QByteArray to8Bit(const QString &text);
QString from8Bit(const QByteArray &bytes);
QString from8Bit(const char *data, qsizetype size);

// The rule above for the whole content of a text file, byte-order mark as above.
QByteArray to8BitFile(const QString &text);
QString from8BitFile(const QByteArray &bytes);

// False when the text holds an unpaired UTF-16 surrogate, which no 8-bit form can
// store (it would read back as a different character).
bool holds8Bit(const QString &text);

} // namespace kv
