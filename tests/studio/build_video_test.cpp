// "Build Video" from the main window on a sample project, with scripted dialogs:
// the video that comes out is read back by ffprobe.
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "platform/media/CompressorDialog.h"
#include "platform/media/VideoEncoder.h"
#include "studio/FCreateAVI.h"
#include "studio/FStudio.h"
#include "support/AviFiles.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// KV_BINARY_DIR wins when it is set. Otherwise the search climbs from the test program's folder to
// the first one that holds CMakeCache.txt. If none does, cdUp() fails at the root, the loop ends
// and the root's path is returned, so the sample check in the test fails with its message.
QString buildDir()
{
    QString dir = qEnvironmentVariable("KV_BINARY_DIR");
    if (!dir.isEmpty())
        return dir;
    QDir d(QCoreApplication::applicationDirPath());
    while (!d.exists(QStringLiteral("CMakeCache.txt")) && d.cdUp()) {
    }
    return d.absolutePath();
}

} // namespace

TEST(BuildVideo, TheMainWindowWritesAMotionJpegVideoOfTheSample)
{
    const QString sample = buildDir() + QStringLiteral("/samples/Files/snowymountainlake.kvp");
    ASSERT_TRUE(QFileInfo(sample).isFile()) << "the build makes the samples: " << sample.toStdString();
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    std::vector<QUrl> opened;
    kv::SetUrlOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    int chooserCalls = 0;
    // Answers in place of the compressor dialog. The counter shows later that one build asks for
    // the compressor once.
    kv::setCompressorChooser([&](QWidget *, uint32_t, int) {
        ++chooserCalls;
        return std::optional<kv::CompressorChoice>(kv::CompressorChoice{kv::kFourccMjpg, 9000});
    });

    auto studio = std::make_unique<TfmStudio>();
    studio->show();
    // The answer has to be queued before the command runs, because Open1Click takes the file name
    // from ui.files.
    ui.files.push_back({sample});
    studio->Open1Click();
    ASSERT_TRUE(studio->ProjectShown());
    const bool hasWeather = studio->Project.Weather.Kind > 0;
    const int speedBefore = studio->Generator.Speed;

    const QString video = box.path(QStringLiteral("out/lake.avi"));
    QDir().mkpath(box.path(QStringLiteral("out")));
    bool scripted = false, weatherInDialog = false, finished = false;
    // btnAVIClick blocks in the dialog's own event loop, so the test can act on the dialog only
    // from a timer that this loop serves. The first tick that finds the dialog fills it in and
    // starts the export; later ticks wait for the export to end and close it.
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<TfmCreateAVI *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (!scripted) {
            // Set before Button4Click, so that a tick arriving while that call is still running
            // cannot start a second export.
            scripted = true;
            weatherInDialog = studio->Generator.WeatherOn;
            dlg->RadioButton4->click();
            dlg->cbProportional->setChecked(false);
            dlg->Edit1->setText(QStringLiteral("320"));
            dlg->Edit2->setText(QStringLiteral("240"));
            dlg->spLength->setValue(2);
            ui.files.push_back({video});
            dlg->Button4Click();
            return;
        }
        if (!dlg->Exporting()) {
            finished = true;
            dlg->close();
        }
    });
    driver.start();
    studio->btnAVIClick(); // modal until the driver closes the dialog
    driver.stop();

    EXPECT_TRUE(scripted);
    EXPECT_TRUE(finished);
    EXPECT_EQ(weatherInDialog, hasWeather);
    EXPECT_EQ(chooserCalls, 1);
    QStringList texts;
    for (const auto &s : ui.shown)
        texts << s.text;
    EXPECT_EQ(texts, QStringList{QStringLiteral("File lake.avi has been successfully created.")});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(video));
    EXPECT_EQ(studio->Generator.Speed, speedBefore);

    const QByteArray bytes = kvtest::Sandbox::readFile(video);
    // The path RIFF, hdrl, strl leads to the first stream's headers. In strh the stream type and
    // the codec are the first eight bytes; in strf the width and height follow the four-byte size
    // field, at offsets 4 and 8.
    const auto top = kvtest::walkRiff(bytes);
    const auto *strl = top.at(0).child("LIST", "hdrl")->child("LIST", "strl");
    EXPECT_EQ(bytes.mid(strl->child("strh")->dataOffset, 8), QByteArray("vidsMJPG"));
    EXPECT_EQ(kvtest::le32(bytes, strl->child("strf")->dataOffset + 4), 320u);
    EXPECT_EQ(kvtest::le32(bytes, strl->child("strf")->dataOffset + 8), 240u);
    // The length of 2 entered in the dialog gives 60 frames, 30 for each unit.
    EXPECT_EQ(kvtest::ffprobeFrameCount(video), 60);

    studio->Modified = false;
    // The window goes while the scripted dialogs are still installed. The hooks are cleared after
    // it because they refer to locals of this test.
    studio.reset();
    kv::setCompressorChooser(nullptr);
    kv::SetUrlOpener(nullptr);
    kv::setUi(nullptr);
}
