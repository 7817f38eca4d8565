// The project file: a golden file written by hand from the layout, our writer's
// output checked against the same layout, old and cut files, the legacy sound,
// the thumbnail box and damaged files.
#include "engine/uConfig.h"
#include "engine/uFileIO.h"
#include "engine/uKVProject.h"
#include "engine/uWaveUtil.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"
#include "support/TextSamples.h"
#include "support/WriteRefusal.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>

namespace {

// ------------------------------------------------------------ the layout by hand

void put32(QByteArray &b, int32_t v)
{
    // The bytes go out little-endian whatever the host's own order is, so the hand-built file is
    // the same on each platform. For example 300 becomes 2C 01 00 00.
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// Overwrites four bytes in place and leaves the length as it is, so offsets taken from build()
// stay valid. There is no range check: at + 4 must not pass the end. data() detaches a shared
// array first, so damaging a copy leaves the good bytes alone.
void set32(QByteArray &b, qsizetype at, int32_t v)
{
    qToLittleEndian(v, b.data() + at);
}

// Counterpart of put32 for checking the writer's output. It reads four bytes without a range
// check, so the tests assert a length before they step over the text or block that follows it.
int32_t get32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<int32_t>(b.constData() + at);
}

// Quality 100 keeps a flat colour close to the value asked for, which is what lets the reading
// tests compare decoded pixels within a small tolerance.
QByteArray jpegOf(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 100);
    return bytes;
}

// Encodes at a stated quality so that a test can compare a written block byte for byte. That
// comparison holds only while the writer and this helper go through the same JPEG encoder with the
// same settings.
QByteArray jpegAt(const QImage &img, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "JPEG");
    writer.setQuality(quality);
    writer.write(img);
    return bytes;
}

// The members stand in the order of the record: four integers (0 to 15), four bytes (16 to 19),
// two integers (20 to 27), four bytes (28 to 31). Padding and reserved bytes are included because
// the tests check that they are read too.
struct Wave {
    int32_t amplitude, frequency, speed, direction;
    uint8_t horizontal, vertical, perspective, pad19;
    int32_t ripple, distortion;
    uint8_t reserved, reflection, pad30, pad31;
};

// One 32-byte area record, each field at its offset.
QByteArray waveRecord(const Wave &w)
{
    // The record is filled field by field at explicit offsets rather than copied from a struct, so
    // the expected layout does not depend on how the engine declares its own type.
    QByteArray r(32, '\0');
    set32(r, 0, w.amplitude);
    set32(r, 4, w.frequency);
    set32(r, 8, w.speed);
    set32(r, 12, w.direction);
    r[16] = char(w.horizontal);
    r[17] = char(w.vertical);
    r[18] = char(w.perspective);
    r[19] = char(w.pad19);
    set32(r, 20, w.ripple);
    set32(r, 24, w.distortion);
    r[28] = char(w.reserved);
    r[29] = char(w.reflection);
    r[30] = char(w.pad30);
    r[31] = char(w.pad31);
    return r;
}

// One length byte, 255 bytes of name and three integers: 1 + 255 + 3 * 4 = 268. The name must be
// at most 255 bytes, since the length is stored in one byte and the integers start at 256. Bytes
// behind a shorter name stay zero.
QByteArray soundRecord(const QByteArray &name, int32_t mode, int32_t minDelay, int32_t maxDelay)
{
    QByteArray r(268, '\0');
    r[0] = char(name.size());
    for (qsizetype i = 0; i < name.size(); ++i)
        r[1 + i] = name[i];
    set32(r, 256, mode);
    set32(r, 260, minDelay);
    set32(r, 264, maxDelay);
    return r;
}

// The four areas differ in their values, so a record read into the wrong slot shows up. The second
// also carries a negative amplitude and non-zero padding bytes, which a reader that skips or
// clears padding would lose.
const Wave kWave1{12, 5, 7, 1, 1, 0, 1, 0, 300, 4, 0, 1, 0, 0};
const Wave kWave2{-3, 0, 100, 0, 0, 1, 0, 0x5A, 360, 0, 1, 0, 0xA5, 0x11};
const Wave kWave3{1, 2, 3, 4, 0, 0, 0, 0, 180, 50, 0, 0, 0, 0};
const Wave kWave4{100, 100, 1, 0, 1, 1, 1, 0, 270, 1, 0, 1, 0, 0};

// Item offsets of a hand-built file.
struct Offsets {
    // An item with a length or count is marked at that number, and its data starts four bytes
    // later. The offsets areas, maskEntries, weather and sounds point straight at the data. The
    // damage tests rely on this when they add 4 to reach the first JPEG byte.
    qsizetype title, description, thumbSize, areaCount, areas, maskCount, maskEntries, pictureSize, legacy,
        weather, sounds, end;
};

// The defaults describe a complete, loadable file. A test changes the members it is about and
// calls build(), which computes the lengths of texts, images and the mask from the data but writes
// areaCount as it stands, so areaCount and areas have to be changed together.
struct Golden {
    QByteArray magic{"KV060697"};
    // The byte E9 is the e with acute accent in Windows-1252. On its own it is not valid UTF-8, so
    // this title also checks the 8-bit reading of texts.
    QByteArray title{"Lake at dawn \xE9t\xE9"};
    QByteArray description{"first line\r\nsecond line"};
    QByteArray thumbnail = jpegOf(80, 60, qRgb(0x20, 0x40, 0x80));
    int32_t areaCount = 4;
    std::vector<QByteArray> areas{waveRecord(kWave1), waveRecord(kWave2), waveRecord(kWave3), waveRecord(kWave4)};
    // 16 x 8: 40 blue, 30 no area, 58 yellow
    std::vector<int32_t> mask{16, 8, 1 + 10 * 40, 0 + 10 * 30, 4 + 10 * 58};
    // The picture has to match the 16 x 8 stated at the head of the mask, because the reader
    // refuses a file in which the two sizes differ.
    QByteArray picture = jpegOf(16, 8, qRgb(0x33, 0x66, 0x99));
    QByteArray legacy;
    // In file order: Kind, Count, Speed, Wind, Length, Reserved. Six integers make a block of 24
    // bytes.
    std::vector<int32_t> weather{2, 500, 12, 70, 15, 99};
    bool withSounds = true;
    std::vector<QByteArray> sounds{soundRecord("Bird1.wav", 1, 5, 30), soundRecord("C:\\Sounds\\Surf.wav", 0, 0, 0)};

    // Appends the items in file order and notes the position before each one. Pass an Offsets to
    // damage or cut the result at a known place; the positions hold for this object's data alone,
    // since texts and JPEGs vary in length.
    QByteArray build(Offsets *o = nullptr) const
    {
        Offsets off{};
        QByteArray b = magic;
        off.title = b.size();
        put32(b, int32_t(title.size()));
        b += title;
        off.description = b.size();
        put32(b, int32_t(description.size()));
        b += description;
        off.thumbSize = b.size();
        put32(b, int32_t(thumbnail.size()));
        b += thumbnail;
        off.areaCount = b.size();
        put32(b, areaCount);
        off.areas = b.size();
        for (const QByteArray &a : areas)
            b += a;
        off.maskCount = b.size();
        // The count covers width and height as well as the runs, so the default mask has five
        // entries. A run is area code + 10 * length: 401 is 40 pixels of area 1, 300 is 30 pixels
        // of no area, 584 is 58 pixels of area 4, and 40 + 30 + 58 = 128 = 16 * 8.
        put32(b, int32_t(mask.size()));
        off.maskEntries = b.size();
        for (int32_t e : mask)
            put32(b, e);
        off.pictureSize = b.size();
        put32(b, int32_t(picture.size()));
        b += picture;
        off.legacy = b.size();
        // An empty legacy name still takes its four-byte length of zero; the item itself cannot be
        // left out.
        put32(b, int32_t(legacy.size()));
        b += legacy;
        off.weather = b.size();
        for (int32_t v : weather)
            put32(b, v);
        off.sounds = b.size();
        // The sound block is eight records of 268 bytes, 2144 in all, with empty records filling
        // the unused slots. Without it the file ends right after the weather, as old files do.
        if (withSounds)
            for (int i = 0; i < 8; ++i)
                b += i < int(sounds.size()) ? sounds[size_t(i)] : soundRecord({}, 0, 0, 0);
        off.end = b.size();
        if (o)
            *o = off;
        return b;
    }
};

