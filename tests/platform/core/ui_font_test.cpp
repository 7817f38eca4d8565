// The programs' font set-up, each case in a fresh process (the font database keeps
// what a process added): the packaged "Tahoma", or one installed on the system, or
// the default font when there is neither.
#include "platform/core/UiFont.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char kProbeVariable[] = "KV_UI_FONT_PROBE";

// How many application fonts the process has added.
int applicationFonts()
{
    int n = 0;
    for (int id = 0; id < 16; ++id)
        n += QFontDatabase::applicationFontFamilies(id).isEmpty() ? 0 : 1;
    return n;
}

// The child's only case: a program's start, then a second call, and what came of them.
class Probe : public ::testing::Test {
    void TestBody() override
    {
        const QString before = QFontInfo(QApplication::font()).family();
        const bool first = kv::initUiFont();
        const int added = applicationFonts();
        const bool second = kv::initUiFont();
        const QFontInfo info(QApplication::font());
        std::printf("probe %d %d %d %d %d\t%s\t%s\n", int(first), int(second), added, applicationFonts(),
                    info.pixelSize(), qPrintable(before), qPrintable(info.family()));
        std::fflush(stdout);
    }
};

// Registered only in the child, so that a normal run neither lists nor skips it.
const bool probeRegistered = qEnvironmentVariableIsSet(kProbeVariable) &&
                             (::testing::RegisterTest("UiFontProbe", "Start", nullptr, nullptr, __FILE__, __LINE__,
                                                      []() -> ::testing::Test * { return new Probe; }),
                              true);

struct Outcome {
    bool first = false, second = false;
    int addedByFirst = -1, addedByBoth = -1, pixelSize = 0;
    QString before, family; // the application font's family before and after
};

// Runs the probe with the packaged fonts read from 'fontDir' and fontconfig reading
// only 'configFile'.
Outcome probe(const QString &fontDir, const QString &configFile)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("KV_UI_FONT_DIR"), fontDir);
    env.insert(QStringLiteral("FONTCONFIG_FILE"), configFile);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UiFontProbe.Start")});
    Outcome o;
    if (!child.waitForFinished(30000))
        return o;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        const QList<QByteArray> f = parts.first().split(' ');
        if (parts.size() == 3 && f.size() == 6 && f[0] == "probe") {
            o.first = f[1] == "1";
            o.second = f[2] == "1";
            o.addedByFirst = f[3].toInt();
            o.addedByBoth = f[4].toInt();
            o.pixelSize = f[5].toInt();
            o.before = QString::fromUtf8(parts[1]);
            o.family = QString::fromUtf8(parts[2]);
        }
    }
    return o;
}

} // namespace

TEST(UiFont, PackagedTahomaElseTheSystemsElseTheDefaultFont)
{
    const QString packaged = QStringLiteral("/usr/share/wine/fonts");
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    ASSERT_TRUE(QFile::exists(packaged + QStringLiteral("/tahoma.ttf"))) << "fonts-wine is not installed";
    ASSERT_TRUE(QFile::exists(dejavu + QStringLiteral("/DejaVuSans.ttf"))) << "fonts-dejavu-core is not installed";

    kvtest::Sandbox box;
    // Font folders of a system: a plain one with DejaVu Sans, and one with a
    // "Tahoma" of its own (the packaged regular face).
    const auto folderWith = [&](const QString &name, const QString &font) {
        const QString dir = box.path(name);
        EXPECT_TRUE(QDir().mkpath(dir) && QFile::copy(font, dir + u'/' + QFileInfo(font).fileName())) << font.toStdString();
        return dir;
    };
    const QString plain = folderWith(QStringLiteral("plain"), dejavu + QStringLiteral("/DejaVuSans.ttf"));
    const QString tahoma = folderWith(QStringLiteral("system"), packaged + QStringLiteral("/tahoma.ttf"));
    const auto config = [&](const QString &name, const QStringList &dirs) {
        QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        for (const QString &dir : dirs)
            xml += "  <dir>" + QFile::encodeName(dir) + "</dir>\n";
        xml += "  <cachedir>" + QFile::encodeName(box.path(QStringLiteral("fccache"))) + "</cachedir>\n</fontconfig>\n";
        return box.writeFile(name, xml);
    };
    const QString plainSystem = config(QStringLiteral("plain.conf"), {plain});
    const QString tahomaSystem = config(QStringLiteral("tahoma.conf"), {plain, tahoma});
    const QString noFiles = box.path(QStringLiteral("Windows"));

    struct Case {
        const char *what;
        QString fontDir, configFile;
        bool found;
        int added; // application fonts the first call adds; the second adds none
    };
    const Case cases[] = {
        {"packaged files", packaged, plainSystem, true, 2},
        {"packaged files and a system Tahoma", packaged, tahomaSystem, true, -1},
        {"only a system Tahoma", noFiles, tahomaSystem, true, 0},
        {"neither", noFiles, plainSystem, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = probe(c.fontDir, c.configFile);
        EXPECT_EQ(o.first, c.found);
        EXPECT_EQ(o.second, c.found) << "a second call says the same";
        EXPECT_EQ(o.addedByBoth, o.addedByFirst) << "a second call adds nothing";
        if (c.added >= 0) {
            EXPECT_EQ(o.addedByFirst, c.added);
        }
        if (c.found) {
            EXPECT_EQ(o.family, QStringLiteral("Tahoma"));
            EXPECT_EQ(o.pixelSize, 11);
        } else {
            EXPECT_FALSE(o.before.isEmpty());
            EXPECT_EQ(o.family, o.before) << "the default font stays";
        }
    }
}
