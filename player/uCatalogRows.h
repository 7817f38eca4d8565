#pragma once
// The settings window's playlist as it stands in the grid: one row per entry, each
// with its "path=value" line, title, description and thumbnail. The row's enabled
// mark is read from the value ("0" is disabled, anything else enabled), so the
// mark, the entry and its texts can never fall out of step. No widgets here.
#include "engine/uLoadResult.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TConfig;

struct TCatalogRow {
    QString Entry; // "path=value"
    QString Title;
    QString Description;
    QImage Thumbnail; // 80 x 60; empty while only its JPEG bytes were read
    QByteArray ThumbnailJpeg; // decoded only when the row is drawn
    // The file was not there or could not be read when the row was made: the row
    // stays in the list (and the playlist), greyed.
    bool Missing = false;

    // Thumbnail, or the thumbnail decoded from ThumbnailJpeg (not kept: a list of
    // many rows holds the small JPEG bytes, not the bitmaps); empty when neither is.
    QImage ThumbnailImage() const;

    QString Path() const;
    QString Value() const;
    // The grid's mark: "TRUE" (enabled) unless the value is "0".
    bool Mark() const { return Value() != QStringLiteral("0"); }
    void SetValue(const QString &value);
};

// The grid menu's commands on every row.
enum class TSelectAll { Enable = 1, Disable = 2, Invert = 3 };

class TCatalogRows {
public:
    int Count() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    const TCatalogRow &operator[](int row) const { return m_rows.at(size_t(row)); }
    TCatalogRow &operator[](int row) { return m_rows.at(size_t(row)); }

    void Clear() { m_rows.clear(); }
    void Append(TCatalogRow row) { m_rows.push_back(std::move(row)); }
    // Deletes the row; the rows below move up with everything they hold.
    void Remove(int row);
    // Moves the row to 'to', clamped to the rows that exist; the rows between
    // shift by one towards the vacated place. Returns the row it landed on, or -1
    // when there are no rows or 'from' is none of them.
    int Move(int from, int to);
    // A mark clicked: an enabled row gets the value "0", a disabled one "1".
    void ToggleMark(int row);
    // Enable: every value "1"; Disable: every value "0"; Invert: "0" for a value
    // "1", "1" for anything else (an empty value counts as enabled and stays so).
    void SelectAll(TSelectAll how);
    // The row whose path is exactly 'path' (letter case counts); -1 when none.
    int IndexOfPath(const QString &path) const;
    // The "path=value" lines in row order.
    QStringList Entries() const;

private:
    std::vector<TCatalogRow> m_rows;
};

// Reads one entry's header into its row (title, description, thumbnail) and tells
// how the read ended. For a damaged file the reader has told the user.
using THeaderReader = std::function<TLoadResult(const QString &path, TCatalogRow &row)>;

// Makes the row of one "path=value" line of [CATALOG]. A file that is missing or
// cannot be read now gives a greyed row saying so; false (no row) for a damaged file
// (DropsCatalogEntry) and for a line without a path.
bool ReadCatalogRow(const QString &entry, TCatalogRow &row, const THeaderReader &readHeader);

// Fills 'rows' from [CATALOG] of 'config' in order: 'pump' runs once, then each header
// is read in order with 'pump' after each. An entry that makes no row (see
// ReadCatalogRow) is dropped from [CATALOG] (in memory); every other one is listed.
void LoadCatalogRows(TConfig &config, TCatalogRows &rows, const THeaderReader &readHeader,
                     const std::function<void()> &pump);

// The paths of "path=value" lines.
QSet<QString> CatalogPaths(const QStringList &entries);

// Entries another program added to the settings file while the window held its copy:
// the lines of 'onDisk' whose paths were not in the file when the window took it
// ('taken') and that [CATALOG] of 'config' does not hold, are added to it (in memory)
// and appended to 'rows' (as ReadCatalogRow makes them), in file order. Returns
// whether any was added.
bool KeepCatalogEntriesAddedElsewhere(TConfig &config, TCatalogRows &rows, const QSet<QString> &taken,
                                      const QStringList &onDisk, const THeaderReader &readHeader);

// The row an answer of "Move to position" names: the number minus one (the caller
// clamps it); false when the answer is no number.
bool MoveToPositionTarget(const QString &answer, int &row);