// JPEG is lossy, so the channels are compared within a tolerance instead of exactly.
void expectNear(QRgb got, QRgb want, int tolerance = 10)
{
    EXPECT_NEAR(qRed(got), qRed(want), tolerance);
    EXPECT_NEAR(qGreen(got), qGreen(want), tolerance);
    EXPECT_NEAR(qBlue(got), qBlue(want), tolerance);
}

// Compares all fields of the record, padding and reserved bytes included, so a shift of one byte
// anywhere in the reader's layout is noticed.
void expectWave(const TWaveParam &p, const Wave &w)
{
    EXPECT_EQ(p.Amplitude, w.amplitude);
    EXPECT_EQ(p.Frequency, w.frequency);
    EXPECT_EQ(p.Speed, w.speed);
    EXPECT_EQ(p.Direction, w.direction);
    EXPECT_EQ(p.Horizontal, w.horizontal);
    EXPECT_EQ(p.Vertical, w.vertical);
    EXPECT_EQ(p.Perspective, w.perspective);
    EXPECT_EQ(p.Pad19, w.pad19);
    EXPECT_EQ(p.Ripple, w.ripple);
    EXPECT_EQ(p.Distortion, w.distortion);
    EXPECT_EQ(p.Reserved, w.reserved);
    EXPECT_EQ(p.Reflection, w.reflection);
    EXPECT_EQ(p.Pad30[0], w.pad30);
    EXPECT_EQ(p.Pad30[1], w.pad31);
}

// Loads bytes through the reader; returns the error message, empty on success.
QString loaderError(const QByteArray &bytes, TFileLoader *loader = nullptr, bool headerOnly = false)
{
    // Works on memory instead of a file, which keeps the test that tries each possible cut quick.
    // Exceptions other than kv::Error are let through and fail the test, since damage has to be
    // reported as an ordinary load error.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    TFileLoader own;
    try {
        (loader ? *loader : own).LoadFromDevice(buf, headerOnly);
    } catch (const kv::Error &e) {
        // An empty return value stands for success, so an error that carries no text gets a
        // placeholder here. Otherwise a failed load would pass for a good one.
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}

// Each test gets its own fixture object and with it its own sandbox, so file names may be repeated
// from test to test. write() returns the full path, ready to be handed to a load call.
class ProjectFile : public ::testing::Test {
protected:
    kvtest::Sandbox sandbox;
    QString write(const QString &name, const QByteArray &bytes) { return sandbox.writeFile(name, bytes); }
};

// ------------------------------------------------------------ reading

TEST_F(ProjectFile, GoldenFileReadsFieldByField)
{
    const QString path = write("golden.kvp", Golden().build());
    TProject p;
    // Values that appear in none of the four records, so the later check on LoadedSpeeds proves
    // that the load filled them in from the file.
    p.LoadedSpeeds = {9, 9, 9, 9};
    ASSERT_TRUE(p.LoadFromFile(path));
    EXPECT_TRUE(p.Loaded);
    EXPECT_TRUE(p.HasFile);
    EXPECT_EQ(p.FileName, path);
    EXPECT_EQ(p.Title, QString::fromUtf8("Lake at dawn \u00E9t\u00E9"));
    EXPECT_EQ(p.Description, QStringLiteral("first line\r\nsecond line"));

    ASSERT_EQ(p.Thumbnail.size(), QSize(80, 60));
    EXPECT_EQ(p.Thumbnail.format(), QImage::Format_RGB32);
    // One pixel in the middle is enough for a one-colour image, and it lies away from the borders.
    expectNear(p.Thumbnail.pixel(40, 30), qRgb(0x20, 0x40, 0x80));

    ASSERT_EQ(p.Picture.size(), QSize(16, 8));
    EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
    expectNear(p.Picture.pixel(0, 0), qRgb(0x33, 0x66, 0x99));
    expectNear(p.Picture.pixel(15, 7), qRgb(0x33, 0x66, 0x99));

    ASSERT_EQ(p.Mask.size(), QSize(16, 8));
    for (int i = 0; i < 128; ++i) {
        // Pixels are counted row by row: 0 to 39 are area 1 (blue), 40 to 69 no area (black), 70
        // to 127 area 4 (yellow). Pixel 40 is column 8 of row 2, so the runs cross row ends. The
        // alpha byte is masked off before the comparison.
        const uint32_t want = i < 40 ? 0x0000FFu : i < 70 ? 0u : 0xFFFF00u;
        ASSERT_EQ(p.Mask.pixel(i % 16, i / 16) & 0xFFFFFFu, want) << "pixel " << i;
    }

    expectWave(p.WaveParams[0], kWave1);
    expectWave(p.WaveParams[1], kWave2);
    expectWave(p.WaveParams[2], kWave3);
    expectWave(p.WaveParams[3], kWave4);
    // The speeds of the four records in slot order: 7, 100, 3 and 1.
    EXPECT_EQ(p.LoadedSpeeds, (std::array<int32_t, 4>{7, 100, 3, 1}));

    EXPECT_EQ(p.Weather.Kind, 2);
    EXPECT_EQ(p.Weather.Count, 500);
    EXPECT_EQ(p.Weather.Speed, 12);
    EXPECT_EQ(p.Weather.Wind, 70);
    EXPECT_EQ(p.Weather.Length, 15);
    EXPECT_EQ(p.Weather.Reserved, 99);

    EXPECT_EQ(p.GetSoundCount(), 2);
    EXPECT_EQ(SoundFileName(p.Sounds[0]), QStringLiteral("Bird1.wav"));
    EXPECT_EQ(p.Sounds[0].Mode, 1);
    EXPECT_EQ(p.Sounds[0].MinDelay, 5);
    EXPECT_EQ(p.Sounds[0].MaxDelay, 30);
    EXPECT_EQ(SoundFileName(p.Sounds[1]), QStringLiteral("C:\\Sounds\\Surf.wav"));
    EXPECT_TRUE(p.LegacySound.isEmpty());
}

TEST_F(ProjectFile, AreaCountBelowAndAboveFour)
{
    Golden two;
    two.areaCount = 2;
    two.areas.resize(2);
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(write("two.kvp", two.build())));
    expectWave(p.WaveParams[1], kWave2);
    // Records 3 and 4 are not in this file, so their slots hold zeros. The full file has amplitude
    // 1 and ripple 270 there, which makes a misread visible.
    EXPECT_EQ(p.WaveParams[2].Amplitude, 0);
    EXPECT_EQ(p.WaveParams[3].Ripple, 0);

    Golden six;
    six.areaCount = 6;
    // The file now holds six records to match its count. The reader keeps four and must step over
    // the other 64 bytes, or the mask count would be read from the middle of a record.
    six.areas.push_back(waveRecord(kWave4));
    six.areas.push_back(waveRecord(kWave4));
    ASSERT_TRUE(p.LoadFromFile(write("six.kvp", six.build())));
    expectWave(p.WaveParams[3], kWave4);
    EXPECT_EQ(p.Weather.Count, 500) << "the extra records are skipped, the rest read in place";
}

TEST_F(ProjectFile, OldFileWithoutSoundBlock)
{
    Golden g;
    g.withSounds = false;
    // With no sound block in the file, the old single name is the one source of sound. The load
    // moves it into the first slot and leaves LegacySound empty.
    g.legacy = "Rain.wav";
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(write("old.kvp", g.build())));
    EXPECT_EQ(p.GetSoundCount(), 1);
    EXPECT_EQ(SoundFileName(p.Sounds[0]), QStringLiteral("Rain.wav"));
    EXPECT_EQ(p.Sounds[0].Mode, 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(p.Sounds[i].NameLength, 0);
    EXPECT_TRUE(p.LegacySound.isEmpty());
}

