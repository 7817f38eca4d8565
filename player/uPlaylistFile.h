#pragma once
// Playlist files (.kpl): the settings window's list of playlist entries written out
// as it stands, one "path=value" line per entry in playlist order, lines ended by
// CR LF, 8-bit text by the suite's rule (like Kelvara.ini). The value is "1" for an
// enabled entry and "0" for a disabled one; anything but "0" counts as enabled.
#include <QString>
#include <QStringList>

class TConfig;

// Writes the entries ("path=value" lines) to 'path' atomically; throws kv::Error
// when the file cannot be written (an existing file then stays as it was).
void SavePlaylistFile(const QString &path, const QStringList &entries);

// The file's entries in file order; blank lines are skipped. Throws kv::Error when
// the file cannot be read.
QStringList LoadPlaylistFile(const QString &path);

// Empties [CATALOG] of 'config' (in memory) and rebuilds it from 'entries' in their
// order: the text before the first '=' is the path, the rest the value (a line
// without '=' is a path with an empty value; one with an empty path is skipped). An
// entry the settings file cannot hold refuses the whole list (kv::Error) and
// [CATALOG] stays as it was.
void RebuildCatalog(TConfig &config, const QStringList &entries);
