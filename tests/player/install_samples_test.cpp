// The "/INSTALL" seeding of the shared settings, and the sample content the build
// makes for it: every sample loads, animates, finds its sounds and masks water only.
#include "engine/uCommonConst.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "engine/uWaveUtil.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/IniFile.h"
#include "player/uInstallSamples.h"
#include "support/FullDisk.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The build folder: from the test environment, else the folder above this test
// program that holds the CMake cache.
QString buildDir()
{
    // A set variable wins without a check that the folder holds a cache file.
    QString dir = qEnvironmentVariable("KV_BINARY_DIR");
    if (!dir.isEmpty())
        return dir;
    QDir d(QCoreApplication::applicationDirPath());
    // cdUp fails at the root, which ends the walk even when no cache file turns up.
    while (!d.exists(QStringLiteral("CMakeCache.txt")) && d.cdUp()) {
    }
    return d.absolutePath();
}

std::string show(const QStringList &list)
{
    // Joined into one string, so a failed comparison prints the entries as text, one per line.
    return list.join(u'\n').toStdString();
}

QStringList catalogLines()
{
    // A new config reads the settings file again, so the lines are what is stored now and not what
    // an earlier object held.
    TConfig config;
    QStringList lines;
    config.GetCatalog(lines);
    return lines;
}

QStringList musicList()
{
    TConfig config;
    QStringList list;
    config.GetMusicList(list);
    return list;
}

QStringList withEmptyValues(const QStringList &keys)
{
    // The catalog gives "key=value" lines. An enabled sample has an empty value, "path=", and a
    // disabled one has "path=0".
    QStringList out;
    for (const QString &k : keys)
        out << k + u'=';
    return out;
}

} // namespace

TEST(InstallSamples, SeedsAnEmptySettingsFileAndIsIdempotent)
{
    kvtest::Sandbox sandbox;
    InstallSamples();
    // The second run meets the entries of the first and must not add them again: seven samples and
    // one music path remain.
    InstallSamples();
    const QStringList samples = SampleProjectPaths();
    ASSERT_EQ(samples.size(), 7);
    EXPECT_TRUE(samples.first().endsWith(QStringLiteral("/Quorvel/Common/Files/sunsetlake.kvp")));
    EXPECT_TRUE(samples.last().endsWith(QStringLiteral("/Quorvel/Common/Files/tranquilgarden.kvp")));
    EXPECT_EQ(show(catalogLines()), show(withEmptyValues(samples)));
    EXPECT_EQ(show(musicList()), (GetCommonDir() + QStringLiteral("music.mp3")).toStdString());
}

