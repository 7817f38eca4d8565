// Small shared helpers: text codec, rounding, paths, atomic save, private temp folder.
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Numeric.h"
#include "platform/core/Registry.h"
#include "platform/core/TextCodec.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TextCodec, EveryByteSurvivesARoundTrip)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    EXPECT_EQ(kv::toAnsi(kv::fromAnsi(all)), all);
    EXPECT_EQ(kv::fromAnsi(QByteArray("\x80\x96\xe9")), QStringLiteral("\u20ac\u2013\u00e9"));
    EXPECT_EQ(kv::toAnsi(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
}

TEST(Numeric, RoundHalfEvenAndMulDiv)
{
    const std::pair<double, int> rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0},
                                             {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (auto [in, out] : rounds)
        EXPECT_EQ(kv::roundHalfEven(in), out) << in;
    struct Row {
        int a, b, c, expected;
    } rows[] = {{10, 3, 4, 8},   {5, 1, 2, 3},     {-5, 1, 2, -3}, {5, -1, 2, -3},
                {7, 1, 2, 4},    {1, 1, 3, 0},     {2, 1, 3, 1},   {100, 100, 0, -1},
                {0x40000000, 4, 1, -1}, {1920, 800, 1024, 1500}};
    for (const Row &r : rows)
        EXPECT_EQ(kv::mulDiv(r.a, r.b, r.c), r.expected) << r.a << "*" << r.b << "/" << r.c;
}

TEST(FilePaths, SplitsAtBothSeparators)
{
    struct Row {
        QString path, dir, name, ext, stem;
    } rows[] = {
        {"C:\\Program Files\\Quorvel\\lake.kvp", "C:\\Program Files\\Quorvel\\", "lake.kvp", ".kvp", "lake"},
        {"/home/u/a.b/lake", "/home/u/a.b/", "lake", "", "lake"},
        {"mixed/dir\\file.tar.gz", "mixed/dir\\", "file.tar.gz", ".gz", "file.tar"},
        {"bare.wav", "", "bare.wav", ".wav", "bare"},
        {"", "", "", "", ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(kv::extractFilePath(r.path), r.dir) << qPrintable(r.path);
        EXPECT_EQ(kv::extractFileName(r.path), r.name) << qPrintable(r.path);
        EXPECT_EQ(kv::extractFileExt(r.path), r.ext) << qPrintable(r.path);
        EXPECT_EQ(kv::fileNameStem(r.path), r.stem) << qPrintable(r.path);
    }
    EXPECT_EQ(kv::changeFileExt("a.b/c", ".ini"), "a.b/c.ini");
    EXPECT_EQ(kv::changeFileExt("x\\saver.scr", ".ini"), "x\\saver.ini");
    EXPECT_EQ(kv::safeFileName("..\\..\\etc/passwd"), "passwd");
    EXPECT_EQ(kv::safeFileName("../.."), "");
}

TEST(AtomicSave, FailureLeavesTheOldContent)
{
    kvtest::Sandbox box;
    const QString file = box.writeFile("data.bin", "old content");
    EXPECT_THROW(kv::saveFileAtomically(file, [](QIODevice &dev) {
                     dev.write("half of the new");
                     throw kv::Error("disk full");
                 }),
                 kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("old content"));
    kv::saveFileAtomically(file, QByteArray("new content"));
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("new content"));
    // no temporary files left behind
    EXPECT_EQ(QDir(box.root()).entryList(QDir::Files), QStringList{"data.bin"});
}

TEST(PrivateTempFolder, IsCreatedPrivateAndRefusesPlantedLinks)
{
    kvtest::Sandbox box;
    const QString dir = kv::tempDir();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(kv::tempDir(), dir); // stable

    // Someone plants a symbolic link where the private folder would be.
    const QString parent = box.path("shared");
    QDir().mkpath(parent);
    QDir().mkpath(box.path("elsewhere"));
    qputenv("KV_TEMP_DIR", QFile::encodeName(parent));
    const QString planted = parent + QStringLiteral("/kelvara-%1").arg(getuid());
    ASSERT_TRUE(QFile::link(box.path("elsewhere"), planted));
    EXPECT_THROW(kv::tempDir(), kv::Error);

    // A loose mode on our own folder is tightened.
    QFile::remove(planted);
    QDir().mkdir(planted);
    ::chmod(QFile::encodeName(planted).constData(), 0777);
    kv::tempDir();
    ::lstat(QFile::encodeName(planted).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Registry, StoresValuesPerUser)
{
    kvtest::Sandbox box;
    EXPECT_FALSE(kv::registryRead(kv::kDesktopKey, "TileWallpaper").has_value());
    kv::registryWrite(kv::kDesktopKey, "TileWallpaper", "0");
    EXPECT_EQ(kv::registryRead(kv::kDesktopKey, "tilewallpaper").value_or("?"), "0");
}
