// The appended-file container: its byte layout, the appending and fresh writers,
// the marker search and the extraction, and the path helpers that go with them.
#include "engine/uCommonUtil.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"
#include "support/WriteRefusal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Built here from the plain text, independently of the code under test. The
// shift goes through a volatile so that this test program never holds the shifted
// bytes either (the marker scan test checks every built program).
volatile int g_one = 1;

// Each byte is raised by one, so '{' (0x7B) becomes '|' (0x7C) and 'K' becomes 'L'. The result
// keeps the 13 bytes of the plain text, a length the offsets below rely on.
QByteArray shiftedMarker()
{
    const QByteArray plain("{KVRESROURCE}");
    QByteArray out;
    for (char c : plain)
        out.append(static_cast<char>(static_cast<unsigned char>(c) + g_one));
    return out;
}

// Counts and sizes are four bytes, lowest first, whatever the byte order of the machine. Negative
// values are allowed, as the damage tests need them.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Repeatable bytes that expose a lost, doubled or shifted block. Since i * 7 alone repeats after
// 256 bytes, i / 251 is added: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1. Another seed
// moves all bytes by a multiple of 31, so entries with different seeds cannot pass for one
// another.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + seed * 31 + i / 251) & 0xFF);
    return b;
}

// marker, count, then size and bytes of each entry
QByteArray container(const QList<QByteArray> &entries)
{
    // There is no padding and no trailer, so the length is 17 plus 4 + n for each entry: a
    // container of just "abc" takes 13 + 4 + 4 + 3 = 24 bytes.
    QByteArray out = shiftedMarker() + le32(static_cast<int32_t>(entries.size()));
    for (const QByteArray &e : entries)
        out += le32(static_cast<int32_t>(e.size())) + e;
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with its own Sandbox and files of
// the same name in two tests do not meet.
class ContainerTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;

    QString write(const QString &name, const QByteArray &content) { return box.writeFile(name, content); }
    static QByteArray read(const QString &path) { return kvtest::Sandbox::readFile(path); }
    // Builds paths numbered from 1 and creates nothing, so a test can tell from a file's existence
    // whether extraction wrote it. targets(2) gives out1.bin and out2.bin.
    QStringList targets(int n, const QString &prefix = QStringLiteral("out"))
    {
        QStringList t;
        for (int i = 1; i <= n; ++i)
            t << box.path(QStringLiteral("%1%2.bin").arg(prefix).arg(i));
        return t;
    }
};

TEST_F(ContainerTest, MarkerIsThePlainTextShiftedByOne)
{
    // The marker is compared with one built independently here, and the plain text is pinned as
    // well. Changing both constants together would otherwise go unnoticed, while files already
    // written could no longer be found.
    EXPECT_EQ(ContainerMarker(), shiftedMarker());
    EXPECT_EQ(QByteArray(kContainerMarkerText), QByteArray("{KVRESROURCE}"));
}

TEST_F(ContainerTest, AppendedLayoutByteByByte)
{
    const QByteArray host("HOST-BYTES");
    const QString target = write(QStringLiteral("engine.scr"), host);
    const QString a = write(QStringLiteral("a.txt"), "abc");
    // An empty entry in the middle shows that its size field is still written and that the next
    // entry's size follows it directly.
    const QString b = write(QStringLiteral("b.txt"), "");
    const QString c = write(QStringLiteral("c.txt"), "Z");

    // An empty first argument means no template: the target keeps its own bytes and the container
    // goes behind them.
    AppendFiles(QString(), target, {a, b, c});

    const QByteArray got = read(target);
    const qsizetype h = host.size();
    // 10 host bytes, 13 for the marker, 4 for the count, 7 for "abc", 4 for the empty entry and 5
    // for "Z" make 43. This is an assertion because the reads below index up to the last of these
    // bytes.
    ASSERT_EQ(got.size(), h + 13 + 4 + (4 + 3) + 4 + (4 + 1));
    EXPECT_EQ(got.left(h), host);
    const QByteArray plain("{KVRESROURCE}");
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(static_cast<unsigned char>(got[h + i]), static_cast<unsigned char>(plain[i]) + 1) << "marker byte " << i;
    EXPECT_EQ(qFromLittleEndian<int32_t>(got.constData() + h + 13), 3);  // count at +13
    EXPECT_EQ(qFromLittleEndian<int32_t>(got.constData() + h + 17), 3);  // first size at +17
    EXPECT_EQ(got.mid(h + 21, 3), QByteArray("abc"));                    // data at +21
    // The first entry's data ends at 21 + 3 = 24, where the empty entry's size stands; the third
    // size follows at 28 and its single byte at 32.
    EXPECT_EQ(qFromLittleEndian<int32_t>(got.constData() + h + 24), 0);  // empty entry: size only
    EXPECT_EQ(qFromLittleEndian<int32_t>(got.constData() + h + 28), 1);
    EXPECT_EQ(got.mid(h + 32), QByteArray("Z"));
}