TEST_F(ProjectFile, FileCutInsideTheFifthSoundRecord)
{
    Golden g;
    // Eight distinct records: number i + 1 has the delays 10 + i and 20 + i, so a value that lands
    // in the wrong slot can be told from the right one.
    g.sounds.clear();
    for (int i = 0; i < 8; ++i)
        g.sounds.push_back(soundRecord(QByteArray("S") + QByteArray::number(i + 1) + ".wav", 2, 10 + i, 20 + i));
    Offsets o{};
    QByteArray bytes = g.build(&o);
    bytes.truncate(o.sounds + 4 * 268 + 258); // name and two bytes of Mode of record 5
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(write("cut.kvp", bytes)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SoundFileName(p.Sounds[i]), QStringLiteral("S%1.wav").arg(i + 1));
        EXPECT_EQ(p.Sounds[i].MaxDelay, 20 + i);
    }
    EXPECT_EQ(SoundFileName(p.Sounds[4]), QStringLiteral("S5.wav"));
    EXPECT_EQ(p.Sounds[4].Mode, 2) << "the two low bytes of Mode were read";
    // Record 5 was built with the delays 14 and 24, but both lie behind the cut. Zeros here show
    // that the missing part of a record is left at zero rather than taken from elsewhere.
    EXPECT_EQ(p.Sounds[4].MinDelay, 0);
    EXPECT_EQ(p.Sounds[4].MaxDelay, 0);
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(p.Sounds[i].NameLength, 0);
    EXPECT_EQ(p.GetSoundCount(), 5);
}

