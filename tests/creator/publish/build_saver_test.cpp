// Building a distributable screensaver: the bytes of the built file, read back the
// way the packaged screensaver reads them; where the sounds of living pictures are
// found; the warnings; the build page with its checks and its result window.
#include "creator/publish/FBuild.h"
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uCommonConst.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/TextLines.h"
#include "platform/core/UiSeam.h"
#include "skins/uKVForms.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The marker is shifted at run time so that no program holds its shifted bytes.
volatile int g_one = 1;

// Thirteen bytes, each one higher than the character written here, so the marker starts with '|',
// which is '{' plus one. SetUp ends the engine template with that same byte.
QByteArray marker()
{
    QByteArray out;
    for (const char c : QByteArray("{KVRESROURCE}"))
        out.append(static_cast<char>(static_cast<unsigned char>(c) + g_one));
    return out;
}

QByteArray readAll(const QString &path)
{
    return kvtest::Sandbox::readFile(path);
}

// The entries of the container at 'at' in 'bytes', which must run exactly to the end.
QList<QByteArray> containerAt(const QByteArray &bytes, qsizetype at)
{
    // 'at' is the cursor: it passes 13 bytes of marker, 4 of count, then 4 of size and the data
    // for each entry. An empty container at 0 moves it to 17. The built file and the bundle inside
    // its third entry are both read this way.
    QList<QByteArray> entries;
    EXPECT_EQ(bytes.mid(at, 13), marker());
    at += 13;
    const int32_t count = qFromLittleEndian<int32_t>(bytes.constData() + at);
    at += 4;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t size = qFromLittleEndian<int32_t>(bytes.constData() + at);
        entries << bytes.mid(at + 4, size);
        at += 4 + size;
    }
    // mid() shortens an entry that runs past the end, but the cursor still moves by the announced
    // size. An entry of 10 bytes with 6 left puts it 4 beyond the end, and this check reports that
    // just as it reports bytes left over.
    EXPECT_EQ(at, bytes.size()) << "the container does not end the file";
    return entries;
}

QByteArray imageBytes(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The format has to be given, since a buffer has no file name whose suffix could tell it.
    QImageWriter writer(&buf, format);
    writer.write(img);
    return bytes;
}

QImage picture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The pixels of a new QImage are undefined until it is filled.
    img.fill(colour);
    return img;
}

