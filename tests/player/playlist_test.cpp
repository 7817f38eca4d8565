// Playlist order and the choice of the next picture.
#include "player/uPlaylist.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <set>

namespace {

// The engine sits behind a shared pointer, so copies of the returned function keep drawing from
// one sequence instead of each restarting from its own copy of the state. 'n' must be above zero,
// since it is the divisor.
TRandomBelow seeded(unsigned seed)
{
    auto gen = std::make_shared<std::mt19937>(seed);
    // Taking the remainder in unsigned arithmetic keeps the result in 0..n-1 even for engine
    // values above the int range.
    return [gen](int n) { return static_cast<int>((*gen)() % static_cast<unsigned>(n)); };
}

// The set is captured by value, so the predicate may outlive the argument. Paths match exactly,
// letter case included.
TFileExists existing(std::set<QString> files)
{
    return [files](const QString &p) { return files.count(p) > 0; };
}

// "path=value" lines: 'size' entries; with 'repeatEvery' k every k-th entry repeats
// an earlier path, with 'offEvery' k every k-th entry is switched off ("0").
QStringList catalog(int size, int repeatEvery, int offEvery)
{
    QStringList lines;
    for (int i = 0; i < size; ++i) {
        // The unsigned product wraps at 32 bits and the remainder is taken by i, so the number is
        // below i; i = 0 is excluded because it would divide by zero. For i = 2 the product wraps
        // to 1013904226, shifted it is 7921126, and modulo 2 that gives path 0.
        const int path = repeatEvery > 0 && i % repeatEvery == 0 && i > 0
                             ? static_cast<int>((static_cast<unsigned>(i) * 2654435761u >> 7) % static_cast<unsigned>(i))
                             : i;
        // With offEvery 5 the entries 4, 9, 14 and so on are off, so entry 0 stays on unless
        // offEvery is 1.
        const bool off = offEvery > 0 && i % offEvery == offEvery - 1;
        lines << QStringLiteral("/pics/%1.kvp=%2").arg(path).arg(off ? "0" : "");
    }
    // The formula above spreads repeats over several paths, so the one-path case overwrites the
    // whole list. It also drops any "0" values, leaving each entry enabled.
    if (repeatEvery == 1)
        for (QString &l : lines)
            l = QStringLiteral("/pics/one.kvp=");
    return lines;
}

// The shuffle as it first stood: a search through the list taken so far at every
// draw. It is the reference for the order and the number of draws.
QStringList drawByDrawShuffle(const QStringList &catalogLines, const TRandomBelow &randomBelow)
{
    QStringList playlist;
    for (const QString &line : catalogLines) {
        // The split is at the first '='. A line without one is all key with an empty value, and so
        // counts as enabled.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // Only the exact text "0" switches an entry off; "00" and an empty value keep it.
        if (value != QStringLiteral("0"))
            playlist.append(key);
    }
    // With fewer than two entries the generator is not called at all, which matters where draws
    // are counted.
    if (playlist.size() < 2)
        return playlist;
    // The distinct paths in listed order serve twice: their count tells when the shuffle is
    // complete, and their order decides how undrawn paths are appended.
    QStringList distinct;
    for (const QString &p : playlist)
        if (!distinct.contains(p))
            distinct.append(p);
    QStringList shuffled;
    const int n = static_cast<int>(playlist.size());
    // The bound counts listed positions, repeats included: 50 entries allow 6000 draws. It ends
    // the loop when some path is never drawn.
    const long long maxDraws = 100LL * n + 1000;
    for (long long draws = 0; shuffled.size() < distinct.size() && draws < maxDraws; ++draws) {
        int i = randomBelow(n);
        // An out-of-range draw still uses up one draw and reads as position 0.
        if (i < 0 || i >= n)
            i = 0;
        // Drawing a path already taken costs a draw but adds nothing, so a path listed twice has
        // two chances to come early yet appears once.
        if (!shuffled.contains(playlist[i]))
            shuffled.append(playlist[i]);
    }
    for (const QString &p : distinct)
        if (!shuffled.contains(p))
            shuffled.append(p);
    return shuffled;
}

} // namespace

TEST(BuildPlaylist, TakesEnabledEntriesInFileOrder)
{
    // The list covers the value forms: empty, "0", "1", no '=' at all, and "00". Only the exact
    // "0" drops out.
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
    // The fixed seed makes this repeatable: std::mt19937 yields the same sequence on each
    // platform, so the shuffled order cannot match the plain one by chance on some runs only.
    EXPECT_NE(a, plain);
    // Sorting destroys the order, so it has to follow the two order checks. Equal sorted lists
    // then show that nothing was lost, added or doubled.
    a.sort();
    plain.sort();
    EXPECT_EQ(a, plain);

    // Entries come in the order of their first draw.
    std::vector<int> draws = {2, 2, 0, 2, 1};
    // Traced: 2 takes "z", 2 again adds nothing, 0 takes "x", 2 adds nothing, 1 takes "y".
    size_t k = 0;
    const QStringList three = BuildPlaylist({"x=", "y=", "z="}, true, false,
                                            [&](int) { return draws[k++ % draws.size()]; });
    EXPECT_EQ(three, (QStringList{"z", "x", "y"}));
}

TEST(BuildPlaylist, SamePathOnceWhileLetterCaseMakesAnotherFile)
{
    const QStringList cat = {"/p/Sea.kvp=", "/p/sea.KVP=1", "/p/lake.kvp=", "/p/Sea.kvp=", "/p/lake.kvp=1"};
    QStringList out = BuildPlaylist(cat, true, false, seeded(3));
    out.sort();
    // The sort compares character codes, so 'S' comes before 'l' and 'l' before 's'.
    EXPECT_EQ(out, (QStringList{"/p/Sea.kvp", "/p/lake.kvp", "/p/sea.KVP"}));
    // A generator stuck on one position still ends, with every entry once.
    const QStringList stuck = BuildPlaylist({"a=", "b=", "c="}, true, false, [](int) { return 1; });
    EXPECT_EQ(stuck, (QStringList{"b", "a", "c"}));
}

