// The start of a built screensaver: its switches, and the data it unpacks from its
// own file into a private folder per run.
#include "saver/uKVCSaverData.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "skins/uKVForms.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using kvtest::Sandbox;

TEST(SaverCommandLine, SwitchTable)
{
    struct Case {
        QStringList args;
        TSaverMode mode;
    };
    const Case cases[] = {
        {{}, TSaverMode::Config},
        {{"/c"}, TSaverMode::Config},
        {{"-C"}, TSaverMode::Config},
        {{"c"}, TSaverMode::Config},
        {{"/c:123"}, TSaverMode::Config},
        {{"/s"}, TSaverMode::Saver},
        {{"S"}, TSaverMode::Saver},
        {{"-s"}, TSaverMode::Saver},
        {{"/p", "1234"}, TSaverMode::Preview},
        {{"P", "77"}, TSaverMode::Preview},
        {{"/a", "1234"}, TSaverMode::Password},
        {{"/x"}, TSaverMode::Nothing},
        // A letter alone counts only as the whole argument.
        {{"sx"}, TSaverMode::Nothing},
        {{"c:1"}, TSaverMode::Nothing},
        {{"/"}, TSaverMode::Nothing},
    };
    for (const Case &c : cases)
        EXPECT_EQ(int(DispatchSaverCommandLine(c.args).Mode), int(c.mode)) << c.args.join(' ').toStdString();
    const TSaverDispatch p = DispatchSaverCommandLine({"/p:9", "0x1a"});
    EXPECT_EQ(p.Switch, "/P");
    EXPECT_EQ(p.SecondArg, "0X1A");
}

TEST(SaverUnpacking, NamesAreBareAndNeverReserved)
{
    const std::pair<QString, QString> cases[] = {
        {"KVImage0.jpg", "KVImage0.jpg"},
        {"C:\\Program Files\\Sounds\\wave.wav", "wave.wav"},
        {"/usr/share/sounds/bird.wav", "bird.wav"},
        {"a/../../x", "x"},
        {"..", ""},
        {"", ""},
        {"KVFiles.res", ""},
        {"dir\\KVC.res", ""},
        {"KVFilenames.res", ""},
        {"KVGUI.kui", ""},
        {"run.lock", ""},
        {"kvfiles.res", "kvfiles.res"}, // names are case-sensitive here
    };
    for (const auto &[line, name] : cases)
        EXPECT_EQ(UnpackedFileName(line), name) << line.toStdString();
}

// A screensaver file as the build lays it out: host bytes, then the project, the
// names, the bundle and the skin.
struct SaverFile {
    QString path;
    QMap<QString, QByteArray> shipped; // unpacked name -> bytes
    QByteArray bundle;
};

QByteArray skinBytes()
{
    return "1\r\n3\r\nobject MainWindow: TfmForm\r\n  Caption = 'Main'\r\nend\r\n1\r\n0\r\n1\r\nDummy\r\n";
}

SaverFile makeSaverFile(const Sandbox &box, const QString &name)
{
    TKVCProject project;
    project.FileList.Files = {"KVImage0.jpg", "KVImage1.kvp"};
    project.FileList.Enabled = {"TRUE", "FALSE"};
    project.Setting.PreviewFile = "C:\\Users\\pub\\My Pictures\\prev.bmp";
    project.Setting.MusicFile = "KVMusic0.mp3;";
    project.Setting.ProductName = "Sea";
    project.UI.UIFile = "D:\\skins\\blue.kui";

    // Lines and their entries, hostile ones among them.
    const QList<std::pair<QByteArray, QByteArray>> lines = {
        {"KVImage0.jpg", "jpeg bytes"},
        {"KVImage1.kvp", "living picture"},
        {"C:\\Quorvel\\Common\\Sounds\\wave.wav", "windows sound"},
        {"/home/pub/sounds/bird.wav", "posix sound"},
        {"a/../../escaped.txt", "escaped"},
        {"../../outside.txt", "outside"},
        {"KVFiles.res", "not the bundle"},
        {"..", "nothing"},
        {"KVMusic0.mp3", "music"},
        {"prev.bmp", "preview"},
    };
    SaverFile f;
    QByteArray names;
    QList<QByteArray> entries;
    for (const auto &[line, bytes] : lines) {
        names += line + "\r\n";
        entries << bytes;
    }
    f.shipped = {{"KVImage0.jpg", "jpeg bytes"},    {"KVImage1.kvp", "living picture"},
                 {"wave.wav", "windows sound"},     {"bird.wav", "posix sound"},
                 {"escaped.txt", "escaped"},        {"outside.txt", "outside"},
                 {"KVMusic0.mp3", "music"},         {"prev.bmp", "preview"}};
    f.bundle = ContainerBytes(entries);
    f.shipped.insert("KVFilenames.res", names);
    f.shipped.insert("KVGUI.kui", skinBytes());
    const QByteArray kvc = ContainerBytes(project.SaveToEntries());
    f.shipped.insert("KVC.res", kvc);
    f.path = box.writeFile(name, QByteArray("ELF host program bytes") + ContainerBytes({kvc, names, f.bundle, skinBytes()}));
    return f;
}

