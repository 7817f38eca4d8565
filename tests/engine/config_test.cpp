// The shared settings file and the maker folders.
#include "engine/uConfig.h"
#include "platform/core/Error.h"
#include "platform/core/Registry.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>

// Exercises the settings object against real files in a sandbox folder: defaults, typed values,
// the ordered playlist and music list, refused text, and reads or writes that fail. The Sandbox
// comes first in a test because the default settings path resolves inside it, so a TConfig built
// earlier would look elsewhere. Setters change the object's own copy; UpdateFile carries that copy
// to disk, while Reload and ReloadCatalog bring the file's state back. The checks therefore
// compare either the getters or the exact bytes on disk. The folder lookups near the end use the
// sandbox's registry store in the same way.
TEST(Config, FreshMachineGivesTheDefaults)
{
    kvtest::Sandbox box;
    const TConfig c;
    EXPECT_EQ(c.GetDuration(), 60);
    EXPECT_EQ(c.GetSpeed(), 100);
    EXPECT_EQ(c.GetImageQuality(), 1);
    EXPECT_EQ(c.GetTransitionTime(), 2000);
    EXPECT_EQ(c.GetSoundVolume(), 80);
    EXPECT_TRUE(c.GetRandom());
    EXPECT_FALSE(c.GetSequential());
    EXPECT_FALSE(c.GetDirectX());
    EXPECT_FALSE(c.GetAutoWallpaper());
    EXPECT_TRUE(c.GetMusic());
    EXPECT_TRUE(c.GetMusicRandom());
    EXPECT_FALSE(c.GetProportional());
    EXPECT_TRUE(c.GetSound());
    EXPECT_TRUE(c.GetStretch());
    EXPECT_TRUE(c.GetTransitionEffect());
    EXPECT_EQ(c.GetRunFile(), QString());
    EXPECT_EQ(c.FileName(), box.path("Windows/Kelvara.ini"));
}

TEST(Config, TransitionTimeIsWrittenOnItsOwnLineUnderTheNewSpelling)
{
    kvtest::Sandbox box;
    // The key sits between two others so that the expected bytes show an in-place replacement: the
    // old spelling is matched without regard to case and its line rewritten, not a second line
    // added at the end. The save also closes the section with a blank line, which the input lacks.
    const QString file =
        box.writeFile("Windows/Kelvara.ini", "[CONFIG]\r\nDURATION=30\r\nTransitionTime=2000\r\nSOUND=0\r\n");
    TConfig c;
    c.SetTransitionTime(1500);
    EXPECT_EQ(c.GetTransitionTime(), 1500);
    c.UpdateFile();
    EXPECT_EQ(kvtest::Sandbox::readFile(file),
              QByteArray("[CONFIG]\r\nDURATION=30\r\nTransitiontime=1500\r\nSOUND=0\r\n\r\n"));
}

TEST(Config, TransitionEffects)
{
    kvtest::Sandbox box;
    TConfig c;
    const QString all = c.GetTransitionEffects();
    EXPECT_TRUE(all.startsWith("1,2,3,"));
    EXPECT_TRUE(all.endsWith(",168,169"));
    EXPECT_EQ(all.split(',').size(), 169);
    // "nil" stands for no choice made and reads back as the full list of 169 numbers, whereas an
    // empty string is a real choice of no effects and stays empty. Merging the two would turn
    // every effect back on for a user who had cleared them.
    c.SetTransitionEffects("nil");
    EXPECT_EQ(c.GetTransitionEffects(), all);
    c.SetTransitionEffects("");
    EXPECT_EQ(c.GetTransitionEffects(), QString());
    c.SetTransitionEffects("3,7");
    EXPECT_EQ(c.GetTransitionEffects(), "3,7");
}