TEST(BuildPlaylist, SameOrderAndDrawsAsTheDrawByDrawShuffle)
{
    struct Row {
        const char *what;
        int size;
        int repeatEvery; // 0: no repeats; k: every k-th entry repeats an earlier one
        int offEvery;    // 0: all enabled; k: every k-th entry is switched off
    } rows[] = {
        {"two", 2, 0, 0},
        {"three", 3, 0, 0},
        {"ten", 10, 0, 0},
        {"ten, pairs", 10, 2, 0},
        {"all one path", 12, 1, 0},
        {"hundreds, repeats", 257, 3, 0},
        {"hundreds, repeats, some off", 300, 4, 5},
        {"a thousand", 1000, 0, 0},
        {"a thousand, repeats", 1000, 7, 0},
    };
    for (const Row &r : rows) {
        const QStringList cat = catalog(r.size, r.repeatEvery, r.offEvery);
        for (unsigned seed : {1u, 2u, 77u, 4096u, 123456789u}) {
            int drawsNew = 0, drawsOld = 0;
            // Two generators with the same seed are needed; a shared one would hand the second
            // shuffle the continuation of the first one's sequence.
            const TRandomBelow genNew = seeded(seed), genOld = seeded(seed);
            const QStringList got = BuildPlaylist(cat, true, false, [&](int n) {
                ++drawsNew;
                return genNew(n);
            });
            const QStringList want = drawByDrawShuffle(cat, [&](int n) {
                ++drawsOld;
                return genOld(n);
            });
            EXPECT_EQ(got, want) << r.what << ", seed " << seed;
            // Equal draw counts show that both shuffles leave the generator in the same state,
            // which equal lists alone would not prove.
            EXPECT_EQ(drawsNew, drawsOld) << r.what << ", seed " << seed;
        }
    }
}

TEST(BuildPlaylist, PositionsNeverDrawnFollowInListedOrderAfterBoundedDraws)
{
    struct Row {
        const char *what;
        int size;
        int repeatEvery;
        // 'call' is the zero-based number of the draw. With 60 entries the second row visits
        // positions 0 to 29 only; with 30 entries the last row visits even positions only.
        std::function<int(int n, int call)> draw;
    } rows[] = {
        {"stuck on one position", 50, 0, [](int, int) { return 17; }},
        {"first half only, repeats", 60, 3, [](int n, int call) { return (call * 7) % (n / 2); }},
        {"out of range reads as the first", 40, 0, [](int n, int call) { return call % 2 ? -3 : n + call; }},
        {"every other position", 30, 4, [](int n, int call) { return (2 * call) % n; }},
    };
    for (const Row &r : rows) {
        const QStringList cat = catalog(r.size, r.repeatEvery, 0);
        int callsNew = 0, callsOld = 0;
        const QStringList got = BuildPlaylist(cat, true, false, [&](int n) { return r.draw(n, callsNew++); });
        const QStringList want = drawByDrawShuffle(cat, [&](int n) { return r.draw(n, callsOld++); });
        EXPECT_EQ(got, want) << r.what;
        EXPECT_EQ(callsNew, callsOld) << r.what;
        // A path that can never be drawn ends the draws at the bound.
        EXPECT_EQ(callsNew, 100 * r.size + 1000) << r.what;
        // The unshuffled playlist keeps repeated paths while the shuffled one holds each path
        // once, so repeats are removed before comparing.
        QStringList sorted = got, plain = BuildPlaylist(cat, false, false, seeded(1));
        plain.removeDuplicates();
        sorted.sort();
        plain.sort();
        EXPECT_EQ(sorted, plain) << r.what;
    }
    // Position 1 is drawn for ever: "b" first, then the rest as listed, "b" not again.
    const QStringList tail = BuildPlaylist({"a=", "b=", "c=", "b=", "d="}, true, false, [](int) { return 3; });
    // Position 3 holds the second copy of "b", so the path is taken from there and its first copy
    // is not appended again.
    EXPECT_EQ(tail, (QStringList{"b", "a", "c", "d"}));
}

TEST(NextPictureFile, Rows)
{
    const QStringList pl = {"a", "b", "c", "d"};
    // 'index' is the entry shown last, -1 before the first. The search starts one further on, and
    // a start beyond the end goes back to 0. From 0 with only "a" present, "b" and "c" are passed
    // over and "d" is returned as the last entry; the search does not wrap on to "a".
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
        // NextPictureFile writes the new position back through its argument, so it gets a copy of
        // the row's value.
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
    // The index drops by the number of removed entries at or before it. At 3, skipping "/p/b"
    // removes positions 1 and 3, so it becomes 1, which is "/p/c", and "/p/d" follows. At 2,
    // skipping "/p/d" removes only a later entry and the index stays.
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
        // This has to be checked before the next call, because NextPictureFile moves the index on.
        EXPECT_EQ(index, r.indexAfter);
        EXPECT_EQ(NextPictureFile(playlist, index, [](const QString &) { return true; }), r.next);
    }
    QStringList one = {"/p/a"};
    int index = 0;
    SkipForThisRun(one, index, "/p/a");
    // Removing the sole entry leaves an empty playlist, for which there is no next picture
    // whatever the index says.
    EXPECT_EQ(NextPictureFile(one, index, [](const QString &) { return true; }), kNoFile);
}