TEST_F(ProjectFile, LegacySoundConversion)
{
    struct Row {
        const char *name;
        QByteArray legacy;
        // Slots 0 to usedSlots - 1 are filled before loading, so the first free slot is number
        // usedSlots, and with eight used there is none.
        int usedSlots;
        int slot; // where the name lands, -1: dropped
        QByteArray expected;
    };
    // Longer than a slot can hold: the length of a slot's name is one byte, which ends at 255.
    const QByteArray longName(300, 'x');
    // The old name goes into the first free slot. It is dropped when it is empty, when it is the
    // no-sound marker in upper or mixed case, or when all eight slots are taken. A dropped name
    // leaves the count of used slots unchanged.
    const Row rows[] = {
        {"plain name, no sounds", "Bird1.wav", 0, 0, "Bird1.wav"},
        {"two used slots", "Wind.wav", 2, 2, "Wind.wav"},
        {"no sound marker", "<NO SOUND>", 0, -1, {}},
        {"marker in mixed case", "<no Sound>", 1, -1, {}},
        {"cut to 255 characters", longName, 0, 0, longName.left(255)},
        {"all eight slots used", "Extra.wav", 8, -1, {}},
        {"empty", "", 3, -1, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Golden g;
        g.legacy = r.legacy;
        g.sounds.clear();
        for (int i = 0; i < r.usedSlots; ++i)
            g.sounds.push_back(soundRecord("Used" + QByteArray::number(i) + ".wav", 1, 3, 4));
        // an empty slot's delays stay as they are when the name moves in
        while (g.sounds.size() < 8)
            g.sounds.push_back(soundRecord({}, 2, 7, 8));
        TProject p;
        ASSERT_TRUE(p.LoadFromFile(write("legacy.kvp", g.build())));
        EXPECT_TRUE(p.LegacySound.isEmpty());
        if (r.slot < 0) {
            EXPECT_EQ(p.GetSoundCount(), r.usedSlots);
        } else {
            EXPECT_EQ(p.GetSoundCount(), r.usedSlots + 1);
            EXPECT_EQ(SoundFileName(p.Sounds[r.slot]), QString::fromLatin1(r.expected));
            // The empty slot was built with Mode 2, so 0 shows that the conversion sets the mode,
            // while the delays 7 and 8 beside it are left as they were.
            EXPECT_EQ(p.Sounds[r.slot].Mode, 0);
            EXPECT_EQ(p.Sounds[r.slot].MinDelay, 7);
            EXPECT_EQ(p.Sounds[r.slot].MaxDelay, 8);
        }
        for (int i = 0; i < r.usedSlots; ++i)
            EXPECT_EQ(SoundFileName(p.Sounds[i]), QStringLiteral("Used%1.wav").arg(i));

        // The look at the sounds alone gives the same used slots.
        QStringList used;
        // Counting up to GetSoundCount() is enough here because the used slots follow one another
        // from slot 0 without a gap.
        for (int i = 0; i < p.GetSoundCount(); ++i)
            used << SoundFileName(p.Sounds[i]);
        EXPECT_EQ(ReadUsedSoundNames(sandbox.path("legacy.kvp")), used);
    }
}

TEST_F(ProjectFile, RecordsOnlyReadKeepsNeitherPictureNorMask)
{
    Golden g;
    // Slot 2 is empty and slot 3 is not. This tells the two views apart: GetSounds hands over all
    // the slots as stored, while ReadUsedSoundNames stops at the gap.
    g.sounds = {soundRecord("Bird1.wav", 1, 5, 30), soundRecord("/x/Surf.wav", 0, 0, 0), soundRecord({}, 0, 0, 0),
                soundRecord("After the gap.wav", 0, 0, 0)};
    const QString path = write("records.kvp", g.build());
    TFileLoader loader;
    // The texts and records are kept, but the loader holds no picture and no mask entries
    // afterwards, although the file contains both.
    loader.LoadRecordsFromFile(path);
    QImage picture;
    loader.GetPicture(picture);
    EXPECT_TRUE(picture.isNull());
    EXPECT_TRUE(loader.MaskEntries().empty());
    EXPECT_EQ(loader.Title, QString::fromLatin1(g.title));
    std::array<TSoundRecord, kSoundSlots> sounds{};
    loader.GetSounds(sounds);
    EXPECT_EQ(SoundFileName(sounds[3]), QStringLiteral("After the gap.wav"));
    // Used slots end at the first empty one.
    EXPECT_EQ(ReadUsedSoundNames(path), (QStringList{QStringLiteral("Bird1.wav"), QStringLiteral("/x/Surf.wav")}));

    // A missing file is a load error, as for the full read.
    EXPECT_THROW(ReadUsedSoundNames(sandbox.path("missing.kvp")), TLoadError);
}

TEST_F(ProjectFile, HeaderOnly)
{
    Offsets o{};
    QByteArray bytes = Golden().build(&o);
    // If the header load read even one byte past the thumbnail, it would run into the end of this
    // file and fail.
    bytes.truncate(o.areaCount); // complete only up to the thumbnail
    const QString path = write("head.kvp", bytes);
    TProject p;
    // Put in before the load to show that a header load leaves the sounds of the project alone.
    SetSoundFileName(p.Sounds[0], QStringLiteral("Kept.wav"));
    ASSERT_TRUE(p.LoadHeader(path));
    EXPECT_TRUE(p.Loaded);
    EXPECT_TRUE(p.HasFile);
    EXPECT_EQ(p.FileName, path);
    EXPECT_EQ(p.Title, QString::fromUtf8("Lake at dawn \u00E9t\u00E9"));
    EXPECT_EQ(p.Thumbnail.size(), QSize(80, 60));
    EXPECT_TRUE(p.Picture.isNull());
    EXPECT_TRUE(p.Mask.isNull());
    EXPECT_EQ(SoundFileName(p.Sounds[0]), QStringLiteral("Kept.wav"));
    EXPECT_FALSE(p.LoadFromFile(path)) << "the full load needs the rest";
}

TEST_F(ProjectFile, HeaderWithDeferredThumbnail)
{
    // A list of many projects keeps the thumbnail's JPEG bytes and decodes them only
    // when the row is drawn; the bytes are still checked as far as their header.
    Offsets o{};
    const QByteArray good = Golden().build(&o);
    const QString path = write("head.kvp", good);
    TProject p;
    QByteArray jpeg;
    // This overload hands back the thumbnail's bytes and leaves p.Thumbnail null. The second
    // project below decodes at once, and both ways must give the same image.
    ASSERT_TRUE(p.LoadHeader(path, jpeg));
    EXPECT_EQ(p.Title, QString::fromUtf8("Lake at dawn \u00E9t\u00E9"));
    EXPECT_TRUE(p.Thumbnail.isNull());
    TProject full;
    ASSERT_TRUE(full.LoadHeader(path));
    EXPECT_EQ(DecodeJpeg(jpeg, "thumbnail"), full.Thumbnail);

    // Collects the message boxes that failed header loads show. It is a local object, so it has to
    // be taken out with setUi(nullptr) before the test ends, or the global pointer would outlive
    // it.
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    struct Row {
        const char *name;
        std::function<void(QByteArray &)> damage;
    };
    // Offset thumbSize + 4 is the first byte of the JPEG, and four bytes further is the high byte
    // of the first segment's length. 7F there claims at least 32512 bytes, more than this small
    // image has. A size of 3 ends the data inside the first marker.
    const Row rows[] = {
        {"no JPEG start", [&](QByteArray &b) { b[o.thumbSize + 4] = 'X'; }},
        {"segment length past the end", [&](QByteArray &b) { b[o.thumbSize + 4 + 4] = char(0x7F); }},
        {"cut before the frame header", [&](QByteArray &b) { set32(b, o.thumbSize, 3); }},
    };
    for (const Row &r : rows) {
        QByteArray bytes = good;
        r.damage(bytes);
        const QString bad = write("bad.kvp", bytes);
        EXPECT_FALSE(p.LoadHeader(bad, jpeg)) << r.name;
        // The array still holds the bytes of the good file on the first round, so it must be
        // emptied on failure. A caller could otherwise draw the former project's thumbnail.
        EXPECT_TRUE(jpeg.isEmpty()) << r.name;
    }
    kv::setUi(nullptr);
    // One message box for each failed load, and none for the good loads before.
    EXPECT_EQ(ui.shown.size(), std::size(rows));
}

TEST_F(ProjectFile, FailedHeaderLoadShowsTheFileAndTheReason)
{
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    QByteArray bytes = Golden().build();
    // The magic is compared with its case: lower-case letters are enough to make it a foreign
    // file.
    bytes.replace(0, 8, "kv060697");
    const QString path = write("lower.kvp", bytes);
    TProject p;
    EXPECT_FALSE(p.LoadHeader(path));
    kv::setUi(nullptr);
    // An assertion, not an expectation, because the next lines index the first entry.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("File: ") + path + QStringLiteral("\r\nIncorrect Project File!"));
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
    EXPECT_FALSE(p.Loaded);
}

TEST_F(ProjectFile, ReadOnlyFilesCanBeRead)
{
    const QString path = write("ro.kvp", Golden().build());
    // Leaves the owner's read bit alone, so a loader that opens its file for reading and writing
    // would fail here.
    QFile::setPermissions(path, QFile::ReadOwner);
    // The write bit stops no one when the tests run as root: the reader runs where
    // no file may be opened for writing at all.
    bool writable = true;
    bool loaded = false;
    bool header = false;
    kv::ScriptedUi ui; // a failed header load reports in a message box
    kv::setUi(&ui);
    // The results go into flags and are judged after the call, since whether they count at all
    // depends on writable.
    kvtest::runWithWritesRefused([&] {
        // A probe for the refusal itself. If the file can still be opened for writing, a
        // successful load proves nothing, and the test is skipped further down.
        writable = QFile(path).open(QIODevice::ReadWrite);
        TProject p;
        loaded = p.LoadFromFile(path);
        header = p.LoadHeader(path);
    });
    kv::setUi(nullptr);
    if (writable)
        GTEST_SKIP() << "this system cannot keep a file from being opened for writing";
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(header);
}

// ------------------------------------------------------------ damaged files

TEST_F(ProjectFile, TruncatedAtEveryByteBeforeTheSoundBlockFails)
{
    // Up to the sound block the loss of a single byte is an error. From there on a cut is
    // accepted, tried in steps of 67, a quarter of a record, so that cuts fall on record ends as
    // well as inside names.
    Offsets o{};
    const QByteArray bytes = Golden().build(&o);
    // The uncut bytes must load first; otherwise the failures below could come from the golden
    // file itself and not from the cut.
    ASSERT_EQ(loaderError(bytes), QString());
    for (qsizetype cut = 0; cut < o.sounds; ++cut) {
        const QString err = loaderError(bytes.left(cut));
        ASSERT_FALSE(err.isEmpty()) << "cut at " << cut;
    }
    // and through the project, at every item boundary
    for (qsizetype cut : {o.title, o.description, o.thumbSize, o.areaCount, o.areas, o.maskCount, o.maskEntries,
                          o.pictureSize, o.legacy, o.weather, o.weather + 23}) {
        // The last cut in the list, weather + 23, leaves the 24-byte weather block one byte short.
        TProject p;
        EXPECT_FALSE(p.LoadFromFile(write("cut.kvp", bytes.left(cut)))) << "cut at " << cut;
        EXPECT_FALSE(p.Loaded);
    }
    // cuts inside the sound block are no error
    for (qsizetype cut = o.sounds; cut <= o.end; cut += 67)
        ASSERT_EQ(loaderError(bytes.left(cut)), QString()) << "cut at " << cut;
}

TEST_F(ProjectFile, DamagedFilesFailCleanly)
{
    Offsets o{};
    const QByteArray good = Golden().build(&o);
    struct Row {
        const char *name;
        // Works on a copy of the good bytes. The damages change values without moving anything,
        // apart from the emptied file, so the offsets captured from the good file fit.
        std::function<void(QByteArray &)> damage;
        const char *message; // expected part of the message, or nullptr
    };
    // In the mask, entry offset 0 is the width, 4 the height and 8 the first run. The third run,
    // at offset 16, is raised from 58 to 59 pixels: 40 + 30 + 59 = 129, one more than the 128 of a
    // 16 x 8 picture. The description's length is set to the whole file size, which cannot fit
    // behind its own start.
    const Row rows[] = {
        {"wrong magic", [](QByteArray &b) { b.replace(0, 8, "KV060698"); }, "Incorrect Project File!"},
        {"lower-case magic", [](QByteArray &b) { b.replace(0, 8, "kv060697"); }, "Incorrect Project File!"},
        {"empty file", [](QByteArray &b) { b.clear(); }, nullptr},
        {"title length huge", [&](QByteArray &b) { set32(b, o.title, 0x7FFFFFFF); }, "text length"},
        {"title length negative", [&](QByteArray &b) { set32(b, o.title, -1); }, "text length"},
        {"description length past the end", [&](QByteArray &b) { set32(b, o.description, int32_t(b.size())); },
         "text length"},
        {"thumbnail size huge", [&](QByteArray &b) { set32(b, o.thumbSize, 0x7FFFFFF0); }, "thumbnail size"},
        {"thumbnail size negative", [&](QByteArray &b) { set32(b, o.thumbSize, INT32_MIN); }, "thumbnail size"},
        {"thumbnail not a JPEG", [&](QByteArray &b) { b[o.thumbSize + 4] = 'X'; }, "thumbnail cannot be decoded"},
        {"area count huge", [&](QByteArray &b) { set32(b, o.areaCount, 1000000000); }, "area count"},
        {"area count negative", [&](QByteArray &b) { set32(b, o.areaCount, -4); }, "area count"},
        {"mask entry count huge", [&](QByteArray &b) { set32(b, o.maskCount, 0x40000000); }, "mask entry count"},
        {"mask entry count negative", [&](QByteArray &b) { set32(b, o.maskCount, -2); }, "mask entry count"},
        {"picture size huge", [&](QByteArray &b) { set32(b, o.pictureSize, 0x7FFFFFFF); }, "picture size"},
        {"picture not a JPEG",
         [&](QByteArray &b) {
             // Overwrites the start of the JPEG, its opening markers included, and leaves the
             // stated size correct. The error must therefore come from decoding and not from a
             // length check.
             for (int i = 0; i < 16; ++i)
                 b[o.pictureSize + 4 + i] = char(0x55);
         },
         "picture cannot be decoded"},
        {"legacy length huge", [&](QByteArray &b) { set32(b, o.legacy, 0x7FFFFFFF); }, "text length"},
        {"mask wider than the picture", [&](QByteArray &b) { set32(b, o.maskEntries, 17); }, "differs"},
        {"mask of zero height", [&](QByteArray &b) { set32(b, o.maskEntries + 4, 0); }, "mask"},
        {"mask runs past the last pixel", [&](QByteArray &b) { set32(b, o.maskEntries + 16, 4 + 10 * 59); }, "mask"},
        {"mask token code 7", [&](QByteArray &b) { set32(b, o.maskEntries + 8, 7 + 10 * 40); }, "mask"},
        {"mask token negative", [&](QByteArray &b) { set32(b, o.maskEntries + 8, -401); }, "mask"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QByteArray bytes = good;
        r.damage(bytes);
        // The same bytes are tried through the loader in memory, the project, the sound-name
        // reader and TryLoadFromFile, because all four have to refuse them.
        const QString err = loaderError(bytes);
        ASSERT_FALSE(err.isEmpty());
        if (r.message) {
            EXPECT_TRUE(err.contains(QLatin1String(r.message))) << err.toStdString();
        }
        TProject p;
        EXPECT_FALSE(p.LoadFromFile(write("damaged.kvp", bytes)));
        EXPECT_FALSE(p.Loaded);
        // The look at the sounds alone refuses the same files.
        try {
            ReadUsedSoundNames(sandbox.path("damaged.kvp"));
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the next row.
            ADD_FAILURE() << "the sound names of a damaged file were read";
        } catch (const kv::Error &e) {
            // The same message parts are expected as from the full load, picture and mask
            // included: the sound names lie behind those items, and damage there is reported, not
            // skipped.
            if (r.message) {
                EXPECT_TRUE(e.message().contains(QLatin1String(r.message))) << e.message().toStdString();
            }
        }
        EXPECT_TRUE(p.Picture.isNull());
        // Damage is told apart from a project that is merely too large, for which the result is
        // TooLarge.
        EXPECT_EQ(p.TryLoadFromFile(write("damaged.kvp", bytes)).result, TLoadResult::Damaged);
    }
}

// A length or count that the file is large enough to hold, but that no project of
// the format ever holds, is refused before anything is read or allocated for it: a
// file of 2 GiB (sparse: it takes no room) whose title claims nearly all of it costs
// neither its size in memory nor the time to read it.
TEST_F(ProjectFile, OversizedFieldsOfAHugeFileAreRefusedBeforeTheyAreRead)
{
    Offsets o{};
    const QByteArray good = Golden().build(&o);
    constexpr qint64 kTwoGiB = qint64(1) << 31;
    struct Row {
        const char *name;
        std::function<void(QByteArray &)> damage;
        qsizetype keep; // bytes of the damaged file kept before the zeros; -1: all
        qint64 size;    // the size of the file
        TLoadResult result;
        const char *message;
    };
    // The smallest length above the bound. It shows that the limit lies exactly at
    // kMaxProjectTextBytes and not somewhere near it.
    const int32_t overText = kMaxProjectTextBytes + 1;
    // Each claim fits in the file, so the file size alone cannot refuse it: 60,000,000 records of
    // 32 bytes are 1.92 billion bytes and 500,000,000 entries of 4 bytes are 2 billion, both below
    // 2^31. A 16 x 8 picture may take 16 * 8 * 4 bytes plus kMaxJpegHeaderBytes, and one byte more
    // is refused. In the 300 MB row zeros replace the JPEG, so decoding is what fails.
    const Row rows[] = {
        {"title of 2^31 - 1 bytes", [&](QByteArray &b) { set32(b, o.title, INT32_MAX); }, -1,
         o.title + 4 + qint64(INT32_MAX), TLoadResult::Damaged, "invalid text length 2147483647"},
        {"description one byte above the bound", [&](QByteArray &b) { set32(b, o.description, overText); }, -1,
         o.description + 4 + overText, TLoadResult::Damaged, "text length"},
        {"thumbnail of nearly 2 GiB", [&](QByteArray &b) { set32(b, o.thumbSize, INT32_MAX - 64); }, -1, kTwoGiB,
         TLoadResult::Damaged, "thumbnail size"},
        {"area count of 60 million, skipped", [&](QByteArray &b) { set32(b, o.areaCount, 60'000'000); }, o.areas,
         kTwoGiB, TLoadResult::Damaged, ""},
        {"more mask entries than the mask has pixels", [&](QByteArray &b) { set32(b, o.maskCount, 500'000'000); },
         -1, kTwoGiB, TLoadResult::Damaged, "mask entry count 500000000"},
        {"mask of more than 100 megapixels",
         [&](QByteArray &b) {
             set32(b, o.maskCount, 400'000'000);
             set32(b, o.maskEntries, 20000);
             set32(b, o.maskEntries + 4, 20000);
         },
         -1, kTwoGiB, TLoadResult::TooLarge, "20000 x 20000"},
        {"picture of nearly 2 GiB", [&](QByteArray &b) { set32(b, o.pictureSize, INT32_MAX - 64); }, -1, kTwoGiB,
         TLoadResult::Damaged, "picture size"},
        {"picture longer than its stated size allows",
         [&](QByteArray &b) { set32(b, o.pictureSize, 16 * 8 * 4 + kMaxJpegHeaderBytes + 1); }, -1, kTwoGiB,
         TLoadResult::Damaged, "for a picture of 16 x 8"},
        {"picture of 300 MB of zeros", [&](QByteArray &b) { set32(b, o.pictureSize, 300'000'000); },
         o.pictureSize + 4, kTwoGiB, TLoadResult::Damaged, "picture cannot be decoded"},
        {"legacy sound name one byte above the bound", [&](QByteArray &b) { set32(b, o.legacy, overText); }, -1,
         kTwoGiB, TLoadResult::Damaged, "text length"},
    };
    const QString path = sandbox.path("huge.kvp");
    // Taken once before the loop, so the limit of 200 MiB applies to all rows together and not to
    // each one afresh.
    const qint64 peakBefore = kvtest::peakMemory();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QByteArray bytes = good;
        r.damage(bytes);
        // The damaged bytes form the start of the file and the rest up to the wanted size reads as
        // zeros. A file system that cannot hold such a file makes the test skip rather than fail.
        if (!kvtest::writeSparseFile(path, r.keep < 0 ? bytes : bytes.left(r.keep), r.size))
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << r.size << " bytes";
        TProject p;
        const TLoadOutcome outcome = p.TryLoadFromFile(path);
        EXPECT_EQ(LoadResultName(outcome.result), std::string(LoadResultName(r.result)));
        // An empty expected text is contained in any message. The row with the skipped area
        // records uses that, so for it the result code is what counts.
        EXPECT_TRUE(outcome.message.contains(QLatin1String(r.message))) << outcome.message.toStdString();
        EXPECT_FALSE(p.Loaded);
        EXPECT_THROW(ReadUsedSoundNames(path), kv::Error);
        // Nothing near the claimed size was ever held (a sparse file reads as zeros, so
        // reading it would have touched every byte).
        EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(200) << 20);
    }
    // The header alone (the settings window's list, the creator's pictures page)
    // refuses the oversized title as well.
    QByteArray bytes = good;
    set32(bytes, o.title, INT32_MAX);
    // Larger than the title claims to be, so the refusal must come from the bound on texts and not
    // from reaching the end of the file.
    ASSERT_TRUE(kvtest::writeSparseFile(path, bytes, kTwoGiB + o.title + 4));
    TFileLoader loader;
    EXPECT_THROW(loader.LoadHeader(path), kv::Error);
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(200) << 20);
}

