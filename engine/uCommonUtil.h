#pragma once
// Small file and path routines shared by the creator, the designer and the
// engines: the fresh container writer and the container reader under the names the
// creator uses, the temporary and work folders, and path helpers.
#include <QString>
#include <QStringList>
#include <cstdint>

// The private per-user temporary folder (kv::tempDir()), ending in '/'.
QString GetTempDir();

// The file name of 'path' up to and including its last "."; the name's last
// character is not considered, so "Show." gives "". Empty when the name holds no
// "." before its last character. ("C:\a\Show.kvc" -> "Show.", "C:\a.b\Show" -> "")
QString FileNameStem(const QString &path);

// Writes a new container file at 'target': the bytes of 'source' (none when empty)
// followed by a container of 'files'. The target is replaced atomically; errors
// raise kv::Error and leave any previous target intact.
void PackFiles(const QString &source, const QString &target, const QStringList &files);

// The same as FindMarker and ExtractFiles (engine/uProjectExtractor.h).
bool FindPackMarker(const QString &path, qint64 &offset, int32_t &count);
bool UnpackFiles(const QString &containerPath, const QStringList &targets);

// The absolute, cleaned path of an existing file; empty when nothing exists there
// or the path holds a wildcard ("*", "?") or a network prefix ("\\").
QString LongPathName(const QString &path);

// This program's work folder inside the temporary folder, ending in '/', created
// when missing.
QString WorkFolder();
// The work folder of the program at 'programPath': named after the program's file
// name cut before its first "." (whole when it holds none), followed by "-" and a
// short hash of the program's full path, so that programs with similar names never
// share one while every run of the same program finds the same folder.
QString WorkFolderFor(const QString &programPath);