TEST(Config, PlaylistOperations)
{
    kvtest::Sandbox box;
    TConfig c;
    // An empty path is dropped silently, without an exception and without leaving a nameless entry
    // in the list.
    c.AddToCatalog("");
    QStringList list;
    c.GetCatalog(list);
    EXPECT_TRUE(list.isEmpty());

    c.AddToCatalog("/p/b.kvp");
    c.AddToCatalog("/p/a.kvp");
    // The value gives the repeated add below something to clear; without it, the expected
    // "/p/b.kvp=" would hold even if adding left values alone.
    c.SetCatalogValue("/p/b.kvp", "0");
    c.AddToCatalog("/p/b.kvp"); // existing key keeps its place, value emptied
    c.GetCatalog(list);
    EXPECT_EQ(list, (QStringList{"/p/b.kvp=", "/p/a.kvp="}));
    // No run file has been set yet, so the getter falls back to the first playlist entry. That is
    // b, added first, which also shows that the list keeps insertion order and is not sorted.
    EXPECT_EQ(c.GetRunFile(), "/p/b.kvp");
    c.SetRunFile("/p/a.kvp");
    EXPECT_EQ(c.GetRunFile(), "/p/a.kvp");
    c.RemoveFromCatalog("/p/a.kvp");
    // The same list is passed again without clearing it: GetCatalog replaces the contents,
    // otherwise the earlier two entries would still be there.
    c.GetCatalog(list);
    EXPECT_EQ(list, QStringList{"/p/b.kvp="});
    c.ClearCatalog();
    EXPECT_EQ(c.GetRunFile(), QString()); // RUN is set but the playlist is empty
}

TEST(Config, MusicListAndUnsavedChanges)
{
    kvtest::Sandbox box;
    {
        TConfig c;
        c.SetMusicList({"/m/one.mp3", "/m/two.wav"});
        QStringList music;
        c.GetMusicList(music);
        EXPECT_EQ(music, (QStringList{"/m/one.mp3", "/m/two.wav"}));
        c.SetDuration(10);
        // freed without UpdateFile: nothing reaches the disk
    }
    // The inner scope has destroyed its object by now, so this shows that the destructor does not
    // save.
    EXPECT_FALSE(QFile::exists(TConfig::DefaultFileName()));
    TConfig a;
    TConfig b;
    a.SetDuration(15);
    a.UpdateFile();
    EXPECT_EQ(b.GetDuration(), 60); // b holds its own copy
    b.Reload();
    EXPECT_EQ(b.GetDuration(), 15);
}

TEST(Config, PathsDifferingInLetterCaseAreDifferentEntries)
{
    kvtest::Sandbox box;
    {
        TConfig c;
        c.AddToCatalog("/p/Lake.kvp");
        c.AddToCatalog("/p/lake.kvp");
        // This spelling is not in the list yet, and setting a value for an unknown path adds it at
        // the end. Hence the order Lake, lake, LAKE expected below, with "0" on the last and "1"
        // on the second alone.
        c.SetCatalogValue("/p/LAKE.kvp", "0");
        c.SetCatalogValue("/p/lake.kvp", "1");
        c.SetMusicList({"/m/Song.mp3", "/m/song.mp3"});
        c.SetDuration(30);
        c.UpdateFile();
    }
    // A second object reads the saved file, so the checks cover the trip through the disk and not
    // just the first object's memory.
    TConfig c;
    QStringList list;
    c.GetCatalog(list);
    EXPECT_EQ(list, (QStringList{"/p/Lake.kvp=", "/p/lake.kvp=1", "/p/LAKE.kvp=0"}));
    c.GetMusicList(list);
    EXPECT_EQ(list, (QStringList{"/m/Song.mp3", "/m/song.mp3"}));
    c.RemoveFromCatalog("/p/LAKE.kvp");
    c.RemoveFromCatalog("/P/Lake.kvp"); // no such entry
    c.GetCatalog(list);
    EXPECT_EQ(list, (QStringList{"/p/Lake.kvp=", "/p/lake.kvp=1"}));
    // The player settings stay case-blind.
    EXPECT_EQ(c.Ini().readInteger("config", "duration", 0), 30);
}

