#pragma once
// Ini sections whose keys are file paths: the creator's picture list ([FileList] of a
// project's first entry) and its recent files ([RecentFiles] of KVCreator.ini).
//
// File names are case-sensitive here and may hold "=" or blanks, which a general
// ini file (kv::IniFile) would merge, split or trim. So these sections are read and
// written line by line:
// - every "key=value" line is kept, in file order, even when two keys differ only in
//   letter case or repeat;
// - a line is split at its last "=" (the values these sections hold never contain
//   one), so a path with "=" in it survives;
// - keys keep their blanks; values are trimmed;
// - section names match without regard to case, and all sections of the name count;
// - lines end in CR LF when written; CR, LF or CR LF are read.
// A text holding CR, LF or another control character cannot be stored on one line
// and is refused.
#include <QList>
#include <QString>

struct TPathLine {
    QString Path;
    QString Value;
    bool operator==(const TPathLine &) const = default;
};

// Throws kv::Error naming 'text' (and 'what' it is) when it holds a control
// character (U+0000 to U+001F or U+007F).
void CheckStorableText(const QString &text, const QString &what);

// The "key=value" lines of every section named 'section', in file order. Lines
// without "=" are passed over.
QList<TPathLine> ReadPathSection(const QString &text, const QString &section);

// "[section]" and one "path=value" line per entry, each ended by CR LF, then one
// blank line. Throws kv::Error (see CheckStorableText) before producing anything.
QString WritePathSection(const QString &section, const QList<TPathLine> &lines);

// 'text' with every section named 'section' taken out and WritePathSection's text
// put where the first of them stood (at the end when there was none). Every other
// line is kept as it stands; line ends become CR LF.
QString ReplacePathSection(const QString &text, const QString &section, const QList<TPathLine> &lines);
