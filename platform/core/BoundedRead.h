#pragma once
// Reading a file whole into memory only up to a bound, so that a huge or endless
// file (a damaged one, a sparse one, a device) cannot exhaust the memory.
#include <QByteArray>
#include <QtGlobal>

class QFile;

namespace kv {

// The most a text file of the suite that is read whole may hold: a skin (with its
// pictures as hexadecimal text), a part of a creator project, an installer's rich
// text. Far above what any of them takes.
inline constexpr qint64 kMaxTextFileBytes = qint64(128) << 20;

// The rest of the open file when it holds at most 'maxBytes'. Throws kv::Error
// naming the file: when it is larger (before anything is read when its size is
// known), or when it cannot be read.
QByteArray readAllBounded(QFile &file, qint64 maxBytes);

} // namespace kv
