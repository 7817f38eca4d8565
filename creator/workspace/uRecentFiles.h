#pragma once
// The creator's recent projects, kept in its settings file KVCreator.ini beside the
// creator: section [RecentFiles], one key per project path (with an empty value),
// most recent first, at most ten. Paths are compared exactly, as the file system
// does, and read line by line (creator/project/uPathIni.h), so two spellings of a
// name are two entries and a path with "=" survives.
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

inline constexpr int kMaxRecentFiles = 10;

// CreatorDir() + "KVCreator.ini"
QString CreatorIniPath();

// The recent paths in file order; a missing or unreadable file gives none.
QStringList RecentFiles();

// Puts 'path' first, drops its earlier entry (the first exact match only) and the
// entries beyond ten, and rewrites the section; the file's other lines stay as they
// are. Throws kv::Error when the file cannot be written, when it exists but cannot
// be read (it is then left alone), or when the path holds a control character.
void AddRecentFile(const QString &path);

// A menu caption that shows 'text' unchanged ("&" doubled, so Qt takes none as a
// mnemonic).
QString MenuCaption(const QString &text);

// Empties 'menu' and gives it one item per recent path, in order; each item carries
// its path as data and, when chosen, passes it to 'open' (failures are reported, see
// platform/core/Guard.h). The menu's own item is enabled only when it has items.
void FillRecentMenu(QMenu &menu, const std::function<void(const QString &path)> &open);
