#pragma once
// Saving a file so that a failure never loses the previous content: the data go to
// a temporary file in the target's folder, which replaces the target only when
// everything was written.
#include "platform/core/Error.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

namespace kv {

// Writes 'data' as the whole new content of 'path'. Throws kv::Error on failure;
// the old file is then untouched.
void saveFileAtomically(const QString &path, const QByteArray &data);
// The same, with the content produced by 'writer' into the open temporary file.
// An exception from 'writer' cancels the save and propagates.
void saveFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer);
// The error for a write to 'dev' that failed, with the system's reason.
Error writeError(const QString &path, QIODevice &dev);

} // namespace kv
