#pragma once
// Opening sound files named by projects. A sound slot may name any path on the
// machine, so a file is only read when it is a regular file (never a folder, a
// device or a FIFO) and its first 12 bytes are a RIFF/WAVE header. The sound
// players and the standalone export both check sounds through these functions.
#include <QFile>
#include <QString>

namespace kv {

// "RIFF", the RIFF size, "WAVE".
inline constexpr int kWaveHeaderSize = 12;
// Largest sound data a wave file may hold: the samples are loaded whole into memory.
inline constexpr qint64 kMaxWaveDataBytes = qint64(512) * 1024 * 1024;

// The message for a file that is not a wave file the suite can use:
// "<file name>" is not a playable WAV file: <why>.
QString notWaveMessage(const QString &path, const QString &why);

// Opens 'path' read-only into 'file' (which must be closed) and checks its first
// 12 bytes; on return 'file' is positioned just after them. Symbolic links are
// followed. Anything but a regular file is refused without being read or waited
// on. Throws kv::Error naming the file when it cannot be opened, is not a regular
// file or does not start with a RIFF/WAVE header.
void openWaveFile(QFile &file, const QString &path);

// True when openWaveFile accepts the file.
bool isWaveFile(const QString &path);

} // namespace kv
