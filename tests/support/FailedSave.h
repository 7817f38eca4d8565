#pragma once
// Checking that a save which cannot be written whole changes nothing: files may not
// grow past a few bytes while it runs (FileSizeLimit, root too), so its writes fail
// with "File too large" part of the way.
#include <QString>
#include <functional>

namespace kvtest {

// Runs 'save', which should replace the existing file 'path', while files may not
// grow past 'limit' bytes. Expects a kv::Error whose message names the path and
// the system's reason, the old bytes of 'path', and nothing left beside it.
void expectSaveFailsKeepingTheFile(const QString &path, const std::function<void()> &save, long limit = 16);

} // namespace kvtest