// The texts a project stores are bound as the reader bounds them: a save that the
// reader would refuse fails and leaves the file as it was.
TEST_F(ProjectFile, TextsBeyondTheBoundAreNotSaved)
{
    // The smallest project that can be saved: a picture and a mask of the same size. The texts are
    // then the one thing that can make a save fail.
    TProject p;
    p.Picture = QImage(16, 8, QImage::Format_RGB32);
    p.Picture.fill(0xFF336699u);
    p.Mask = QImage(16, 8, QImage::Format_RGB32);
    p.Mask.fill(0u);
    const QString path = sandbox.path("texts.kvp");
    // Exactly at the bound, with one byte for each character. This save has to succeed and must
    // also load again.
    p.Title = QString(kMaxProjectTextBytes, u'a');
    p.SaveToFile(path);
    const QByteArray saved = kvtest::Sandbox::readFile(path);
    TProject back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Title.size(), kMaxProjectTextBytes);
    // The pointer to member runs the same check for the three stored texts, one at a time, each in
    // a fresh project whose other texts are empty.
    for (QString TProject::*field : {&TProject::Title, &TProject::Description, &TProject::LegacySound}) {
        TProject q;
        q.Picture = p.Picture;
        q.Mask = p.Mask;
        q.*field = QString(kMaxProjectTextBytes + 1, u'a');
        EXPECT_THROW(q.SaveToFile(path), kv::Error);
        // The bytes on disk must be those of the earlier good save, so a refused text may not
        // leave a truncated or half-written file.
        EXPECT_EQ(kvtest::Sandbox::readFile(path), saved);
    }
}

