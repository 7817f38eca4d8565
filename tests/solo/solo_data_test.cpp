// The data an exported copy carries: extracted into a private folder of its own,
// at most the project and eight sounds, the slots pointed at their files.
#include "SoloFixtures.h"

#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "solo/uSoloData.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Checks how an exported copy's appended container is unpacked into a scratch folder and how the
// project's sound slots are then pointed at the unpacked files. Tests build containers with the
// shared fixtures, sometimes damage their bytes, and compare what ExtractSoloData leaves on disk
// with the source files. Entries are numbered from 1 with the project first, so sound slot 0
// belongs to entry 2. A scratch object owns its folder and deletes it on Remove or destruction,
// which is why several tests look for leftovers after its scope ends.
struct SoloDataTest : ::testing::Test {
    kvtest::Sandbox box;
};

} // namespace

TEST_F(SoloDataTest, ExtractsWhatTheContainerHoldsAndNoMore)
{
    QStringList sounds;
    const QString project =
        kvtest::writeSoloProject(box, QStringLiteral("Lake"), {{0, 0, 0, 440}, {2, 5, 0, 660}}, sounds);
    QStringList twelve{project};
    // Each extra file has its own length and letter (10 bytes of 'a', 11 of 'b' and so on), so an
    // entry written under the wrong number would be noticed.
    for (int i = 0; i < 11; ++i)
        twelve << box.writeFile(QStringLiteral("src/extra%1.wav").arg(i), QByteArray(10 + i, char('a' + i)));

    struct Row {
        const char *what;
        QStringList entries;
        bool withSounds;
        // This is the number the container states, not the number of files written: the
        // twelve-entry row reports 12 but writes the project and eight sounds.
        int count;          // stated entry count
        int files;          // sound files written
    };
    const Row rows[] = {
        {"project and two sounds", {project, sounds[0], sounds[1]}, true, 3, 2},
        {"project and two sounds, project only asked", {project, sounds[0], sounds[1]}, false, 3, 0},
        {"project only", {project}, true, 1, 0},
        {"twelve entries", twelve, true, 12, 8},
    };
    for (const Row &r : rows) {
        const QString copy = kvtest::writeSoloCopy(box, box.path(QStringLiteral("Lake.scr")), r.entries);
        {
            // The inner scope destroys the scratch object before the leftover check that follows
            // it.
            TSoloScratch scratch;
            ASSERT_TRUE(scratch.Folder().startsWith(box.path(QStringLiteral("tmp/")))) << r.what;
            // Starting at -1, a value no container states, shows that the call really sets the
            // count.
            int count = -1;
            ASSERT_EQ(ExtractSoloData(copy, scratch, r.withSounds, count), TSoloExtract::Done) << r.what;
            EXPECT_EQ(count, r.count) << r.what;
            EXPECT_EQ(kvtest::Sandbox::readFile(scratch.ProjectPath()), kvtest::Sandbox::readFile(project)) << r.what;
            int written = 0;
            for (int entry = 2; entry <= 12; ++entry)
                if (QFile::exists(scratch.SoundPath(entry))) {
                    ++written;
                    // File numbers start at 1 and the list at 0, so ~KVSnd2.wav is compared with
                    // entries[1].
                    EXPECT_EQ(kvtest::Sandbox::readFile(scratch.SoundPath(entry)),
                              kvtest::Sandbox::readFile(r.entries[entry - 1]))
                        << r.what << " entry " << entry;
                }
            EXPECT_EQ(written, r.files) << r.what;
            // Entry 10 would be the ninth sound, the first one past the limit of eight.
            EXPECT_FALSE(QFile::exists(scratch.SoundPath(10))) << r.what;
        }
        EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << r.what;
    }
}

