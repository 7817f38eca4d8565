#pragma once
// Saving a file so that a failure never loses the previous content: the data go to
// a temporary file in the target's folder, which replaces the target only when
// every byte was written, flushed, checked and synced to the disk.
#include "platform/core/Error.h"

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <functional>

namespace kv {

// Writes 'data' as the whole new content of 'path'. Throws kv::Error naming the
// path and the system's reason on failure; the old file is then untouched.
void saveFileAtomically(const QString &path, const QByteArray &data);
// The same, with the content produced by 'writer' into the open temporary file.
// An exception from 'writer' cancels the save and propagates.
void saveFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer);
// The error for a write to 'dev' that failed, with the system's reason.
Error writeError(const QString &path, QIODevice &dev);
// The error for 'path' that could not be written for the reason 'why'.
Error cannotWrite(const QString &path, const QString &why);

// A QSaveFile for writers that keep the file open themselves. A write the disk
// takes only part of is a failure with the system's reason (QSaveFile alone
// reports a short write with no reason, and a failed final flush not at all).
class SaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char *data, qint64 len) override;
};

// Flushes 'file', checks that every write succeeded, syncs it to the disk and only
// then replaces the target. On failure the temporary file is dropped, the target
// stays byte for byte, and kv::Error names the target and the system's reason.
void commitSave(QSaveFile &file);

} // namespace kv