TEST_F(ContainerTest, HandBuiltContainerIsFoundAndExtracted)
{
    const QByteArray host = pattern(5000);
    const QString file = write(QStringLiteral("prog.exe"), host + container({"first", "", pattern(1002, 3)}));

    qint64 offset = -1;
    int32_t count = -1;
    ASSERT_TRUE(FindMarker(file, offset, count));
    // The reported offset is that of the count, just past the marker, and not of the marker
    // itself: 5000 + 13 = 5013.
    EXPECT_EQ(offset, host.size() + 13);
    EXPECT_EQ(count, 3);

    const QStringList out = targets(3);
    ASSERT_TRUE(ExtractFiles(file, out));
    EXPECT_EQ(read(out[0]), QByteArray("first"));
    // An empty entry still produces a file. Skipping the write when there is nothing to copy would
    // leave the target absent.
    EXPECT_TRUE(QFileInfo(out[1]).isFile());
    EXPECT_EQ(QFileInfo(out[1]).size(), 0);
    EXPECT_EQ(read(out[2]), pattern(1002, 3));
}

TEST_F(ContainerTest, EntriesOfEverySizeRoundTrip)
{
    // around the copy block of 1001 bytes, and across the marker search's blocks
    const QList<int> sizes{0, 1, 1000, 1001, 1002, 2002, 2003, 70001};
    QStringList files;
    // The index doubles as the seed, so entries that end up under the wrong number differ in
    // content as well as in length.
    for (int i = 0; i < sizes.size(); ++i)
        files << write(QStringLiteral("in%1.bin").arg(i), pattern(sizes[i], i));
    const QString target = box.path(QStringLiteral("new.res"));

    AppendFiles(QString(), target, files); // a missing target starts empty

    EXPECT_EQ(read(target).left(13), shiftedMarker());
    const QStringList out = targets(static_cast<int>(sizes.size()));
    // The durable and the plain way of writing must give the same bytes. The outputs are deleted
    // before each pass, otherwise the second could succeed on files left by the first.
    for (const bool durable : {true, false}) {
        for (const QString &o : out)
            QFile::remove(o);
        ASSERT_TRUE(ExtractFiles(target, out, durable));
        for (int i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(read(out[i]), pattern(sizes[i], i)) << "entry of " << sizes[i] << " bytes, durable " << durable;
    }
}

TEST_F(ContainerTest, EmptyListWritesMarkerAndZeroCount)
{
    const QString target = box.path(QStringLiteral("empty.res"));
    AppendFiles(QString(), target, {});
    // A container without entries is valid and consists of 17 bytes: the marker and a zero count.
    EXPECT_EQ(read(target), shiftedMarker() + le32(0));

    qint64 offset = 0;
    int32_t count = -1;
    ASSERT_TRUE(FindMarker(target, offset, count));
    EXPECT_EQ(offset, 13);
    EXPECT_EQ(count, 0);
    const QStringList out = targets(2);
    // The result tells whether a container was found, not whether anything was written, so it is
    // true here although no target appears.
    EXPECT_TRUE(ExtractFiles(target, out));
    EXPECT_FALSE(QFileInfo::exists(out[0]));
}

TEST_F(ContainerTest, TemplateReplacesTargetAndLendsItsPermissions)
{
    const QString engine = write(QStringLiteral("SVScr.dat"), "ENGINE");
    // The owner's write bit is left out deliberately. The result must take over the execute bits,
    // yet stay writable by its owner, so a plain copy of the template's mode would fail the last
    // check.
    QFile::setPermissions(engine, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup);
    const QString target = write(QStringLiteral("old.scr"), "an earlier file of this name");
    const QString a = write(QStringLiteral("a.txt"), "data");

    AppendFiles(engine, target, {a});

    // None of the earlier file's text may remain: with a template, the target starts from the
    // template's bytes instead of its own.
    EXPECT_EQ(read(target), QByteArray("ENGINE") + container({"data"}));
    const auto perms = QFileInfo(target).permissions();
    EXPECT_TRUE(perms & QFileDevice::ExeOwner);
    EXPECT_TRUE(perms & QFileDevice::ExeGroup);
    EXPECT_TRUE(perms & QFileDevice::WriteOwner);
}

TEST_F(ContainerTest, AppendingKeepsTheTargetsPermissions)
{
    const QString target = write(QStringLiteral("tool"), "#!");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    AppendFiles(QString(), target, {});
    EXPECT_EQ(read(target), QByteArray("#!") + container({}));
    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::ExeOwner);
}

TEST_F(ContainerTest, TargetListedAsItsOwnEntry)
{
    // The entry is the target as it was before this call; copying it must not chase
    // the bytes being appended.
    const QString target = write(QStringLiteral("self.res"), "before");
    AppendFiles(QString(), target, {target});
    // The six bytes appear twice, once as host and once as entry: 6 + 17 + 4 + 6 = 33 bytes in
    // all.
    EXPECT_EQ(read(target), QByteArray("before") + container({"before"}));
}