// Gives each test a creator folder with an engine template, a skin and a small project, and points
// the process-wide hooks (messages, link opener, creator folder) at its own members. SetUp and
// TearDown belong together: a hook left set would refer to a fixture that is gone.
class BuildFixture : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    QByteArray templateBytes;
    QString creator;
    QString sounds; // the common sounds folder
    TKVCProject project;
    QList<QUrl> opened;
    bool programToOpen = true; // whether the desktop has a program for what is opened

    void SetUp() override
    {
        kv::setUi(&ui);
        // Nothing is really opened: the request is recorded and the answer is programToOpen, so a
        // test can play a desktop without a matching program.
        kv::SetUrlOpener([this](const QUrl &url) {
            opened << url;
            return programToOpen;
        });
        creator = box.path("creator/");
        QDir().mkpath(creator);
        // 'creator' ends with '/', as file names are appended to it directly. It has to be set
        // before a build looks for the template or Warnings.txt.
        SetCreatorDir(creator);
        sounds = GetCommonDir() + QStringLiteral("Sounds/");
        QDir().mkpath(sounds);

        // A stand-in engine; its last byte is '|' so that the container's start is plain.
        templateBytes = QByteArray("\x7f" "ELF stand-in engine\x00\x01\x02", 24) + QByteArray(5000, 'E') + "|";
        // The template is 5025 bytes long: 24 at the start (the last of them the literal's closing
        // NUL), 5000 times 'E' and the '|'. As the marker also begins with '|', two of them meet
        // in a built file, and the reader has to start the container at the second.
        writeTemplate();

        // A bare skin name is looked up in the creator's GUI folder, where the next line puts the
        // file.
        project.UI.UIFile = QStringLiteral("Blue.kui");
        writeSkin(creator + "GUI/Blue.kui", {kMainWindowText});
        project.Setting.ProductName = QStringLiteral("Sunset Bay");
        project.Setting.Publisher = QStringLiteral("Harbour Pictures");
        project.Setting.Duration = 45;
    }

    void TearDown() override
    {
        // The hooks are undone while ui and opened still exist, since TearDown runs before the
        // fixture is destroyed.
        SetCreatorDir(QString());
        kv::SetUrlOpener({});
        kv::setUi(nullptr);
    }

    // The build page refuses a skin without a window of this name; a test gets such a skin by
    // replacing the name in this text.
    static constexpr char kMainWindowText[] =
        "object MainWindow: TfmForm\r\n  BorderStyle = bsNone\r\n  ClientHeight = 120\r\n"
        "  ClientWidth = 160\r\nend\r\n";
    // A skin file of these windows, written by the skin model.
    static void writeSkin(const QString &path, const QStringList &windowTexts)
    {
        QDir().mkpath(QFileInfo(path).path());
        TKVForms skin;
        for (const QString &text : windowTexts)
            skin.AddForm(text, QStringLiteral("0\r\n"));
        skin.SaveToFile(path);
    }

    // Writes a file at an absolute path (folders made as needed).
    static QString put(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // The file is closed when f is destroyed on return, so its bytes are complete for the
        // caller. The path is handed back so that the call can stand where a path is wanted.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void writeTemplate()
    {
        const QString path = box.writeFile("creator/KVCreatorPro.dat", templateBytes);
        // Readable but not executable, so the layout test can tell that the build itself adds the
        // execute bits, for owner and group, the two that may read the template.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    }

    // A living picture whose used sound slots name 'soundNames'.
    QString kvp(const QString &relative, const QStringList &soundNames)
    {
        // The relative path goes into the title, so two pictures with the same sounds still differ
        // in their bytes and a mixed-up order in the bundle is noticed. Sound names fill the slots
        // from the first on.
        TProject p;
        p.Picture = picture(16, 8, qRgb(10, 90, 160));
        p.Mask = picture(16, 8, 0);
        p.Title = relative;
        for (int i = 0; i < soundNames.size(); ++i)
            SetSoundFileName(p.Sounds[size_t(i)], soundNames[i]);
        const QString path = box.path(relative);
        QDir().mkpath(QFileInfo(path).path());
        p.SaveToFile(path);
        return path;
    }

    QString icon(const QString &relative)
    {
        const QString path = box.path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QImageWriter writer(path, "ico");
        writer.write(picture(32, 32, qRgb(30, 60, 200)));
        return path;
    }

    void addPicture(const QString &path, bool enabled)
    {
        // The two lists are matched by position, and a flag has to be exactly TRUE to count as
        // enabled in the project file.
        project.FileList.Files << path;
        project.FileList.Enabled << (enabled ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }

    // Presses "Build Screensaver" on the page and returns what the result window
    // says; 'warningsShown' tells whether it offered "Warnings".
    QString pressBuild(TfmBuild &page, bool *warningsShown = nullptr, bool pressWarnings = false)
    {
        QString text;
        bool seen = false;
        std::function<void()> look;
        // The click below does not return until the result window is closed, so the window has to
        // be answered by a timer that fires in its event loop. look tries again every 5 ms until
        // that window is the active modal one. It is declared first and assigned afterwards
        // because it hands itself to the next timer.
        look = [&] {
            auto *done = qobject_cast<TfmBuildDone *>(QApplication::activeModalWidget());
            if (!done) {
                QTimer::singleShot(5, look);
                return;
            }
            seen = true;
            text = done->lblInfo->text();
            // The button's state is read, and the button pressed, before OK, which ends the
            // window.
            if (warningsShown)
                *warningsShown = !done->btnWarnings->isHidden();
            if (pressWarnings)
                done->btnWarnings->click();
            done->btnOK->click();
        };
        QTimer::singleShot(0, look);
        page.JetButton1->click();
        EXPECT_TRUE(seen) << "no result window";
        return text;
    }
};

// ------------------------------------------------------------ the built file

TEST_F(BuildFixture, LayoutReadBackByThePackagedScreensaversRules)
{
    // Bird1.wav exists twice with different bytes, so the bundle shows which one was shipped. The
    // files are unpacked into one flat folder, where a second Bird1.wav or a sound called KVC.res
    // would overwrite another file; those two are expected to be left out.
    const QByteArray bird = "RIFF bird";
    put(sounds + "Bird1.wav", bird);
    const QByteArray creatorSound = "RIFF from the creator's folder";
    box.writeFile("creator/Creator.wav", creatorSound);
    box.writeFile("other/Bird1.wav", "RIFF another bird");
    box.writeFile("other/KVC.res", "RIFF named like an entry");

    // This file is never written. It stands first in the list to test the numbering: names count
    // the shipped files, so Sea.JPG becomes KVImage0 and not KVImage1.
    const QString gone = box.path("pics/gone.jpg");
    const QString sea = box.writeFile("pics/Sea.JPG", imageBytes(picture(40, 30, qRgb(0, 80, 160)), "JPEG"));
    const QString a = kvp("pics/a.kvp", {"Bird1.wav", "Nowhere.wav"});
    const QString b = kvp("pics/b.Kvp", {"Bird1.wav", "Creator.wav", box.path("other/Bird1.wav"),
                                         box.path("other/KVC.res")});
    addPicture(gone, true);
    addPicture(sea, false);
    addPicture(a, true);
    addPicture(b, true);

    const QString musicA = box.writeFile("music/a.mp3", "ID3 music a");
    const QString musicB = box.writeFile("music/b.wav", "RIFF music b");
    // A ";" in a name is stored doubled: one file, not two.
    const QString musicC = box.writeFile("music/Track 1; Live.mp3", "ID3 live");
    // missing.wma sits between files that exist, so b.wav has to become KVMusic1 and the live
    // track KVMusic2.
    project.Setting.MusicFile =
        JoinMusicFiles({musicA, box.path("music/missing.wma"), musicB, musicC});
    project.Setting.PreviewFile = box.writeFile("pics/preview.bmp", imageBytes(picture(640, 480, qRgb(200, 40, 40)), "BMP"));
    // An icon that cannot be used costs a warning, not the build.
    const QString brokenIcon = box.writeFile("creator/images/broken.ico", "not an icon");

    const QString output = box.path("out/Sunset.scr");
    QDir().mkpath(box.path("out"));
    const QStringList warnings =
        BuildSaver(nullptr, output, brokenIcon, project, creator + QStringLiteral("GUI/Blue.kui"));

    // The warnings, in the order the inputs were looked at, also in Warnings.txt.
    const QStringList expectedWarnings = {
        "Icon : File '" + brokenIcon + "' cannot be used.",
        "Images : File '" + gone + "' not found.",
        "Sound : File 'Nowhere.wav' that is used by '" + a + "' not found.",
        "Sound : File '" + box.path("other/Bird1.wav") + "' that is used by '" + b +
            "' has the name of another shipped file and is left out.",
        "Sound : File '" + box.path("other/KVC.res") + "' that is used by '" + b +
            "' has the name of another shipped file and is left out.",
        "Music : File '" + box.path("music/missing.wma") + "' not found.",
    };
    EXPECT_EQ(warnings, expectedWarnings);
    EXPECT_EQ(readAll(WarningsFilePath()), (expectedWarnings.join("\r\n") + "\r\n").toUtf8());

    // The template's bytes, then one container of four entries.
    const QByteArray built = readAll(output);
    ASSERT_TRUE(built.startsWith(templateBytes));
    // The container begins right behind the 5025 bytes of the template, and containerAt also
    // checks that nothing follows it.
    const QList<QByteArray> entries = containerAt(built, templateBytes.size());
    ASSERT_EQ(entries.size(), 4);

    const QStringList names = {"KVImage0.JPG", "KVImage1.kvp", "KVImage2.Kvp", "Bird1.wav", "Creator.wav",
                               "KVMusic0.mp3", "KVMusic1.wav", "KVMusic2.mp3", "KVPreview.jpg"};
    // One name a line, in the order pictures, sounds, music, preview. Suffixes keep their letter
    // case. Sounds keep their own names, because the pictures are shipped unchanged and refer to
    // them by name.
    EXPECT_EQ(entries[1], (names.join("\r\n") + "\r\n").toUtf8());

    // The third entry is a container itself, with one entry for each line of the name list;
    // position is what links the two, so their order has to agree.
    const QList<QByteArray> bundle = containerAt(entries[2], 0);
    ASSERT_EQ(bundle.size(), names.size());
    // Eight of the nine entries are plain copies. The preview, index 8, is checked apart because
    // it is encoded anew: a 640 x 480 BMP goes in and a 152 x 112 JPEG comes out.
    const QList<QByteArray> sources = {readAll(sea), readAll(a), readAll(b), bird, creatorSound,
                                       readAll(musicA), readAll(musicB), readAll(musicC)};
    for (qsizetype i = 0; i < sources.size(); ++i)
        EXPECT_EQ(bundle[i], sources[i]) << names[i].toStdString();
    QByteArray previewBytes = bundle[8];
    QBuffer previewData(&previewBytes);
    previewData.open(QIODevice::ReadOnly);
    QImageReader preview(&previewData);
    EXPECT_EQ(preview.format(), QByteArray("jpeg"));
    EXPECT_EQ(preview.size(), QSize(152, 112));
    EXPECT_EQ(entries[3], readAll(creator + "GUI/Blue.kui"));

    // Entry 1 is the project copy in the creator-project format.
    const QString copyPath = box.writeFile("check/KVC.res", entries[0]);
    TKVCProject copy;
    ASSERT_TRUE(copy.LoadFromFile(copyPath));
    // The missing picture's flag has to go with its path: TRUE, FALSE, TRUE, TRUE becomes FALSE,
    // TRUE, TRUE. Dropping the path alone would give the remaining pictures the flags of their
    // neighbours.
    EXPECT_EQ(copy.FileList.Files, (QStringList{"KVImage0.JPG", "KVImage1.kvp", "KVImage2.Kvp"}));
    EXPECT_EQ(copy.FileList.Enabled, (QStringList{"FALSE", "TRUE", "TRUE"}));
    EXPECT_EQ(copy.Setting.MusicFile, QStringLiteral("KVMusic0.mp3;KVMusic1.wav;KVMusic2.mp3;"));
    EXPECT_EQ(copy.Setting.PreviewFile, QStringLiteral("KVPreview.jpg"));
    EXPECT_EQ(copy.UI.UIFile, QStringLiteral("Blue.kui"));
    // Starting from the project's own settings and replacing the two rewritten fields shows that
    // the rest is copied unchanged.
    TKVCSetting expected = project.Setting;
    expected.MusicFile = copy.Setting.MusicFile;
    expected.PreviewFile = copy.Setting.PreviewFile;
    EXPECT_TRUE(copy.Setting == expected);

    // The output is a program: the template's permissions plus execute.
    EXPECT_EQ(QFileInfo(output).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                  QFileDevice::ExeGroup);

    // The packaged screensaver's start-up: the four entries into its work folder,
    // each bundle entry under the bare name of its line, the project re-pointed.
    const QString w = box.path("unpack/");
    QDir().mkpath(w);
    // The entries go to the paths by position, so these four names have to follow the layout's
    // order. Here the reader has to find the container behind the template without being told
    // where it starts.
    ASSERT_TRUE(ExtractFiles(output, {w + "KVC.res", w + "KVFilenames.res", w + "KVFiles.res", w + "KVGUI.kui"}));
    QStringList targets;
    for (const QString &line : kv::splitLines(QString::fromUtf8(readAll(w + "KVFilenames.res"))))
        targets << w + kv::extractFileName(line);
    ASSERT_TRUE(ExtractFiles(w + "KVFiles.res", targets));
    TKVCProject shown;
    ASSERT_TRUE(shown.LoadFromFile(w + "KVC.res"));
    // The copy holds bare names; the work folder goes in front so that they can be opened.
    for (QString &f : shown.FileList.Files)
        f = w + f;
    shown.Setting.PreviewFile = w + kv::extractFileName(shown.Setting.PreviewFile);
    shown.UI.UIFile = w + "KVGUI.kui";

    EXPECT_EQ(readAll(shown.FileList.Files[0]), readAll(sea));
    EXPECT_EQ(readAll(shown.FileList.Files[1]), readAll(a));
    EXPECT_EQ(readAll(shown.FileList.Files[2]), readAll(b));
    ASSERT_EQ(SplitMusicFiles(shown.Setting.MusicFile).size(), 3);
    for (const QString &music : SplitMusicFiles(shown.Setting.MusicFile))
        EXPECT_TRUE(QFileInfo(w + music).isFile()) << music.toStdString();
    EXPECT_EQ(readAll(w + "KVMusic2.mp3"), readAll(musicC));
    EXPECT_EQ(readAll(w + "KVMusic1.wav"), readAll(musicB));
    EXPECT_EQ(QImageReader(shown.Setting.PreviewFile).size(), QSize(152, 112));
    EXPECT_EQ(readAll(shown.UI.UIFile), readAll(creator + "GUI/Blue.kui"));
    // Each sound slot finds its file by its own name in the work folder.
    for (const char *slot : {"Bird1.wav", "Creator.wav"})
        EXPECT_TRUE(QFileInfo(w + slot).isFile()) << slot;
    EXPECT_EQ(readAll(w + "Bird1.wav"), bird);
}

TEST_F(BuildFixture, ProjectWithoutPicturesAndNoWarnings)
{
    const QString ico = icon("creator/images/Default.ico");
    // A build without warnings has to remove the file of an earlier one, or the old warnings would
    // seem to belong to it.
    box.writeFile("creator/Warnings.txt", "an earlier build's warning\r\n");
    const QString output = box.path("Plain.scr");
    const QStringList warnings = BuildSaver(nullptr, output, ico, project, creator + "GUI/Blue.kui");
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(WarningsFilePath()));

    const QList<QByteArray> entries = containerAt(readAll(output), templateBytes.size());
    ASSERT_EQ(entries.size(), 4);
    // With no files the name list is an entry of no bytes, not an empty line, while the bundle is
    // still a proper container with a count of 0. The four entries stay, as the reader takes them
    // by position.
    EXPECT_TRUE(entries[1].isEmpty());
    EXPECT_TRUE(containerAt(entries[2], 0).isEmpty());
    TKVCProject copy;
    ASSERT_TRUE(copy.LoadFromFile(box.writeFile("check/KVC.res", entries[0])));
    EXPECT_TRUE(copy.FileList.Files.isEmpty());
    EXPECT_TRUE(copy.Setting.MusicFile.isEmpty());
    EXPECT_TRUE(copy.Setting.PreviewFile.isEmpty());
}

TEST_F(BuildFixture, FailuresKeepTheEarlierOutput)
{
    const QString output = box.writeFile("out/Sunset.scr", "the screensaver built yesterday");
    struct Row {
        const char *name;
        std::function<void()> arrange;
        QString skin;
        const char *message; // part of the failure's message
    };
    const Row rows[] = {
        {"missing engine template", [&] { QFile::remove(creator + "KVCreatorPro.dat"); }, creator + "GUI/Blue.kui",
         "File KVCreatorPro.dat not found."},
        {"unreadable preview picture",
         [&] { project.Setting.PreviewFile = box.writeFile("pics/preview.gif", "not a picture"); },
         creator + "GUI/Blue.kui", "preview.gif"},
        {"skin gone", [] {}, box.path("nowhere/Blue.kui"), "Blue.kui"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Undoes what the row before did, the removed template or the preview setting, so that
        // each failure has a single cause.
        writeTemplate();
        project.Setting.PreviewFile.clear();
        box.writeFile("creator/Warnings.txt", "an earlier build's warning\r\n");
        r.arrange();
        try {
            BuildSaver(nullptr, output, QString(), project, r.skin);
            ADD_FAILURE() << "the build did not fail";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(r.message))) << e.message().toStdString();
        }
        EXPECT_EQ(readAll(output), QByteArray("the screensaver built yesterday"));
        // The old warnings go although the build failed. The folder listing below includes hidden
        // files, so a temporary file left beside the output would be noticed too.
        EXPECT_FALSE(QFileInfo::exists(WarningsFilePath()));
        EXPECT_EQ(QDir(box.path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"Sunset.scr"});
    }
}

