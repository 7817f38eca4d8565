// The settings window's playlist rows: marks stay with their entries through
// drops, removals and moves; the grid menu's commands; "Move to position" answers.
#include "engine/uConfig.h"
#include "player/uCatalogRows.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <set>

namespace {

std::string str(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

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

QStringList marks(const TCatalogRows &rows)
{
    QStringList out;
    for (int i = 0; i < rows.Count(); ++i)
        out << rows[i].Path() + (rows[i].Mark() ? QStringLiteral(":TRUE") : QStringLiteral(":FALSE"));
    return out;
}

} // namespace

TEST(CatalogRows, LoadDropsMissingAndUnreadableEntriesAndKeepsLaterMarksOnTheirEntries)
{
    kvtest::Sandbox box;
    TConfig config(box.path("Kelvara.ini"));
    for (const auto &[path, value] : std::vector<std::pair<QString, QString>>{
             {"/p/a.kvp", "0"}, {"/p/gone.kvp", "1"}, {"/p/b.kvp", "1"}, {"/p/bad.kvp", "0"},
             {"/p/c.kvp", "0"}, {"/p/d.kvp", ""}})
        config.SetCatalogValue(path, value);
    const std::set<QString> existing{"/p/a.kvp", "/p/b.kvp", "/p/bad.kvp", "/p/c.kvp", "/p/d.kvp"};
    QStringList events;
    TCatalogRows rows;
    LoadCatalogRows(
        config, rows, [&](const QString &p) { return existing.count(p) > 0; },
        [&](const QString &p, TCatalogRow &row) {
            events << "read " + p;
            row.Title = "T" + p;
            return p != "/p/bad.kvp";
        },
        [&] { events << "pump"; });

    EXPECT_EQ(marks(rows), (QStringList{"/p/a.kvp:FALSE", "/p/b.kvp:TRUE", "/p/c.kvp:FALSE", "/p/d.kvp:TRUE"}))
        << str(marks(rows));
    EXPECT_EQ(rows[2].Title, "T/p/c.kvp");
    EXPECT_EQ(rows.Entries(), (QStringList{"/p/a.kvp=0", "/p/b.kvp=1", "/p/c.kvp=0", "/p/d.kvp="}));
    QStringList catalog;
    config.GetCatalog(catalog);
    EXPECT_EQ(catalog, rows.Entries()) << "both dropped entries leave [CATALOG] in memory";
    // The missing file is dropped before any header is read; the window paints
    // before the first header and after each.
    EXPECT_EQ(events, (QStringList{"pump", "read /p/a.kvp", "pump", "read /p/b.kvp", "pump", "read /p/bad.kvp",
                                   "pump", "read /p/c.kvp", "pump", "read /p/d.kvp", "pump"}))
        << str(events);
}

TEST(CatalogRows, EmptyCatalogReadsNoHeaderAndPumpsNothing)
{
    kvtest::Sandbox box;
    TConfig config(box.path("Kelvara.ini"));
    config.SetCatalogValue("/p/gone.kvp", "1");
    int calls = 0;
    TCatalogRows rows = rowsOf({"/old.kvp=1"});
    LoadCatalogRows(
        config, rows, [](const QString &) { return false; },
        [&](const QString &, TCatalogRow &) { return ++calls, true; }, [&] { ++calls; });
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(CatalogRows, RemovingTheFirstOfThreeKeepsTheOthersMarks)
{
    TCatalogRows rows = rowsOf({"/a=1", "/b=0", "/c="});
    rows.Remove(0);
    EXPECT_EQ(marks(rows), (QStringList{"/b:FALSE", "/c:TRUE"}));
    EXPECT_EQ(rows[0].Title, "title of /b");
    rows.Remove(5); // none: nothing
    EXPECT_EQ(rows.Count(), 2);
}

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
            EXPECT_EQ(rows[i].Mark(), rows[i].Path() != "/b");
        }
        EXPECT_EQ(order, c.order) << c.from << " -> " << c.to << ": " << str(order);
    }
    TCatalogRows none;
    EXPECT_EQ(none.Move(0, 0), -1);
}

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
        TCatalogRows rows = rowsOf(start);
        rows.SelectAll(c.how);
        EXPECT_EQ(rows.Entries(), c.entries) << str(rows.Entries());
    }

    TCatalogRows rows = rowsOf(start);
    for (int i = 0; i < rows.Count(); ++i)
        rows.ToggleMark(i);
    EXPECT_EQ(rows.Entries(), (QStringList{"/a=0", "/b=1", "/c=0", "/d=0"}));
    rows.ToggleMark(1);
    EXPECT_EQ(rows[1].Entry, "/b=0");
    EXPECT_FALSE(rows[1].Mark());
}

TEST(CatalogRows, PathsCompareExactly)
{
    TCatalogRows rows = rowsOf({"/p/Lake.kvp=1", "/p/a=b.kvp"});
    EXPECT_EQ(rows.IndexOfPath("/p/Lake.kvp"), 0);
    EXPECT_EQ(rows.IndexOfPath("/p/lake.kvp"), -1);
    EXPECT_EQ(rows.IndexOfPath("/p/a"), 1); // the path ends at the first '='
    EXPECT_EQ(rows[1].Value(), "b.kvp");
}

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
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.answer;
        }
    }
}