TEST_F(ContainerTest, FailedWriteLeavesThePreviousTargetIntact)
{
    // The earlier target holds a container of its own, so a truncated file, a second container
    // begun behind it or a swapped host would all show in the comparison.
    const QByteArray before = QByteArray("previous export") + container({"old"});
    const QString a = write(QStringLiteral("a.txt"), "fine");
    const QString missing = box.path(QStringLiteral("missing.wav"));
    const QString engine = write(QStringLiteral("engine.dat"), "ENGINE");

    // Each case is a label and an action on the target path, so that one loop can make the same
    // three checks after different kinds of failure.
    struct Case {
        const char *what;
        std::function<void(const QString &)> run;
    };
    // Where a good file is listed, it stands ahead of the missing one, so the failure comes with a
    // valid entry already in the list. The other cases fail at the template, at a folder given as
    // a file, or in the packing variant.
    const std::vector<Case> cases{
        {"missing listed file", [&](const QString &t) { AppendFiles(QString(), t, {a, missing}); }},
        {"missing listed file after a template", [&](const QString &t) { AppendFiles(engine, t, {a, missing}); }},
        {"missing template", [&](const QString &t) { AppendFiles(box.path(QStringLiteral("none.dat")), t, {a}); }},
        {"listed folder", [&](const QString &t) { AppendFiles(QString(), t, {box.root()}); }},
        {"pack with a missing file", [&](const QString &t) { PackFiles(QString(), t, {missing}); }},
        {"pack with a missing source", [&](const QString &t) { PackFiles(missing, t, {a}); }},
    };
    for (const Case &c : cases) {
        // The target is written anew for each case, so damage done by one cannot show up in the
        // next.
        const QString target = write(QStringLiteral("target.scr"), before);
        EXPECT_THROW(c.run(target), kv::Error) << c.what;
        EXPECT_EQ(read(target), before) << c.what;
        // The pattern matches the target and anything named after it; a count of 1 means that the
        // target stands alone.
        EXPECT_EQ(QDir(box.root()).entryList({QStringLiteral("target.scr*")}, QDir::Files | QDir::Hidden).size(), 1)
            << c.what << ": a scratch file was left behind";
    }

    const QString fresh = box.path(QStringLiteral("never.scr"));
    EXPECT_THROW(AppendFiles(box.path(QStringLiteral("none.dat")), fresh, {a}), kv::Error);
    EXPECT_FALSE(QFileInfo::exists(fresh)) << "no container appended to nothing";
}

TEST_F(ContainerTest, ReadOnlyInputsCanBePacked)
{
    // The write bit stops no one when the tests run as root: packing and extracting
    // run where only their output folder may be written.
    const QString a = write(QStringLiteral("in/ro.txt"), "read only");
    QFile::setPermissions(a, QFileDevice::ReadOwner);
    QDir(box.root()).mkpath(QStringLiteral("packed"));
    QDir(box.root()).mkpath(QStringLiteral("back"));
    const QString target = box.path(QStringLiteral("packed/pack.kvc"));
    // Starts as true, so the test skips unless the probe really saw a refusal. The lambdas report
    // through captured locals and therefore have to run in this process and finish before the call
    // returns.
    bool writable = true;
    EXPECT_NO_THROW(kvtest::runWithWritesRefused(
        [&] {
            // Probes whether refusal works at all: if the input can be opened for writing even
            // here, packing it would show nothing about read-only inputs.
            writable = QFile(a).open(QIODevice::ReadWrite);
            PackFiles(QString(), target, {a});
        },
        {box.path(QStringLiteral("packed"))}));
    if (writable)
        GTEST_SKIP() << "this system cannot keep a file from being opened for writing";
    EXPECT_EQ(read(target), container({"read only"}));

    const QString out = box.path(QStringLiteral("back/back.txt"));
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    bool extracted = false;
    kvtest::runWithWritesRefused(
        [&] {
            // The same probe, now on the packed file. The system was shown above to refuse writes,
            // so this time a success is a failure and not a reason to skip.
            writable = QFile(target).open(QIODevice::ReadWrite);
            extracted = ExtractFiles(target, {out});
        },
        {box.path(QStringLiteral("back"))});
    EXPECT_FALSE(writable);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(read(out), QByteArray("read only"));
}

TEST_F(ContainerTest, PackFilesWritesAFreshFile)
{
    const QString target = write(QStringLiteral("Show.kvc"), "stale bytes that must go");
    const QString a = write(QStringLiteral("1.tmp"), "one");
    const QString b = write(QStringLiteral("2.tmp"), "two");

    // Unlike AppendFiles, this does not keep the target's earlier bytes. With no source either,
    // the marker stands at the very start and the count at offset 13.
    PackFiles(QString(), target, {a, b});
    EXPECT_EQ(read(target), container({"one", "two"}));
    qint64 offset = 0;
    int32_t count = 0;
    ASSERT_TRUE(FindPackMarker(target, offset, count));
    EXPECT_EQ(offset, 13);
    EXPECT_EQ(count, 2);

    const QString source = write(QStringLiteral("head.bin"), "HEAD");
    // A source is copied ahead of the container, and the pack written above is replaced, not
    // extended.
    PackFiles(source, target, {a});
    EXPECT_EQ(read(target), QByteArray("HEAD") + container({"one"}));

    // One target more than there are entries: the surplus one is not created, and extraction still
    // succeeds.
    const QStringList out = targets(2);
    ASSERT_TRUE(UnpackFiles(target, out));
    EXPECT_EQ(read(out[0]), QByteArray("one"));
    EXPECT_FALSE(QFileInfo::exists(out[1]));
}

