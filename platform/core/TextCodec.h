#pragma once
// 8-bit text as the suite's files store it (Windows-1252).
#include <QByteArray>
#include <QString>

namespace kv {

// Decodes Windows-1252 bytes. The five unassigned codes map to the C1 controls
// of the same value, so every byte survives a round trip.
QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
// Encodes to Windows-1252; characters the code page lacks become '?'.
QByteArray toAnsi(const QString &text);

} // namespace kv
