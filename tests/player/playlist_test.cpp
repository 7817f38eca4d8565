// Playlist order and the choice of the next picture.
#include "player/uPlaylist.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

TRandomBelow seeded(unsigned seed)
{
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen](int n) { return static_cast<int>((*gen)() % static_cast<unsigned>(n)); };
}

TFileExists existing(std::set<QString> files)
{
    return [files](const QString &p) { return files.count(p) > 0; };
}

} // namespace

TEST(BuildPlaylist, TakesEnabledEntriesInFileOrder)
{
    const QStringList cat = {"/p/a.kvp=", "/p/b.kvp=0", "/p/c.kvp=1", "/p/d.kvp", "/p/e.kvp=00"};
    const QStringList expect = {"/p/a.kvp", "/p/c.kvp", "/p/d.kvp", "/p/e.kvp"};
    EXPECT_EQ(BuildPlaylist(cat, false, false, seeded(1)), expect);
    // Sequential wins over random.
    EXPECT_EQ(BuildPlaylist(cat, true, true, seeded(1)), expect);
    EXPECT_TRUE(BuildPlaylist({"/p/a=0", "/p/b=0"}, true, false, seeded(1)).isEmpty());
}

TEST(BuildPlaylist, ShuffleIsAPermutationDrivenByTheDraws)
{
    QStringList cat;
    for (int i = 0; i < 20; ++i)
        cat << QStringLiteral("/p/%1.kvp=").arg(i);
    QStringList plain = BuildPlaylist(cat, false, false, seeded(1));
    QStringList a = BuildPlaylist(cat, true, false, seeded(7));
    QStringList b = BuildPlaylist(cat, true, false, seeded(7));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, plain);
    a.sort();
    plain.sort();
    EXPECT_EQ(a, plain);

    // Entries come in the order of their first draw.
    std::vector<int> draws = {2, 2, 0, 2, 1};
    size_t k = 0;
    const QStringList three = BuildPlaylist({"x=", "y=", "z="}, true, false,
                                            [&](int) { return draws[k++ % draws.size()]; });
    EXPECT_EQ(three, (QStringList{"z", "x", "y"}));
}

TEST(BuildPlaylist, DuplicatesIgnoringCaseNeverStallTheShuffle)
{
    const QStringList cat = {"/p/Sea.kvp=", "/p/sea.KVP=1", "/p/lake.kvp=", "/p/SEA.kvp="};
    const QStringList out = BuildPlaylist(cat, true, false, seeded(3));
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out.contains("/p/lake.kvp"));
    // A generator stuck on one position still ends, with every entry once.
    const QStringList stuck = BuildPlaylist({"a=", "b=", "c="}, true, false, [](int) { return 1; });
    EXPECT_EQ(stuck, (QStringList{"b", "a", "c"}));
}

TEST(NextPictureFile, Rows)
{
    const QStringList pl = {"a", "b", "c", "d"};
    struct Row {
        int index;
        std::set<QString> files;
        QString expect;
        int newIndex;
    } rows[] = {
        {-1, {"a", "b", "c", "d"}, "a", 0},
        {0, {"a", "b", "c", "d"}, "b", 1},
        {3, {"a", "b", "c", "d"}, "a", 0},    // wraps past the end
        {-1, {"c"}, "c", 2},                  // skips missing files
        {0, {"a"}, "d", 3},                   // stops at the last entry, missing or not
        {3, {"b", "d"}, "b", 1},
        {2, {}, "d", 3},
        {9, {"a", "b"}, "a", 0},              // an index past the end restarts
    };
    for (const Row &r : rows) {
        int index = r.index;
        EXPECT_EQ(NextPictureFile(pl, index, existing(r.files)), r.expect) << r.index;
        EXPECT_EQ(index, r.newIndex) << r.index;
    }
    int index = -1;
    EXPECT_EQ(NextPictureFile({}, index, existing({})), kNoFile);
}

TEST(SkipForThisRun, RemovesEveryCopyAndTheNextPictureFollowsOn)
{
    const QStringList list = {"/p/a", "/p/b", "/p/c", "/p/b", "/p/d"};
    struct Row {
        int index;          // before
        QString skipped;
        QStringList after;
        int indexAfter;
        QString next;       // what NextPictureFile gives then
    } rows[] = {
        {1, "/p/b", {"/p/a", "/p/c", "/p/d"}, 0, "/p/c"},
        {3, "/p/b", {"/p/a", "/p/c", "/p/d"}, 1, "/p/d"},
        {-1, "/p/a", {"/p/b", "/p/c", "/p/b", "/p/d"}, -1, "/p/b"},
        {0, "/p/a", {"/p/b", "/p/c", "/p/b", "/p/d"}, -1, "/p/b"},
        {4, "/p/d", {"/p/a", "/p/b", "/p/c", "/p/b"}, 3, "/p/a"},
        {2, "/p/d", {"/p/a", "/p/b", "/p/c", "/p/b"}, 2, "/p/b"},
        {2, "/P/C", list, 2, "/p/b"}, // paths compare exactly
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        SCOPED_TRACE(r.skipped.toStdString());
        QStringList playlist = list;
        int index = r.index;
        SkipForThisRun(playlist, index, r.skipped);
        EXPECT_EQ(playlist, r.after);
        EXPECT_EQ(index, r.indexAfter);
        EXPECT_EQ(NextPictureFile(playlist, index, [](const QString &) { return true; }), r.next);
    }
    QStringList one = {"/p/a"};
    int index = 0;
    SkipForThisRun(one, index, "/p/a");
    EXPECT_EQ(NextPictureFile(one, index, [](const QString &) { return true; }), kNoFile);
}