TEST(InstallSamples, KeepsWhatTheUserHasAndReEnablesDisabledSamples)
{
    struct Case {
        const char *name;
        QByteArray before;
        // An empty music section counts as no list and gets the default music, while one song of
        // the user's is enough to keep the default out.
        QStringList music;    // expected music list afterwards ("<default>" is the default music)
        int userEntriesFirst; // playlist keys that stay ahead of the samples
    };
    const Case cases[] = {
        {"music list of the user", "[MUSICLIST]\r\n/music/song.ogg=\r\n", {QStringLiteral("/music/song.ogg")}, 0},
        {"empty music section", "[MUSICLIST]\r\n[CONFIG]\r\nDURATION=30\r\n", {QStringLiteral("<default>")}, 0},
        {"user project and a disabled sample",
         "[CATALOG]\r\n/home/me/mine.kvp=0\r\n<third>=0\r\n", {QStringLiteral("<default>")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::Sandbox sandbox;
        // The table is built before this case's sandbox exists, so the sample's path is filled in
        // here.
        const QString third = SampleProjectPaths().at(2);
        QByteArray before = c.before;
        before.replace("<third>", third.toUtf8());
        sandbox.writeFile(QStringLiteral("Windows/Kelvara.ini"), before);
        InstallSamples();

        QStringList music = c.music;
        music.replaceInStrings(QStringLiteral("<default>"), DefaultMusicPath());
        EXPECT_EQ(show(musicList()), show(music));

        const QStringList lines = catalogLines();
        QStringList expected;
        // The user's own project keeps its 0: seeding enables samples again, not other entries.
        if (c.userEntriesFirst)
            expected << QStringLiteral("/home/me/mine.kvp=0");
        if (c.before.contains("<third>")) {
            // the disabled sample keeps its place and is enabled again
            expected << third + u'=';
            // The other six samples follow in their usual order, so this case ends with eight
            // lines: the user's, the third sample, then these.
            for (const QString &p : SampleProjectPaths())
                if (p != third)
                    expected << p + u'=';
        } else {
            expected << withEmptyValues(SampleProjectPaths());
        }
        EXPECT_EQ(show(lines), show(expected));
        if (c.before.contains("DURATION")) {
            // Settings outside the two seeded lists must survive the rewrite.
            EXPECT_EQ(TConfig().GetDuration(), 30);
        }
    }
}

TEST(InstallSamples, ReportsASettingsFileThatCannotBeWritten)
{
    kvtest::Sandbox sandbox;
    // the Windows folder lies below a plain file, so it cannot be created
    const QString blocker = sandbox.writeFile(QStringLiteral("blocker"), "x");
    // A plain file in the middle of the path stops every user, root included, whereas a read-only
    // folder would not stop root.
    qputenv("KV_WINDOWS_DIR", QFile::encodeName(blocker + QStringLiteral("/Windows")));
    EXPECT_THROW(InstallSamples(), kv::Error);
}

TEST(InstallSamples, KVScrSeedsTheSettingsWithTheInstallSwitch)
{
    kvtest::Sandbox sandbox;
    const QString program = buildDir() + QStringLiteral("/bin/KVScr");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    // The switch works in either case. The second run also finds the settings already seeded, so
    // the check after the loop covers repeated runs of the program too.
    for (const QString &sw : {QStringLiteral("/INSTALL"), QStringLiteral("/install")}) {
        QProcess p;
        // The child process inherits this process's environment, and with it the folders set for
        // the test.
        p.start(program, {sw});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    EXPECT_EQ(show(catalogLines()), show(withEmptyValues(SampleProjectPaths())));
    EXPECT_EQ(musicList().size(), 1);
}

TEST(InstallSamples, KVScrOnAFullDiskKeepsTheSettingsAndFails)
{
    kvtest::Sandbox sandbox;
    const QString program = buildDir() + QStringLiteral("/bin/KVScr");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    const QString settings = TConfig::DefaultFileName();
    kvtest::FullDisk disk(kv::extractFilePath(settings));
    // Where the small disk cannot be mounted the test is skipped, not failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QByteArray old = "[CONFIG]\r\nRANDOM=1\r\nDURATION=45\r\nTRANSITION EFFECT=1\r\n[CATALOG]\r\n";
    // These lines come to about 11,000 bytes, well over the 4096 used for the fill below.
    for (int i = 0; i < 200; ++i)
        old += "/pictures/a picture of the user's own, number " + QByteArray::number(i) + ".kvp=\r\n";
    old += "[MUSICLIST]\r\n/music/own.mp3=\r\n";
    {
        // The block closes the file, so its buffered bytes reach the disk before the free space is
        // taken away and the program reads them.
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    disk.fill(4096); // less than the rewritten file needs

    QProcess p;
    p.start(program, {QStringLiteral("/INSTALL")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Cannot write \"%1\": No space left on device").arg(settings)))
        << err.toStdString();
    // Byte for byte the old content, so a save that got part of the way has not touched it.
    EXPECT_EQ(kvtest::Sandbox::readFile(settings), old);
    // No half-written temporary file may stay behind. Hidden files are listed too, or a leftover
    // with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(kv::extractFilePath(settings)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".filler", "Kelvara.ini"}));
}

// ---- the sample content made by the build --------------------------------------------

namespace {

QString builtSamples()
{
    return buildDir() + QStringLiteral("/samples/");
}

// A point in pixels of the full 1920 by 1080 picture, with the area expected there; areas count
// from 1.
struct Probe {
    int x, y;
    int area; // 0: no water here
};

struct SampleCase {
    const char *name;
    // Compared with the project's weather kind; a kind above 0 also turns the weather on in the
    // generator.
    int weatherKind;
    std::vector<Probe> probes; // points of the drawn scene: water or land
};

const std::vector<SampleCase> &sampleCases()
{
    // Land points lie close to water ones to catch a mask that spills over. In the waterfall
    // scene, going down x = 960, y = 480 is area 1, y = 690 is land and y = 950 is area 3.
    static const std::vector<SampleCase> cases = {
        {"sunsetlake", 0, {{960, 800, 1}, {1180, 660, 1}, {960, 100, 0}, {100, 1050, 0}, {1835, 800, 0}}},
        {"cascadingwaterfall", 0, {{960, 480, 1}, {750, 700, 1}, {960, 950, 3}, {960, 150, 0}, {100, 700, 0}, {960, 690, 0}}},
        {"whitesandybeach", 0, {{600, 600, 1}, {200, 805, 2}, {960, 1000, 0}, {960, 200, 0}}},
        {"snowymountainlake", 1, {{960, 900, 1}, {960, 650, 1}, {200, 1000, 0}, {960, 50, 0}, {1820, 700, 0}}},
        {"waterfallpond", 0, {{960, 500, 1}, {960, 900, 2}, {960, 100, 0}, {100, 1050, 0}}},
        {"winterlake", 1, {{1000, 800, 1}, {100, 1000, 0}, {560, 580, 0}, {960, 100, 0}}},
        {"tranquilgarden", 0, {{900, 800, 1}, {775, 650, 2}, {1380, 705, 0}, {560, 905, 0}, {960, 100, 0}}},
    };
    return cases;
}

bool isPcm16Wave(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(44);
    // The offsets are those of the plain 44-byte header: the format tag at 20, low byte first,
    // where 1 means PCM, and the bits per sample at 34. The size is tested first, so a shorter
    // file is turned down before any byte is indexed.
    return h.size() == 44 && h.startsWith("RIFF") && h.mid(8, 8) == "WAVEfmt " && h[20] == 1 && h[21] == 0
           && h[34] == 16;
}

} // namespace

TEST(SampleContent, EverySampleLoadsAnimatesAndFindsItsSounds)
{
    kvtest::Sandbox sandbox;
    // the sounds are looked up in the common folder, as on an installed system
    const QString sounds = GetCommonDir() + QStringLiteral("Sounds");
    // The link needs its parent folder to exist, because QFile::link does not create it.
    ASSERT_TRUE(QDir().mkpath(GetCommonDir()));
    ASSERT_TRUE(QFile::link(builtSamples() + QStringLiteral("Sounds"), sounds));

    for (const SampleCase &c : sampleCases()) {
        SCOPED_TRACE(c.name);
        TProject p;
        ASSERT_TRUE(p.LoadFromFile(builtSamples() + QStringLiteral("Files/") + QLatin1String(c.name) + QStringLiteral(".kvp")));
        EXPECT_FALSE(p.Title.isEmpty());
        EXPECT_FALSE(p.Description.isEmpty());
        // The loops below run over fixed 1920 by 1080 rows through raw pointers, so a wrong size
        // has to stop the test here.
        ASSERT_EQ(p.Picture.size(), QSize(1920, 1080));
        ASSERT_EQ(p.Mask.size(), p.Picture.size());
        EXPECT_EQ(p.Thumbnail.size(), QSize(80, 60));
        EXPECT_EQ(p.Weather.Kind, c.weatherKind);

        // a sound or two, each found in the shared sounds folder as 16-bit PCM
        ASSERT_GE(p.GetSoundCount(), 1);
        EXPECT_LE(p.GetSoundCount(), 2);
        for (int i = 0; i < p.GetSoundCount(); ++i) {
            const QString path = TProject::GetSoundPath(SoundFileName(p.Sounds[size_t(i)]));
            EXPECT_TRUE(isPcm16Wave(path)) << path.toStdString();
        }

        // the mask holds only area colours, no water in the sky, and every painted
        // area has wave parameters that move it
        std::array<int, kAreaCount + 1> count{};
        int topWater = 0;
        for (int y = 0; y < p.Mask.height(); ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(p.Mask.constScanLine(y));
            for (int x = 0; x < p.Mask.width(); ++x) {
                const uint32_t v = row[x] & 0xFFFFFFu;
                const int area = MaskColorToArea(v);
                // Area 0 is right for black alone. A blended edge colour that belongs to no area
                // also maps to 0, and this check tells the two apart.
                ASSERT_TRUE(area > 0 || v == 0) << "pixel " << x << "," << y;
                ++count[size_t(area)];
                if (area && y < 100)
                    ++topWater;
            }
        }
        EXPECT_EQ(topWater, 0);
        // All that is not area 0 is water. It must cover between 5 and 60 percent of the picture,
        // which is 103,680 to 1,244,160 pixels.
        const double water = 1.0 - double(count[0]) / double(1920 * 1080);
        EXPECT_GT(water, 0.05);
        EXPECT_LT(water, 0.6);
        for (int a = 0; a < kAreaCount; ++a) {
            const TWaveParam &w = p.WaveParams[size_t(a)];
            // Ripple must be set even for areas the mask does not use; the other parameters matter
            // only where pixels are painted.
            EXPECT_NE(w.Ripple, 0) << "area " << a + 1;
            if (count[size_t(a) + 1] > 0) {
                EXPECT_GT(w.Amplitude, 0) << "area " << a + 1;
                EXPECT_GT(w.Speed, 0) << "area " << a + 1;
                EXPECT_TRUE(w.Horizontal || w.Vertical) << "area " << a + 1;
            }
        }
        for (const Probe &pr : c.probes) {
            const int area = MaskColorToArea(uint32_t(p.Mask.pixel(pr.x, pr.y)) & 0xFFFFFFu);
            EXPECT_EQ(area, pr.area) << "at " << pr.x << "," << pr.y;
        }

        // the water moves between frames; the land stays still (a row shifted
        // sideways may reach a few pixels past its area, no further)
        int reach = 1;
        for (const TWaveParam &w : p.WaveParams)
            reach = std::max(reach, w.Amplitude + 1);
        TWaveGenerator gen;
        // The project is set first, then prepared, and only then are frames drawn.
        gen.SetProject(&p);
        gen.Prepare();
        gen.SetWeather(p.Weather.Kind > 0);
        gen.NextFrame();
        // NextFrame draws into Output again, so the first frame needs a copy of its own.
        const QImage first = gen.Output.copy();
        for (int i = 0; i < 5; ++i)
            gen.NextFrame();
        int moved = 0, landMoved = 0;
        // Entry x holds the number of water pixels to the left of x in the current row. One more
        // entry than pixels allows a range to end at the right edge.
        std::vector<int> waterBefore(1921);
        for (int y = 0; y < 1080; ++y) {
            const auto *a = reinterpret_cast<const uint32_t *>(first.constScanLine(y));
            const auto *b = reinterpret_cast<const uint32_t *>(gen.Output.constScanLine(y));
            const auto *pic = reinterpret_cast<const uint32_t *>(p.Picture.constScanLine(y));
            const auto *m = reinterpret_cast<const uint32_t *>(p.Mask.constScanLine(y));
            for (int x = 0; x < 1920; ++x)
                waterBefore[size_t(x) + 1] = waterBefore[size_t(x)] + (MaskColorToArea(m[x]) > 0 ? 1 : 0);
            for (int x = 0; x < 1920; ++x) {
                if (MaskColorToArea(m[x]) > 0) {
                    moved += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
                    continue;
                }
                // The range from lo up to, but not including, hi is cut off at the picture's
                // edges. With a reach of 5, pixel 100 looks at pixels 95 to 105, and one
                // subtraction tells whether any of them is water.
                const int lo = std::max(0, x - reach), hi = std::min(1920, x + reach + 1);
                const bool nearWater = waterBefore[size_t(hi)] - waterBefore[size_t(lo)] > 0;
                // Land is compared with the picture and not with the first frame, so a change
                // already present in the first frame counts as well.
                if (!nearWater && (b[x] & 0xFFFFFF) != (pic[x] & 0xFFFFFF))
                    ++landMoved;
            }
        }
        // More than one percent of the picture, 20,736 pixels, must differ between the first and
        // the sixth frame.
        EXPECT_GT(moved, 1920 * 1080 / 100);
        EXPECT_EQ(landMoved, 0);
    }
}

namespace {

// Keeps the project beside its frames, so the mask can be asked about the same pixels.
struct Animated {
    TProject project;
    QImage first; // the first frame
    QImage later; // five frames on
};

// Loads a built sample and renders its first frame and one five frames later.
void animate(const char *name, Animated &a)
{
    // ASSERT needs a function that returns void, which is why the result goes out through the
    // reference.
    ASSERT_TRUE(a.project.LoadFromFile(builtSamples() + QStringLiteral("Files/") + QLatin1String(name) + QStringLiteral(".kvp")));
    TWaveGenerator gen;
    gen.SetProject(&a.project);
    gen.Prepare();
    gen.NextFrame();
    a.first = gen.Output.copy();
    for (int i = 0; i < 5; ++i)
        gen.NextFrame();
    a.later = gen.Output.copy();
}

int areaAt(const TProject &p, int x, int y)
{
    // pixel() returns the alpha byte too, and the colour lookup wants the lower 24 bits alone.
    return MaskColorToArea(uint32_t(p.Mask.pixel(x, y)) & 0xFFFFFFu);
}

int lightness(QRgb c)
{
    // The weights add up to 100, so the result stays within 0 to 255. Red 200, green 100 and blue
    // 50 give 12450 / 100 = 124.
    return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
}

} // namespace

// Flaws that show when a sample is looked at 1:1 on a large screen.
TEST(SampleContent, SamplesHoldUpAtFullSize)
{
    // water that must keep moving: a splash under a fall, a stream above one
    struct Moving {
        const char *name;
        const char *what;
        QRect box;
    };
    const Moving moving[] = {
        {"tranquilgarden", "splash under the small waterfall", {740, 668, 70, 20}},
        {"cascadingwaterfall", "stream above the falls", {850, 355, 250, 35}},
        {"waterfallpond", "plunge pool under the fall", {880, 728, 160, 30}},
    };
    for (const Moving &m : moving) {
        SCOPED_TRACE(std::string(m.name) + ": " + m.what);
        Animated a;
        animate(m.name, a);
        int water = 0, changed = 0;
        // QRect's bottom() and right() are the last row and column inside the box, hence the <=.
        // The first box starts at row 668, is 20 high and ends at row 687.
        for (int y = m.box.top(); y <= m.box.bottom(); ++y)
            for (int x = m.box.left(); x <= m.box.right(); ++x) {
                if (areaAt(a.project, x, y) == 0)
                    continue;
                ++water;
                changed += (a.first.pixel(x, y) & 0xFFFFFFu) != (a.later.pixel(x, y) & 0xFFFFFFu);
            }
        // At least half of the box must be water, or the share below would say little about the
        // named spot. For the 70 by 20 splash that is more than 700 pixels.
        ASSERT_GT(water, m.box.width() * m.box.height() / 2);
        EXPECT_GT(changed, water * 3 / 10) << changed << " of " << water << " pixels changed";
    }

    {
        // the far shore of the snowy lake and its mirror image: no row of it is a
        // band of snow white from side to side
        SCOPED_TRACE("snowymountainlake shore");
        Animated a;
        animate("snowymountainlake", a);
        for (int y = 600; y < 680; ++y) {
            int white = 0;
            for (int x = 200; x < 1600; ++x) {
                const QRgb c = a.first.pixel(x, y);
                // A pixel is white when even its darkest channel reaches 200, so bright but
                // coloured pixels do not count.
                white += std::min({qRed(c), qGreen(c), qBlue(c)}) >= 200;
            }
            // Each row has 1400 pixels, and fewer than 840 of them may be white.
            EXPECT_LT(white, 1400 * 6 / 10) << "row " << y;
        }
    }

    {
        // the red bridge in the garden shows in the pond below it
        SCOPED_TRACE("tranquilgarden bridge");
        Animated a;
        animate("tranquilgarden", a);
        int water = 0, red = 0;
        for (int y = 785; y < 900; ++y)
            for (int x = 1200; x < 1560; ++x) {
                if (areaAt(a.project, x, y) == 0)
                    continue;
                ++water;
                const QRgb c = a.first.pixel(x, y);
                // Red must lead both other channels by more than 40, which leaves out grey and
                // brownish pixels with a slight red tint.
                red += qRed(c) > qGreen(c) + 40 && qRed(c) > qBlue(c) + 40;
            }
        // The box has 360 * 115 = 41,400 pixels, and about half must be water for the tenth below
        // to mean anything.
        ASSERT_GT(water, 20000);
        EXPECT_GT(red, water / 10);
    }

    {
        // the calm part of the waterfall pond stays whole along its rows as it
        // moves, instead of tearing into streaks where neighbouring pixels differ
        SCOPED_TRACE("waterfallpond calm water");
        Animated a;
        animate("waterfallpond", a);
        long sum = 0, count = 0;
        for (int y = 800; y < 1000; ++y)
            for (int x = 300; x < 800; ++x) {
                // Both neighbours must lie in area 2, so the natural edge at a shore or at another
                // area is not taken for a tear.
                if (areaAt(a.project, x, y) != 2 || areaAt(a.project, x + 1, y) != 2)
                    continue;
                // Measured in the later frame, after the water has moved.
                sum += std::abs(lightness(a.later.pixel(x, y)) - lightness(a.later.pixel(x + 1, y)));
                ++count;
            }
        ASSERT_GT(count, 50000);
        // Side by side, pixels may differ by less than 3.5 lightness steps out of 255 on average.
        EXPECT_LT(double(sum) / double(count), 3.5);
    }
}

TEST(SampleContent, TheSettingsTestSoundAndTheDefaultMusicAreBuilt)
{
    EXPECT_TRUE(isPcm16Wave(builtSamples() + QStringLiteral("Sounds/Bird1.wav")));
    // the music is encoded from a calm tune of more than a minute
    const QFileInfo wav(builtSamples() + QStringLiteral("music.wav"));
    ASSERT_TRUE(wav.exists());
    // One minute of 16-bit stereo at 44,100 samples a second is 10,584,000 bytes.
    EXPECT_GT(wav.size(), 60LL * 44100 * 2 * 2);
    QFile mp3(builtSamples() + QStringLiteral("music.mp3"));
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    const QByteArray head = mp3.read(3);
    // An MP3 file starts either with an ID3 tag or straight with a frame, whose first eleven bits
    // are all set: 0xFF and the top three bits of the next byte.
    EXPECT_TRUE(head == "ID3" || (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0));
    EXPECT_GT(mp3.size(), 300 * 1024);
}
