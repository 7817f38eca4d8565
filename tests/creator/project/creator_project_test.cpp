// Creator projects on disk: the container of three ini texts, byte by byte, and what
// survives a save and a load.
#include "creator/project/uCreatorProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"
#include "support/TextSamples.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The marker is shifted at run time so that no program holds its shifted bytes.
volatile int g_one = 1;

// Counts and sizes are stored as four bytes, lowest first, whatever the byte order of the machine:
// le32(500) is F4 01 00 00. The buffer has to be four bytes long before qToLittleEndian writes
// into it.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Builds the expected bytes without any project code: a 13-byte marker, the number of entries,
// then each entry as its size followed by its bytes. container({}) is therefore 17 bytes long, 13
// for the marker and 4 for a count of zero.
QByteArray container(const QList<QByteArray> &entries)
{
    QByteArray out;
    // g_one is volatile, so the compiler has to read it and cannot fold the sum into a constant.
    for (const char c : QByteArray("{KVRESROURCE}"))
        out.append(static_cast<char>(static_cast<unsigned char>(c) + g_one));
    out += le32(static_cast<int32_t>(entries.size()));
    for (const QByteArray &e : entries)
        out += le32(static_cast<int32_t>(e.size())) + e;
    return out;
}

// The value of TransitionEffects in a new project: the numbers 1 to 169 in rising order. Each is
// added with a comma behind it, so the last comma has to go for the text to match byte for byte.
QByteArray allEffects()
{
    QByteArray s;
    for (int i = 1; i <= 169; ++i)
        s += QByteArray::number(i) + ',';
    s.chop(1);
    return s;
}

// The settings text of a default project, key by key.
QByteArray defaultSettingsText()
{
    // The text is compared byte for byte, so the order of sections and keys, the CR LF line ends
    // and the empty line after each section all count. A new key or a changed default has to be
    // entered here too, at the place where SaveToFile writes it.
    return "[General]\r\nProductName=\r\nPublisher=\r\nWebsite=\r\n\r\n"
           "[Default]\r\nStretch=1\r\nProportional=0\r\nSound=1\r\nRandom=1\r\nDuration=30\r\nTransition=1\r\n"
           "TransitionTime=2000\r\nTransitionEffects=" +
           allEffects() +
           "\r\nZoom=0\r\nLivingZoom=0\r\nZoomDuration=5\r\nAutoWallpaper=0\r\nSpeed=100\r\nMusic=1\r\n"
           "Animation=1\r\nShowImageMode=0\r\nDirectX=1\r\nDirectXQuality=1\r\n\r\n"
           "[Advance]\r\nPreviewFile=\r\nMusicFile=\r\nMusicMode=0\r\n\r\n"
           "[Build]\r\nBuildFileName=\r\nBuildIcon=\r\nBuildInstall=\r\n\r\n";
}

// Uses EXPECT throughout, so one call reports each part that differs instead of stopping at the
// first. Enabled is compared as text: "true" and "TRUE" differ here, which is why
// SaveAndLoadKeepEverything first rewrites its wanted list to the spellings the loader gives.
void expectSameProject(const TKVCProject &got, const TKVCProject &want, const char *what)
{
    EXPECT_EQ(got.FileList.Files, want.FileList.Files) << what;
    EXPECT_EQ(got.FileList.Enabled, want.FileList.Enabled) << what;
    EXPECT_TRUE(got.Setting == want.Setting)
        << what << "\ngot:\n" << got.Setting.SaveToText().toStdString() << "\nwanted:\n"
        << want.Setting.SaveToText().toStdString();
    EXPECT_EQ(got.UI.UIFile, want.UI.UIFile) << what;
}

// Files and Enabled are matched by position, so a picture has to be added to both. The flag is raw
// text, not a bool, which lets a test store "true" or an empty flag.
void addPicture(TKVCProject &p, const QString &path, const char *enabled = "TRUE")
{
    p.FileList.Files << path;
    p.FileList.Enabled << QString::fromLatin1(enabled);
}