TEST_F(ContainerTest, FewerOrMoreTargetsThanEntries)
{
    const QString file = write(QStringLiteral("four.res"), QByteArray("host") + container({"1", "22", "333", "4444"}));

    QStringList three = targets(3, QStringLiteral("three"));
    ASSERT_TRUE(ExtractFiles(file, three));
    EXPECT_EQ(read(three[2]), QByteArray("333"));
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("three4.bin"))));

    QStringList five = targets(5, QStringLiteral("five"));
    // Filled beforehand to show that a target without an entry is not even opened for truncation.
    write(QStringLiteral("five5.bin"), "left alone");
    // Longer than the entry "1" that replaces it, so overwriting without truncation would leave a
    // visible rest.
    write(QStringLiteral("five1.bin"), "a longer earlier content");
    ASSERT_TRUE(ExtractFiles(file, five));
    EXPECT_EQ(read(five[0]), QByteArray("1")); // an existing target is replaced whole
    EXPECT_EQ(read(five[3]), QByteArray("4444"));
    EXPECT_EQ(read(five[4]), QByteArray("left alone"));
}

TEST_F(ContainerTest, TargetThatCannotBeWrittenIsPassedOver)
{
    const QString file = write(QStringLiteral("c.res"), container({"a", "bb", "ccc"}));
    const QString first = box.path(QStringLiteral("x1"));
    const QString noFolder = box.path(QStringLiteral("no/such/folder/x.bin"));
    const QString last = box.path(QStringLiteral("x3"));
    for (const bool durable : {true, false}) {
        // The unwritable target neither ends the loop nor turns the result false, and its folder
        // is not created. Its entry's bytes must still be skipped; otherwise the third target
        // would receive the wrong data.
        ASSERT_TRUE(ExtractFiles(file, {first, noFolder, last}, durable));
        EXPECT_EQ(read(first), QByteArray("a"));
        EXPECT_FALSE(QFileInfo::exists(noFolder));
        EXPECT_EQ(read(last), QByteArray("ccc")); // the third entry still goes to the third target
    }

    const QString skipped = box.path(QStringLiteral("y1"));
    // An empty path is a way to pass over an entry: the first is skipped and the second lands in
    // y1.
    ASSERT_TRUE(ExtractFiles(file, {QString(), skipped}));
    EXPECT_EQ(read(skipped), QByteArray("bb"));
}

TEST_F(ContainerTest, MarkerSearch)
{
    const QByteArray m = shiftedMarker();
    struct Case {
        const char *what;
        QByteArray before; // bytes ahead of the real container
    };
    // Partial markers check that a broken-off match does not swallow the true start: after seven
    // matching bytes, the eighth is the first of the real marker. The sizes place the marker
    // around block borders: 65536 - 6 leaves six bytes before the border and seven after, 65536 -
    // 13 ends on the last byte of the block, and 65536 starts on the next.
    const std::vector<Case> cases{
        {"fresh file", {}},
        {"first marker byte right before it", m.left(1)},
        {"a broken-off partial marker right before it", m.left(7)},
        {"a partial marker, then its first byte", m.left(5) + m.left(1)},
        {"straddling 64 KiB", pattern(65536 - 6)},
        {"ending exactly at 64 KiB", pattern(65536 - 13)},
        {"starting right at 64 KiB", pattern(65536)},
        {"straddling the search's 1 MiB pieces", pattern((1 << 20) - 6)},
        {"ending exactly at a 1 MiB piece", pattern((1 << 20) - 13)},
        {"starting right after a 1 MiB piece", pattern(1 << 20)},
        {"a first marker byte every few bytes ahead of it", QByteArray(3000, m[0]) + m.left(12) + m.left(1)},
    };
    for (const Case &c : cases) {
        // The trailing text shows that bytes behind the last entry are no obstacle to the search.
        const QString file = write(QStringLiteral("m.bin"), c.before + container({"payload"}) + "tail");
        qint64 offset = 0;
        int32_t count = 0;
        ASSERT_TRUE(FindMarker(file, offset, count)) << c.what;
        EXPECT_EQ(offset, c.before.size() + 13) << c.what;
        EXPECT_EQ(count, 1) << c.what;
    }
}

TEST_F(ContainerTest, FirstOfTwoContainersWins)
{
    // The second container must be treated as plain trailing data. Two targets are offered below,
    // yet the first container has one entry, so the second target stays absent and does not
    // receive "inner".
    const QString file = write(QStringLiteral("two.res"), QByteArray("h") + container({"outer"}) + container({"inner", "x"}));
    qint64 offset = 0;
    int32_t count = 0;
    ASSERT_TRUE(FindMarker(file, offset, count));
    EXPECT_EQ(offset, 14);
    EXPECT_EQ(count, 1);
    const QStringList out = targets(2);
    ASSERT_TRUE(ExtractFiles(file, out));
    EXPECT_EQ(read(out[0]), QByteArray("outer"));
    EXPECT_FALSE(QFileInfo::exists(out[1]));
}

