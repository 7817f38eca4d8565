#pragma once
// Path pieces split at both '\' and '/', as the suite's files may hold either.
#include <QString>

namespace kv {

// Folder part including its trailing separator ("C:\a\b.kvp" -> "C:\a\"), or "".
QString extractFilePath(const QString &path);
// The part after the last separator.
QString extractFileName(const QString &path);
// The extension of the file name including its dot (".kvp"), or "".
QString extractFileExt(const QString &path);
// The file name without its extension.
QString fileNameStem(const QString &path);
// Replaces (or adds) the extension; 'ext' includes its dot.
QString changeFileExt(const QString &path, const QString &ext);
// Appends '/' unless the path already ends in a separator.
QString includeTrailingSeparator(const QString &path);
// Reduces a name read from a file or package to a bare file name that cannot
// leave the folder it is joined to, nor hide in it: any folder part (up to the last
// '/' or '\'), a drive letter ("C:"), control characters and leading dots go.
// Returns "" when nothing is left ("..", "C:", ...); callers supply their own name then.
QString safeFileName(const QString &name);

} // namespace kv
