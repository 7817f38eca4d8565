// The settings window's playlist rows: missing files stay listed, damaged ones
// leave; entries others added are kept; marks stay with their entries through
// drops, removals and moves; the grid menu's commands; "Move to position" answers.
#include "engine/uConfig.h"
#include "platform/core/FilePaths.h"
#include "player/uCatalogRows.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <map>

namespace {

std::string str(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

// Each title is derived from the row's own path, so later checks can tell whether title and entry
// stayed together. The entry must be set before the title, since Path() reads it.
TCatalogRows rowsOf(const QStringList &entries)
{
    TCatalogRows rows;
    for (const QString &e : entries) {
        TCatalogRow r;
        r.Entry = e;
        r.Title = QStringLiteral("title of ") + r.Path();
        rows.Append(r);
    }
    return rows;
}

// Pairs each path with its mark in row order, so one comparison covers order, membership and
// marks.
QStringList marks(const TCatalogRows &rows)
{
    QStringList out;
    for (int i = 0; i < rows.Count(); ++i)
        out << rows[i].Path() + (rows[i].Mark() ? QStringLiteral(":TRUE") : QStringLiteral(":FALSE"));
    return out;
}

} // namespace

TEST(CatalogRows, LoadKeepsMissingEntriesGreyedDropsDamagedOnesAndKeepsMarksOnTheirEntries)
{
    kvtest::Sandbox box;
    TConfig config(box.path("Kelvara.ini"));
    // The damaged entry sits in the middle on purpose. Once it leaves, /p/d.kvp moves from index 6
    // to 5; a mark looked up by old index would be the "0" of /p/c.kvp, while its own empty value
    // counts as marked.
    for (const auto &[path, value] : std::vector<std::pair<QString, QString>>{
             {"/p/a.kvp", "0"}, {"/p/gone.kvp", "1"}, {"/p/b.kvp", "1"}, {"/p/bad.kvp", "0"},
             {"/p/locked.kvp", "0"}, {"/p/c.kvp", "0"}, {"/p/d.kvp", ""}})
        config.SetCatalogValue(path, value);
    // Paths not listed here load as Ok. The three listed cover a file that is gone, one that is
    // damaged and one that can't be read.
    const std::map<QString, TLoadResult> results{{"/p/gone.kvp", TLoadResult::Missing},
                                                 {"/p/bad.kvp", TLoadResult::Damaged},
                                                 {"/p/locked.kvp", TLoadResult::Unreadable}};
    QStringList events;
    TCatalogRows rows;
    LoadCatalogRows(
        config, rows,
        [&](const QString &p, TCatalogRow &row) {
            events << "read " + p;
            const auto it = results.find(p);
            // A failed read returns without filling the row, so the title and description checked
            // below for missing files must come from the loader.
            if (it != results.end())
                return it->second;
            row.Title = "T" + p;
            row.Description = "D" + p;
            row.Thumbnail = QImage(80, 60, QImage::Format_RGB32);
            return TLoadResult::Ok;
        },
        [&] { events << "pump"; });

    EXPECT_EQ(marks(rows), (QStringList{"/p/a.kvp:FALSE", "/p/gone.kvp:TRUE", "/p/b.kvp:TRUE", "/p/locked.kvp:FALSE",
                                        "/p/c.kvp:FALSE", "/p/d.kvp:TRUE"}))
        << str(marks(rows));
    QStringList missing;
    for (int i = 0; i < rows.Count(); ++i) {
        if (!rows[i].Missing) {
            EXPECT_EQ(rows[i].Title, "T" + rows[i].Path());
            continue;
        }
        missing << rows[i].Path();
        // Named by its file, marked missing, no thumbnail.
        EXPECT_EQ(rows[i].Title, kv::extractFileName(rows[i].Path()));
        EXPECT_TRUE(rows[i].Description.contains("missing")) << str({rows[i].Description});
        EXPECT_TRUE(rows[i].Thumbnail.isNull());
    }
    // An unreadable file is treated like a missing one: it stays listed and flagged. Only damage
    // removes an entry.
    EXPECT_EQ(missing, (QStringList{"/p/gone.kvp", "/p/locked.kvp"}));
    QStringList catalog;
    config.GetCatalog(catalog);
    EXPECT_EQ(catalog, rows.Entries()) << "only the damaged entry leaves [CATALOG] in memory";
    EXPECT_FALSE(catalog.join(u' ').contains("bad.kvp"));
    // The window paints before the first header and after each.
    QStringList expected{"pump"};
    // Seven headers give seven reads and eight pumps. The damaged file is followed by a pump as
    // well, though its row is dropped.
    for (const char *p : {"a", "gone", "b", "bad", "locked", "c", "d"})
        expected << QStringLiteral("read /p/%1.kvp").arg(QLatin1String(p)) << "pump";
    EXPECT_EQ(events, expected) << str(events);
}

TEST(CatalogRows, EmptyCatalogReadsNoHeaderAndPumpsNothing)
{
    kvtest::Sandbox box;
    TConfig config(box.path("Kelvara.ini"));
    int calls = 0;
    // The list starts with a leftover row to show that loading replaces what was there, even when
    // the catalog is empty.
    TCatalogRows rows = rowsOf({"/old.kvp=1"});
    LoadCatalogRows(
        config, rows, [&](const QString &, TCatalogRow &) { return ++calls, TLoadResult::Ok; }, [&] { ++calls; });
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(CatalogRows, EntriesAddedElsewhereSinceTheFileWasTakenAreKept)
{
    kvtest::Sandbox box;
    TConfig config(box.path("Kelvara.ini"));
    // The window took a, b and c; it removed b and added n itself meanwhile.
    const QSet<QString> taken{"/p/a.kvp", "/p/b.kvp", "/p/c.kvp"};
    // The configuration gets the same three entries as the rows below, because the merge has to
    // keep both in step.
    for (const char *e : {"/p/a.kvp=1", "/p/c.kvp=0", "/p/n.kvp=1"}) {
        TCatalogRow r;
        r.Entry = QString::fromLatin1(e);
        config.SetCatalogValue(r.Path(), r.Value());
    }
    TCatalogRows rows = rowsOf({"/p/a.kvp=1", "/p/c.kvp=0", "/p/n.kvp=1"});
    // The file now: b as it was (the window's removal holds), c dropped by another
    // program (the window's copy holds), and four entries that are new to it.
    const QStringList onDisk{"/p/s.kvp=", "/p/a.kvp=0", "/p/b.kvp=1", "/p/n.kvp=",
                             "/p/off.kvp=0", "/p/bad.kvp=", "/p/gone.kvp="};
    QStringList read;
    // An entry on disk is new only if it is neither in the taken set nor among the rows. Here
    // /p/b.kvp was taken, so its removal stands, and /p/n.kvp is already a row, so it is not added
    // twice. That leaves four to read.
    const bool added = KeepCatalogEntriesAddedElsewhere(
        config, rows, taken, onDisk, [&](const QString &p, TCatalogRow &row) {
            read << p;
            row.Title = "T" + p;
            return p == "/p/bad.kvp" ? TLoadResult::Damaged
                   : p == "/p/gone.kvp" ? TLoadResult::Missing
                                        : TLoadResult::Ok;
        });
    EXPECT_TRUE(added);
    EXPECT_EQ(read, (QStringList{"/p/s.kvp", "/p/off.kvp", "/p/bad.kvp", "/p/gone.kvp"})) << str(read);
    // Known entries keep the window's values: /p/a.kvp stays 1 though the disk says 0. New ones
    // are appended in disk order with their disk values, except the damaged one, so three rows
    // become six.
    EXPECT_EQ(rows.Entries(), (QStringList{"/p/a.kvp=1", "/p/c.kvp=0", "/p/n.kvp=1", "/p/s.kvp=", "/p/off.kvp=0",
                                           "/p/gone.kvp="}))
        << str(rows.Entries());
    EXPECT_TRUE(rows[5].Missing);
    QStringList catalog;
    config.GetCatalog(catalog);
    EXPECT_EQ(catalog, rows.Entries());

    // Nothing new: nothing read, nothing added.
    read.clear();
    // With every path on disk in the taken set, nothing counts as new. The damaged entry is not
    // read again either, although it has no row.
    EXPECT_FALSE(KeepCatalogEntriesAddedElsewhere(config, rows, CatalogPaths(onDisk), onDisk,
                                                  [&](const QString &p, TCatalogRow &) {
                                                      read << p;
                                                      return TLoadResult::Ok;
                                                  }));
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(rows.Count(), 6);
}

TEST(CatalogRows, RemovingTheFirstOfThreeKeepsTheOthersMarks)
{
    TCatalogRows rows = rowsOf({"/a=1", "/b=0", "/c="});
    // The remaining rows move up by one. Had the marks stayed at their positions, /b would show
    // the TRUE of /a.
    rows.Remove(0);
    EXPECT_EQ(marks(rows), (QStringList{"/b:FALSE", "/c:TRUE"}));
    EXPECT_EQ(rows[0].Title, "title of /b");
    rows.Remove(5); // none: nothing
    EXPECT_EQ(rows.Count(), 2);
}

// The target is the index the row has after the move, limited to 0 up to the last row. Moving 1 to
// 99 among four rows lands at 3 and gives a, c, d, b. A source that doesn't exist changes nothing
// and returns -1.
TEST(CatalogRows, MovesClampToTheRowsThatExist)
{
    struct Case {
        int from, to, landed;
        QStringList order;
    };
    const Case cases[] = {
        {2, 0, 0, {"/c", "/a", "/b", "/d"}},  {2, -3, 0, {"/c", "/a", "/b", "/d"}},
        {1, 99, 3, {"/a", "/c", "/d", "/b"}}, {0, 2, 2, {"/b", "/c", "/a", "/d"}},
        {3, 1, 1, {"/a", "/d", "/b", "/c"}},  {1, 1, 1, {"/a", "/b", "/c", "/d"}},
        {4, 0, -1, {"/a", "/b", "/c", "/d"}},
    };
    for (const Case &c : cases) {
        TCatalogRows rows = rowsOf({"/a=1", "/b=0", "/c=1", "/d="});
        EXPECT_EQ(rows.Move(c.from, c.to), c.landed) << c.from << " -> " << c.to;
        QStringList order;
        for (int i = 0; i < rows.Count(); ++i) {
            order << rows[i].Path();
            // Everything a row holds moves with it.
            EXPECT_EQ(rows[i].Title, "title of " + rows[i].Path());
            // Only /b holds 0; the empty value of /d counts as marked.
            EXPECT_EQ(rows[i].Mark(), rows[i].Path() != "/b");
        }
        EXPECT_EQ(order, c.order) << c.from << " -> " << c.to << ": " << str(order);
    }
    TCatalogRows none;
    EXPECT_EQ(none.Move(0, 0), -1);
}

// The start values cover 1, 0, empty and 2, so the cases also show how a value other than 0 or 1
// is rewritten.
TEST(CatalogRows, MenuCommandsAndToggleSetTheSavedValues)
{
    const QStringList start{"/a=1", "/b=0", "/c=", "/d=2"};
    struct Case {
        TSelectAll how;
        QStringList entries;
    };
    const Case cases[] = {
        {TSelectAll::Enable, {"/a=1", "/b=1", "/c=1", "/d=1"}},
        {TSelectAll::Disable, {"/a=0", "/b=0", "/c=0", "/d=0"}},
        // An empty value (an entry added elsewhere) is enabled and stays enabled.
        {TSelectAll::Invert, {"/a=0", "/b=1", "/c=1", "/d=1"}},
    };
    for (const Case &c : cases) {
        // Each command gets fresh rows, since the previous one has already rewritten the values.
        TCatalogRows rows = rowsOf(start);
        rows.SelectAll(c.how);
        EXPECT_EQ(rows.Entries(), c.entries) << str(rows.Entries());
    }

    TCatalogRows rows = rowsOf(start);
    // Toggling differs from Invert for the last two rows: empty and 2 both become 0 here, while
    // Invert turns both into 1.
    for (int i = 0; i < rows.Count(); ++i)
        rows.ToggleMark(i);
    EXPECT_EQ(rows.Entries(), (QStringList{"/a=0", "/b=1", "/c=0", "/d=0"}));
    // A second toggle brings /b back from 1 to 0.
    rows.ToggleMark(1);
    EXPECT_EQ(rows[1].Entry, "/b=0");
    EXPECT_FALSE(rows[1].Mark());
}

TEST(CatalogRows, PathsCompareExactly)
{
    TCatalogRows rows = rowsOf({"/p/Lake.kvp=1", "/p/a=b.kvp"});
    EXPECT_EQ(rows.IndexOfPath("/p/Lake.kvp"), 0);
    // Letter case matters, so two files whose names differ only in case are separate entries.
    EXPECT_EQ(rows.IndexOfPath("/p/lake.kvp"), -1);
    EXPECT_EQ(rows.IndexOfPath("/p/a"), 1); // the path ends at the first '='
    EXPECT_EQ(rows[1].Value(), "b.kvp");
}

// Answers count from 1 and rows from 0, so " 3 " gives row 2, with the blanks ignored. Any whole
// number below 1 is accepted and gives -1, which Move clamps to the first row. The lowest 32-bit
// number is included because subtracting 1 from it would overflow.
TEST(CatalogRows, MoveToPositionAnswers)
{
    struct Case {
        const char *answer;
        bool ok;
        int row;
    };
    const Case cases[] = {{"1", true, 0}, {" 3 ", true, 2}, {"0", true, -1}, {"-3", true, -1},
                          {"-2147483648", true, -1}, {"", false, 0}, {"two", false, 0}, {"2.5", false, 0}};
    for (const Case &c : cases) {
        int row = 0;
        EXPECT_EQ(MoveToPositionTarget(QString::fromLatin1(c.answer), row), c.ok) << c.answer;
        // The row is compared only for accepted answers; a refused one is checked by its return
        // value alone.
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.answer;
        }
    }
}