TEST(Config, PathsTheFileCannotHoldAreRefused)
{
    kvtest::Sandbox box;
    // Already laid out as a save leaves it, with CRLF and a blank line after each section, so
    // saving unchanged settings must compare equal byte for byte.
    const QByteArray before = "[CATALOG]\r\n/p/a.kvp=\r\n\r\n[MUSICLIST]\r\n/m/a.mp3=\r\n\r\n[CONFIG]\r\nSOUND=1\r\n\r\n";
    const QString file = box.writeFile("Windows/Kelvara.ini", before);
    // Written out raw, the line breaks in this path would start a new CONFIG section that switches
    // off random order and sound; the two getters at the end of the loop look for exactly that.
    const QString injected = "/p/x.kvp=\r\n[CONFIG]\r\nRANDOM=0\r\nSOUND=0\r\nRUN=/p/x.kvp";
    // An equals sign would split a path into key and value, a line break would start a new line,
    // and a leading bracket would read as a section header. The music case with two paths puts a
    // valid one first, so the whole list has to be checked before the old one is replaced.
    const std::function<void(TConfig &)> refused[] = {
        [](TConfig &c) { c.AddToCatalog("/p/a=b.kvp"); },
        [](TConfig &c) { c.AddToCatalog("/p/two\nlines.kvp"); },
        [&](TConfig &c) { c.AddToCatalog(injected); },
        [](TConfig &c) { c.AddToCatalog("[CONFIG]"); },
        [](TConfig &c) { c.SetCatalogValue("/p/a.kvp", "1\r\nSOUND=0"); },
        [](TConfig &c) { c.SetRunFile("/p/a.kvp\n[CATALOG]"); },
        [](TConfig &c) { c.SetMusicList({"/m/b.mp3", "/m/c=d.mp3"}); },
        [](TConfig &c) { c.SetMusicList({"/m/b.mp3\r"}); },
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        TConfig c;
        EXPECT_THROW(refused[i](c), kv::Error) << "case " << i;
        c.UpdateFile();
        EXPECT_EQ(kvtest::Sandbox::readFile(file), before) << "case " << i << ": nothing written";
        EXPECT_TRUE(c.GetSound());
        EXPECT_TRUE(c.GetRandom());
    }
}

TEST(Config, UnreadableSettingsFileKeepsThePlaylist)
{
    kvtest::Sandbox box;
    const QString file = TConfig::DefaultFileName();
    // A folder at the file's path: the read fails, for root too.
    ASSERT_TRUE(QDir().mkpath(file));
    // The constructor does not throw on a failed read; it keeps the message for ReadError and goes
    // on with defaults.
    TConfig c;
    EXPECT_FALSE(c.ReadError().isEmpty());
    EXPECT_EQ(c.GetDuration(), 60); // reads as an empty file
    c.AddToCatalog("/p/new.kvp");
    EXPECT_THROW(c.UpdateFile(), kv::Error);
    EXPECT_TRUE(QFileInfo(file).isDir());

    // The file is back (it was only out of reach a moment): the save made from a
    // reading that failed still refuses, and the playlist stays whole.
    ASSERT_TRUE(QDir(file).removeRecursively());
    const QByteArray playlist = "[CATALOG]\r\n/p/a.kvp=\r\n/p/b.kvp=0\r\n\r\n";
    box.writeFile("Windows/Kelvara.ini", playlist);
    EXPECT_THROW(c.UpdateFile(), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(file), playlist);
    // Reading again clears the remembered error, so the next save is accepted and keeps the two
    // entries from the file ahead of the new one.
    c.Reload();
    EXPECT_TRUE(c.ReadError().isEmpty());
    c.AddToCatalog("/p/new.kvp");
    c.UpdateFile();
    QStringList list;
    TConfig(file).GetCatalog(list);
    EXPECT_EQ(list, (QStringList{"/p/a.kvp=", "/p/b.kvp=0", "/p/new.kvp="}));
}

TEST(Config, JunkValuesReadAsDefaults)
{
    kvtest::Sandbox box;
    // Unparsable text falls back to the default, a dollar sign introduces hexadecimal ($78 is 7 *
    // 16 + 8 = 120), and a nonzero number such as 2 counts as true. Lowercase names and bare line
    // feeds are accepted too.
    box.writeFile("Windows/Kelvara.ini", "[config]\nduration=soon\nspeed=$78\nautowallpaper=maybe\nDirectX=2\n");
    const TConfig c;
    EXPECT_EQ(c.GetDuration(), 60);
    EXPECT_EQ(c.GetSpeed(), 120);
    EXPECT_FALSE(c.GetAutoWallpaper());
    EXPECT_TRUE(c.GetDirectX());
}