TEST_F(ProjectFile, MaskEntriesOnlyPartlyCoveringThePictureLeaveWhite)
{
    Golden g;
    // One run of 40 pixels for a picture of 128. Too few pixels are accepted, while the
    // damaged-file test shows that too many are not.
    g.mask = {16, 8, 1 + 10 * 40};
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(write("part.kvp", g.build())));
    // Pixel (7, 2) is number 2 * 16 + 7 = 39, the last one of the run. Its right neighbour, number
    // 40, is the first one not covered and comes out white.
    EXPECT_EQ(p.Mask.pixel(7, 2) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(p.Mask.pixel(8, 2) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(ProjectFile, FailedLoadCannotOverwriteTheFormerFile)
{
    const QByteArray goodBytes = Golden().build();
    const QString good = write("good.kvp", goodBytes);
    QByteArray bad = goodBytes;
    bad.replace(0, 8, "XXXXXXXX");
    const QString badPath = write("bad.kvp", bad);

    TProject p;
    ASSERT_TRUE(p.LoadFromFile(good));
    // The project holds good content at this point. A failed load must clear it together with the
    // file name, instead of leaving a mixture of the old and the new.
    EXPECT_FALSE(p.LoadFromFile(badPath));
    EXPECT_FALSE(p.Loaded);
    EXPECT_TRUE(p.Picture.isNull());
    EXPECT_TRUE(p.Mask.isNull());
    EXPECT_EQ(p.WaveParams[0].Amplitude, 0);
    EXPECT_TRUE(p.FileName.isEmpty());
    EXPECT_FALSE(p.HasFile);
    // With the name cleared, saving does nothing. If the old name had stayed, this call would
    // write an emptied project over the good file.
    EXPECT_NO_THROW(p.Save());
    EXPECT_EQ(kvtest::Sandbox::readFile(good), goodBytes);
    EXPECT_THROW(p.AddToCatalog(), kv::Error);
}

// ------------------------------------------------------------ writing

void fill(TProject &p)
{
    // A savable project for the writing tests. It is 4:3, so the thumbnail fills its box without
    // bands, and the mask has the size of the picture, which saving requires.
    p.Picture = QImage(40, 30, QImage::Format_RGB32);
    p.Picture.fill(qRgb(200, 100, 50));
    p.Mask = QImage(40, 30, QImage::Format_RGB32);
    p.Mask.fill(0xFF000000u);
    // The mask is black, no area, for 29 rows of 40 pixels and area 1 for the last row. That gives
    // exactly two runs, 1160 and 40 pixels long.
    for (int x = 0; x < 40; ++x)
        p.Mask.setPixel(x, 29, 0xFF0000FFu); // bottom row area 1
    p.WaveParams[0] = TWaveParam{10, 3, 5, 1, 1, 0, 1, 0, 360, 2, 0, 1, {0, 0}};
    p.WaveParams[3].Ripple = 180;
    // A non-zero padding byte, to show that the writer passes such bytes on unchanged.
    p.WaveParams[3].Pad19 = 0x42;
    p.Weather = TWeatherParam{1, 300, 10, 90, 10, 0};
    SetSoundFileName(p.Sounds[0], QStringLiteral("Gull.wav"));
    p.Sounds[0].Mode = 2;
    p.Sounds[0].MinDelay = 12;
    p.Title = QString::fromUtf8("Caf\u00E9");
    p.Description = QStringLiteral("a\r\nb");
}

TEST_F(ProjectFile, WriterOutputFollowsTheLayout)
{
    TProject p;
    fill(p);
    const QString path = sandbox.path("written.kvp");
    p.SaveToFile(path);
    // SaveToFile writes a copy elsewhere: it neither takes over the path nor marks the project as
    // having a file. Save(), by contrast, works on FileName.
    EXPECT_TRUE(p.FileName.isEmpty());
    EXPECT_FALSE(p.HasFile);
    const QByteArray b = kvtest::Sandbox::readFile(path);

    // The position moves on item by item using the lengths found in the file. A wrong length would
    // upset all later checks, so the known lengths and counts are asserted before the position
    // moves past them.
    qsizetype at = 0;
    EXPECT_EQ(b.mid(0, 8), QByteArray("KV060697"));
    at = 8;
    ASSERT_EQ(get32(b, at), 4);
    // Four characters in four bytes: text that fits Windows-1252 is stored in it. UTF-8 would need
    // five bytes here.
    EXPECT_EQ(b.mid(at + 4, 4), QByteArray("Caf\xE9"));
    at += 8;
    ASSERT_EQ(get32(b, at), 4);
    EXPECT_EQ(b.mid(at + 4, 4), QByteArray("a\r\nb"));
    at += 8;
    const int32_t thumbSize = get32(b, at);
    QImage thumb;
    ASSERT_TRUE(thumb.loadFromData(b.mid(at + 4, thumbSize), "JPEG"));
    EXPECT_EQ(thumb.size(), QSize(80, 60));
    QImage flatThumb(80, 60, QImage::Format_RGB32); // a 4:3 picture of one colour fills the box
    flatThumb.fill(qRgb(200, 100, 50));
    // An exact comparison of bytes, so a change of quality, scaling or pixel format in the writer
    // shows up here even when the image looks the same.
    EXPECT_EQ(b.mid(at + 4, thumbSize), jpegAt(flatThumb, 50)) << "thumbnail at quality 50";
    at += 4 + thumbSize;
    ASSERT_EQ(get32(b, at), 4);
    at += 4;
    // The record in the file must equal the struct's memory byte for byte, so the struct has to
    // stay 32 bytes long with no gaps inserted by the compiler.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.mid(at + 32 * i, 32),
                  QByteArray(reinterpret_cast<const char *>(&p.WaveParams[size_t(i)]), 32))
            << "area " << i;
    }
    EXPECT_EQ(get32(b, at), 10);      // Amplitude of area 1
    EXPECT_EQ(get32(b, at + 20), 360); // Ripple of area 1
    EXPECT_EQ(uint8_t(b[at + 29]), 1); // Reflection of area 1
    // Area 4 starts at 3 * 32 = 96, and its padding byte lies at offset 19 within the record.
    EXPECT_EQ(uint8_t(b[at + 96 + 19]), 0x42);
    at += 128;
    ASSERT_EQ(get32(b, at), 4);
    EXPECT_EQ(get32(b, at + 4), 40);
    EXPECT_EQ(get32(b, at + 8), 30);
    // Width and height are followed by two runs: 10 * 1160 + 0 = 11600 for the 29 black rows and
    // 10 * 40 + 1 = 401 for the bottom row. With the count itself, the mask takes 5 * 4 = 20
    // bytes.
    EXPECT_EQ(get32(b, at + 12), 0 + 10 * (40 * 29));
    EXPECT_EQ(get32(b, at + 16), 1 + 10 * 40);
    at += 20;
    const int32_t picSize = get32(b, at);
    // The picture is stored at a higher quality than the thumbnail, 90 against 50, again compared
    // byte for byte.
    EXPECT_EQ(b.mid(at + 4, picSize), jpegAt(p.Picture, 90)) << "picture at quality 90";
    QImage pic;
    ASSERT_TRUE(pic.loadFromData(b.mid(at + 4, picSize), "JPEG"));
    EXPECT_EQ(pic.size(), QSize(40, 30));
    expectNear(pic.pixel(20, 15), qRgb(200, 100, 50), 6);
    at += 4 + picSize;
    EXPECT_EQ(get32(b, at), 0); // legacy sound
    at += 4;
    EXPECT_EQ(get32(b, at), 1);
    EXPECT_EQ(get32(b, at + 4), 300);
    EXPECT_EQ(get32(b, at + 12), 90);
    at += 24;
    EXPECT_EQ(uint8_t(b[at]), 8);
    EXPECT_EQ(b.mid(at + 1, 8), QByteArray("Gull.wav"));
    EXPECT_EQ(get32(b, at + 256), 2);
    EXPECT_EQ(get32(b, at + 260), 12);
    // Unused slots are still written as full records, recognisable by a name length of zero.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(uint8_t(b[at + 268 * i]), 0);
    at += 8 * 268;
    EXPECT_EQ(at, b.size()) << "nothing after the sound records";
}

