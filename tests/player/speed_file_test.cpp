// The S key stores the four area speeds and nothing else.
#include "player/uSpeedFile.h"

#include "engine/uFileIO.h"
#include "platform/core/Error.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Little-endian on any host, as the file stores it.
void putInt(QByteArray &b, int32_t v)
{
    char raw[4];
    qToLittleEndian<int32_t>(v, raw);
    b.append(raw, 4);
}

// The length counts bytes and no terminator follows; an empty string is four zero bytes.
void putString(QByteArray &b, const QByteArray &s)
{
    putInt(b, int32_t(s.size()));
    b.append(s);
}

// A project file laid out as the writer does, with recognisable filler content.
QByteArray projectBytes(int areas, const std::array<int32_t, 4> &speeds, bool withTail = true)
{
    // Eight bytes of magic put the length of the title at offset 8, where the damage tests
    // overwrite it.
    QByteArray b("KV060697");
    putString(b, "Sea at dusk");
    putString(b, "description text");
    putString(b, QByteArray(300, '\xD8'));
    putInt(b, areas);
    for (int i = 0; i < areas; ++i) {
        TWaveParam p{};
        // Values that differ from area to area show a speed written into the wrong record.
        p.Amplitude = 10 + i;
        p.Frequency = 20 + i;
        p.Speed = speeds[size_t(i)];
        p.Direction = 1;
        p.Ripple = 360;
        p.Distortion = 3;
        // A padding byte that is not zero shows whether a record was rebuilt instead of only its
        // speed being changed.
        p.Pad19 = 0xAB;
        b.append(reinterpret_cast<const char *>(&p), sizeof p);
    }
    if (withTail) {
        putInt(b, 3);
        putInt(b, 4);
        putInt(b, 4);
        putInt(b, 1 + 10 * 16);
        putString(b, QByteArray(5000, '\x11'));
        putString(b, "");
        b.append(QByteArray(24 + 8 * 268, '\x22'));
    }
    return b;
}

} // namespace

TEST(SpeedFile, ChangesExactlySixteenBytes)
{
    kvtest::Sandbox box;
    const QByteArray before = projectBytes(4, {5, 0, 7, 9});
    const QString path = box.writeFile("pics/sea.kvp", before);
    // The third speed has four different bytes, so a wrong byte order would show; the fourth
    // covers a negative value.
    WriteAreaSpeeds(path, {6, 1, 0x01020304, -1});
    const QByteArray after = kvtest::Sandbox::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    // Four speeds of four bytes are the limit, but equal bytes do not count: 5 to 6 changes one
    // byte, and the four speeds together change ten.
    EXPECT_LE(changed, 16);
    EXPECT_EQ(after, projectBytes(4, {6, 1, 0x01020304, -1}));
    // Every speed byte differs here, so all sixteen were rewritten.
    WriteAreaSpeeds(path, {0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F});
    const QByteArray again = kvtest::Sandbox::readFile(path);
    changed = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        changed += after[i] != again[i];
    EXPECT_EQ(changed, 16);
}

TEST(SpeedFile, FewerStoredAreasWriteOnlyThose)
{
    kvtest::Sandbox box;
    const QString path = box.writeFile("two.kvp", projectBytes(2, {1, 2, 0, 0}));
    // The file says it has two areas, so 10 and 11 are dropped and the file does not grow.
    WriteAreaSpeeds(path, {8, 9, 10, 11});
    EXPECT_EQ(kvtest::Sandbox::readFile(path), projectBytes(2, {8, 9, 0, 0}));
}