QStringList filesUnder(const QString &root)
{
    QStringList all;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    all.sort();
    return all;
}

TEST(SaverUnpacking, UnpacksIntoTheRunFolderAndRepointsTheProject)
{
    Sandbox box;
    const SaverFile saver = makeSaverFile(box, "out/Sea.scr");
    const QString work = box.path("work/");
    TSaverDataFolder folder(work);
    const QString w = folder.Path();
    ASSERT_TRUE(w.startsWith(work));

    TKVCProject project;
    TKVForms skin;
    LoadScreensaverData(project, skin, saver.path, w);

    for (auto it = saver.shipped.constBegin(); it != saver.shipped.constEnd(); ++it)
        EXPECT_EQ(Sandbox::readFile(w + it.key()), it.value()) << it.key().toStdString();
    // Nothing but the run's own folder was written.
    QStringList expected = saver.shipped.keys();
    for (QString &e : expected)
        e.prepend(QDir(work).relativeFilePath(w) + u'/');
    expected << QDir(work).relativeFilePath(w) + "/run.lock";
    expected.sort();
    EXPECT_EQ(filesUnder(work), expected);
    EXPECT_FALSE(QFile::exists(box.path("escaped.txt")));
    EXPECT_FALSE(QFile::exists(box.path("outside.txt")));
    // The bundle's entries come straight from the program's file: the bundle itself
    // is never written, nor does the hostile line "KVFiles.res" land anywhere.
    EXPECT_FALSE(QFile::exists(w + "KVFiles.res"));

    EXPECT_EQ(project.FileList.Files, QStringList({w + "KVImage0.jpg", w + "KVImage1.kvp"}));
    EXPECT_EQ(project.FileList.Enabled, QStringList({"TRUE", "FALSE"}));
    EXPECT_EQ(project.Setting.PreviewFile, w + "prev.bmp");
    EXPECT_EQ(project.Setting.MusicFile, "KVMusic0.mp3;");
    EXPECT_EQ(project.UI.UIFile, w + "KVGUI.kui");
    EXPECT_EQ(project.Setting.ProductName, "Sea");
    ASSERT_EQ(skin.GetCount(), 1);
    EXPECT_EQ(skin.GetForm(0).Name, "MainWindow");

    CleanUpScreensaverData(folder);
    EXPECT_FALSE(QFileInfo::exists(w));
    EXPECT_TRUE(filesUnder(work).isEmpty());
}

