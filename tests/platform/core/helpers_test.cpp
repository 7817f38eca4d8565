// Small shared helpers: text codec, rounding, paths, atomic save, private temp folder.
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Numeric.h"
#include "platform/core/Registry.h"
#include "platform/core/TextCodec.h"
#include "support/Sandbox.h"
#include "support/TextSamples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(TextCodec, EveryByteSurvivesARoundTrip)
{
    // The size goes to the constructor because the array starts and continues with NUL bytes,
    // which a plain C string could not carry.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    // Equality over all 256 values means no two bytes share a character and none turns into a
    // placeholder, so bytes read this way can be written back unchanged.
    EXPECT_EQ(kv::toAnsi(kv::fromAnsi(all)), all);
    // 0x80 and 0x96 are where Windows-1252 differs from Latin-1: they must give U+20AC and U+2013,
    // not control codes. 0xE9 is the same in both.
    EXPECT_EQ(kv::fromAnsi(QByteArray("\x80\x96\xe9")), QStringLiteral("\u20ac\u2013\u00e9"));
    // toAnsi loses what it cannot hold: U+4E2D has no Windows-1252 byte and becomes one '?', while
    // its neighbours stay. Text that must survive goes through to8Bit instead.
    EXPECT_EQ(kv::toAnsi(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
}

TEST(TextCodec, EightBitRuleWritesWindows1252WhenItFitsElseUtf8)
{
    // The samples pair a text with the exact bytes expected for it, so both directions are checked
    // against fixed bytes and not merely against each other.
    for (const kvtest::TextSample &s : kvtest::textSamples()) {
        EXPECT_EQ(kv::to8Bit(s.text), s.bytes) << s.name;
        EXPECT_EQ(kv::from8Bit(s.bytes), s.text) << s.name;
    }
    // The C1 codes Windows-1252 leaves unassigned still fit: they keep their byte.
    EXPECT_EQ(kv::to8Bit(QStringLiteral("\u0081\u008d")), QByteArray("\x81\x8d"));
}

TEST(TextCodec, OnlyWellFormedMultiByteUtf8ReadsAsUtf8)
{
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    // Each of these is read as Windows-1252, byte by byte.
    const Row windows1252[] = {
        {"overlong slash", "a\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"surrogate", "\xed\xa0\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"no such lead byte", "\xf5\x80\x80\x80"},
        {"sequence cut at the end", "ab\xc5"},
        {"lone continuation byte", "\x80" "abc"},
        {"UTF-8 followed by a stray byte", "\xc5\x81 \xe9"},
        {"ASCII only", "plain"},
    };
    // A single bad sequence decides for the whole string. In "\xc5\x81 \xe9" the first two bytes
    // are valid UTF-8 for U+0141, but the stray 0xE9 makes all four bytes read as Windows-1252.
    // The ASCII row is valid UTF-8 as well, yet has no multi-byte sequence, so the answer is still
    // false.
    for (const Row &r : windows1252) {
        EXPECT_FALSE(kv::isMultiByteUtf8(r.bytes.constData(), r.bytes.size())) << r.name;
        EXPECT_EQ(kv::from8Bit(r.bytes), kv::fromAnsi(r.bytes)) << r.name;
    }
    // F4 8F BF BF is U+10FFFF, the last code point there is. The row F4 90 80 80 above is the very
    // next value, so the two pin the upper limit from both sides.
    const QByteArray fourBytes("\xf4\x8f\xbf\xbf");
    EXPECT_TRUE(kv::isMultiByteUtf8(fourBytes.constData(), fourBytes.size()));
    EXPECT_EQ(kv::from8Bit(fourBytes), QString::fromUcs4(U"\U0010FFFF"));
}

TEST(TextCodec, EveryTextReadsBackExactlyAsAStringAndAsAFile)
{
    // These texts sit where the two encodings can be confused. U+00C3 U+00A9 fits Windows-1252 as
    // C3 A9, but those bytes would read back as the single letter U+00E9, so the writer has to
    // choose UTF-8 for it although it fits.
    const QString texts[] = {
        QStringLiteral("\uFEFF/p/lake.kvp"),
        QStringLiteral("\uFEFF"),
        QStringLiteral("\uFEFF\uFEFFx"),
        QStringLiteral("x\uFEFF"),
        QStringLiteral("\u00EF\u00BB\u00BFx"), // the mark's bytes, as Windows-1252 text
        QStringLiteral("\u00C3\u00A9"),         // Windows-1252 text whose bytes form UTF-8
        QStringLiteral("/p/\u00C3\u00A9t\u00E9 \u00C2\u00A0"),
        QStringLiteral("\u0081\u008D\u008F\u0090\u009D"),
        QStringView(u"a\0b", 3).toString(),
        QString::fromUtf8("wave \xf0\x9f\x8c\x8a"),
    };
    for (const QString &text : texts) {
        // Failures are shown as hex because several texts hold a NUL or invisible characters that
        // a plain message would hide.
        const std::string shown = text.toUtf8().toHex(' ').toStdString();
        // holds8Bit is the promise that the round trips below keep the text; it must be true here
        // and false for the lone surrogates at the end of the test.
        EXPECT_TRUE(kv::holds8Bit(text)) << shown;
        EXPECT_EQ(kv::from8Bit(kv::to8Bit(text)), text) << shown;
        EXPECT_EQ(kv::from8BitFile(kv::to8BitFile(text)), text) << shown;
        // A line break at the end is text like the rest: neither direction may trim it.
        EXPECT_EQ(kv::from8BitFile(kv::to8BitFile(text + QStringLiteral("\r\n"))), text + QStringLiteral("\r\n")) << shown;
    }
    // Text that fits Windows-1252 and does not look like UTF-8 keeps its bytes, and a
    // mark is written only before a text that starts with U+FEFF.
    EXPECT_EQ(kv::to8BitFile(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9"));
    // Reading a file drops one leading mark, so the writer puts an extra one in front of the
    // text's own U+FEFF. With a single mark the text would come back as "a". The literal is split
    // because 'a' is a hex digit and would be taken into the escape before it.
    EXPECT_EQ(kv::to8BitFile(QStringLiteral("\uFEFFa")), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"));
    // The string form adds no mark, since from8Bit takes none away; here U+FEFF is simply its
    // three UTF-8 bytes.
    EXPECT_EQ(kv::to8Bit(QStringLiteral("\uFEFFa")), QByteArray("\xEF\xBB\xBF" "a"));

    // Files as editors and earlier versions wrote them read as before: one mark at the
    // start of a file is no text, in front of UTF-8 or of Windows-1252 bytes.
    EXPECT_EQ(kv::from8BitFile(QByteArray("\xEF\xBB\xBF[CONFIG]")), QStringLiteral("[CONFIG]"));
    EXPECT_EQ(kv::from8BitFile(QByteArray("\xEF\xBB\xBF\xd0\x9c")), QStringLiteral("\u041c"));
    // The mark does not settle the encoding. It is removed first and the rest is judged alone: a
    // final 0xE9 is not well-formed UTF-8, so it reads as Windows-1252.
    EXPECT_EQ(kv::from8BitFile(QByteArray("\xEF\xBB\xBF" "caf\xe9")), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(kv::from8BitFile(QByteArray("caf\xe9")), QStringLiteral("caf\u00e9"));

    // A surrogate without its partner has no UTF-8 form, so such text cannot be written and read
    // back.
    EXPECT_FALSE(kv::holds8Bit(QStringView(u"a\xD800").toString()));
    EXPECT_FALSE(kv::holds8Bit(QStringView(u"\xDC00" u"a").toString()));
    // The last two units form a valid pair, but the first D800 is left alone, and one such unit is
    // enough to refuse the text.
    EXPECT_FALSE(kv::holds8Bit(QStringView(u"\xD800\xD800\xDC00").toString()));
}

TEST(Numeric, RoundHalfEvenAndMulDiv)
{
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2 again. 2.4999 and
    // 2.5001 are no ties and go to the nearest number.
    const std::pair<double, int> rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0},
                                             {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (auto [in, out] : rounds)
        EXPECT_EQ(kv::roundHalfEven(in), out) << in;
    // mulDiv rounds halves away from zero, unlike roundHalfEven: 5*1/2 = 2.5 gives 3 and -2.5
    // gives -3. The product may exceed an int as long as the result fits; a zero divisor, or a
    // result that does not fit such as 0x40000000*4, gives -1.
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
    // The folder part keeps its last separator, so dir + name is the path again, and the extension
    // keeps its dot, so stem + ext is the name. Only the last dot counts, and only within the
    // name: the dot in "a.b/" gives "lake" no extension.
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
    // The dot belongs to the folder, so the new extension is appended; cutting at the last dot of
    // the whole path would give "a.ini".
    EXPECT_EQ(kv::changeFileExt("a.b/c", ".ini"), "a.b/c.ini");
    EXPECT_EQ(kv::changeFileExt("x\\saver.scr", ".ini"), "x\\saver.ini");
    EXPECT_EQ(kv::safeFileName("..\\..\\etc/passwd"), "passwd");
    // Nothing usable is left of a last part that is only dots. The result is then empty, and a
    // caller has to expect that.
    EXPECT_EQ(kv::safeFileName("../.."), "");
}

TEST(FilePaths, SafeFileNameCannotLeaveOrHideInItsFolder)
{
    // Three steps show in these rows: what stands before the last separator or drive letter goes,
    // control characters go, and then leading dots go. Dots inside a name stay. A name ending in a
    // separator has no last part and gives an empty result.
    struct Row {
        QString name, safe;
    } rows[] = {
        {"Sunset.Lake.kvp", "Sunset.Lake.kvp"},
        {"/etc/x", "x"},
        {"../../evil.old", "evil.old"},
        {"C:\\a\\x", "x"},
        {"C:x.kvp", "x.kvp"},
        {"d:", ""},
        {".bashrc", "bashrc"},
        {"...hidden.kvp", "hidden.kvp"},
        {"a\tb\x01" "c\x7f" "\u0085d.kvp", "abcd.kvp"},
        {QString(QChar(0)) + "x", "x"},
        {"..", ""},
        {".", ""},
        {"dir/", ""},
        {"\u0141\u00f3d\u017a.kvp", "\u0141\u00f3d\u017a.kvp"}, // letters beyond Latin-1 stay
        {"ab:c.kvp", "ab:c.kvp"}, // only a drive letter goes
    };
    for (const Row &r : rows)
        EXPECT_EQ(kv::safeFileName(r.name), r.safe) << qPrintable(r.name);
}

TEST(AtomicSave, FailureLeavesTheOldContent)
{
    kvtest::Sandbox box;
    const QString file = box.writeFile("data.bin", "old content");
    // The callback fails after it has already written bytes, the case where writing straight into
    // the target would have destroyed the old content. Its exception must reach the caller
    // unchanged.
    EXPECT_THROW(kv::saveFileAtomically(file, [](QIODevice &dev) {
                     dev.write("half of the new");
                     throw kv::Error("disk full");
                 }),
                 kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("old content"));
    // The failed attempt must not block the next one: the same target is saved again, this time
    // from bytes already in memory.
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
    // lstat looks at the entry itself. With stat, a symbolic link to a private folder would pass
    // for the folder.
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(kv::tempDir(), dir); // stable

    // Someone plants a symbolic link where the private folder would be.
    const QString parent = box.path("shared");
    QDir().mkpath(parent);
    QDir().mkpath(box.path("elsewhere"));
    // KV_TEMP_DIR names the parent, not the private folder itself. It is read again at each call,
    // so the change takes effect although tempDir has already answered twice.
    qputenv("KV_TEMP_DIR", QFile::encodeName(parent));
    // This must be the very name tempDir builds below the parent, with the user id in it; under
    // another name the link would never be met.
    const QString planted = parent + QStringLiteral("/kelvara-%1").arg(getuid());
    ASSERT_TRUE(QFile::link(box.path("elsewhere"), planted));
    // The link leads to a real folder, so a check that followed it would succeed and private files
    // would land in "elsewhere".
    EXPECT_THROW(kv::tempDir(), kv::Error);

    // A loose mode on our own folder is tightened.
    QFile::remove(planted);
    // A real folder owned by this user takes the place of the link. That is the case tempDir may
    // repair instead of refusing.
    QDir().mkdir(planted);
    ::chmod(QFile::encodeName(planted).constData(), 0777);
    // Called for its effect on the mode; the lstat after it reads the result.
    kv::tempDir();
    ::lstat(QFile::encodeName(planted).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Registry, StoresValuesPerUser)
{
    kvtest::Sandbox box;
    // A value never written is reported as absent, not as an empty string.
    EXPECT_FALSE(kv::registryRead(kv::kDesktopKey, "TileWallpaper").has_value());
    kv::registryWrite(kv::kDesktopKey, "TileWallpaper", "0");
    // Value names are matched without regard to case. The fallback "?" makes an absent value fail
    // the comparison instead of throwing.
    EXPECT_EQ(kv::registryRead(kv::kDesktopKey, "tilewallpaper").value_or("?"), "0");
    // Folder names beyond Windows-1252 are kept.
    const QString folder = QStringLiteral("/home/ana/\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/");
    kv::registryWrite(kv::kCurrentVersionKey, "ProgramFilesDir", folder);
    EXPECT_EQ(kv::registryRead(kv::kCurrentVersionKey, "ProgramFilesDir").value_or("?"), folder);
    // Writing under another key must leave what was stored before, since both live in the same
    // store.
    EXPECT_EQ(kv::registryRead(kv::kDesktopKey, "TileWallpaper").value_or("?"), "0");
}

TEST(Registry, UnreadableStoreIsNeverReplaced)
{
    kvtest::Sandbox box;
    // A folder where the store should be: no read succeeds, for root neither.
    ASSERT_TRUE(QDir().mkpath(kv::registryFile()));
    // Reading treats an unreadable store like an absent value and does not throw; writing is
    // stricter, as the next step shows.
    EXPECT_FALSE(kv::registryRead(kv::kDesktopKey, "TileWallpaper").has_value());
    try {
        kv::registryWrite(kv::kDesktopKey, "TileWallpaper", "0");
        // FAIL records the failure and returns from the test; it throws no kv::Error, so the
        // handler below cannot swallow it.
        FAIL() << "an unreadable store must not be replaced";
    } catch (const kv::Error &e) {
        // Refused for what the read found, before any write is tried.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot read \"%1\"").arg(kv::registryFile())))
            << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(kv::registryFile()).isDir());
}

namespace {

// Environment variables changed for one test and put back after it.
class EnvScope {
public:
    ~EnvScope()
    {
        // Newest first, because one variable may be changed several times. The test below unsets,
        // sets and unsets XDG_RUNTIME_DIR; its oldest record, the true original, is applied last
        // and wins.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }
    void set(const char *name, const QString &value)
    {
        // Saved before the change, or the new value would be recorded as the old one.
        save(name);
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    struct Saved {
        QByteArray name;
        // Kept apart from the value because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing, and the two are restored differently.
        bool wasSet;
        QByteArray value;
    };
    void save(const char *name) { m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    std::vector<Saved> m_saved;
};

} // namespace

TEST(PrivateTempFolder, ServesAsTheRuntimeFolderWhenNoneIsSet)
{
    kvtest::Sandbox box;
    // Declared after the sandbox, so it is destroyed first: the variables are back before the
    // folders they point to are given up. This also holds when an ASSERT leaves the test early.
    EnvScope env;
    // Both variables must be out of the way, or the folder would not come from TMPDIR.
    env.unset("XDG_RUNTIME_DIR");
    env.unset("KV_TEMP_DIR");
    env.set("TMPDIR", box.path("tmp")); // the system temporary folder
    const QString dir = kv::tempDir();
    ASSERT_TRUE(dir.startsWith(box.path("tmp"))) << dir.toStdString();

    kv::provideRuntimeDir();
    // The variable is set without the final slash that tempDir returns, hence the slash added for
    // the comparison.
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/', dir);
    // The private folder stays the same folder, also for programs started from here.
    EXPECT_EQ(kv::tempDir(), dir);

    // A runtime folder of the user's own is kept.
    env.set("XDG_RUNTIME_DIR", box.path("run"));
    kv::provideRuntimeDir();
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), box.path("run"));

    // Without a usable private folder nothing is set.
    env.unset("XDG_RUNTIME_DIR");
    env.set("KV_TEMP_DIR", box.path("blocked"));
    // A plain file with the private folder's name makes the folder impossible to create, even for
    // root, which a folder without write permission would not.
    box.writeFile(QStringLiteral("blocked/kelvara-%1").arg(getuid()), "a file where the folder would be");
    // The call has to return normally here: an exception would end the test as a failure.
    kv::provideRuntimeDir();
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
}
