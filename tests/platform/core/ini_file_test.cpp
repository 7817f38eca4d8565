// The in-memory ini file against the kinds of files found in the wild.
#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Error.h"
#include "support/Sandbox.h"
#include "support/TextSamples.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using kv::IniFile;

namespace {

IniFile parsed(const QByteArray &text)
{
    // No file name is given, so nothing is read from or written to disk.
    IniFile ini;
    ini.parse(text);
    return ini;
}

} // namespace

TEST(IniFile, ReadsWhatRealFilesHold)
{
    struct Row {
        const char *name;
        QByteArray text;
        QString section, key, expected;
    };
    // Each row is one habit of real files. The first '=' ends the key, so "url=a=b=c" has the
    // value "a=b=c"; sections of the same name act as one; lines before the first section belong
    // to none.
    const Row rows[] = {
        {"plain", "[CONFIG]\r\nDURATION=30\r\n", "CONFIG", "DURATION", "30"},
        {"section case", "[config]\nDuration=30\n", "CONFIG", "DURATION", "30"},
        {"CR-only lines", "[A]\rx=1\ry=2\r[B]\rz=3\r", "B", "z", "3"},
        {"mixed endings", "[A]\r\nx=1\ny=2\rz=3", "a", "Z", "3"},
        {"blanks trimmed", "[ A ]\n  key  =  some value  \n", "A", "key", "some value"},
        {"duplicate key: first wins", "[A]\nk=first\nk=second\n", "A", "K", "first"},
        {"duplicate section merges", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", "z", "3"},
        {"value holding =", "[A]\nurl=a=b=c\n", "A", "url", "a=b=c"},
        {"empty value", "[CATALOG]\nC:\\Files\\lake.kvp=\n", "CATALOG", "c:\\files\\LAKE.kvp", ""},
        {"backslashes and slashes are plain", "[A]\nC:/x\\y=1\n", "A", "c:/X\\y", "1"},
        {"8-bit text", "[A]\nt=caf\xe9 \x80 \x96\n", "A", "t", QStringLiteral("caf\u00e9 \u20ac \u2013")},
        {"no section: ignored", "x=1\n[A]\ny=2\n", "A", "x", "missing"},
        {"comment line kept out of keys", "[A]\n;x=1\n", "A", ";x", "missing"},
    };
    for (const Row &r : rows) {
        const IniFile ini = parsed(r.text);
        // The default tells an absent key from an empty one: the "empty value" row must give an
        // empty string, not "missing".
        EXPECT_EQ(ini.readString(r.section, r.key, QStringLiteral("missing")), r.expected) << r.name;
    }
}

TEST(IniFile, IntegersAndBooleansFollowThePlatformRules)
{
    // Hex is accepted as $1F or 0x20, with a sign in front if needed, and blanks around a number
    // are ignored. $FFFFFFFF fills 32 bits and becomes -1, while the decimal 99999999999 does not
    // fit and counts as no number.
    const IniFile ini = parsed("[N]\n"
                               "dec=42\nneg=-7\nhex=$1F\nhexneg=-$10\nhexc=0x20\nbig=$FFFFFFFF\n"
                               "junk=12abc\nempty=\nfloat=1.5\nspace= 8 \nhuge=99999999999\n"
                               "b0=0\nb1=1\nb5=5\nbjunk=yes\n");
    struct Row {
        const char *key;
        int expected;
    } rows[] = {{"dec", 42}, {"neg", -7},   {"hex", 31},    {"hexneg", -16}, {"hexc", 32},
                {"big", -1}, {"junk", 99},  {"empty", 99},  {"float", 99},   {"space", 8},
                {"huge", 99}, {"missing", 99}};
    // The default 99 is none of the stored numbers, so it shows when a text was refused. "12abc"
    // gives 99 and not 12: a number is taken whole or not at all.
    for (const auto &r : rows)
        EXPECT_EQ(ini.readInteger("N", r.key, 99), r.expected) << r.key;
    EXPECT_FALSE(ini.readBool("N", "b0", true));
    EXPECT_TRUE(ini.readBool("N", "b1", false));
    // Booleans are integers underneath: what is not zero is true.
    EXPECT_TRUE(ini.readBool("N", "b5", false));
    // "yes" is no integer, so the default decides. Asking with both defaults shows that the text
    // itself has no say.
    EXPECT_FALSE(ini.readBool("N", "bjunk", false));
    EXPECT_TRUE(ini.readBool("N", "bjunk", true));
}

TEST(IniFile, RewrittenKeyKeepsItsLineUnderTheNewSpelling)
{
    IniFile ini = parsed("[CONFIG]\nDURATION=60\nTransitionTime=2000\nSOUND=1\n");
    // Found without regard to case, the line keeps its place between DURATION and SOUND but takes
    // the caller's spelling as well as the new value.
    ini.writeInteger("config", "Transitiontime", 1500);
    ini.writeBool("CONFIG", "NEWKEY", true);
    // The input had bare LF endings. Output uses CR LF throughout and closes each section with a
    // blank line; a new key goes to the end of its section, and true is stored as 1.
    EXPECT_EQ(ini.serialize(),
              QByteArray("[CONFIG]\r\nDURATION=60\r\nTransitiontime=1500\r\nSOUND=1\r\nNEWKEY=1\r\n\r\n"));
}

TEST(IniFile, SectionsKeepFileOrderAndEditsWork)
{
    IniFile ini = parsed("[CATALOG]\nb.kvp=\na.kvp=1\n[MUSICLIST]\nm.mp3=\n[CONFIG]\nRUN=x\n");
    EXPECT_EQ(ini.sections(), (QStringList{"CATALOG", "MUSICLIST", "CONFIG"}));
    EXPECT_EQ(ini.readSection("catalog"), (QStringList{"b.kvp", "a.kvp"}));
    // The values come as whole "key=value" lines, so an empty value still shows its '='.
    EXPECT_EQ(ini.readSectionValues("CATALOG"), (QStringList{"b.kvp=", "a.kvp=1"}));
    ini.deleteKey("CATALOG", "B.KVP");
    // The section goes with its header and keys; the sections around it close up and keep their
    // order.
    ini.eraseSection("musiclist");
    // Writing to a section that does not exist creates it at the end.
    ini.writeString("NEW", "k", "v");
    EXPECT_EQ(ini.serialize(), QByteArray("[CATALOG]\r\na.kvp=1\r\n\r\n[CONFIG]\r\nRUN=x\r\n\r\n[NEW]\r\nk=v\r\n\r\n"));
    EXPECT_FALSE(ini.valueExists("CATALOG", "b.kvp"));
    EXPECT_TRUE(ini.valueExists("catalog", "A.KVP"));
}

TEST(IniFile, LongValuesAnd8BitTextSurviveASaveAndReload)
{
    kvtest::Sandbox box;
    const QString file = box.path("long.ini");
    const QString longValue(100000, u'x');
    // The accent, the long dash and the euro sign all fit Windows-1252, so the file must hold
    // their single-byte forms, as checked on the raw bytes below.
    const QString accented = QStringLiteral("Lac \u00e0 l'aube \u2014 \u20ac5");
    {
        IniFile ini(file);
        ini.writeString("A", "long", longValue);
        ini.writeString("A", "text", accented);
        ini.updateFile();
    }
    const QByteArray raw = kvtest::Sandbox::readFile(file);
    EXPECT_TRUE(raw.contains(kv::toAnsi(accented)));
    // Fails if the key "text" starts a line after a bare LF and nowhere after CR LF, so the saved
    // line endings are checked without comparing the long file as a whole.
    EXPECT_FALSE(raw.contains('\n' + QByteArray("text")) && !raw.contains("\r\ntext"));
    IniFile back(file);
    EXPECT_EQ(back.readString("a", "LONG", {}), longValue);
    EXPECT_EQ(back.readString("a", "text", {}), accented);
}

TEST(IniFile, MissingFileIsEmptyAndUnwritableFolderRaises)
{
    kvtest::Sandbox box;
    // Opening a path that does not exist is no error; the object starts empty and can be edited.
    // The trouble shows only when updateFile has to write.
    IniFile ini(box.path("nothing/here.ini"));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("A", "k", "v");
    EXPECT_THROW(ini.updateFile(), std::exception); // the folder does not exist
}

TEST(IniFile, EightBitTextBeyondWindows1252SurvivesAsKeyAndValue)
{
    kvtest::Sandbox box;
    const QString file = box.path("text.ini");
    for (const kvtest::TextSample &t : kvtest::textSamples()) {
        {
            IniFile ini(file);
            // The samples share one file, so what the previous round saved has to be dropped
            // first.
            ini.clear();
            // Keys are compared exactly here, as the catalogue's file names need. The setting can
            // be made before the section exists.
            ini.setExactKeys("CATALOG");
            // The same text serves as key and value, so both sides of the '=' are checked at once.
            ini.writeString("CATALOG", t.text, t.text);
            ini.updateFile();
        }
        // The whole file takes one encoding: Windows-1252 when everything fits.
        EXPECT_EQ(kvtest::Sandbox::readFile(file), "[CATALOG]\r\n" + t.bytes + '=' + t.bytes + "\r\n\r\n") << t.name;
        IniFile back(file);
        EXPECT_EQ(back.readSection("CATALOG"), QStringList{t.text}) << t.name;
        EXPECT_EQ(back.readString("CATALOG", t.text, {}), t.text) << t.name;
    }
}

TEST(IniFile, EncodingIsDecidedForTheWholeFile)
{
    // One value beyond Windows-1252 makes the whole file UTF-8, accents elsewhere too.
    IniFile mixed;
    // This value alone would be written as Windows-1252, with one byte for the accent. The next
    // one has letters outside that set and so changes the bytes of this one too: C3 A9 instead of
    // E9.
    mixed.writeString("A", "cafe", QStringLiteral("caf\u00e9"));
    mixed.writeString("A", "city", QStringLiteral("\u0141\u00f3d\u017a"));
    const QByteArray utf8 = "[A]\r\ncafe=caf\xc3\xa9\r\ncity=\xc5\x81\xc3\xb3" "d\xc5\xba\r\n\r\n";
    EXPECT_EQ(mixed.serialize(), utf8);
    EXPECT_EQ(parsed(utf8).readString("A", "cafe", {}), QStringLiteral("caf\u00e9"));

    // A file the original programs wrote reads as Windows-1252 and is written back
    // byte for byte, even where a part of it looks like UTF-8.
    const QByteArray original = "[CATALOG]\r\nC:\\Bilder\\Caf\xe9.kvp=\r\nC:\\\xc3\xa9t\xe9.kvp=1\r\n\r\n";
    // The lone 0xE9 bytes are not well-formed UTF-8, so the whole file is Windows-1252. The C3 A9
    // in the second key then stands for two characters, although by itself it would be one UTF-8
    // letter.
    const IniFile old = parsed(original);
    EXPECT_EQ(old.readSection("CATALOG"),
              (QStringList{QStringLiteral("C:\\Bilder\\Caf\u00e9.kvp"), QStringLiteral("C:\\\u00c3\u00a9t\u00e9.kvp")}));
    EXPECT_EQ(old.serialize(), original);
}

TEST(IniFile, RefusesKeysAndValuesTheFormatCannotHold)
{
    struct Row {
        const char *name;
        QString key, value;
    };
    // Each row would come back as something else. "/music/a=b.mp3" would be split at its first '='
    // into the key "/music/a"; "[x" with the value "]" gives the line "[x=]", which has the form
    // of a section header; a line break would start a new line, even a new section.
    const Row rows[] = {
        {"'=' in the key", "/music/a=b.mp3", ""},
        {"LF in the key", "/p/a.kvp\n[CONFIG]", ""},
        {"CR in the key", "/p/a\r.kvp", ""},
        {"CR LF in the key", "/p/a.kvp\r\nRUN", ""},
        {"line break ending the key", "/p/a.kvp\n", ""},
        {"empty key", "", "1"},
        {"blank key", "   ", "1"},
        {"key read back as a section", "[CONFIG]", ""},
        {"key starting with '['", "[x", "]"},
        {"key read back as a comment", ";x", "1"},
        {"LF in the value", "RUN", "/p/a.kvp\nSOUND=0"},
        {"CR in the value", "RUN", "a\rb"},
        {"line break ending the value", "RUN", "/p/a.kvp\r\n"},
    };
    const QByteArray before = "; hand-made\r\n[CONFIG]\r\nSOUND=1\r\n\r\n";
    for (const Row &r : rows) {
        IniFile ini = parsed(before);
        // CONFIG exists and CATALOG does not. The second call shows that a refusal comes before
        // the section is created, or an empty header would be left behind.
        EXPECT_THROW(ini.writeString("CONFIG", r.key, r.value), kv::Error) << r.name;
        EXPECT_THROW(ini.writeString("CATALOG", r.key, r.value), kv::Error) << r.name;
        EXPECT_EQ(ini.serialize(), before) << r.name << ": nothing written";
    }
    // A section name is held to the same rule: a line break in it would split the header.
    IniFile ini;
    EXPECT_THROW(ini.writeString("A\nB", "k", "v"), kv::Error);
    EXPECT_TRUE(ini.sections().isEmpty());
    // What the format can hold still goes in: '=' and ';' inside a value, '[' inside a key.
    ini.writeString("A", "a[1]", "x=y;z");
    EXPECT_EQ(parsed(ini.serialize()).readString("A", "a[1]", {}), "x=y;z");
}

TEST(IniFile, UnreadableFileIsNeverReplaced)
{
    kvtest::Sandbox box;
    const QString file = box.path("Kelvara.ini");
    // A folder where the file should be: the read fails, for root too.
    ASSERT_TRUE(QDir().mkpath(file));
    // The constructor does not throw when the read fails. It keeps the reason in readError, and
    // the object can still be edited in memory.
    IniFile ini(file);
    EXPECT_TRUE(ini.readError().startsWith(QStringLiteral("Cannot read \"%1\"").arg(file)));
    ini.writeString("CATALOG", "/p/new.kvp", "");

    // Whatever is there by the time of the save, it was not read: it must stay.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // A readable file now stands at the path, but the object holds only its own new key. Saving
    // would wipe out both entries.
    const QByteArray playlist = "[CATALOG]\r\n/p/a.kvp=\r\n/p/b.kvp=\r\n\r\n";
    box.writeFile("Kelvara.ini", playlist);
    try {
        ini.updateFile();
        FAIL() << "a file that was not read must not be replaced";
    } catch (const kv::Error &e) {
        // The refusal repeats the reason recorded at the read, though the path could be read by
        // now: what counts is whether this object ever read it.
        EXPECT_TRUE(e.message().startsWith(ini.readError())) << e.message().toStdString();
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(file), playlist);

    // Read afresh, the file is edited as usual.
    ini.reload();
    // A successful reload clears the error, and with it the block on saving.
    EXPECT_TRUE(ini.readError().isEmpty());
    ini.writeString("CATALOG", "/p/new.kvp", "");
    ini.updateFile();
    // A new object reads the file from disk, so this checks what was saved and not what is in
    // memory. The new key comes after the two existing ones.
    EXPECT_EQ(IniFile(file).readSection("CATALOG"), (QStringList{"/p/a.kvp", "/p/b.kvp", "/p/new.kvp"}));
    // A missing file is no read error: it is simply created.
    IniFile fresh(box.path("new.ini"));
    EXPECT_TRUE(fresh.readError().isEmpty());
    fresh.writeString("A", "k", "v");
    // Absent and unreadable are kept apart: an absent file has no content to lose, so saving is
    // allowed.
    EXPECT_NO_THROW(fresh.updateFile());
}

TEST(IniFile, ByteOrderMarkLeadingLinesAndCommentsKeepTheirPlace)
{
    // An editor's byte-order mark does not hide the first section, in either encoding.
    const IniFile ascii = parsed("\xEF\xBB\xBF[CONFIG]\r\nDURATION=30\r\n");
    // The default 60 differs from the stored 30. If the mark stayed in front of '[', the line
    // would be no header and 60 would come back.
    EXPECT_EQ(ascii.readInteger("CONFIG", "DURATION", 60), 30);
    const IniFile utf8 = parsed("\xEF\xBB\xBF[CATALOG]\r\n/home/ana/\xd0\x9c\xd1\x83.kvp=\r\n");
    EXPECT_EQ(utf8.readSection("CATALOG"), QStringList{QStringLiteral("/home/ana/\u041c\u0443.kvp")});

    // Text before the first section and comment lines stay where they stood; the mark
    // is not written back.
    IniFile ini = parsed("\xEF\xBB\xBF; Kelvara settings\r\nwritten by hand\r\n"
                         "[CONFIG]\r\n; speed in percent\r\nSPEED=100\r\nnot a key\r\n[CATALOG]\r\n/p/a.kvp=\r\n");
    // The rewritten value stays below its own comment line.
    ini.writeInteger("CONFIG", "SPEED", 120);
    // A new key goes after the last line of its section, here the line "not a key", and before the
    // blank line that closes the section.
    ini.writeInteger("CONFIG", "DURATION", 30);
    ini.writeString("CATALOG", "/p/b.kvp", "");
    EXPECT_EQ(ini.serialize(), QByteArray("; Kelvara settings\r\nwritten by hand\r\n"
                                          "[CONFIG]\r\n; speed in percent\r\nSPEED=120\r\nnot a key\r\nDURATION=30\r\n\r\n"
                                          "[CATALOG]\r\n/p/a.kvp=\r\n/p/b.kvp=\r\n\r\n"));
    // A comment line is kept for writing but must not answer as a key, even when asked for by its
    // full text.
    EXPECT_FALSE(ini.valueExists("CONFIG", "; speed in percent"));
}

TEST(IniFile, ExactKeysOnlyInTheSectionsAskedFor)
{
    IniFile ini = parsed("[CATALOG]\n/p/Lake.kvp=\n[CONFIG]\nSound=1\n");
    // The section name is matched without regard to case; only the keys inside it become exact. It
    // works on a section that has already been read.
    ini.setExactKeys("catalog");
    ini.writeString("CATALOG", "/p/lake.kvp", "0");
    ini.writeString("CONFIG", "SOUND", "0");
    // The two paths differ only in case and may be two files, so they stay separate lines. In
    // CONFIG the same kind of write replaces the line and its spelling.
    EXPECT_EQ(ini.readSectionValues("CATALOG"), (QStringList{"/p/Lake.kvp=", "/p/lake.kvp=0"}));
    EXPECT_EQ(ini.readSectionValues("CONFIG"), QStringList{"SOUND=0"});
    EXPECT_FALSE(ini.valueExists("CATALOG", "/P/LAKE.KVP"));
    // Only the exact spelling is deleted; its near twin stays.
    ini.deleteKey("CATALOG", "/p/Lake.kvp");
    EXPECT_EQ(ini.readSection("catalog"), QStringList{"/p/lake.kvp"});
}

TEST(IniFile, EveryLineReadsBackAsWritten)
{
    // Texts at the edges of the 8-bit rule, as a leading line (the file's very first
    // bytes), as a key and as a value; each must come back exactly after a save and a
    // reload, and an untouched file must be written back byte for byte.
    const QString edges[] = {
        QStringLiteral("\uFEFF/p/lake.kvp"),       // read back as a byte-order mark before
        QStringLiteral("\uFEFF\uFEFF/p/lake.kvp"),
        QStringLiteral("\u00EF\u00BB\u00BF/p/lake.kvp"), // the mark's bytes in Windows-1252
        QStringLiteral("/p/\u00C3\u00A9t\u00E9.kvp"),    // Windows-1252 text shaped like UTF-8
        QStringLiteral("/p/\u00C3\u00A9.kvp"),
        QStringLiteral("/p/a\uFEFFb.kvp"),
        QStringLiteral("/p/\u0081\u008D\u00A0x.kvp"),
        QString::fromUtf8("/p/wave \xf0\x9f\x8c\x8a.kvp"),
    };
    kvtest::Sandbox box;
    const QString file = box.path("Kelvara.ini");
    for (const QString &text : edges) {
        const QString shown = QString::fromLatin1(text.toUtf8().toHex(' '));
        IniFile ini;
        ini.setFileName(file);
        // The text becomes the very first bytes of the file, where a U+FEFF could be taken for a
        // byte-order mark.
        ini.parse(kv::to8BitFile(text + QStringLiteral("\r\n[CATALOG]\r\n")));
        ini.setExactKeys("CATALOG");
        ini.writeString("CATALOG", text, "1");
        // The value goes into a section of its own, where keys are still matched without regard to
        // case.
        ini.writeString("CONFIG", "RUN", text);
        ini.updateFile();
        const QByteArray written = kvtest::Sandbox::readFile(file);

        IniFile back(file);
        // The exact-key setting belongs to the object and is not stored in the file, so each new
        // object has to be told again.
        back.setExactKeys("CATALOG");
        EXPECT_EQ(back.readSection("CATALOG"), QStringList{text}) << shown.toStdString();
        EXPECT_EQ(back.readString("CONFIG", "RUN", {}), text) << shown.toStdString();
        // Reading and writing without an edit must give the same bytes. Otherwise each save would
        // alter the file a little more.
        EXPECT_EQ(back.serialize(), written) << shown.toStdString();
        back.updateFile();
        EXPECT_EQ(IniFile(file).serialize(), written) << shown.toStdString() << ": a second save changes nothing";
    }
}

TEST(IniFile, RefusesKeysItWouldReadBackChanged)
{
    // Blanks around a key are trimmed on reading, and the no-break space U+00A0 counts as one, so
    // such a path would come back shorter and name another file. Lone surrogates have no 8-bit
    // form at all.
    const QString keys[] = {
        QStringLiteral("/p/lake.kvp "), QStringLiteral(" /p/lake.kvp"), QStringLiteral("/p/lake.kvp\t"),
        QStringLiteral("/p/lake.kvp\u00A0"), QStringView(u"/p/\xD800.kvp").toString(), QStringView(u"/p/\xDC00").toString(),
    };
    for (const QString &key : keys) {
        IniFile ini;
        // The length is shown because the key itself may not be printable.
        EXPECT_THROW(ini.writeString("CATALOG", key, "1"), kv::Error) << key.size();
        EXPECT_TRUE(ini.readSection("CATALOG").isEmpty());
    }
    IniFile ini;
    // Values are held to the same rule for lone surrogates, as they would be lost in the file just
    // the same.
    EXPECT_THROW(ini.writeString("CONFIG", "RUN", QStringView(u"/p/\xD800").toString()), kv::Error);
    // A pair of surrogates is one character and stays.
    ini.writeString("CATALOG", QString::fromUtf8("/p/\xf0\x9f\x8c\x8a"), "1");
    EXPECT_EQ(parsed(ini.serialize()).readSection("CATALOG"), QStringList{QString::fromUtf8("/p/\xf0\x9f\x8c\x8a")});
}

TEST(IniFile, ManyKeysAddedDeletedAndRewrittenKeepOrderAndDuplicates)
{
    // Deletions leave marks that a later compaction removes; lookups, duplicates and
    // the order must not notice either.
    QByteArray text = "[CATALOG]\r\n";
    for (int i = 0; i < 1000; ++i)
        text += "/p/" + QByteArray::number(i) + ".kvp=" + QByteArray::number(i % 2) + "\r\n";
    // A second line for a key already present, and a comment as the last line: the two things that
    // deletions and additions could disturb.
    text += "/p/7.kvp=again\r\n; note\r\n";
    IniFile ini = parsed(text);
    ini.setExactKeys("CATALOG");
    EXPECT_EQ(ini.readString("CATALOG", "/p/7.kvp", {}), "1"); // the first of two
    // Three keys in four go, 750 of 1000. For key 7 one call has to remove both lines, or the
    // later one would surface once the first is gone.
    for (int i = 0; i < 1000; ++i)
        if (i % 4 != 0)
            ini.deleteKey("CATALOG", QStringLiteral("/p/%1.kvp").arg(i));
    // Key 3 was deleted above, so it counts as new and goes to the end instead of its old place.
    // Key 4 was kept and is rewritten where it stands.
    ini.writeString("CATALOG", "/p/3.kvp", "back");
    ini.writeString("CATALOG", "/p/4.kvp", "x");
    ini.deleteKey("CATALOG", "/p/8.kvp");
    QStringList expected;
    // The survivors are multiples of 4, so their values i % 2 are all 0 except for the rewritten
    // key 4. Without key 8 that leaves 249 lines, and key 3 makes 250.
    for (int i = 0; i < 1000; i += 4)
        if (i != 8)
            expected << QStringLiteral("/p/%1.kvp=%2").arg(i).arg(i == 4 ? QStringLiteral("x") : QStringLiteral("0"));
    expected << "/p/3.kvp=back";
    EXPECT_EQ(ini.readSectionValues("CATALOG"), expected);
    EXPECT_FALSE(ini.valueExists("CATALOG", "/p/7.kvp")); // both of its lines went
    // The comment was the last line of the section, so the key added later stands below it.
    EXPECT_TRUE(ini.serialize().endsWith("/p/996.kvp=0\r\n; note\r\n/p/3.kvp=back\r\n\r\n"));

    // Sections are found by name after others were erased.
    ini.writeString("A", "k", "1");
    ini.writeString("b", "k", "2");
    // CATALOG was the first section, so erasing it moves A and b forward; the lookup of "B" must
    // still land on the right one.
    ini.eraseSection("catalog");
    EXPECT_EQ(ini.readString("B", "K", {}), "2");
    EXPECT_EQ(ini.sections(), (QStringList{"A", "b"}));
    // An erased section can be made again. It is then a new one and goes to the end.
    ini.writeString("CATALOG", "/p/1.kvp", "");
    EXPECT_EQ(ini.sections(), (QStringList{"A", "b", "CATALOG"}));
}