// A project far from the defaults, to load over.
void fillNonDefault(TKVCProject &p)
{
    // The picture is appended while the fields below are overwritten, so a project that already
    // has pictures keeps them and gets one more at the end.
    addPicture(p, QStringLiteral("/old/one.jpg"));
    TKVCSetting &s = p.Setting;
    s.ProductName = QStringLiteral("Old Name");
    s.Stretch = false;
    s.Music = false;
    s.Duration = 7;
    s.TransitionTime = 4500;
    s.TransitionEffects = QStringLiteral("3,4");
    s.DirectX = false;
    s.DirectXQuality = 2;
    s.BuildInstall = QStringLiteral("/old/setup.exe");
    p.UI.UIFile = QStringLiteral("Old.kui");
}

class CreatorProjectTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    QString file(const char *name) const { return box.path(QString::fromLatin1(name)); }
};

} // namespace

// Writing and reading are checked apart. The output of SaveToFile is compared with hand-made
// bytes, and LoadFromFile then gets those hand-made bytes, not our own output, so the same mistake
// made on both sides cannot cancel out.
TEST_F(CreatorProjectTest, DefaultsAndGoldenFiles)
{
    const TKVCProject fresh;
    // 9 one-digit, 90 two-digit and 70 three-digit numbers give 9 + 180 + 210 = 399 digits; with
    // the 168 commas between them that makes 567.
    EXPECT_EQ(fresh.Setting.TransitionEffects.size(), 567);

    struct Case {
        const char *what;
        std::function<void(TKVCProject &)> fill;
        QList<QByteArray> entries;
    };
    // An empty picture list writes its header section and no [FileList] at all. With pictures,
    // each line is the path, '=' and 1 or 0 for enabled; the letter U+00E0 becomes the single byte
    // E0.
    const std::vector<Case> cases{
        {"default project", [](TKVCProject &) {},
         {"[FileListHeader]\r\nHeader=1\r\n\r\n", defaultSettingsText(), "[UI]\r\nUIFile=\r\n\r\n"}},
        {"two pictures and a skin",
         [](TKVCProject &p) {
             addPicture(p, QStringLiteral("C:\\Pics\\Sea side.jpg"));
             addPicture(p, QStringLiteral("/pics/Lac \u00e0 l'aube.kvp"), "FALSE");
             p.UI.UIFile = QStringLiteral("ViziDudo.kui");
         },
         {"[FileListHeader]\r\nHeader=1\r\n\r\n[FileList]\r\nC:\\Pics\\Sea side.jpg=1\r\n"
          "/pics/Lac \xe0 l'aube.kvp=0\r\n\r\n",
          defaultSettingsText(), "[UI]\r\nUIFile=ViziDudo.kui\r\n\r\n"}},
    };
    for (const Case &c : cases) {
        TKVCProject p;
        c.fill(p);
        const QString ours = file("ours.kvc");
        p.SaveToFile(ours);
        EXPECT_EQ(kvtest::Sandbox::readFile(ours), container(c.entries)) << c.what;

        const QString golden = box.writeFile(QStringLiteral("golden.kvc"), container(c.entries));
        TKVCProject back;
        // Loading goes over other values, so a key the loader passed over would show up as an old
        // one, such as a Duration of 7 where the file says 30.
        fillNonDefault(back);
        ASSERT_TRUE(back.LoadFromFile(golden)) << c.what;
        // Every key is in the file, so nothing of the former project remains.
        expectSameProject(back, p, c.what);
    }
}

