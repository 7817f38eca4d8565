/*
 * Turns playlist lines into grid rows and keeps them in step with [CATALOG] while loading and
 * merging. Each row stores its line whole, and path, value and mark are split out of it on demand.
 * Loading and merging both build rows through ReadCatalogRow, which decides whether an entry is
 * listed. Moving, removing and marking change the rows alone; the caller gets the resulting lines
 * from Entries().
 */
#include "player/uCatalogRows.h"

#include "engine/uConfig.h"
#include "engine/uFileIO.h"
#include "platform/core/Numeric.h"
#include "platform/core/FilePaths.h"
#include "player/uPlaylist.h"

#include <algorithm>

// Splits at the first '=': "a.kvp=1" gives "a.kvp". A line without '=' is all path.
QString TCatalogRow::Path() const
{
    const qsizetype eq = Entry.indexOf(u'=');
    return eq < 0 ? Entry : Entry.left(eq);
}

QString TCatalogRow::Value() const
{
    const qsizetype eq = Entry.indexOf(u'=');
    return eq < 0 ? QString() : Entry.mid(eq + 1);
}

QImage TCatalogRow::ThumbnailImage() const
{
    if (!Thumbnail.isNull() || ThumbnailJpeg.isEmpty())
        return Thumbnail;
    try {
        return DecodeJpeg(ThumbnailJpeg, "thumbnail");
    } catch (const std::exception &) {
        return QImage(); // checked when the header was read; drawn as no thumbnail
    }
}

void TCatalogRow::SetValue(const QString &value)
{
    // The path is taken from the old line before it is overwritten; a line without '=' gains one,
    // so "a.kvp" becomes "a.kvp=1".
    Entry = Path() + u'=' + value;
}

void TCatalogRows::Remove(int row)
{
    if (row < 0 || row >= Count())
        return;
    m_rows.erase(m_rows.begin() + row);
}

int TCatalogRows::Move(int from, int to)
{
    if (from < 0 || from >= Count())
        return -1;
    // The check above also rules out an empty list, for which the upper bound would be -1 and
    // std::clamp undefined.
    to = std::clamp(to, 0, Count() - 1);
    // With rows A B C D, Move(1, 3) gives A C D B and Move(3, 1) gives A D B C.
    if (from < to)
        std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
    else if (from > to)
        std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
    return to;
}

void TCatalogRows::ToggleMark(int row)
{
    if (row < 0 || row >= Count())
        return;
    TCatalogRow &r = m_rows[size_t(row)];
    r.SetValue(r.Mark() ? QStringLiteral("0") : QStringLiteral("1"));
}

void TCatalogRows::SelectAll(TSelectAll how)
{
    for (TCatalogRow &r : m_rows) {
        switch (how) {
        case TSelectAll::Enable:
            r.SetValue(QStringLiteral("1"));
            break;
        case TSelectAll::Disable:
            r.SetValue(QStringLiteral("0"));
            break;
        case TSelectAll::Invert:
            r.SetValue(r.Value() == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1"));
            break;
        }
    }
}

int TCatalogRows::IndexOfPath(const QString &path) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_rows[size_t(i)].Path() == path)
            return i;
    return -1;
}

QStringList TCatalogRows::Entries() const
{
    QStringList out;
    out.reserve(Count());
    for (const TCatalogRow &r : m_rows)
        out << r.Entry;
    return out;
}

bool ReadCatalogRow(const QString &entry, TCatalogRow &row, const THeaderReader &readHeader)
{
    // Clears whatever the caller's row held. Entry is set before any failure return, so
    // LoadCatalogRows can still ask a refused row for its path.
    row = TCatalogRow();
    row.Entry = entry;
    const QString path = row.Path();
    if (path.isEmpty())
        return false;
    const TLoadResult read = readHeader(path, row);
    if (read == TLoadResult::Ok)
        return true;
    if (DropsCatalogEntry(read))
        return false;
    // Perhaps on a disk that is not plugged in: it stays listed, as the show keeps it.
    row.Missing = true;
    row.Title = kv::extractFileName(path);
    row.Description = QStringLiteral("This picture is missing: its file is not there or cannot be read now.");
    row.Thumbnail = QImage();
    return true;
}

void LoadCatalogRows(TConfig &config, TCatalogRows &rows, const THeaderReader &readHeader,
                     const std::function<void()> &pump)
{
    rows.Clear();
    QStringList entries;
    // The loop walks this separate list, so removing entries from the config does not disturb it.
    config.GetCatalog(entries);
    if (entries.isEmpty())
        return;
    if (pump)
        pump();
    for (const QString &entry : entries) {
        TCatalogRow row;
        if (ReadCatalogRow(entry, row, readHeader))
            rows.Append(std::move(row));
        else
            config.RemoveFromCatalog(row.Path());
        if (pump)
            pump();
    }
}

QSet<QString> CatalogPaths(const QStringList &entries)
{
    QSet<QString> paths;
    paths.reserve(entries.size());
    for (const QString &entry : entries) {
        // Goes through a row so that paths are split by the same rule as everywhere else.
        TCatalogRow row;
        row.Entry = entry;
        paths.insert(row.Path());
    }
    return paths;
}

bool KeepCatalogEntriesAddedElsewhere(TConfig &config, TCatalogRows &rows, const QSet<QString> &taken,
                                      const QStringList &onDisk, const THeaderReader &readHeader)
{
    QStringList held;
    config.GetCatalog(held);
    QSet<QString> known = CatalogPaths(held);
    // Paths in 'taken' count as known even if the window has since dropped them. With A and B
    // taken, B removed and A, B, C on disk, only C is added and B does not come back.
    known.unite(taken);
    bool added = false;
    for (const QString &entry : onDisk) {
        TCatalogRow row;
        row.Entry = entry;
        const QString path = row.Path();
        if (known.contains(path))
            continue;
        // Noted before the read, so a path listed twice on disk is read once, even if that read
        // makes no row.
        known.insert(path);
        if (!ReadCatalogRow(entry, row, readHeader))
            continue;
        config.SetCatalogValue(path, row.Value());
        rows.Append(std::move(row));
        added = true;
    }
    return added;
}

bool MoveToPositionTarget(const QString &answer, int &row)
{
    bool ok = false;
    const int n = kv::parseInt(answer, &ok);
    if (!ok)
        return false;
    // "3" gives row 2; "0" and "-4" give -1, which Move clamps to the first row. On a non-number
    // 'row' keeps its old value.
    row = n <= 0 ? -1 : n - 1; // clamped by the move
    return true;
}
