// Playlist files (.kpl): the bytes written, reading them back, and rebuilding the
// playlist of the settings file from them.
#include "engine/uConfig.h"
#include "platform/core/Error.h"
#include "player/uPlaylistFile.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// Every row is checked twice, against exact bytes and by reading back, so a writer and a reader
// that share the same mistake still fail.
TEST(PlaylistFile, RoundTripKeepsOrderValuesAndPaths)
{
    kvtest::Sandbox box;
    struct Row {
        const char *what;
        QStringList entries;
        // In the UTF-8 row the literal is split before the d, because a hex escape swallows every
        // hex digit that follows it.
        QByteArray bytes;
    } rows[] = {
        {"enabled, disabled, empty values; blanks in paths",
         {"/pics/Sunset Lake.kvp=1", "/pics/my pics/b.kvp=0", "/pics/c.kvp=", " /pics/lead.kvp=2"},
         "/pics/Sunset Lake.kvp=1\r\n/pics/my pics/b.kvp=0\r\n/pics/c.kvp=\r\n /pics/lead.kvp=2\r\n"},
        {"Windows-1252 when it fits", {QStringLiteral("/pics/caf\u00E9.kvp=1")}, "/pics/caf\xE9.kvp=1\r\n"},
        {"UTF-8 for the whole file when one name does not fit",
         {QStringLiteral("/pics/caf\u00E9.kvp=1"), QStringLiteral("/pics/\u0141\u00F3d\u017A.kvp=0")},
         "/pics/caf\xC3\xA9.kvp=1\r\n/pics/\xC5\x81\xC3\xB3" "d\xC5\xBA.kvp=0\r\n"},
        {"an empty list", {}, ""},
    };
    // All rows save to the same name, so each save must replace the previous content; the empty
    // list has to leave zero bytes, not the rows before it.
    for (const Row &r : rows) {
        const QString file = box.path(QStringLiteral("list.kpl"));
        SavePlaylistFile(file, r.entries);
        EXPECT_EQ(kvtest::Sandbox::readFile(file), r.bytes) << r.what;
        EXPECT_EQ(LoadPlaylistFile(file), r.entries) << r.what;
    }
}

TEST(PlaylistFile, BlankLinesAndAnyLineEndAreRead)
{
    kvtest::Sandbox box;
    // Lines end here in CR LF, LF, a lone CR and, for the last one, nothing. The line of three
    // blanks is dropped, while an entry without = and one with two are kept as they stand.
    const QString file = box.writeFile(QStringLiteral("list.kpl"), "\r\n/a.kvp=1\r\n\r\n   \n/b.kvp=0\n/c.kvp\r/d=x=y");
    EXPECT_EQ(LoadPlaylistFile(file), (QStringList{"/a.kvp=1", "/b.kvp=0", "/c.kvp", "/d=x=y"}));
    // A missing file throws, which keeps it distinct from an empty list.
    EXPECT_THROW(LoadPlaylistFile(box.path(QStringLiteral("missing.kpl"))), kv::Error);
}

TEST(PlaylistFile, FailedSaveKeepsTheOldFile)
{
    kvtest::Sandbox box;
    const QString file = box.writeFile(QStringLiteral("list.kpl"), "/old.kvp=1\r\n");
    // A folder where the file should go, and a file whose folder is a file.
    ASSERT_TRUE(QDir().mkpath(box.path(QStringLiteral("taken.kpl"))));
    EXPECT_THROW(SavePlaylistFile(box.path(QStringLiteral("taken.kpl")), {"/a.kvp=1"}), kv::Error);
    EXPECT_TRUE(QFileInfo(box.path(QStringLiteral("taken.kpl"))).isDir());
    // The old list stands in as a folder here, so the save cannot succeed, and its bytes must be
    // unchanged afterwards.
    EXPECT_THROW(SavePlaylistFile(file + QStringLiteral("/inner.kpl"), {"/a.kvp=1"}), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("/old.kvp=1\r\n"));
}

TEST(PlaylistFile, EntriesRebuildTheCatalogInFileOrder)
{
    kvtest::Sandbox box;
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"),
                  "[CATALOG]\r\n/old/x.kvp=1\r\n/pics/b.kvp=1\r\n[CONFIG]\r\nDURATION=30\r\n");
    TConfig config;
    // Six entries give five lines: "=1" has no path and is dropped, and the bare path gains an =
    // with an empty value. A.kvp and a.kvp both stay, so paths differ by case, and /old/x.kvp is
    // gone because the list replaces the catalog.
    RebuildCatalog(config, {"/pics/b.kvp=0", "/pics/A.kvp=1", "/pics/a.kvp=", "/pics/eq.kvp=x=y", "=1", "/pics/bare.kvp"});
    QStringList lines;
    config.GetCatalog(lines);
    EXPECT_EQ(lines, (QStringList{"/pics/b.kvp=0", "/pics/A.kvp=1", "/pics/a.kvp=", "/pics/eq.kvp=x=y",
                                  "/pics/bare.kvp="}));
    EXPECT_EQ(config.GetDuration(), 30);

    // An entry the settings file cannot hold refuses the list; the catalog stays.
    EXPECT_THROW(RebuildCatalog(config, {"/pics/new.kvp=1", "[section=1"}), kv::Error);
    // The refused list began with a valid entry, so this shows that nothing was applied in part.
    config.GetCatalog(lines);
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("/pics/b.kvp=0"));
}

TEST(PlaylistFile, EdgeCharactersSurviveEverySaveThroughFileAndCatalog)
{
    // The first path of the list starts the file: a U+FEFF there used to be read back
    // as a byte-order mark, and each save lost one more entry.
    const QString firsts[] = {
        QStringLiteral("\uFEFF/pics/lake.kvp"),
        QStringLiteral("\uFEFF\uFEFF/pics/lake.kvp"),
        QStringLiteral("\u00EF\u00BB\u00BF/pics/lake.kvp"),
        QStringLiteral("/pics/\u00C3\u00A9t\u00E9.kvp"),
        QStringLiteral("/pics/\u0081 \u00A0x.kvp"),
    };
    kvtest::Sandbox box;
    const QString file = box.path(QStringLiteral("list.kpl"));
    for (const QString &first : firsts) {
        // Hex makes the invisible characters readable in a failure message.
        const std::string shown = first.toUtf8().toHex(' ').toStdString();
        const QStringList entries{first + "=1", QStringLiteral("\uFEFF/pics/b.kvp=0"), "/pics/c.kvp="};
        TConfig config;
        QStringList lines = entries;
        // Each round saves what the last one read back, so a loss that repeats per save would add
        // up.
        for (int save = 0; save < 3; ++save) {
            SavePlaylistFile(file, lines);
            RebuildCatalog(config, LoadPlaylistFile(file));
            config.UpdateFile();
            // A second TConfig built from the file name compares what reached the disk, not what
            // config still holds in memory.
            TConfig(config.FileName()).GetCatalog(lines);
            EXPECT_EQ(lines, entries) << shown << " save " << save;
        }
    }
}