TEST_F(CreatorProjectTest, SaveAndLoadKeepEverything)
{
    QString music;
    // Whole names are added until there are at least 3000 characters: names 0 to 9 take 36 each
    // and 10 to 79 take 38 each, 360 + 2660 = 3020.
    for (int i = 0; music.size() < 3000; ++i)
        music += QStringLiteral("/home/ana/Music/Album %1/Track %1.mp3;").arg(i);

    struct Case {
        const char *what;
        std::function<void(TKVCProject &)> fill;
    };
    const std::vector<Case> cases{
        {"every field changed",
         [](TKVCProject &p) {
             addPicture(p, QStringLiteral("/pics/a.jpg"));
             addPicture(p, QStringLiteral("/pics/b.kvp"), "FALSE");
             // Each value differs from its default in defaultSettingsText(). The file is loaded
             // into a new project, so a key that is not written or not read comes back as the
             // default and the comparison fails.
             TKVCSetting &s = p.Setting;
             s.ProductName = QStringLiteral("Sea Dreams");
             s.Publisher = QStringLiteral("Wave & Co.");
             // The value has '=' signs of its own, so a settings line has to be split at its first
             // '='. In a picture line, where the path is the key, the last one counts.
             s.Website = QStringLiteral("https://example.org/?a=1&b=2");
             s.Stretch = false;
             s.Proportional = true;
             s.Sound = false;
             s.Music = false;
             s.Animation = false;
             s.Random = false;
             s.Duration = 45;
             s.Transition = false;
             s.TransitionTime = 6000;
             s.TransitionEffects = QStringLiteral("5,17,169");
             s.Zoom = true;
             s.LivingZoom = true;
             s.ZoomDuration = 9;
             s.AutoWallpaper = true;
             s.Speed = 150;
             s.ShowImageMode = 3;
             s.DirectX = false;
             s.DirectXQuality = 2;
             s.PreviewFile = QStringLiteral("/pics/preview.jpg");
             s.MusicFile = QStringLiteral("/m/one.mp3;/m/two.mp3;");
             s.MusicMode = 1;
             s.BuildFileName = QStringLiteral("/out/Sea Dreams.scr");
             s.BuildInstall = QStringLiteral("/out/setup.exe");
             s.BuildIcon = QStringLiteral("/out/sea.ico");
             p.UI.UIFile = QStringLiteral("/skins/Blue.kui");
         }},
        {"awkward paths",
         [](TKVCProject &p) {
             // Each path is the key of an ini line: "/pics/a=b.jpg=1" has to be split at its last
             // '=', a leading ';' must not make a comment, a trailing blank must stay, and paths
             // that are equal, or equal but for letter case, must remain separate entries in their
             // order.
             for (const QString &path : {
                      QStringLiteral("/pics/sea side.jpg"),
                      QStringLiteral("/pics/a=b.jpg"),
                      QStringLiteral("/pics/x==.kvp"),
                      QStringLiteral("C:\\Pics\\Caf\u00e9 \u20ac.jpg"),
                      QStringLiteral("/pics/\u0141\u00f3d\u017a.jpg"),
                      QStringLiteral("/pics/\u6d77.gif"),
                      QStringLiteral("/pics/Sun.jpg"),
                      QStringLiteral("/pics/sun.jpg"),
                      QStringLiteral("/pics/SUN.JPG"),
                      QStringLiteral("/pics/Sun.jpg"), // the same picture twice
                      QStringLiteral("/pics/[x].jpg"),
                      QStringLiteral(";not a comment.jpg"),
                      QStringLiteral("/pics/trailing blank.jpg "),
                  })
                 addPicture(p, path);
         }},
        {"only an exact TRUE is enabled",
         [](TKVCProject &p) {
             // The file keeps 1 or 0 for a picture, so the spelling is lost: these four are loaded
             // as TRUE, FALSE, FALSE, FALSE.
             addPicture(p, QStringLiteral("/a.jpg"), "TRUE");
             addPicture(p, QStringLiteral("/b.jpg"), "true");
             addPicture(p, QStringLiteral("/c.jpg"), "");
             addPicture(p, QStringLiteral("/d.jpg"), "FALSE");
         }},
        {"20 KB of names and a long music list",
         [music](TKVCProject &p) {
             // A line takes at least 61 bytes with its "=1" and CR LF, so 400 lines make at least
             // 24,400 bytes, above the 20 * 1024 = 20,480 checked at the end.
             for (int i = 0; i < 400; ++i)
                 addPicture(p, QStringLiteral("/home/ana/Pictures/Holidays %1/Living picture number %1.kvp").arg(i),
                            i % 3 ? "TRUE" : "FALSE");
             p.Setting.MusicFile = music;
             p.Setting.PreviewFile = QStringLiteral("/p/") + QString(2500, u'x') + QStringLiteral(".jpg");
         }},
    };
    for (const Case &c : cases) {
        TKVCProject p;
        c.fill(p);
        const QString path = file("round.kvc");
        p.SaveToFile(path);

        TKVCProject want;
        want.Assign(p);
        for (QString &e : want.FileList.Enabled)
            e = e == QLatin1String("TRUE") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        TKVCProject back;
        ASSERT_TRUE(back.LoadFromFile(path)) << c.what;
        expectSameProject(back, want, c.what);
    }
    // Index 3 is the row with the long texts; a row put in before it would shift the index. The
    // size check shows that the round trip above did cover a list entry of more than 20 KB.
    TKVCProject big;
    cases[3].fill(big);
    big.SaveToFile(file("big.kvc"));
    const auto entries = ReadContainerEntries(file("big.kvc"), 3);
    ASSERT_TRUE(entries.has_value());
    EXPECT_GT(entries->at(0).size(), 20 * 1024);
}