TEST_F(ProjectFile, SaveAndLoadRoundTrip)
{
    TProject p;
    fill(p);
    p.FileName = sandbox.path("round.kvp");
    p.Save();
    // HasFile turns true with the first successful Save(), without a load in between.
    EXPECT_TRUE(p.HasFile);

    TProject q;
    ASSERT_TRUE(q.LoadFromFile(p.FileName));
    EXPECT_EQ(q.Title, p.Title);
    EXPECT_EQ(q.Description, p.Description);
    EXPECT_EQ(std::memcmp(q.WaveParams.data(), p.WaveParams.data(), sizeof p.WaveParams), 0);
    EXPECT_EQ(std::memcmp(&q.Weather, &p.Weather, sizeof p.Weather), 0);
    EXPECT_EQ(std::memcmp(q.Sounds.data(), p.Sounds.data(), sizeof p.Sounds), 0);
    // The masks are compared as runs, that is by the area of each pixel, so the alpha byte plays
    // no part. The picture has been through JPEG, hence the check of its size alone.
    EXPECT_EQ(EncodeMaskRuns(q.Mask), EncodeMaskRuns(p.Mask));
    EXPECT_EQ(q.Picture.size(), p.Picture.size());
}

TEST_F(ProjectFile, TextBeyondWindows1252SurvivesASaveAndLoad)
{
    for (const kvtest::TextSample &t : kvtest::textSamples()) {
        SCOPED_TRACE(t.name);
        TProject p;
        fill(p);
        p.Title = t.text;
        p.Description = t.text + QStringLiteral("\r\n") + t.text;
        SetSoundFileName(p.Sounds[0], t.text);
        const QString path = sandbox.path("text.kvp");
        p.SaveToFile(path);

        // Each string takes its own encoding, right after the magic.
        const QByteArray b = kvtest::Sandbox::readFile(path);
        qsizetype at = 8;
        // t.bytes is the expected stored form of the sample. It is compared with the raw file
        // first, because a reader and a writer that share the same mistake would still agree with
        // each other.
        ASSERT_EQ(get32(b, at), t.bytes.size());
        EXPECT_EQ(b.mid(at + 4, t.bytes.size()), t.bytes);
        at += 4 + t.bytes.size();
        EXPECT_EQ(b.mid(at + 4, get32(b, at)), t.bytes + "\r\n" + t.bytes);
        // The sound block is the last item, so its start is counted back from the end of the file.
        // This avoids walking over the images, whose sizes are not known here.
        const qsizetype sounds = b.size() - 8 * 268;
        EXPECT_EQ(b.mid(sounds, 1 + t.bytes.size()), char(t.bytes.size()) + t.bytes);

        TProject q;
        ASSERT_TRUE(q.LoadFromFile(path));
        EXPECT_EQ(q.Title, t.text);
        EXPECT_EQ(q.Description, p.Description);
        EXPECT_EQ(SoundFileName(q.Sounds[0]), t.text);
        EXPECT_EQ(q.GetSoundPath(SoundFileName(q.Sounds[0])), q.GetSoundPath(t.text));
        // The header load has its own way into the file and must decode the title in the same
        // manner.
        ASSERT_TRUE(q.LoadHeader(path));
        EXPECT_EQ(q.Title, t.text);
    }
}

TEST_F(ProjectFile, TitlesAndSoundNamesAtTheEdgesOfThe8BitRuleReadBackExactly)
{
    // Texts that confuse a reader which guesses the encoding from the bytes. Two begin with the
    // byte order mark as a real character. In Windows-1252 the third would start with EF BB BF,
    // the UTF-8 mark, and the last would end in C3 A9, which is one accented letter in UTF-8.
    const QString texts[] = {QStringLiteral("\uFEFFLake"), QStringLiteral("\uFEFF"),
                             QStringLiteral("\u00EF\u00BB\u00BFLake"), QStringLiteral("Caf\u00C3\u00A9")};
    for (const QString &text : texts) {
        // Several of these texts look alike or show nothing when printed, so the trace gives their
        // bytes in hex.
        SCOPED_TRACE(text.toUtf8().toHex(' ').toStdString());
        TProject p;
        fill(p);
        p.Title = text;
        p.Description = text + QStringLiteral("\r\n") + text;
        SetSoundFileName(p.Sounds[0], text);
        const QString path = sandbox.path("edge.kvp");
        p.SaveToFile(path);
        TProject q;
        ASSERT_TRUE(q.LoadFromFile(path));
        EXPECT_EQ(q.Title, text);
        EXPECT_EQ(q.Description, p.Description);
        EXPECT_EQ(SoundFileName(q.Sounds[0]), text);
    }
}

TEST(SoundRecord, LongNamesAreCutToWholeCharactersThatFit)
{
    struct Row {
        const char *name;
        QString text;
        QString kept;
    };
    const QString cyrillic = QString(200, QChar(0x0416)); // two bytes each in UTF-8
    const QString wave = QString::fromUtf8("\xf0\x9f\x8c\x8a");  // four bytes, two UTF-16 units
    // The limit is 255 bytes, not characters. At two bytes each, 127 Cyrillic letters take 254 and
    // a 128th would not fit; with one "a" in front they take 255 exactly. A four-byte character
    // after 250 letters ends at 254, so a second one is dropped whole. The accented letters need
    // one byte each in Windows-1252, so 255 of them stay.
    const Row rows[] = {
        {"Windows-1252: 255 characters", QString(300, u'\u00e9'), QString(255, u'\u00e9')},
        {"UTF-8: whole characters in 255 bytes", cyrillic, cyrillic.left(127)},
        {"no half character at the cut", QStringLiteral("a") + cyrillic, QStringLiteral("a") + cyrillic.left(127)},
        {"no half surrogate pair at character 255", QString(254, u'x') + wave, QString(254, u'x')},
        {"whole surrogate pairs in 255 bytes", QString(250, u'x') + wave + wave, QString(250, u'x') + wave},
        {"cut back to what fits Windows-1252", QString(254, u'x') + cyrillic, QString(254, u'x')},
    };
    for (const Row &r : rows) {
        TSoundRecord rec{};
        SetSoundFileName(rec, r.text);
        EXPECT_EQ(SoundFileName(rec), r.kept) << r.name;
        EXPECT_LE(int(rec.NameLength), 255) << r.name;
    }
}

TEST_F(ProjectFile, SaveWithAddToPlaylistPutsTheFileIntoTheCatalog)
{
    const QString ini = sandbox.path("Windows/Kelvara.ini");
    const QString a = sandbox.path("a.kvp");
    const QString b = sandbox.path("b.kvp");
    const QString saved = sandbox.path("saved.kvp");
    const QString fresh = sandbox.path("fresh.kvp");
    // The entries have different values, 1, 0 and none, so the cases can tell which of them a save
    // touches. The other two sections must come through unharmed.
    const QByteArray before = ("[CATALOG]\r\n" + a + "=1\r\n" + saved + "=0\r\n" + b + "=\r\n"
                               "[MUSICLIST]\r\n/m/one.mp3=\r\n[CONFIG]\r\nDURATION=15\r\n")
                                  .toUtf8();
    // Builds a new TConfig on each call, so it sees what Save() has just written and not an
    // earlier state.
    auto catalog = [] {
        TConfig c;
        QStringList l;
        c.GetCatalog(l);
        return l;
    };

    struct Case {
        const char *what;
        QString file;
        bool add;
        bool picture;
        QStringList after; // empty: the settings file stays byte for byte
    };
    const Case cases[] = {
        {"a listed path keeps its place and loses its value", saved, true, true,
         {a + "=1", saved + "=", b + "="}},
        {"a new path goes last", fresh, true, true, {a + "=1", saved + "=0", b + "=", fresh + "="}},
        {"without the flag the playlist is left alone", fresh, false, true, {}},
        {"no file name: nothing is saved or added", QString(), true, true, {}},
        {"a failed save adds nothing", fresh, true, false, {}},
    };
    for (const Case &c : cases) {
        // The settings file and the target are put back before each case, so the result of one
        // case does not depend on the one before.
        sandbox.writeFile("Windows/Kelvara.ini", before);
        QFile::remove(fresh);
        TProject p;
        fill(p);
        if (!c.picture)
            p.Picture = QImage();
        // An empty name makes Save() return quietly even with the playlist flag set, whereas the
        // missing picture of the last case makes it throw.
        p.FileName = c.file;
        p.AddToPlaylist = c.add;
        if (c.picture)
            EXPECT_NO_THROW(p.Save()) << c.what;
        else
            EXPECT_THROW(p.Save(), kv::Error) << c.what;
        EXPECT_EQ(p.HasFile, c.picture && !c.file.isEmpty()) << c.what;
        // Nothing may have been written at all, so the raw bytes are compared. A rewrite with the
        // same meaning but another layout would count as a change.
        if (c.after.isEmpty()) {
            EXPECT_EQ(kvtest::Sandbox::readFile(ini), before) << c.what;
            continue;
        }
        EXPECT_EQ(catalog(), c.after) << c.what;
        const TConfig now;
        EXPECT_EQ(now.GetDuration(), 15) << c.what << ": the rest of the settings stays";
        QStringList music;
        now.GetMusicList(music);
        EXPECT_EQ(music, QStringList{"/m/one.mp3"}) << c.what;
        TProject back;
        // The playlist entry must lead to a project that can really be loaded, so the saved file
        // is opened again.
        EXPECT_TRUE(back.LoadFromFile(c.file)) << c.what;
    }

    // Without a settings file the catalog starts with the saved project.
    QFile::remove(ini);
    TProject p;
    fill(p);
    p.FileName = fresh;
    p.AddToPlaylist = true;
    p.Save();
    EXPECT_EQ(catalog(), QStringList{fresh + "="});
}

