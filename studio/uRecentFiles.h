#pragma once
// The studio's recent-files list: recent.ini in the studio's per-user folder, a
// plain text list (despite its name) of full paths, newest first, five at most.
// Paths compare exactly: names that differ in case are two files here.
#include <QString>
#include <QStringList>

inline constexpr int kRecentFiles = 5;

// GetStudioDir() + "recent.ini".
QString RecentFilesPath();
// The lines of 'file' (8-bit text); a missing file gives an empty list, an unreadable
// one raises kv::Error. Empty lines are skipped.
QStringList ReadRecentFiles(const QString &file);
// 'list' with 'path' moved (or added) to the front, cut to five entries.
QStringList WithRecentFile(QStringList list, const QString &path);
// Writes the list atomically (CR LF line ends); raises kv::Error when it cannot.
void WriteRecentFiles(const QString &file, const QStringList &list);