TEST_F(ContainerTest, FileWithoutContainerExtractsNothing)
{
    const QStringList out = targets(1);
    qint64 offset = 0;
    int32_t count = 0;
    // No marker, 12 of its 13 bytes, a path that does not exist and a folder are all the same
    // ordinary answer, false without an exception. Errors are kept for files where a marker was
    // found but its contents do not add up.
    for (const QString &file : {write(QStringLiteral("plain.exe"), pattern(3000)),
                                write(QStringLiteral("partial.exe"), shiftedMarker().left(12)),
                                box.path(QStringLiteral("missing.exe")), box.root()}) {
        EXPECT_FALSE(FindMarker(file, offset, count)) << file.toStdString();
        EXPECT_FALSE(ExtractFiles(file, out)) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out[0]));
    }
}

TEST_F(ContainerTest, DamagedContainersFailClearlyBeforeWriting)
{
    const QByteArray m = shiftedMarker();
    const QByteArray good = container({"abc", "defg"});
    // Separates two stages of checking: FindMarker judges the marker and the count, whereas entry
    // sizes are looked at when entries are read. A case with a bad size therefore has its marker
    // found and still fails on extraction.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool markerFound; // what FindMarker reports
    };
    // A count is refused when the rest of the file cannot hold that many size fields: three
    // entries need at least 12 bytes, and the fourth case has 8. The last case keeps 13 + 4 + 4 +
    // 3 + 2 = 26 bytes, which leaves two of the four bytes of the second size.
    const std::vector<Case> cases{
        {"ends inside the count", m + QByteArray(2, '\0'), false},
        {"negative count", m + le32(-1) + le32(0), false},
        {"count larger than the file can hold", m + le32(0x7FFFFFFF) + le32(0), false},
        {"count of 3 with room for two sizes", m + le32(3) + le32(0) + le32(0), false},
        {"negative size", m + le32(1) + le32(-5) + "abc", true},
        {"size past the end", m + le32(1) + le32(1000) + "abc", true},
        {"huge size", m + le32(1) + le32(0x7FFFFFFF) + "abc", true},
        {"truncated tail", good.left(good.size() - 1), true},
        {"ends inside the second size", good.left(13 + 4 + 4 + 3 + 2), true},
    };
    for (const Case &c : cases) {
        const QString file = write(QStringLiteral("bad.res"), QByteArray("host") + c.bytes);
        qint64 offset = 0;
        int32_t count = 0;
        EXPECT_EQ(FindMarker(file, offset, count), c.markerFound) << c.what;
        const QString first = box.path(QStringLiteral("first.bin"));
        // The name is shared by all cases, so a file left by an earlier one must not be mistaken
        // for output of this one.
        QFile::remove(first);
        try {
            // In the two truncated cases the first entry is intact, yet it must not be written
            // either: the sizes of the entries asked for are all checked before the first target
            // is touched.
            ExtractFiles(file, {first, box.path(QStringLiteral("second.bin"))});
            ADD_FAILURE() << c.what << ": no error";
        } catch (const kv::Error &e) {
            // The message has to say what is wrong and name the file, so the caller can show it as
            // it is.
            EXPECT_TRUE(e.message().contains(QStringLiteral("damaged"))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(file)) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(first)) << c.what << ": wrote before checking";
    }
}