TEST_F(BuildFixture, AWriteThatFailsPartWayKeepsTheEarlierOutput)
{
    // The limit given below is 5025 + 100 = 5125 bytes. The settings alone hold an effects list of
    // 567 characters, so the write breaks off behind the template, inside the container.
    const QString output = box.writeFile("out/Sunset.scr", "the screensaver built yesterday");
    // The disk takes the engine's copy but not the whole screensaver.
    kvtest::expectSaveFailsKeepingTheFile(
        output, [&] { BuildSaver(nullptr, output, QString(), project, creator + "GUI/Blue.kui"); },
        long(templateBytes.size()) + 100);
    EXPECT_FALSE(QFileInfo::exists(WarningsFilePath()));
}

// ------------------------------------------------------------ sounds

TEST(SoundResolution, FoldersInTurn)
{
    kvtest::Sandbox box;
    const QString common = box.path("common/");
    const QString creator = box.path("creator/");
    box.writeFile("common/Sounds/Bird1.wav", "b");
    box.writeFile("creator/Creator.wav", "c");
    box.writeFile("own/Own.wav", "o");
    box.writeFile("common/sounds/Lower.wav", "l"); // the creator's spelling, not common's
    // A folder with a sound's name stands in one of the places searched; it has to be passed over
    // in favour of the file beside the creator.
    QDir().mkpath(box.path("common/Sounds/Folder.wav"));
    box.writeFile("creator/Folder.wav", "f");
    const QString commonDefault = box.path("withdefaults/common/Sounds/default.wav");
    box.writeFile("withdefaults/common/Sounds/default.wav", "d1");
    const QString creatorDefault = box.path("creatordefault/creator/sounds/default.wav");
    box.writeFile("creatordefault/creator/sounds/default.wav", "d2");

    // The folders in plain end with '/' and those with a default.wav do not, so ResolveSound has
    // to cope with both. Keeping default.wav out of plain lets the rows tell a missing sound from
    // a replaced one.
    const TSoundFolders plain{common, creator};
    const TSoundFolders withCommonDefault{box.path("withdefaults/common"), creator};
    const TSoundFolders withCreatorDefault{common, box.path("creatordefault/creator")};
    struct Row {
        const char *name;
        QString stored;
        TSoundFolders folders;
        QString path;
        bool fallback;
    };
    // The places tried are the stored path itself, the bare name in common's Sounds/, the bare
    // name beside the creator, and default.wav in common's Sounds/ or the creator's sounds/.
    // Fallback is set for default.wav alone; a sound found nowhere gives an empty path and no
    // fallback.
    const Row rows[] = {
        {"bare name in common's Sounds", "Bird1.wav", plain, common + "Sounds/Bird1.wav", false},
        {"full path that exists", box.path("own/Own.wav"), plain, box.path("own/Own.wav"), false},
        {"gone path, found beside the creator", "/gone/away/Creator.wav", plain, creator + "Creator.wav", false},
        {"Windows path split at '\\'", "C:\\Sounds\\Creator.wav", plain, creator + "Creator.wav", false},
        {"bare name beside the creator", "Creator.wav", plain, creator + "Creator.wav", false},
        {"a folder is no sound", "Folder.wav", plain, creator + "Folder.wav", false},
        {"another letter case is another file", "bird1.wav", plain, QString(), false},
        {"common's folder is Sounds/", "Lower.wav", plain, QString(), false},
        {"missing everywhere", "Nowhere.wav", plain, QString(), false},
        {"common's default.wav", "Nowhere.wav", withCommonDefault, commonDefault, true},
        {"the creator's default.wav", "bird1.wav", withCreatorDefault, creatorDefault, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const TSoundLookup found = ResolveSound(r.stored, r.folders);
        EXPECT_EQ(found.Path, r.path);
        EXPECT_EQ(found.Fallback, r.fallback);
    }
}

TEST_F(BuildFixture, SoundsShippedOnceByTheirRealFile)
{
    const QByteArray bird = "RIFF bird";
    const QString birdPath = put(sounds + "Bird1.wav", bird);
    put(sounds + "bird1.wav", "RIFF lower-case bird");
    QDir().mkpath(box.path("links"));
    // The link leads to the very file already shipped. Judged by its path it would be a name clash
    // like other/Bird1.wav in the layout test; judged by its real file it has to pass without a
    // warning.
    QFile::link(birdPath, box.path("links/Bird1.wav"));
    box.writeFile("creator/sounds/default.wav", "RIFF default");
    addPicture(kvp("p1.kvp", {"Bird1.wav", "bird1.wav"}), true);
    addPicture(kvp("p2.kvp", {box.path("links/Bird1.wav"), birdPath, "Unknown.wav"}), true);

    const TSaverData data = GatherSaverData(project, DefaultSoundFolders());
    // Two files differing in case are two files; a link to a shipped file ships nothing
    // new; a slot filled by default.wav is warned about, as the packaged screensaver
    // will not find it by its own name.
    EXPECT_EQ(data.Names, (QStringList{"KVImage0.kvp", "KVImage1.kvp", "Bird1.wav", "bird1.wav", "default.wav"}));
    EXPECT_EQ(data.Warnings,
              QStringList{"Sound : File 'Unknown.wav' that is used by '" + box.path("p2.kvp") + "' not found."});
}

TEST_F(BuildFixture, UnreadableLivingPictureIsWarnedAboutAndShipped)
{
    const QString broken = box.writeFile("pics/broken.kvp", "KV060697 and then nothing sensible");
    addPicture(broken, true);
    // Unlike a missing picture, this one stays in the bundle. Its sounds cannot be listed, so it
    // is the one file gathered.
    const TSaverData data = GatherSaverData(project, DefaultSoundFolders());
    EXPECT_EQ(data.Files, QStringList{broken});
    EXPECT_EQ(data.Names, QStringList{"KVImage0.kvp"});
    EXPECT_EQ(data.Warnings, QStringList{"Images : File '" + broken + "' cannot be read."});
}

// ------------------------------------------------------------ the build page

class BuildPage : public BuildFixture {
protected:
    // Constructed with the fixture, before SetUp has set the hooks, and destroyed before the
    // BuildFixture members it works on.
    TfmBuild page;

    void SetUp() override
    {
        // This override replaces the base's SetUp, so it has to be called by hand, and first: the
        // page needs the creator folder and the project it fills in. TearDown is inherited as it
        // is.
        BuildFixture::SetUp();
        page.Project = &project;
        page.resize(640, 400);
        page.show();
    }
};

TEST_F(BuildPage, SetupPathFollowsTheScreensaverPath)
{
    // The installer goes into a folder "setup" beside the screensaver, with the separator the path
    // already uses, and .exe takes the place of .scr. Sunset.Beach.scr loses its last suffix
    // alone; in ".scr" the dot starts the name, so nothing is cut; a path without a file name
    // gives an empty text.
    const std::pair<const char *, const char *> rows[] = {
        {"D:\\out\\Sunset.scr", "D:\\out\\setup\\Sunset.exe"},
        {"/home/u/out/Sunset.scr", "/home/u/out/setup/Sunset.exe"},
        {"/out/Sunset", "/out/setup/Sunset.exe"},
        {"/out/Sunset.Beach.scr", "/out/setup/Sunset.Beach.exe"},
        {"/out/.scr", "/out/setup/.scr.exe"},
        {"Sunset.scr", "setup/Sunset.exe"},
        {"/out/", ""},
        {"", ""},
    };
    for (const auto &[path, setup] : rows) {
        SCOPED_TRACE(path);
        // The page has to overwrite this; without it, a row that expects an empty text could pass
        // with the page doing nothing.
        page.txtInstall->setText("left from before");
        page.txtFileName->setText(path);
        page.txtFileNameChange(); // also when the text did not change
        EXPECT_EQ(page.txtInstall->text(), QString(setup));
    }
}

TEST_F(BuildPage, LoadAndSaveTheBuildSettings)
{
    // With no installer path or icon stored, the page derives the first from the file name and
    // takes images/Default.ico for the second.
    project.Setting.BuildFileName = "/out/Sunset.scr";
    page.LoadFromProject();
    EXPECT_EQ(page.txtInstall->text(), QStringLiteral("/out/setup/Sunset.exe"));
    EXPECT_EQ(page.txtIco->text(), creator + "images/Default.ico");
    EXPECT_TRUE(page.ImgIco->isHidden()); // no such file

    const QString ico = icon("icons/Blue.ico");
    // A stored installer path has to win over the derived one, though the file name is still
    // /out/Sunset.scr.
    project.Setting.BuildInstall = "/elsewhere/Install.exe";
    project.Setting.BuildIcon = ico;
    page.LoadFromProject();
    EXPECT_EQ(page.txtInstall->text(), QStringLiteral("/elsewhere/Install.exe"));
    EXPECT_EQ(page.txtIco->text(), ico);
    EXPECT_FALSE(page.ImgIco->isHidden());
    page.txtIco->setText(box.writeFile("icons/junk.ico", "junk"));
    EXPECT_TRUE(page.ImgIco->isHidden());

    // A file dialog takes its answer from ui.files, so the answer is queued before the click. The
    // name comes without a suffix and the page adds .scr; the new name also replaces the installer
    // path /elsewhere/Install.exe with a derived one.
    ui.files.push_back({box.path("out/Other")});
    page.btnFileName->click();
    EXPECT_EQ(page.txtFileName->text(), box.path("out/Other.scr"));
    EXPECT_EQ(page.txtInstall->text(), box.path("out/setup/Other.exe"));
    // Here the page adds .exe, as the value saved to the project shows.
    ui.files.push_back({box.path("out/Setup")});
    page.btnInstall->click();
    ui.files.push_back({ico});
    page.btnIco->click();
    page.SaveToProject();
    EXPECT_EQ(project.Setting.BuildFileName, box.path("out/Other.scr"));
    EXPECT_EQ(project.Setting.BuildInstall, box.path("out/Setup.exe"));
    EXPECT_EQ(project.Setting.BuildIcon, ico);
}

TEST_F(BuildPage, ChecksBeforeAnythingIsWritten)
{
    struct Row {
        const char *name;
        QString fileName;
        QString uiFile;
        QString message;
        kv::MsgKind kind;
    };
    // Each row fails one check and has to give one message. A bare skin name is looked for in the
    // GUI folder, a name with a path at that path.
    const Row rows[] = {
        {"no file name", "", "Blue.kui", "You have not specified the file name", kv::MsgKind::Information},
        {"no skin", box.path("Sunset.scr"), "",
         "You have not selected a GUI file.\r\nYou can select a GUI file in User Interface page!",
         kv::MsgKind::Question},
        {"skin not in the GUI folder", box.path("Sunset.scr"), "Green.kui",
         "GUI file 'Green.kui' not found.\r\nPlease configure it in User Interface page!", kv::MsgKind::Question},
        {"skin path not there", box.path("Sunset.scr"), box.path("skins/Blue.kui"),
         "GUI file '" + box.path("skins/Blue.kui") + "' not found.\r\nPlease configure it in User Interface page!",
         kv::MsgKind::Question},
    };
    // BuildSaver removes an earlier Warnings.txt even when it fails, so finding this one untouched
    // shows that the page stopped before the build.
    box.writeFile("creator/Warnings.txt", "kept\r\n");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ui.shown.clear();
        page.txtFileName->setText(r.fileName);
        project.UI.UIFile = r.uiFile;
        page.JetButton1->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, r.message);
        EXPECT_EQ(ui.shown[0].kind, r.kind);
        EXPECT_FALSE(QFileInfo::exists(box.path("Sunset.scr")));
        EXPECT_EQ(readAll(WarningsFilePath()), QByteArray("kept\r\n"));
    }
}