TEST_F(CreatorProjectTest, TextsFollowTheSuitesEightBitRule)
{
    for (const kvtest::TextSample &sample : kvtest::textSamples()) {
        TKVCProject p;
        // The sample goes into a key of the list and into values of the settings and the skin, so
        // its raw bytes are checked in each of the three entries before the project is read back.
        addPicture(p, QStringLiteral("/p/") + sample.text + QStringLiteral(".jpg"));
        p.Setting.ProductName = sample.text;
        p.UI.UIFile = sample.text + QStringLiteral(".kui");
        const QString path = file("text.kvc");
        p.SaveToFile(path);

        const auto entries = ReadContainerEntries(path, 3);
        ASSERT_TRUE(entries.has_value());
        // The CR LF on both sides ties the match to a whole line; extra bytes before or after the
        // path would not pass.
        EXPECT_TRUE(entries->at(0).contains("\r\n/p/" + sample.bytes + ".jpg=1\r\n")) << sample.name;
        EXPECT_TRUE(entries->at(1).contains("\r\nProductName=" + sample.bytes + "\r\n")) << sample.name;
        EXPECT_TRUE(entries->at(2).contains("UIFile=" + sample.bytes + ".kui\r\n")) << sample.name;

        TKVCProject back;
        ASSERT_TRUE(back.LoadFromFile(path));
        expectSameProject(back, p, sample.name);
    }
}

TEST_F(CreatorProjectTest, LoadingMergesIntoTheProject)
{
    // An older file: no TransitionTime, TransitionEffects, DirectX, DirectXQuality or
    // BuildInstall; keys and sections in other letter cases; no UIFile.
    const QByteArray settings = "[general]\r\nproductname=Older\r\n\r\n"
                                "[DEFAULT]\r\nStretch=1\r\nmusic=1\r\nDuration=12\r\nSpeed=80\r\n\r\n"
                                "[Build]\r\nBuildFileName=/out/older.scr\r\n";
    const QString path = box.writeFile(QStringLiteral("older.kvc"),
                                       container({"[filelist]\r\n/new/a.jpg=1\r\n/new/b.jpg=5\r\n/new/c.jpg=0\r\n",
                                                  settings, "[UI]\r\n"}));
    TKVCProject p;
    fillNonDefault(p);
    TKVCProject want;
    // The wanted project starts as a copy of the old one and changes where the file has something
    // to say. Settings are merged key by key; the picture list is replaced as a whole, so
    // /old/one.jpg goes and a flag of 5 counts as enabled; a skin section without UIFile empties
    // the name instead of keeping Old.kui.
    want.Assign(p);
    want.FileList.Files = QStringList{"/new/a.jpg", "/new/b.jpg", "/new/c.jpg"};
    want.FileList.Enabled = QStringList{"TRUE", "TRUE", "FALSE"};
    want.Setting.ProductName = QStringLiteral("Older");
    want.Setting.Stretch = true;
    want.Setting.Music = true;
    want.Setting.Duration = 12;
    want.Setting.Speed = 80;
    want.Setting.BuildFileName = QStringLiteral("/out/older.scr");
    want.UI.UIFile.clear();

    ASSERT_TRUE(p.LoadFromFile(path));
    expectSameProject(p, want, "older file");
    EXPECT_EQ(p.Setting.TransitionTime, 4500);
    EXPECT_EQ(p.Setting.BuildInstall, QStringLiteral("/old/setup.exe"));

    // A container of one entry: the missing settings and skin read as empty texts.
    const QString one = box.writeFile(QStringLiteral("one.kvc"), container({"[FileList]\r\n/x.jpg=1\r\n"}));
    // p holds three pictures by now and gets /old/one.jpg as a fourth. The load has to leave
    // /x.jpg alone in the list.
    fillNonDefault(p);
    ASSERT_TRUE(p.LoadFromFile(one));
    EXPECT_EQ(p.FileList.Files, QStringList{"/x.jpg"});
    EXPECT_EQ(p.Setting.ProductName, QStringLiteral("Old Name"));
    EXPECT_EQ(p.UI.UIFile, QString());
}