TEST_F(ProjectFile, FailedSaveKeepsTheOldFile)
{
    const QByteArray goodBytes = Golden().build();
    const QString path = write("keep.kvp", goodBytes);
    TProject p;
    ASSERT_TRUE(p.LoadHeader(path)); // header only: no picture to save
    EXPECT_THROW(p.Save(), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(path), goodBytes);

    TProject q;
    fill(q);
    // The picture is 40 x 30, so this mask does not fit it. The refusal has to come before the
    // existing file is touched.
    q.Mask = QImage(3, 3, QImage::Format_RGB32);
    EXPECT_THROW(q.SaveToFile(path), kv::Error) << "a mask of another size would make an unreadable file";
    EXPECT_EQ(kvtest::Sandbox::readFile(path), goodBytes);
    TProject r;
    fill(r);
    // The folder does not exist, so the file cannot be created. That is reported as an error like
    // the others and is not ignored.
    EXPECT_THROW(r.SaveToFile(sandbox.path("no/such/folder/x.kvp")), kv::Error);
}

TEST_F(ProjectFile, ThumbnailBox)
{
    struct Row {
        int w, h;
        QRect box;
    };
    // The picture is scaled to fit 80 x 60 and centred. 200 x 100 gives 80 x 40 with (60 - 40) / 2
    // = 10 above. Sizes round to the nearest pixel, so 801 x 600 gives a height of 59.9, taken as
    // 60, while half offsets go down: 75 wide leaves 2.5, taken as 2. A very narrow picture may
    // end up with a width of 0.
    const Row rows[] = {
        {100, 100, QRect(10, 0, 60, 60)}, {200, 100, QRect(0, 10, 80, 40)}, {4, 3, QRect(0, 0, 80, 60)},
        {800, 600, QRect(0, 0, 80, 60)},  {801, 600, QRect(0, 0, 80, 60)},  {1000, 500, QRect(0, 10, 80, 40)},
        {300, 600, QRect(25, 0, 30, 60)}, {1, 1000, QRect(40, 0, 0, 60)},   {250, 100, QRect(0, 14, 80, 32)},
        {5, 4, QRect(2, 0, 75, 60)}, // 75 = 60 * 1.25
        {3, 2, QRect(0, 3, 80, 53)}, // 53.33
        {14, 10, QRect(0, 1, 80, 57)}, // 57.14
    };
    for (const Row &r : rows)
        EXPECT_EQ(ThumbnailBox(r.w, r.h), r.box) << r.w << " x " << r.h;

    // the thumbnail of a wide picture: black bands above and below the box
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(qRgb(255, 255, 255));
    const QImage thumb = MakeThumbnail(wide);
    ASSERT_EQ(thumb.size(), QSize(80, 60));
    // The box covers rows 10 to 49. Checking the rows on both sides of each edge catches a shift
    // by a single pixel.
    EXPECT_EQ(thumb.pixel(40, 9), qRgb(0, 0, 0));
    EXPECT_EQ(thumb.pixel(40, 10), qRgb(255, 255, 255));
    EXPECT_EQ(thumb.pixel(40, 49), qRgb(255, 255, 255));
    EXPECT_EQ(thumb.pixel(40, 50), qRgb(0, 0, 0));
}

TEST(ProjectModel, SoundsSaveAndCatalog)
{
    kvtest::Sandbox sandbox;
    TProject p;
    EXPECT_EQ(p.GetSoundCount(), 0);
    for (int i = 0; i < 8; ++i)
        SetSoundFileName(p.Sounds[i], QStringLiteral("s.wav"));
    // Eight is the full number of slots, so counting must also stop correctly when no empty slot
    // marks the end.
    EXPECT_EQ(p.GetSoundCount(), 8);
    EXPECT_NO_THROW(p.Save()) << "no file name: nothing happens";
    try {
        p.AddToCatalog();
        FAIL() << "a project without a file cannot go to the playlist";
    } catch (const kv::Error &e) {
        // The text is checked literally because it is what the caller gets to report.
        EXPECT_EQ(e.message(), QStringLiteral("Not saved yet"));
    }
}

TEST(ProjectModel, TakeContentMovesEverythingAndKeepsTheImageObjects)
{
    kvtest::Sandbox sandbox;
    // The content goes through a real file first, since the file name, the loaded state and the
    // kept JPEG bytes exist only after a load.
    TProject saved;
    saved.Picture = QImage(12, 9, QImage::Format_RGB32);
    saved.Picture.fill(qRgb(30, 90, 150));
    saved.Mask = QImage(12, 9, QImage::Format_RGB32);
    saved.Mask.fill(Qt::black);
    saved.Mask.setPixel(3, 4, 0xFF0000FFu);
    saved.WaveParams[2].Ripple = 270;
    saved.Weather.Kind = 2;
    saved.Title = QStringLiteral("Taken");
    SetSoundFileName(saved.Sounds[0], QStringLiteral("Owl.wav"));
    const QString path = sandbox.path(QStringLiteral("take.kvp"));
    saved.SaveToFile(path);

    TProject scratch;
    ASSERT_TRUE(scratch.LoadFromFile(path));
    TProject target;
    target.Title = QStringLiteral("Before");
    // Taken before the move, so that the checks below can show that a pointer to either image of
    // the target stays usable after its content is replaced.
    const QImage *mask = &target.Mask;
    const QImage *picture = &target.Picture;
    target.TakeContentFrom(scratch);
    EXPECT_EQ(&target.Mask, mask);
    EXPECT_EQ(&target.Picture, picture);
    EXPECT_TRUE(target.Loaded);
    EXPECT_TRUE(target.HasFile);
    EXPECT_EQ(target.FileName, path);
    EXPECT_EQ(target.Title, QStringLiteral("Taken"));
    EXPECT_EQ(target.Mask.pixel(3, 4) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(target.WaveParams[2].Ripple, 270);
    EXPECT_EQ(target.Weather.Kind, 2);
    EXPECT_EQ(SoundFileName(target.Sounds[0]), QStringLiteral("Owl.wav"));
    // The JPEG bytes travel with the picture: an unchanged picture is written back as read.
    EXPECT_TRUE(target.PictureUnchangedSinceLoad());

    // The source ends up as an empty project without a file name. A later Save() on it therefore
    // does nothing and cannot overwrite the file that now belongs to the target.
    EXPECT_FALSE(scratch.Loaded);
    EXPECT_FALSE(scratch.HasFile);
    EXPECT_TRUE(scratch.FileName.isEmpty());
    EXPECT_TRUE(scratch.Mask.isNull());
    EXPECT_EQ(scratch.GetSoundCount(), 0);
}

} // namespace