TEST_F(BuildPage, WhatTheScreensaverWouldRefuseIsNotBuilt)
{
    const QString output = box.path("out/Sunset.scr");
    QDir().mkpath(box.path("out"));
    box.writeFile("out/Sunset.scr", "the earlier build");
    box.writeFile("creator/Warnings.txt", "kept\r\n");
    page.txtFileName->setText(output);
    const QString skins = creator + "GUI/";
    struct Row {
        const char *name;
        std::function<void()> make; // writes skins + "Bad.kui"
        const char *reason;         // a part of the reason shown
    };
    // The first two files cannot be read as skins at all. The others can, and fail on what they
    // contain: no MainWindow, an unknown class, a text where a number belongs. For the last two
    // the reason has to name the class or the property.
    const Row rows[] = {
        {"a damaged skin file", [&] { put(skins + "Bad.kui", "3\r\nobject MainWindow"); }, "is damaged"},
        {"an empty skin file", [&] { put(skins + "Bad.kui", ""); }, "is damaged"},
        {"no MainWindow", [&] { writeSkin(skins + "Bad.kui", {QString(kMainWindowText).replace("MainWindow", "Other")}); },
         "no window \"MainWindow\""},
        {"an unknown class",
         [&] {
             writeSkin(skins + "Bad.kui", {QStringLiteral("object MainWindow: TfmForm\r\n  object X: TNoSuchControl\r\n"
                                                          "  end\r\nend\r\n")});
         },
         "TNoSuchControl"},
        {"a bad property value",
         [&] {
             writeSkin(skins + "Bad.kui", {QStringLiteral("object MainWindow: TfmForm\r\n  ClientWidth = 'wide'\r\n"
                                                          "end\r\n")});
         },
         "ClientWidth"},
    };
    project.UI.UIFile = QStringLiteral("Bad.kui");
    // A build that went ahead would wait in its result window: close it.
    QTimer unblock;
    QObject::connect(&unblock, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    // The timer keeps running through the rows. Without it, a build that was not refused would
    // hold up the click for good; with it, the checks on the message and the old output fail
    // instead.
    unblock.start(50);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        r.make();
        ui.shown.clear();
        page.JetButton1->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("Sunset.scr cannot be built: "))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8(r.reason))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
        EXPECT_EQ(readAll(output), QByteArray("the earlier build"));
        EXPECT_EQ(readAll(WarningsFilePath()), QByteArray("kept\r\n"));
        // A refusal also has to leave no override cursor behind, or the application would go on
        // showing it.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // A text the project file cannot hold is refused the same way.
    project.UI.UIFile = QStringLiteral("Blue.kui");
    // The skin is a good one again, so the line break is the one reason left to refuse.
    project.Setting.ProductName = QStringLiteral("Sun\nset");
    ui.shown.clear();
    page.JetButton1->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("Sunset.scr cannot be built: ")));
    EXPECT_EQ(readAll(output), QByteArray("the earlier build"));
}