TEST_F(SoloDataTest, NoContainerAndDamagedContainerWriteNothing)
{
    const QString plain = box.writeFile(QStringLiteral("Plain.scr"), QByteArray(2000, 'x'));
    QStringList sounds;
    const QString project = kvtest::writeSoloProject(box, QStringLiteral("Lake"), {{}}, sounds);
    const QString good = kvtest::writeSoloCopy(box, box.path(QStringLiteral("Good.scr")), {project, sounds[0]});
    // The second entry claims more bytes than the file holds.
    QByteArray bytes = kvtest::Sandbox::readFile(good);
    // The last entry is a 4-byte size followed by the sound's data, so stepping back over both
    // finds where the size begins.
    const qsizetype secondSize = bytes.size() - QFileInfo(sounds[0]).size() - 4;
    // Offset 3 is the top byte of the little-endian size, so 0x40 there adds a claim of about 1
    // GB.
    bytes[secondSize + 3] = char(0x40);
    const QString damaged = box.writeFile(QStringLiteral("Damaged.scr"), bytes);
    // A count of more entries than the rest of the file can hold.
    QByteArray counted = kvtest::Sandbox::readFile(good);
    // The entry count directly follows the marker. Changing its top byte turns 2 into 1073741826.
    const qsizetype countAt = counted.indexOf(ContainerMarker()) + kContainerMarkerSize;
    counted[countAt + 3] = char(0x40);
    const QString overCounted = box.writeFile(QStringLiteral("Counted.scr"), counted);
    {
        // One scratch folder serves all the refusals, so a file left by any of them would also
        // show up in the later checks.
        TSoloScratch scratch;
        int count = -1;
        EXPECT_EQ(ExtractSoloData(plain, scratch, true, count), TSoloExtract::NoContainer);
        EXPECT_EQ(count, 0);
        // A bad count is found whatever is read; a bad size of a sound entry when the
        // sounds are read.
        const std::pair<QString, bool> refused[] = {{damaged, true}, {overCounted, true}, {overCounted, false}};
        for (const auto &[file, withSounds] : refused) {
            try {
                ExtractSoloData(file, scratch, withSounds, count);
                // Reached when nothing was thrown; it records the failure and lets the remaining
                // rows run.
                ADD_FAILURE() << file.toStdString() << " was not refused as damaged";
            } catch (const kv::Error &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("is damaged"))) << e.message().toStdString();
            }
            // In the file with the bad sound size the project entry itself is intact, yet it must
            // not be left behind either.
            EXPECT_FALSE(QFile::exists(scratch.ProjectPath()));
            EXPECT_FALSE(QFile::exists(scratch.SoundPath(2)));
        }
    }
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
}

TEST_F(SoloDataTest, TwoScratchFoldersNeverShareFiles)
{
    TSoloScratch a, b;
    EXPECT_NE(a.Folder(), b.Folder());
    EXPECT_TRUE(a.ProjectPath().endsWith(QStringLiteral("/~KVTemp.KVP")));
    EXPECT_TRUE(a.SoundPath(2).endsWith(QStringLiteral("/~KVSnd2.wav")));
    EXPECT_TRUE(a.SoundPath(9).endsWith(QStringLiteral("/~KVSnd9.wav")));
    // The path is kept in a local variable so that it can still be checked after Remove.
    const QString first = a.Folder();
    a.Remove();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(b.Folder()));
    // One folder remains, the one b still owns until the end of the test.
    EXPECT_EQ(kvtest::allSoloScratch(box).size(), 1);
}

TEST_F(SoloDataTest, SlotsTakeTheirOwnEntryOrLoseTheirName)
{
    TSoloScratch scratch;
    TProject p;
    for (int i = 0; i < 4; ++i)
        SetSoundFileName(p.Sounds[size_t(i)], QStringLiteral("C:\\Sounds\\s%1.wav").arg(i));
    // A container of the project and two sounds for four used slots.
    AssignSlotFiles(p, scratch, 3);
    // Slot i takes entry i + 2 if the count reaches that far. With a count of 3, slots 0 and 1 get
    // entries 2 and 3, while slots 2 and 3 would need 4 and 5 and lose their names. Nothing was
    // extracted here, so the assignment goes by the count and not by files on disk.
    EXPECT_EQ(SoundFileName(p.Sounds[0]), scratch.SoundPath(2));
    EXPECT_EQ(SoundFileName(p.Sounds[1]), scratch.SoundPath(3));
    EXPECT_EQ(SoundFileName(p.Sounds[2]), QString());
    EXPECT_EQ(SoundFileName(p.Sounds[3]), QString());
    EXPECT_EQ(p.GetSoundCount(), 2);

    TProject q;
    SetSoundFileName(q.Sounds[0], QStringLiteral("a.wav"));
    // A count of 1 means the project alone, so even the first slot is cleared and does not keep a
    // path from the author's machine.
    AssignSlotFiles(q, scratch, 1);
    EXPECT_EQ(q.GetSoundCount(), 0);
}