// A container nested as an entry of another (a built screensaver's bundle) is read
// in place through the window of that entry: only a container wholly inside the
// window counts, and its count and sizes must fit the window, not the file.
TEST_F(ContainerTest, ContainerInsideAWindow)
{
    const QByteArray m = shiftedMarker();
    const QByteArray inner = container({"one", "", pattern(2500, 4)});
    const QList<QByteArray> innerEntries{"one", "", pattern(2500, 4)};
    // A decoy: a search that started at the beginning of the file instead of the window would find
    // this container and extract "false" as the first entry.
    const QByteArray head = QByteArray("host") + container({"false", "marker"}); // a whole container ahead
    // Three outcomes to keep apart: entries extracted, no container in the window (false, no
    // error), and a container whose numbers do not fit the window (an exception).
    enum class Want { Entries, None, Damaged };
    struct Case {
        const char *what;
        QByteArray before, inside, after; // the window is 'inside'
        Want want;
        qint64 sizeOverride = -2;         // a window size other than inside.size()
    };
    // Claims 100 bytes with 5 left in the window. The case that uses it puts 300 more bytes
    // behind, so the file could satisfy the claim and the window alone rules it out.
    const QByteArray overrun = m + le32(1) + le32(100) + "short"; // claims more than the window holds
    // A marker cut by either edge of the window does not count, although its bytes are complete in
    // the file. In the case at the start, the search must go on and find the real container
    // further in. The count of 5 needs 20 bytes of sizes where the window has 4, and the 300 bytes
    // behind it must not be counted.
    const std::vector<Case> cases{
        {"the container fills the window", head, inner, container({"after"}), Want::Entries},
        {"host bytes ahead of it inside the window", head, pattern(700) + inner, "", Want::Entries},
        {"a marker straddling the window's start", head + m.left(6), m.mid(6) + le32(1) + le32(1) + "x" + inner, "",
         Want::Entries},
        {"the window taken as running to the end of the file", head, inner, "", Want::Entries, -1},
        {"a window size beyond the file runs to its end", head, inner, "", Want::Entries, 1 << 30},
        {"no container in the window, one behind it", head, pattern(900), container({"behind"}), Want::None},
        {"a marker straddling the window's end", head, pattern(50) + m.left(7), m.mid(7) + le32(0), Want::None},
        {"an empty window", head, "", inner, Want::None},
        {"an entry size past the window, the file going on", head, overrun, pattern(300), Want::Damaged},
        {"a count past the window, the file going on", head, m + le32(5) + le32(0), pattern(300), Want::Damaged},
        {"the window ends inside the count", head, m + QByteArray(2, '\0'), pattern(300), Want::Damaged},
        {"the window ends inside an entry size", head, m + le32(2) + le32(1) + "x" + QByteArray(2, '\0'),
         pattern(300), Want::Damaged},
    };
    for (const Case &c : cases) {
        const QString file = write(QStringLiteral("nested.bin"), c.before + c.inside + c.after);
        const FileWindow window{c.before.size(), c.sizeOverride == -2 ? c.inside.size() : c.sizeOverride};
        const QStringList out = targets(3, QStringLiteral("w"));
        for (const QString &o : out)
            QFile::remove(o);
        for (const bool durable : {true, false}) {
            try {
                const bool found = ExtractFiles(file, out, durable, window);
                // Locating and extracting have to reach the same verdict, as callers may use one
                // in place of the other.
                const auto located = LocateContainerEntries(file, 3, window);
                EXPECT_EQ(found, c.want == Want::Entries) << c.what;
                EXPECT_EQ(located.has_value(), found) << c.what;
                // Reached when neither call threw, so a damaged case that gets here has gone
                // undetected.
                EXPECT_NE(c.want, Want::Damaged) << c.what << ": no error";
            } catch (const kv::Error &e) {
                EXPECT_EQ(c.want, Want::Damaged) << c.what << ": " << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("damaged"))) << c.what << ": " << e.what();
                // ExtractFiles comes first in the block above, so its exception would hide what
                // LocateContainerEntries does; it is called again here on its own.
                EXPECT_THROW(LocateContainerEntries(file, 3, window), kv::Error) << c.what;
            }
            for (int i = 0; i < 3; ++i) {
                if (c.want == Want::Entries)
                    EXPECT_EQ(read(out[i]), innerEntries[i]) << c.what << ", entry " << i + 1;
                else
                    EXPECT_FALSE(QFileInfo::exists(out[i])) << c.what << ": wrote entry " << i + 1;
            }
        }
    }

    // Windows that do not start inside the file hold nothing.
    const QString file = write(QStringLiteral("short.bin"), inner);
    // One window starts before the file and one a byte past its end. Both give no value instead of
    // an error, just like a window without a container.
    for (const FileWindow window : {FileWindow{-1, 10}, FileWindow{inner.size() + 1, 10}})
        EXPECT_FALSE(LocateContainerEntries(file, 3, window).has_value()) << window.offset;
}

// The entries' places as located are where an outer container keeps an inner one,
// and the inner one is extracted through them.
TEST_F(ContainerTest, NestedContainerThroughItsEntry)
{
    const QByteArray inner = container({"picture", pattern(70001, 2)});
    const QString file =
        write(QStringLiteral("built.scr"), pattern(5000) + container({"project", "names", inner, "skin"}));

    const auto outer = LocateContainerEntries(file, 4);
    ASSERT_TRUE(outer.has_value());
    ASSERT_EQ(outer->size(), 4);
    // Offsets count from the start of the file, not of the container: 5000 host bytes, 17 of
    // marker and count, 11 for "project", 9 for "names" and 4 for this entry's own size put the
    // bundle's data at 5041.
    const ContainerEntry bundle = outer->at(2);
    EXPECT_EQ(bundle.size, inner.size());
    EXPECT_EQ(read(file).mid(bundle.offset, bundle.size), inner);
    // Only as many entries as asked for, fewer when there are fewer.
    EXPECT_EQ(LocateContainerEntries(file, 2)->size(), 2);
    EXPECT_EQ(LocateContainerEntries(file, 9)->size(), 4);

    const QStringList out = targets(2, QStringLiteral("n"));
    // The entry's offset and size serve directly as the window, so the inner container is read in
    // place, with no temporary copy of the bundle.
    ASSERT_TRUE(ExtractFiles(file, out, false, FileWindow{bundle.offset, bundle.size}));
    EXPECT_EQ(read(out[0]), QByteArray("picture"));
    EXPECT_EQ(read(out[1]), pattern(70001, 2));

    const QStringList picked = targets(2, QStringLiteral("p"));
    // Targets pair with the entries in the order passed, not in container order: the fourth entry
    // goes to the first target and the first entry to the second.
    ExtractEntries(file, {outer->at(3), outer->at(0)}, picked, false);
    EXPECT_EQ(read(picked[0]), QByteArray("skin"));
    EXPECT_EQ(read(picked[1]), QByteArray("project"));
}