TEST_F(CreatorProjectTest, FilesThatAreNoProjectLeaveItUntouched)
{
    struct Case {
        const char *what;
        QString path;
        bool throws;
    };
    // The first 13 bytes of an empty container are the marker without its count, so the rows can
    // put their own numbers behind it.
    const QByteArray m = container({}).left(13);
    // Without the marker a file is no project and the answer is false. With it, lengths that do
    // not fit are an error: 500 bytes are announced and 10 follow, or 1000 entries are announced
    // and the file ends after the first size.
    const std::vector<Case> cases{
        {"missing file", file("missing.kvc"), false},
        {"folder", box.root(), false},
        {"text file", box.writeFile(QStringLiteral("notes.txt"), "[UI]\r\nUIFile=Other.kui\r\n"), false},
        {"empty file", box.writeFile(QStringLiteral("empty.kvc"), ""), false},
        {"entry past the end", box.writeFile(QStringLiteral("cut.kvc"), m + le32(3) + le32(500) + "[FileList]"), true},
        {"count past the end", box.writeFile(QStringLiteral("count.kvc"), m + le32(1000) + le32(0)), true},
    };
    for (const Case &c : cases) {
        TKVCProject p;
        fillNonDefault(p);
        TKVCProject before;
        before.Assign(p);
        if (c.throws) {
            try {
                p.LoadFromFile(c.path);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const kv::Error &e) {
                EXPECT_TRUE(e.message().contains(c.path)) << c.what << ": " << e.what();
            }
        } else {
            EXPECT_FALSE(p.LoadFromFile(c.path)) << c.what;
        }
        expectSameProject(p, before, c.what);
    }
}

// Lengths that a huge (here sparse) file can hold but no project part ever needs are
// refused before anything is read: the project stays as it was.
TEST_F(CreatorProjectTest, HugeFilesAreRefusedBeforeTheyAreRead)
{
    const QByteArray m = container({}).left(13);
    const QByteArray list = "[FileListHeader]\r\nHeader=1\r\n";
    struct Case {
        const char *what;
        QByteArray head;
        qint64 size;
        std::function<void(TKVCProject &, const QString &)> load;
    };
    const auto whole = [](TKVCProject &p, const QString &path) { p.LoadFromFile(path); };
    // The first row's entry does fit: 21 bytes of marker, count and size plus 2,147,483,583 are
    // less than the file's 2,147,483,648, so it has to be refused for its length and not for
    // running past the end. In the second row the list and the empty settings are fine and the
    // skin is too long, so nothing of the first two may have reached the project.
    const std::vector<Case> cases{
        {"a list entry of nearly 2 GiB", m + le32(3) + le32(INT32_MAX - 64), qint64(1) << 31, whole},
        {"a skin entry of 200 MB", m + le32(3) + le32(int32_t(list.size())) + list + le32(0) + le32(200'000'000),
         300'000'000, whole},
        {"a plain list file of 2 GiB", list, qint64(1) << 31,
         [](TKVCProject &p, const QString &path) { p.FileList.LoadFromFile(path); }},
        {"a plain settings file of 2 GiB", "[General]\r\n", qint64(1) << 31,
         [](TKVCProject &p, const QString &path) { p.Setting.LoadFromFile(path); }},
    };
    const QString path = file("huge.kvc");
    // Taken once, before the first row, so the limit of 100 MiB at the end covers the four loads
    // together. Reading even the 200 MB entry into memory would exceed it.
    const qint64 peakBefore = kvtest::peakMemory();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!kvtest::writeSparseFile(path, c.head, c.size))
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << c.size << " bytes";
        TKVCProject p;
        fillNonDefault(p);
        TKVCProject before;
        before.Assign(p);
        try {
            c.load(p, path);
            ADD_FAILURE() << "no error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
        expectSameProject(p, before, c.what);
    }
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(100) << 20);
}