TEST_F(BuildPage, AWarningsFileThatCannotBeWrittenIsAWarning)
{
    addPicture(box.path("pics/gone.jpg"), true);
    const QString output = box.path("out/Sunset.scr");
    QDir().mkpath(box.path("out"));
    page.txtFileName->setText(output);
    // A folder where Warnings.txt belongs: no one, root included, can write it.
    QDir().mkpath(WarningsFilePath());
    // Starts as true, so that the false checked below has to come from the window.
    bool warningsShown = true;
    EXPECT_EQ(pressBuild(page, &warningsShown),
              QStringLiteral("File Sunset.scr succesfully created with 2 warnings.\r\nWarnings.txt could not be written."));
    EXPECT_FALSE(warningsShown);
    EXPECT_TRUE(readAll(output).startsWith(templateBytes));

    const QStringList warnings =
        BuildSaver(nullptr, output, QString(), project, creator + QStringLiteral("GUI/Blue.kui"));
    // The missing picture comes first and the warning about the file last, since writing the file
    // is tried once the others are collected.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].startsWith("Warnings : File '" + WarningsFilePath() + "' cannot be written: "))
        << warnings[1].toStdString();
}

TEST_F(BuildPage, BuildWritesTheFileAndTellsTheOutcome)
{
    addPicture(box.path("pics/gone.jpg"), true);
    const QString output = box.path("out/Sunset.scr");
    QDir().mkpath(box.path("out"));
    page.txtFileName->setText(output);
    // A usable icon, so that the missing picture is the one warning counted.
    page.txtIco->setText(icon("creator/images/Default.ico"));
    const QStringList before = project.FileList.Files;

    bool warningsShown = false;
    EXPECT_EQ(pressBuild(page, &warningsShown, true), QStringLiteral("File Sunset.scr succesfully created with 1 warnings."));
    EXPECT_TRUE(warningsShown);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(WarningsFilePath())});
    EXPECT_TRUE(readAll(output).startsWith(templateBytes));
    EXPECT_EQ(project.FileList.Files, before); // the page's project is not the build's copy
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The same page builds again over its own output. warningsShown is still true from the first
    // build, so the window has to report the hidden button anew.
    project.FileList.Clear();
    EXPECT_EQ(pressBuild(page, &warningsShown), QStringLiteral("File Sunset.scr succesfully created with 0 warnings."));
    EXPECT_FALSE(warningsShown);

    QFile::remove(creator + "KVCreatorPro.dat");
    // A failed build is told in the same result window, and the output of the build before has to
    // stay byte for byte.
    const QByteArray built = readAll(output);
    EXPECT_EQ(pressBuild(page, &warningsShown),
              QStringLiteral("Build Sunset.scr failed.\r\nFile KVCreatorPro.dat not found."));
    EXPECT_EQ(readAll(output), built);
}

