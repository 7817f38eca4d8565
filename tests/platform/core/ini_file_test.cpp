// The in-memory ini file against the kinds of files found in the wild.
#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

using kv::IniFile;

namespace {

IniFile parsed(const QByteArray &text)
{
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
        EXPECT_EQ(ini.readString(r.section, r.key, QStringLiteral("missing")), r.expected) << r.name;
    }
}

TEST(IniFile, IntegersAndBooleansFollowThePlatformRules)
{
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
    for (const auto &r : rows)
        EXPECT_EQ(ini.readInteger("N", r.key, 99), r.expected) << r.key;
    EXPECT_FALSE(ini.readBool("N", "b0", true));
    EXPECT_TRUE(ini.readBool("N", "b1", false));
    EXPECT_TRUE(ini.readBool("N", "b5", false));
    EXPECT_FALSE(ini.readBool("N", "bjunk", false));
    EXPECT_TRUE(ini.readBool("N", "bjunk", true));
}

TEST(IniFile, RewrittenKeyKeepsItsLineUnderTheNewSpelling)
{
    IniFile ini = parsed("[CONFIG]\nDURATION=60\nTransitionTime=2000\nSOUND=1\n");
    ini.writeInteger("config", "Transitiontime", 1500);
    ini.writeBool("CONFIG", "NEWKEY", true);
    EXPECT_EQ(ini.serialize(),
              QByteArray("[CONFIG]\r\nDURATION=60\r\nTransitiontime=1500\r\nSOUND=1\r\nNEWKEY=1\r\n\r\n"));
}

TEST(IniFile, SectionsKeepFileOrderAndEditsWork)
{
    IniFile ini = parsed("[CATALOG]\nb.kvp=\na.kvp=1\n[MUSICLIST]\nm.mp3=\n[CONFIG]\nRUN=x\n");
    EXPECT_EQ(ini.sections(), (QStringList{"CATALOG", "MUSICLIST", "CONFIG"}));
    EXPECT_EQ(ini.readSection("catalog"), (QStringList{"b.kvp", "a.kvp"}));
    EXPECT_EQ(ini.readSectionValues("CATALOG"), (QStringList{"b.kvp=", "a.kvp=1"}));
    ini.deleteKey("CATALOG", "B.KVP");
    ini.eraseSection("musiclist");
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
    const QString accented = QStringLiteral("Lac \u00e0 l'aube \u2014 \u20ac5");
    {
        IniFile ini(file);
        ini.writeString("A", "long", longValue);
        ini.writeString("A", "text", accented);
        ini.updateFile();
    }
    const QByteArray raw = kvtest::Sandbox::readFile(file);
    EXPECT_TRUE(raw.contains(kv::toAnsi(accented)));
    EXPECT_FALSE(raw.contains('\n' + QByteArray("text")) && !raw.contains("\r\ntext"));
    IniFile back(file);
    EXPECT_EQ(back.readString("a", "LONG", {}), longValue);
    EXPECT_EQ(back.readString("a", "text", {}), accented);
}

TEST(IniFile, MissingFileIsEmptyAndUnwritableFolderRaises)
{
    kvtest::Sandbox box;
    IniFile ini(box.path("nothing/here.ini"));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("A", "k", "v");
    EXPECT_THROW(ini.updateFile(), std::exception); // the folder does not exist
}