TEST_F(ContainerTest, ExecutableImageEnd)
{
    // The running test program serves as a real image, so no sample executable has to be kept with
    // the tests.
    const QString self = QCoreApplication::applicationFilePath();
    const QByteArray program = read(self);
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would run on past 7f and take it in.
    ASSERT_TRUE(program.startsWith("\x7f" "ELF"));
    // The end comes from the image's own headers and not from the file length, so a container
    // behind the program does not move it. An image cut by a single byte gives -1, as do files
    // that are no image and paths that cannot be read.
    const struct {
        const char *what;
        QString path;
        qint64 end;
    } cases[] = {
        {"this program", self, program.size()},
        {"this program with a container behind it",
         write(QStringLiteral("built.scr"), program + container({"a", "b"})), program.size()},
        {"this program cut short", write(QStringLiteral("cut.scr"), program.left(program.size() - 1)), -1},
        {"its first page only", write(QStringLiteral("head.scr"), program.left(4096)), -1},
        {"not an image", write(QStringLiteral("plain.scr"), QByteArray("ELF host bytes") + container({"a"})), -1},
        {"an empty file", write(QStringLiteral("empty.scr"), ""), -1},
        {"a missing file", box.path(QStringLiteral("missing.scr")), -1},
        {"a folder", box.root(), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExecutableImageEnd(c.path), c.end) << c.what;
}

TEST_F(ContainerTest, DamageBeyondTheTargetsIsNotRead)
{
    // Entries beyond the list of targets are never read, so a damaged later entry
    // does not stop the extraction of the earlier ones.
    const QByteArray bytes = shiftedMarker() + le32(2) + le32(3) + "abc" + le32(999);
    const QString file = write(QStringLiteral("late.res"), bytes);
    const QString out = box.path(QStringLiteral("one.bin"));
    ASSERT_TRUE(ExtractFiles(file, {out}));
    EXPECT_EQ(read(out), QByteArray("abc"));
}

TEST_F(ContainerTest, EntriesHeldInMemoryHaveTheBytesOfPackedFiles)
{
    const QList<QByteArray> entries{"first", "", pattern(1001, 1), pattern(1002, 2), pattern(70001, 3)};
    QStringList files;
    for (int i = 0; i < entries.size(); ++i)
        files << write(QStringLiteral("e%1.bin").arg(i), entries[i]);
    const QString packed = box.path(QStringLiteral("packed.res"));
    PackFiles(QString(), packed, files);
    // Already exists with other content, so the comparison with the packed file also shows that
    // writing replaces the file and does not append.
    const QString target = write(QStringLiteral("memory.res"), "an older file of this name");

    WriteContainerEntries(target, entries);

    EXPECT_EQ(read(target), read(packed));
    // Also compared with the bytes built by this test, since two writers that shared a mistake
    // would still agree with each other.
    EXPECT_EQ(read(target), container(entries));
    // The number is an upper limit: 99 returns the five entries there are, 2 the first two, and 0
    // an empty list that still says a container was found.
    EXPECT_EQ(ReadContainerEntries(target, 99), entries);
    EXPECT_EQ(ReadContainerEntries(target, 2), entries.mid(0, 2));
    EXPECT_EQ(ReadContainerEntries(target, 0), QList<QByteArray>());

    // A container behind host bytes is found as well.
    const QString hosted = write(QStringLiteral("hosted.scr"), pattern(3000) + container({"x", "yz"}));
    EXPECT_EQ(ReadContainerEntries(hosted, 3), (QList<QByteArray>{"x", "yz"}));
}

TEST_F(ContainerTest, EntriesHeldInMemoryWithoutContainerOrDamaged)
{
    // No value means no container, which differs from an empty list. A caller can then go on to
    // treat the file as something else, such as the plain text in the next line.
    EXPECT_FALSE(ReadContainerEntries(box.path(QStringLiteral("missing.res")), 3).has_value());
    EXPECT_FALSE(ReadContainerEntries(write(QStringLiteral("plain.txt"), "[UI]\r\nUIFile=\r\n"), 3).has_value());
    EXPECT_FALSE(ReadContainerEntries(box.root(), 3).has_value()); // a folder

    const QByteArray m = shiftedMarker();
    const QString damaged = write(QStringLiteral("bad.res"), m + le32(2) + le32(3) + "abc" + le32(999));
    // The second size claims 999 bytes that are not there. Asking for two entries reaches it and
    // throws, while asking for one stops before it.
    EXPECT_THROW(ReadContainerEntries(damaged, 2), kv::Error);
    // Damage past the entries asked for is never read.
    EXPECT_EQ(ReadContainerEntries(damaged, 1), QList<QByteArray>{"abc"});

    // A target that cannot be written (a folder stands there) raises and stays.
    QDir().mkpath(box.path(QStringLiteral("taken.res")));
    EXPECT_THROW(WriteContainerEntries(box.path(QStringLiteral("taken.res")), {"a"}), kv::Error);
    EXPECT_TRUE(QFileInfo(box.path(QStringLiteral("taken.res"))).isDir());
}

// Entries read into memory are bound: every entry asked for is checked against the
// bound before any is read, so an entry that a huge (here sparse) file can hold costs
// nothing when no entry of its kind is ever that large.
TEST_F(ContainerTest, EntriesHeldInMemoryAreBoundedBeforeTheyAreRead)
{
    const QByteArray m = shiftedMarker();
    const QByteArray two = m + le32(2) + le32(3) + "abc" + le32(5) + "defgh";
    struct Row {
        const char *name;
        QByteArray head;
        qint64 size; // of the file, beyond the head sparse; -1: the head alone
        qsizetype maxEntries;
        qint64 maxEntrySize;
        const char *message; // nullptr: read
    };
    // The first row's file is large enough for its claim (21 + 2147483583 is below 2^31), so the
    // size check against the file passes and the bound must refuse it. The bound is inclusive: 5
    // admits an entry of five bytes and 4 does not. In the third row the limit of one entry keeps
    // the second from being measured at all.
    const Row rows[] = {
        {"an entry of nearly 2 GiB under the default bound", m + le32(1) + le32(INT32_MAX - 64), qint64(1) << 31, 3,
         kv::kMaxTextFileBytes, "entry 1 claims 2147483583 bytes, more than the 134217728"},
        {"the second entry above the bound", two, -1, 3, 4, "entry 2 claims 5 bytes"},
        {"the first entry at the bound, the second not asked for", two, -1, 1, 3, nullptr},
        {"both entries at the bound", two, -1, 3, 5, nullptr},
    };
    // Taken before the loop because a peak never falls; the difference at the end is the growth
    // caused by these rows.
    const qint64 peakBefore = kvtest::peakMemory();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = box.path(QStringLiteral("bounded.res"));
        if (!kvtest::writeSparseFile(path, r.head, r.size < 0 ? r.head.size() : r.size))
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << r.size << " bytes";
        try {
            const auto entries = ReadContainerEntries(path, r.maxEntries, r.maxEntrySize);
            EXPECT_EQ(r.message, nullptr) << "read";
            // The expected list is cut to the number asked for; a limit of 3 leaves both entries
            // in place.
            EXPECT_EQ(entries, (QList<QByteArray>{"abc", "defgh"}.mid(0, r.maxEntries)));
        } catch (const kv::Error &e) {
            ASSERT_NE(r.message, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(r.message))) << e.message().toStdString();
        }
    }
    // A buffer sized from the first row's claim would take nearly 2 GiB, so growth below 100 MiB
    // shows that the refusal came before the entry was read into memory.
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(100) << 20);
}