TEST_F(CreatorProjectTest, TextsWithControlCharactersAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(TKVCProject &)> spoil;
        QString shown; // how the message names the text
    };
    // A line break inside a value would end its ini line and start another. The message has to
    // show the character in escaped form: CR as a backslash and an r, NUL as \x00.
    const std::vector<Case> cases{
        {"CR in the product name", [](TKVCProject &p) { p.Setting.ProductName = QStringLiteral("Sun\rset"); },
         QStringLiteral("Sun\\rset")},
        {"LF in a picture path", [](TKVCProject &p) { addPicture(p, QStringLiteral("/p/a\nb.jpg")); },
         QStringLiteral("/p/a\\nb.jpg")},
        {"CR LF in the music list",
         [](TKVCProject &p) { p.Setting.MusicFile = QStringLiteral("/m/a.mp3;\r\n/m/b.mp3;"); },
         QStringLiteral("/m/a.mp3;\\r\\n/m/b.mp3;")},
        {"tab in the skin", [](TKVCProject &p) { p.UI.UIFile = QStringLiteral("Blue\t.kui"); },
         QStringLiteral("Blue\\t.kui")},
        {"NUL in the build target",
         [](TKVCProject &p) { p.Setting.BuildFileName = QStringLiteral("/out/a") + QChar(0) + QStringLiteral(".scr"); },
         QStringLiteral("/out/a\\x00.scr")},
    };
    const QByteArray previous = "the previous project";
    for (const Case &c : cases) {
        const QString path = box.writeFile(QStringLiteral("kept.kvc"), previous);
        TKVCProject p;
        c.spoil(p);
        try {
            p.SaveToFile(path);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(c.shown)) << c.what << ": " << e.what();
        }
        EXPECT_EQ(kvtest::Sandbox::readFile(path), previous) << c.what;
    }
}

TEST_F(CreatorProjectTest, ClearAndAssignWorkInPlace)
{
    TKVCProject p;
    // The addresses are noted first and compared at the end: Assign and Clear have to change the
    // parts in place, so that a pointer to one of them stays usable.
    const TKVCFileList *list = &p.FileList;
    const TKVCSetting *setting = &p.Setting;
    const TUISetting *ui = &p.UI;
    fillNonDefault(p);

    TKVCProject other;
    addPicture(other, QStringLiteral("/other.jpg"), "FALSE");
    other.Setting.Publisher = QStringLiteral("Other");
    p.Assign(other);
    expectSameProject(p, other, "assigned");

    fillNonDefault(p);
    p.Clear();
    // Cleared means equal to a new project, with defaults such as Stretch on and the 169 effects,
    // not a project of empty values.
    expectSameProject(p, TKVCProject(), "cleared");
    EXPECT_EQ(&p.FileList, list);
    EXPECT_EQ(&p.Setting, setting);
    EXPECT_EQ(&p.UI, ui);
}

TEST_F(CreatorProjectTest, PartsOnPlainIniFiles)
{
    TKVCProject p;
    fillNonDefault(p);
    p.FileList.SaveToFile(file("1.ini"));
    p.Setting.SaveToFile(file("2.ini"));
    p.UI.SaveToFile(file("3.ini"));
    // A part saved by itself is the bare section text, with no marker, count or size in front.
    EXPECT_EQ(kvtest::Sandbox::readFile(file("3.ini")), QByteArray("[UI]\r\nUIFile=Old.kui\r\n\r\n"));

    TKVCProject back;
    back.FileList.LoadFromFile(file("1.ini"));
    back.Setting.LoadFromFile(file("2.ini"));
    back.UI.LoadFromFile(file("3.ini"));
    expectSameProject(back, p, "parts");

    // Missing files: the list and the skin empty, the settings stay.
    back.FileList.LoadFromFile(file("none.ini"));
    back.Setting.LoadFromFile(file("none.ini"));
    back.UI.LoadFromFile(file("none.ini"));
    EXPECT_TRUE(back.FileList.Files.isEmpty());
    EXPECT_TRUE(back.Setting == p.Setting);
    EXPECT_EQ(back.UI.UIFile, QString());
    // A folder, unlike a missing file, is an error for the settings.
    EXPECT_THROW(back.Setting.LoadFromFile(box.root()), kv::Error);
}