TEST(Config, UpdateFileRaisesWhenTheFileCannotBeWritten)
{
    // Root writes into any folder whatever its mode, so the obstacles are a folder
    // where the file should go and a file where its folder should go; each appears
    // after the settings were read.
    kvtest::Sandbox box;
    TConfig c(box.path("Windows/Kelvara.ini"));
    c.SetDuration(5);
    ASSERT_TRUE(QDir().mkpath(box.path("Windows/Kelvara.ini")));
    EXPECT_THROW(c.UpdateFile(), std::exception);
    EXPECT_TRUE(QFileInfo(box.path("Windows/Kelvara.ini")).isDir());

    TConfig d(box.path("Settings/Kelvara.ini"));
    d.SetDuration(5);
    box.writeFile("Settings", "a file, not a folder");
    EXPECT_THROW(d.UpdateFile(), std::exception);
    EXPECT_EQ(kvtest::Sandbox::readFile(box.path("Settings")), QByteArray("a file, not a folder"));
}

TEST(MakerFolders, ComeFromTheRegistryStoreOrTheDefaultRoot)
{
    kvtest::Sandbox box;
    EXPECT_EQ(GetProgramFilesDir(), box.path("Program Files/"));
    EXPECT_EQ(GetCommonDir(), box.path("Program Files/Quorvel/Common/"));
    EXPECT_EQ(GetProductDir(), box.path("Program Files/Quorvel/Kelvara/"));
    EXPECT_EQ(GetStudioDir(), box.path("Program Files/Quorvel/SylvarnStudio/"));
    // Stored without a trailing slash on purpose: the getter adds one, since callers append names
    // directly.
    kv::registryWrite(kv::kCurrentVersionKey, "ProgramFilesDir", box.path("PF"));
    EXPECT_EQ(GetProgramFilesDir(), box.path("PF/"));
    kv::registryWrite(kv::kCurrentVersionKey, "ProgramFilesDir", "");
    EXPECT_EQ(GetProgramFilesDir(), box.path("Program Files/")); // never empty
}

TEST(Config, ReloadCatalogReplacesOnlyThePlaylistWithTheFilesState)
{
    kvtest::Sandbox box;
    const QString file = TConfig::DefaultFileName();
    box.writeFile("Windows/Kelvara.ini", "[CATALOG]\r\n/p/a.kvp=1\r\n[CONFIG]\r\nDURATION=30\r\n");
    TConfig c;
    c.SetDuration(45);                    // unsaved, kept
    c.RemoveFromCatalog("/p/a.kvp");      // unsaved, replaced
    c.SetCatalogValue("/p/mine.kvp", "1"); // unsaved, replaced
    // Meanwhile another program adds an entry, a path beyond Windows-1252 included.
    TConfig other;
    other.SetCatalogValue(QStringLiteral("/p/\u6E56.kvp"), "0");
    other.SetCatalogValue("/p/Lake.kvp", "");
    other.SetCatalogValue("/p/lake.kvp", "1");
    other.UpdateFile();

    // The entry removed in memory returns with its value 1 and the unsaved one disappears, while
    // the duration stays 45 although the file says 30.
    c.ReloadCatalog();
    QStringList list;
    c.GetCatalog(list);
    EXPECT_EQ(list, (QStringList{"/p/a.kvp=1", QStringLiteral("/p/\u6E56.kvp=0"), "/p/Lake.kvp=", "/p/lake.kvp=1"}));
    EXPECT_EQ(c.GetDuration(), 45);

    // A settings file that cannot be read changes nothing.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // The throw comes before the list is touched, so the four entries of the previous reload
    // remain.
    EXPECT_THROW(c.ReloadCatalog(), kv::Error);
    c.GetCatalog(list);
    EXPECT_EQ(list.size(), 4);
    // A file that is gone has an empty playlist.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // An absent file is not a read failure, unlike the folder above: it simply yields an empty
    // playlist.
    c.ReloadCatalog();
    c.GetCatalog(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(c.GetDuration(), 45);
}