TEST_F(BuildPage, WarningsWithoutAProgramToShowThemSaySo)
{
    addPicture(box.path("pics/gone.jpg"), true);
    QDir().mkpath(box.path("out"));
    page.txtFileName->setText(box.path("out/Sunset.scr"));
    page.txtIco->setText(icon("creator/images/Default.ico"));
    // The opener still records the request but answers that nothing took it, which has to lead to
    // one message naming the file.
    programToOpen = false;
    ui.shown.clear();
    bool warningsShown = false;
    EXPECT_EQ(pressBuild(page, &warningsShown, true), QStringLiteral("File Sunset.scr succesfully created with 1 warnings."));
    ASSERT_TRUE(warningsShown);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(WarningsFilePath())});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("There is no program to open \"%1\".").arg(WarningsFilePath()));
}

TEST(BuildIcon, OurDefaultIconAndOthers)
{
    kvtest::Sandbox box;
    // KV_SOURCE_DIR has to name the root of the sources; if it is unset, the path begins at
    // /creator and the first check fails.
    const QString ours = qEnvironmentVariable("KV_SOURCE_DIR") + "/creator/publish/images/Default.ico";
    const QByteArray exe = "program bytes";
    const QString program = box.writeFile("program", exe);
    // The answer tells whether the icon can be used. The program's bytes are compared at the end,
    // after this accepted icon as well as the refused ones, and have to be unchanged.
    EXPECT_TRUE(SetExeIcon(program, ours));
    EXPECT_EQ(QImageReader(ours).size(), QSize(32, 32));
    EXPECT_FALSE(SetExeIcon(program, box.writeFile("junk.ico", "junk")));
    EXPECT_FALSE(SetExeIcon(program, box.path("missing.ico")));
    QDir().mkpath(box.path("folder.ico"));
    EXPECT_FALSE(SetExeIcon(program, box.path("folder.ico")));
    // A PNG is no icon, whatever its name says.
    QImageWriter(box.path("png.ico"), "png").write(picture(32, 32, qRgb(1, 2, 3)));
    EXPECT_FALSE(SetExeIcon(program, box.path("png.ico")));
    EXPECT_EQ(readAll(program), exe);
}

TEST_F(BuildPage, InstallerButton)
{
    page.txtFileName->setText(box.path("Sunset.scr"));
    // An installer needs a built screensaver, so without that file the page gives a message and
    // opens no dialog.
    page.btnBuild1->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Screensaver File not found.\r\nYou need to build the screensaver first!"));
    // Once the file is there, the installer dialog opens.
    box.writeFile("Sunset.scr", "built");
    bool opened = false;
    // As in pressBuild, the dialog holds up the click, so a timer set beforehand reads its title
    // and closes it. 'opened' is a local flag here and hides the fixture's list of the same name.
    QTimer::singleShot(0, &page, [&] {
        if (auto *dlg = page.findChild<QDialog *>()) {
            opened = dlg->windowTitle() == QStringLiteral("Build Installer");
            dlg->reject();
        }
    });
    page.btnBuild1->click();
    EXPECT_TRUE(opened);
    // Still the one message from the first click; the second added none.
    EXPECT_EQ(ui.shown.size(), 1u);
}

} // namespace
