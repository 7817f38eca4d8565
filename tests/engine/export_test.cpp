// The standalone export: an engine copy with the project and its sounds appended,
// read back the way the standalone engine reads its own file.
#include "engine/uCommonUtil.h"
#include "engine/uKVProject.h"
#include "engine/uProjectExport.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "support/FailedSave.h"
#include "support/Fifo.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class ExportTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    QByteArray engineBytes;
    QString engine;
    TProject project;

    void SetUp() override
    {
        kv::setUi(&ui);
        engineBytes = QByteArray("\x7f" "ELF stand-in engine ") + QByteArray(3000, 'E');
        engine = box.writeFile(QStringLiteral("studio/SVScr.dat"), engineBytes);
        QFile::setPermissions(engine, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SetSoloEngineTemplatePath(engine);

        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, 128));
        QImage mask(picture.size(), QImage::Format_RGB32);
        mask.fill(0u);
        for (int y = 24; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                mask.setPixel(x, y, MaskColors[0]);
        project.Picture = picture;
        project.Mask = mask;
        project.WaveParams[0].Amplitude = 7;
        project.WaveParams[0].Ripple = 360;
        project.WaveParams[0].Speed = 12;
        project.Title = QStringLiteral("Harbour at dusk");
        project.Description = QStringLiteral("Boats");
        project.FileName = box.path(QStringLiteral("projects/Harbour.kvp"));
        project.HasFile = true;
    }

    void TearDown() override
    {
        SetSoloEngineTemplatePath(QString());
        kv::setUi(nullptr);
    }

    // Sound slot 'slot' names 'name'; unless 'file' is empty, 'content' is written
    // there (a path relative to the sandbox). Returns the file's full path.
    QString addSound(int slot, const QString &name, const QString &file, const QByteArray &content, int mode)
    {
        SetSoundFileName(project.Sounds[slot], name);
        project.Sounds[slot].Mode = mode;
        project.Sounds[slot].MinDelay = 5 + slot;
        project.Sounds[slot].MaxDelay = 9 + slot;
        return file.isEmpty() ? QString() : box.writeFile(file, content);
    }

    // The bytes of a wave file around 'body' (the header is all the export looks at).
    static QByteArray wave(const QByteArray &body)
    {
        char size[4];
        qToLittleEndian<quint32>(quint32(body.size() + 4), size);
        return "RIFF" + QByteArray(size, 4) + "WAVE" + body;
    }

    // The entries of an exported file, as the standalone engine extracts them.
    QList<QByteArray> entries(const QString &file)
    {
        qint64 offset = 0;
        int32_t count = 0;
        if (!FindMarker(file, offset, count)) {
            ADD_FAILURE() << "no container in " << file.toStdString();
            return {};
        }
        QStringList targets;
        for (int i = 1; i <= count; ++i)
            targets << box.path(QStringLiteral("extract/%1.bin").arg(i));
        QDir().mkpath(box.path(QStringLiteral("extract")));
        EXPECT_TRUE(ExtractFiles(file, targets));
        QList<QByteArray> out;
        for (const QString &t : targets)
            out << kvtest::Sandbox::readFile(t);
        return out;
    }

    void expectNoScratchLeft()
    {
        const QStringList left = QDir(GetTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << "left in the temporary folder: " << left.join(u' ').toStdString();
    }
};

TEST_F(ExportTest, WithoutSoundsTheContainerHoldsTheProjectAlone)
{
    addSound(0, box.path(QStringLiteral("snd/a.wav")), QStringLiteral("snd/a.wav"), wave("a"), 0);
    const QString target = box.path(QStringLiteral("out/HARBOUR.SCR"));
    QDir().mkpath(box.path(QStringLiteral("out")));

    project.BuildExecutable(target, false);

    const QByteArray built = kvtest::Sandbox::readFile(target);
    EXPECT_EQ(built.left(engineBytes.size()), engineBytes);
    EXPECT_EQ(built.mid(engineBytes.size(), 13), ContainerMarker());
    const QList<QByteArray> got = entries(target);
    ASSERT_EQ(got.size(), 1);

    TProject back;
    ASSERT_TRUE(back.LoadFromFile(box.path(QStringLiteral("extract/1.bin"))));
    EXPECT_EQ(back.Title, project.Title);
    EXPECT_EQ(back.Description, project.Description);
    EXPECT_EQ(back.Picture.size(), project.Picture.size());
    EXPECT_EQ(back.Mask, project.Mask);
    EXPECT_EQ(back.WaveParams[0].Amplitude, 7);
    EXPECT_EQ(SoundFileName(back.Sounds[0]), SoundFileName(project.Sounds[0]));

    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::ExeOwner) << "the copy must stay a program";
    EXPECT_EQ(project.FileName, box.path(QStringLiteral("projects/Harbour.kvp")));
    EXPECT_TRUE(project.HasFile);
    EXPECT_TRUE(ui.shown.empty());
    expectNoScratchLeft();
}