// A built screensaver is a real program with the container behind it: the
// container is found where the program's image ends, the same as by reading the
// whole file.
TEST(SaverUnpacking, ContainerBehindARealProgram)
{
    Sandbox box;
    const SaverFile plain = makeSaverFile(box, "plain.scr");
    const QByteArray bytes = Sandbox::readFile(plain.path);
    const QByteArray program = Sandbox::readFile(QCoreApplication::applicationFilePath());
    const QString built =
        box.writeFile("Sea.scr", program + bytes.mid(bytes.indexOf(ContainerMarker())));
    ASSERT_EQ(ExecutableImageEnd(built), program.size());

    TSaverDataFolder folder(box.path("work/"));
    TKVCProject project;
    TKVForms skin;
    LoadScreensaverData(project, skin, built, folder.Path());
    for (auto it = plain.shipped.constBegin(); it != plain.shipped.constEnd(); ++it)
        EXPECT_EQ(Sandbox::readFile(folder.Path() + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(project.Setting.ProductName, "Sea");
}

TEST(SaverUnpacking, ConcurrentRunsKeepTheirFiles)
{
    Sandbox box;
    const SaverFile saver = makeSaverFile(box, "Sea.scr");
    const QString work = box.path("work/");
    auto first = std::make_unique<TSaverDataFolder>(work);
    TKVCProject p1;
    ExtractScreensaverData(p1, saver.path, first->Path());

    TSaverDataFolder second(work); // a show starting while the window is open
    EXPECT_NE(second.Path(), first->Path());
    TKVCProject p2;
    ExtractScreensaverData(p2, saver.path, second.Path());
    EXPECT_TRUE(QFile::exists(first->Path() + "KVImage0.jpg")) << "the second start removed a living run";

    const QString firstPath = first->Path();
    first.reset(); // the first run ends
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    for (const QString &f : p2.FileList.Files)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

TEST(SaverUnpacking, FoldersOfDeadRunsGoAtTheNextStart)
{
    Sandbox box;
    const QString work = box.path("work/");
    // A run that died: its lock file is there, nobody holds it.
    box.writeFile("work/run-dead01/run.lock", "");
    box.writeFile("work/run-dead01/KVImage0.jpg", "left over");
    // A run being made: no lock file yet.
    box.writeFile("work/run-young1/KVC.res", "");
    // A living run of another process: its lock is held.
    box.writeFile("work/run-alive1/run.lock", "");
    const int held = ::open(QFile::encodeName(box.path("work/run-alive1/run.lock")).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Not a run folder at all.
    box.writeFile("work/other/keep.txt", "");

    {
        TSaverDataFolder folder(work);
        EXPECT_FALSE(QFileInfo::exists(box.path("work/run-dead01")));
        EXPECT_TRUE(QFileInfo::exists(box.path("work/run-young1/KVC.res")));
        EXPECT_TRUE(QFileInfo::exists(box.path("work/run-alive1/run.lock")));
        EXPECT_TRUE(QFileInfo::exists(box.path("work/other/keep.txt")));
    }
    ::close(held);
}

TEST(SaverUnpacking, MissingOrDamagedDataIsReportedAndWritesNothingOutside)
{
    Sandbox box;
    const QByteArray good = Sandbox::readFile(makeSaverFile(box, "good.scr").path);
    const qsizetype at = good.indexOf(ContainerMarker());
    ASSERT_GT(at, 0);
    QByteArray tooMany = good;
    tooMany[at + 16] = char(0x7F); // an entry count beyond the file
    const QString goodPath = box.writeFile(QStringLiteral("good-copy.scr"), good);
    const QList<QByteArray> outer = *ReadContainerEntries(goodPath, 4);
    QFile::remove(goodPath);
    // A bundle whose first entry claims the rest of the bundle and more: the skin
    // behind it in the file would cover the claim, the bundle does not.
    QByteArray overrunningBundle = outer[2];
    const int32_t claimed = int32_t(overrunningBundle.size());
    qToLittleEndian(claimed, overrunningBundle.data() + 17);
    const auto withBundle = [&](const QByteArray &bundle) {
        return QByteArray("host") + ContainerBytes({outer[0], outer[1], bundle, outer[3]});
    };
    const std::pair<const char *, QByteArray> cases[] = {
        {"bare engine", QByteArray("ELF host program bytes only")},
        {"cut short", good.left(good.size() - 40)},
        {"count beyond the file", tooMany},
        {"three entries", QByteArray("host") + ContainerBytes({"a", "b", "c"})},
        {"project not a container", QByteArray("host") + ContainerBytes({"no project", "", "", ""})},
        // The bundle is read in place: it must hold its container within its own entry.
        {"bundle entries overrunning the bundle", withBundle(overrunningBundle)},
        {"bundle without a container, the skin behind it holding one",
         QByteArray("host") + ContainerBytes({outer[0], outer[1], "plain bytes", ContainerBytes({"a", "b"})})},
    };
    for (const auto &[what, bytes] : cases) {
        const QString path = box.writeFile(QStringLiteral("x.scr"), bytes);
        std::optional<TSaverDataFolder> folder;
        folder.emplace(box.path("work/"));
        TKVCProject project;
        TKVForms skin;
        try {
            LoadScreensaverData(project, skin, path, folder->Path());
            ADD_FAILURE() << what << ": no error";
        } catch (const kv::Error &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(kSaverDataMissing)) << what;
        }
        folder.reset();
        EXPECT_TRUE(filesUnder(box.path("work/")).isEmpty()) << what;
    }
}

} // namespace
