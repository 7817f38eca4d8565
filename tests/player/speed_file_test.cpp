// The S key stores the four area speeds and nothing else.
#include "player/uSpeedFile.h"

#include "platform/core/Error.h"
#include "support/Sandbox.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

void putInt(QByteArray &b, int32_t v)
{
    char raw[4];
    qToLittleEndian<int32_t>(v, raw);
    b.append(raw, 4);
}

void putString(QByteArray &b, const QByteArray &s)
{
    putInt(b, int32_t(s.size()));
    b.append(s);
}

// A project file laid out as the writer does, with recognisable filler content.
QByteArray projectBytes(int areas, const std::array<int32_t, 4> &speeds, bool withTail = true)
{
    QByteArray b("KV060697");
    putString(b, "Sea at dusk");
    putString(b, "description text");
    putString(b, QByteArray(300, '\xD8'));
    putInt(b, areas);
    for (int i = 0; i < areas; ++i) {
        TWaveParam p{};
        p.Amplitude = 10 + i;
        p.Frequency = 20 + i;
        p.Speed = speeds[size_t(i)];
        p.Direction = 1;
        p.Ripple = 360;
        p.Distortion = 3;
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
    WriteAreaSpeeds(path, {6, 1, 0x01020304, -1});
    const QByteArray after = kvtest::Sandbox::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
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
    WriteAreaSpeeds(path, {8, 9, 10, 11});
    EXPECT_EQ(kvtest::Sandbox::readFile(path), projectBytes(2, {8, 9, 0, 0}));
}

TEST(SpeedFile, DamagedFilesAreRefusedAndLeftAlone)
{
    kvtest::Sandbox box;
    QByteArray lower = projectBytes(4, {1, 1, 1, 1});
    lower.replace(0, 8, "kv060697");
    QByteArray hugeTitle = projectBytes(4, {1, 1, 1, 1});
    qToLittleEndian<int32_t>(0x7FFFFFF0, hugeTitle.data() + 8);
    QByteArray negative = projectBytes(4, {1, 1, 1, 1});
    qToLittleEndian<int32_t>(-4, negative.data() + 8);
    const QByteArray cut = projectBytes(4, {1, 1, 1, 1}, false).left(400);
    for (const QByteArray &bad : {lower, hugeTitle, negative, cut, QByteArray()}) {
        const QString path = box.writeFile("bad.kvp", bad);
        EXPECT_THROW(WriteAreaSpeeds(path, {2, 2, 2, 2}), kv::Error);
        EXPECT_EQ(kvtest::Sandbox::readFile(path), bad);
    }
    EXPECT_THROW(WriteAreaSpeeds(box.path("missing.kvp"), {2, 2, 2, 2}), kv::Error);
}