TEST_F(ExportTest, ThreeSoundsFollowTheProjectInSlotOrder)
{
    // A bare name is taken from the common sounds folder, a Windows path by its
    // bare name from there too.
    addSound(0, QStringLiteral("Bird1.wav"), QStringLiteral("Program Files/Quorvel/Common/Sounds/Bird1.wav"),
             wave("fmt bird"), 1);
    addSound(1, box.path(QStringLiteral("snd/waves.wav")), QStringLiteral("snd/waves.wav"), wave(QByteArray(1002, 'w')), 0);
    addSound(2, QStringLiteral("C:\\Kelvara\\Sounds\\BELL.WAV"), QStringLiteral("Program Files/Quorvel/Common/Sounds/Bell.wav"),
             wave(QByteArray()), 2);
    const QString target = box.path(QStringLiteral("Harbour.exe"));
    // an engine installed as a plain data file still gives a program
    QFile::setPermissions(engine, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    project.BuildExecutable(target, true);

    const auto perms = QFileInfo(target).permissions();
    EXPECT_TRUE((perms & QFileDevice::ExeOwner) && (perms & QFileDevice::ExeGroup));
    EXPECT_FALSE(perms & QFileDevice::ExeOther);

    const QList<QByteArray> got = entries(target);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[1], wave("fmt bird"));
    EXPECT_EQ(got[2], wave(QByteArray(1002, 'w')));
    EXPECT_EQ(got[3], wave(QByteArray()));

    TProject back;
    ASSERT_TRUE(back.LoadFromFile(box.path(QStringLiteral("extract/1.bin"))));
    EXPECT_EQ(back.GetSoundCount(), 3);
    EXPECT_EQ(back.Sounds[2].Mode, 2);
    EXPECT_EQ(back.Sounds[1].MinDelay, 6);
    EXPECT_TRUE(ui.shown.empty());
    expectNoScratchLeft();
}

TEST_F(ExportTest, MissingSoundIsReportedAndSoundsAreLeftOut)
{
    addSound(0, box.path(QStringLiteral("snd/one.wav")), QStringLiteral("snd/one.wav"), wave("one"), 0);
    addSound(1, QStringLiteral("Missing.wav"), {}, {}, 0);
    const QString missing = box.path(QStringLiteral("Program Files/Quorvel/Common/Sounds/Missing.wav"));
    addSound(2, box.path(QStringLiteral("snd/three.wav")), QStringLiteral("snd/three.wav"), wave("three"), 0);
    const QString target = box.path(QStringLiteral("Harbour.scr"));

    project.BuildExecutable(target, true);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              QStringLiteral("Sound file \"%1\" not found. Sound effects aren't included.").arg(missing));
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Information);
    EXPECT_EQ(entries(target).size(), 1);
    expectNoScratchLeft();
}

// A slot may name any file; only wave files are packed into the program, and
// anything else is reported as not found and leaves all sounds out.
TEST_F(ExportTest, FilesThatAreNotWavesAreTreatedAsMissing)
{
    const QByteArray secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";
    const QString key = box.writeFile(QStringLiteral("home/.ssh/id_ed25519"), secret);
    const QString avi = box.writeFile(QStringLiteral("snd/film.wav"), QByteArray("RIFF\x08\0\0\0AVI LIST", 16) + secret);
    const QString cut = box.writeFile(QStringLiteral("snd/cut.wav"), "RIFF\x04\0\0\0WAV");
    QDir().mkpath(box.path(QStringLiteral("Program Files/Quorvel/Common/Sounds/Folder.wav")));
    kvtest::Fifo fifo(box.path(QStringLiteral("snd/pipe.wav")));
    ASSERT_TRUE(fifo.ok());
    box.writeFile(QStringLiteral("Program Files/Quorvel/Common/Sounds/Rain.wav"), wave("rain"));

    struct Case {
        QString stored; // the slot's name
        QString shown;  // the path the message names
    };
    const Case cases[] = {
        {key, key},
        {avi, avi},
        {cut, cut},
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")},
        {fifo.path(), fifo.path()},
        {QStringLiteral("Folder.wav"), box.path(QStringLiteral("Program Files/Quorvel/Common/Sounds/Folder.wav"))},
    };
    const QString target = box.path(QStringLiteral("Harbour.scr"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ui.shown.clear();
        addSound(0, QStringLiteral("Rain.wav"), {}, {}, 0);
        addSound(1, c.stored, {}, {}, 0);

        project.BuildExecutable(target, true);

        EXPECT_EQ(entries(target).size(), 1);
        EXPECT_FALSE(kvtest::Sandbox::readFile(target).contains(secret));
        expectNoScratchLeft();
        EXPECT_EQ(ui.shown.size(), 1u);
        if (ui.shown.empty())
            continue;
        EXPECT_EQ(ui.shown[0].text.toStdString(),
                  QStringLiteral("Sound file \"%1\" not found. Sound effects aren't included.").arg(c.shown).toStdString());
    }
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened and waited on";
}

TEST_F(ExportTest, FailedExportKeepsThePreviousFile)
{
    const QString target = box.writeFile(QStringLiteral("Old.scr"), "an earlier export");

    SetSoloEngineTemplatePath(box.path(QStringLiteral("studio/none.dat")));
    EXPECT_THROW(project.BuildExecutable(target, false), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("an earlier export"));
    expectNoScratchLeft();

    // A project that cannot be written fails before anything is appended.
    SetSoloEngineTemplatePath(engine);
    project.Picture = QImage();
    EXPECT_THROW(project.BuildExecutable(target, false), kv::Error);
    EXPECT_EQ(kvtest::Sandbox::readFile(target), QByteArray("an earlier export"));
    expectNoScratchLeft();
}

TEST_F(ExportTest, AWriteThatFailsPartWayKeepsThePreviousFile)
{
    SetSoloEngineTemplatePath(engine);
    const QString whole = box.path(QStringLiteral("whole.scr"));
    project.BuildExecutable(whole, false);
    const QString target = box.writeFile(QStringLiteral("Old.scr"), "an earlier export");
    // The project copy still fits; the export one byte short of complete does not.
    kvtest::expectSaveFailsKeepingTheFile(target, [&] { project.BuildExecutable(target, false); },
                                          long(QFileInfo(whole).size()) - 1);
    expectNoScratchLeft();
}

} // namespace