// The result runs up to and including the last dot that has something after it: "Sea.Beach.kvc"
// gives "Sea.Beach.", but the final dot of "a.b." does not count and gives "a.". A name without
// such a dot gives an empty string. Both slash kinds end the folder part, so the dot in
// "C:\a.b\Show" is ignored.
TEST(FileNameStemTest, Cases)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"C:\\a\\Show.kvc", "Show."},
        {"C:\\a\\Show", ""},
        {"C:\\a.b\\Show", ""},
        {"/home/u/Sample.kvc", "Sample."},
        {"Show.", ""},
        {"a.b.", "a."},
        {"Sea.Beach.kvc", "Sea.Beach."},
        {".kvc", "."},
        {"x", ""},
        {"", ""},
    };
    for (const auto &[path, stem] : cases)
        EXPECT_EQ(FileNameStem(QString::fromLatin1(path)), QString::fromLatin1(stem)) << path;
}

TEST_F(ContainerTest, LongPathName)
{
    const QString file = write(QStringLiteral("dir/Long Name.scr"), "x");
    // Dot segments are resolved and the absolute path comes back, provided the file exists.
    // Wildcards are not expanded: both patterns below would match this very file, yet they give an
    // empty string like a missing name.
    EXPECT_EQ(LongPathName(box.path(QStringLiteral("dir/../dir/./Long Name.scr"))), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(LongPathName(box.path(QStringLiteral("dir/missing.scr"))), QString());
    EXPECT_EQ(LongPathName(box.path(QStringLiteral("dir/*.scr"))), QString());
    EXPECT_EQ(LongPathName(box.path(QStringLiteral("dir/Long Name.sc?"))), QString());
    EXPECT_EQ(LongPathName(QString()), QString());
}

TEST_F(ContainerTest, WorkFolders)
{
    const QString temp = GetTempDir();
    EXPECT_TRUE(temp.startsWith(box.path(QStringLiteral("tmp")))) << temp.toStdString();

    const QString plain = WorkFolderFor(write(QStringLiteral("bin/KVCreatorPro"), "x"));
    EXPECT_TRUE(plain.startsWith(temp + QStringLiteral("KVCreatorPro-"))) << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(plain).isDir());

    // The visible part of the folder name stops at the first dot, so both programs get the prefix
    // "Sunset-" and the rest of the name has to tell them apart.
    const QString beach = WorkFolderFor(write(QStringLiteral("bin/Sunset.Beach.scr"), "x"));
    const QString lake = WorkFolderFor(write(QStringLiteral("bin/Sunset.Lake.scr"), "x"));
    // Same file name in another folder: the work folder must depend on the whole path, or two
    // programs of one name would share their files.
    const QString other = WorkFolderFor(write(QStringLiteral("elsewhere/Sunset.Beach.scr"), "x"));
    EXPECT_TRUE(beach.startsWith(temp + QStringLiteral("Sunset-"))) << beach.toStdString();
    EXPECT_NE(beach, lake);
    EXPECT_NE(beach, other);
    EXPECT_EQ(beach, WorkFolderFor(box.path(QStringLiteral("bin/Sunset.Beach.scr")))) << "stable between runs";
    EXPECT_TRUE(WorkFolder().startsWith(temp));
}

} // namespace