TEST(CreatorDirTest, ProgramFolderUnlessSet)
{
    // The folder is state of the whole process: a test that left its own set would break this
    // first check, so this one puts the program folder back at the end. The setter also adds a
    // missing '/'.
    EXPECT_EQ(CreatorDir(), QCoreApplication::applicationDirPath() + u'/');
    SetCreatorDir(QStringLiteral("/tmp/creator"));
    EXPECT_EQ(CreatorDir(), QStringLiteral("/tmp/creator/"));
    SetCreatorDir(QString());
    EXPECT_EQ(CreatorDir(), QCoreApplication::applicationDirPath() + u'/');
}

TEST_F(CreatorProjectTest, AFailedWriteKeepsEveryOldFile)
{
    TKVCProject p;
    fillNonDefault(p);
    // the project, and the settings files a template is made of
    const QString project = box.writeFile("old.kvc", "an older project");
    kvtest::expectSaveFailsKeepingTheFile(project, [&] { p.SaveToFile(project); });
    // The old text differs from what the save would write, so a replaced file is noticed.
    const QString list = box.writeFile("FileList.ini", "[FileList]\r\n");
    kvtest::expectSaveFailsKeepingTheFile(list, [&] { p.FileList.SaveToFile(list); });
    const QString setting = box.writeFile("Setting.ini", "[Setting]\r\n");
    kvtest::expectSaveFailsKeepingTheFile(setting, [&] { p.Setting.SaveToFile(setting); });
    const QString ui = box.writeFile("UI.ini", "[UI]\r\n");
    kvtest::expectSaveFailsKeepingTheFile(ui, [&] { p.UI.SaveToFile(ui); });
}

TEST(MusicFileList, NamesWithoutSemicolonsAreStoredAsBeforeAndOthersStayOneName)
{
    // Each name is followed by ';', and a ';' within a name is doubled. "/m/x;" is thus stored as
    // "/m/x;;;": read from the left, the first two make one ';' of the name and the third ends it.
    const struct {
        QStringList names;
        const char *text;
    } rows[] = {
        {{}, ""},
        {{"/m/a.mp3"}, "/m/a.mp3;"},
        {{"/m/a.mp3", "/m/b c.wav"}, "/m/a.mp3;/m/b c.wav;"},
        {{"/m/Track 1; Live.mp3"}, "/m/Track 1;; Live.mp3;"},
        {{"/m/x;", "/m/y"}, "/m/x;;;/m/y;"},            // a name ending in ";"
        {{"/m/;;two", "KVMusic0.mp3"}, "/m/;;;;two;KVMusic0.mp3;"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(JoinMusicFiles(r.names), QString::fromLatin1(r.text)) << r.text;
        EXPECT_EQ(SplitMusicFiles(QString::fromLatin1(r.text)), r.names) << r.text;
    }
    // Read as always: a last name without its ";", empty items skipped.
    EXPECT_EQ(SplitMusicFiles(QStringLiteral("/m/a.mp3;/m/b.wav")), (QStringList{"/m/a.mp3", "/m/b.wav"}));
    EXPECT_EQ(SplitMusicFiles(QStringLiteral(";/m/a.mp3;")), QStringList{"/m/a.mp3"});

    // Through the project file.
    kvtest::Sandbox box;
    TKVCProject p;
    // The settings hold the joined text. If the doubled ';' came back from the file as a single
    // one, splitting would give three names instead of two.
    p.Setting.MusicFile = JoinMusicFiles({QStringLiteral("/m/Track 1; Live.mp3"), QStringLiteral("/m/b.mp3")});
    p.SaveToFile(box.path(QStringLiteral("m.kvc")));
    TKVCProject back;
    ASSERT_TRUE(back.LoadFromFile(box.path(QStringLiteral("m.kvc"))));
    EXPECT_EQ(SplitMusicFiles(back.Setting.MusicFile), (QStringList{"/m/Track 1; Live.mp3", "/m/b.mp3"}));
}