TEST(SpeedFile, DamagedFilesAreRefusedAndLeftAlone)
{
    kvtest::Sandbox box;
    QByteArray lower = projectBytes(4, {1, 1, 1, 1});
    lower.replace(0, 8, "kv060697");
    QByteArray hugeTitle = projectBytes(4, {1, 1, 1, 1});
    // Close to the limit of an int: 12 bytes before the title, this length and 4 for the next one
    // make 0x80000000, which a 32-bit offset would wrap to a negative number.
    qToLittleEndian<int32_t>(0x7FFFFFF0, hugeTitle.data() + 8);
    QByteArray negative = projectBytes(4, {1, 1, 1, 1});
    // From offset 12 a length of -4 would lead back to 8, to the length itself.
    qToLittleEndian<int32_t>(-4, negative.data() + 8);
    // The records begin at byte 351, so 49 bytes are left for the four that the count promises.
    const QByteArray cut = projectBytes(4, {1, 1, 1, 1}, false).left(400);
    for (const QByteArray &bad : {lower, hugeTitle, negative, cut, QByteArray()}) {
        const QString path = box.writeFile("bad.kvp", bad);
        EXPECT_THROW(WriteAreaSpeeds(path, {2, 2, 2, 2}), kv::Error);
        // Comparing the whole content shows that the refusal came before anything was written.
        EXPECT_EQ(kvtest::Sandbox::readFile(path), bad);
    }
    EXPECT_THROW(WriteAreaSpeeds(box.path("missing.kvp"), {2, 2, 2, 2}), kv::Error);
}

TEST(ProjectTexts, ReplacesTitleAndDescriptionAndKeepsEveryLaterByte)
{
    kvtest::Sandbox box;
    const QByteArray before = projectBytes(4, {1, 2, 3, 4});
    const QString path = box.writeFile("p.kvp", before);
    // Longer and shorter texts, one of them beyond Windows-1252 (stored as UTF-8).
    WriteProjectTexts(path, QStringLiteral("Lake at dusk, longer title"), QStringLiteral("\u6E56"));
    const QByteArray after = kvtest::Sandbox::readFile(path);

    QByteArray expected("KV060697");
    putString(expected, "Lake at dusk, longer title");
    // One character but three bytes, and the stored length is 3.
    putString(expected, "\xE6\xB9\x96");
    // This is 43, where the length of the 300-byte block begins. Everything from there on moves
    // with the texts but keeps its bytes.
    const qsizetype tail = 8 + 4 + 11 + 4 + 16; // past the old description
    expected.append(before.mid(tail));
    EXPECT_EQ(after, expected);
    // Writing the old texts back gives the old file byte for byte.
    WriteProjectTexts(path, QStringLiteral("Sea at dusk"), QStringLiteral("description text"));
    EXPECT_EQ(kvtest::Sandbox::readFile(path), before);
}

TEST(ProjectTexts, RefusesWhatIsNoProjectAndLeavesTheFile)
{
    kvtest::Sandbox box;
    QByteArray cut("KV060697");
    // The length says 50 and only five bytes follow.
    putInt(cut, 50); // a title longer than the file
    cut.append("short");
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"wrong magic", QByteArray("KV999999") + projectBytes(4, {1, 2, 3, 4}).mid(8)},
                 {"cut in the title", cut},
                 {"empty", QByteArray()}};
    for (const auto &c : cases) {
        const QString path = box.writeFile("bad.kvp", c.content);
        EXPECT_THROW(WriteProjectTexts(path, "t", "d"), kv::Error) << c.name;
        EXPECT_EQ(kvtest::Sandbox::readFile(path), c.content) << c.name;
    }
    // A text the project reader would refuse is not written.
    const QByteArray good = projectBytes(4, {1, 2, 3, 4});
    const QString path = box.writeFile("good.kvp", good);
    // One byte over the limit, as x takes one byte in either encoding. Each text is tried beside a
    // good one, so both are shown to be checked.
    const QString tooLong(kMaxProjectTextBytes + 1, u'x');
    EXPECT_THROW(WriteProjectTexts(path, tooLong, "d"), kv::Error);
    EXPECT_THROW(WriteProjectTexts(path, "t", tooLong), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(path), good);
    // A folder where the file should be: the write fails for root too.
    QDir().mkpath(box.path("dir.kvp"));
    // The path exists but cannot be opened as a file, whatever rights the user has.
    EXPECT_THROW(WriteProjectTexts(box.path("dir.kvp"), "t", "d"), kv::Error);
    EXPECT_THROW(WriteProjectTexts(box.path("missing.kvp"), "t", "d"), kv::Error);
}
