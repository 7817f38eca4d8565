// The creator end to end on the private X server: the main window is driven through
// its six steps with the Next button, its dialogs answered by the scripted seam; the
// screensaver it builds then runs as a process of its own, shows the first picture,
// ends on a key and leaves nothing behind in its work folder; its configuration
// window (/c) opens and closes the same way.
#include "creator/publish/FBuild.h"
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FCreator.h"
#include "creator/workspace/FFileList.h"
#include "creator/workspace/uMyButton2.h"
#include "engine/uCommonUtil.h"
#include "engine/uConfig.h"
#include "platform/core/UiSeam.h"
#include "player/ScreenFixtures.h"
#include "saver/SaverFixtures.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kvtest::waitFor;

QString buildDir()
{
    return qEnvironmentVariable("KV_BINARY_DIR");
}

// The first picture: four quarters of clearly different colours, so that the
// screen can only match it the right way round.
constexpr QRgb kQuarters[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 50, 220), qRgb(230, 220, 40)};

QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, QColor(kQuarters[0]));
    p.fillRect(w, 0, size.width() - w, h, QColor(kQuarters[1]));
    p.fillRect(0, h, w, size.height() - h, QColor(kQuarters[2]));
    p.fillRect(w, h, size.width() - w, size.height() - h, QColor(kQuarters[3]));
    return image;
}

// The mean colour of a rectangle of the image.
QRgb meanColour(const QImage &image, const QRect &r)
{
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            red += qRed(c), green += qGreen(c), blue += qBlue(c), ++n;
        }
    return n ? qRgb(int(red / n), int(green / n), int(blue / n)) : 0;
}

// Boxes inside each quarter of the first picture in every display mode: a 640 x 480
// picture at its own size in the middle of the screen has its quarters' centres at
// the screen's centre +-(160, 120); stretched (with or without its shape) each
// quarter covers those points too.
QList<QRect> quarterBoxes(QSize screen)
{
    const QPoint c(screen.width() / 2, screen.height() / 2);
    QList<QRect> boxes;
    for (const QPoint d : {QPoint(-160, -120), QPoint(160, -120), QPoint(-160, 120), QPoint(160, 120)})
        boxes << QRect(c + d - QPoint(50, 40), QSize(100, 80));
    return boxes;
}

class CreatorWizardX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString engine = buildDir() + QStringLiteral("/bin/KVCSaver");
        ASSERT_TRUE(QFile::exists(engine)) << engine.toStdString();
        sample = buildDir() + QStringLiteral("/samples/Files/sunsetlake.kvp");
        ASSERT_TRUE(QFileInfo(sample).isFile()) << "the build makes the samples: " << sample.toStdString();

        // The creator's folder as the setup lays it out: the screensaver program as
        // the build's template, the default skin and the proposed icon.
        creator = box.path(QStringLiteral("Program Files/Quorvel/KVCreatorPro/"));
        QDir().mkpath(creator + QStringLiteral("GUI"));
        QDir().mkpath(creator + QStringLiteral("images"));
        const QString source = qEnvironmentVariable("KV_SOURCE_DIR") + u'/';
        ASSERT_TRUE(QFile::copy(engine, creator + QLatin1String(kEngineTemplateName)));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("creator/workspace/GUI/ViziDudo.kui"),
                                creator + QStringLiteral("GUI/ViziDudo.kui")));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("creator/publish/images/Default.ico"),
                                creator + QStringLiteral("images/Default.ico")));
        SetCreatorDir(creator);

        // The shared sounds, which the sample's living picture uses, and the sample
        // itself in the common files folder the add dialog starts in.
        const QString common = GetCommonDir();
        QDir().mkpath(common + QStringLiteral("Sounds"));
        QDir().mkpath(common + QStringLiteral("Files"));
        const QDir sounds(buildDir() + QStringLiteral("/samples/Sounds"));
        for (const QString &name : sounds.entryList({QStringLiteral("*.wav")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(sounds.filePath(name), common + QStringLiteral("Sounds/") + name));
        kvp = common + QStringLiteral("Files/sunsetlake.kvp");
        ASSERT_TRUE(QFile::copy(sample, kvp));

        first = box.writeFile(QStringLiteral("My Pictures/Quarters.jpg"),
                              kvtest::encoded(quarters(QSize(640, 480)), "JPEG"));
        second = box.writeFile(QStringLiteral("My Pictures/Plain.bmp"),
                               kvtest::encoded(kvtest::solid(QSize(320, 240), QColor(200, 0, 200)), "BMP"));

        kv::setUi(&ui);
    }
    void TearDown() override
    {
        w.reset();
        kv::setUi(nullptr);
        SetCreatorDir(QString());
    }

    void next(int expectedStep)
    {
        ASSERT_TRUE(w->btnNext->isEnabled());
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        ASSERT_EQ(w->CurrentStep, expectedStep);
        ASSERT_EQ(w->CurrentPage, w->StepPage(expectedStep));
        ASSERT_TRUE(w->CurrentPage->isVisible());
    }

    // ---------------------------------------------------------- the steps

    // Step 1: the product texts, typed into the page's three edits, blanks kept.
    void generalStep()
    {
        ASSERT_EQ(w->CurrentPage, w->fmGeneral);
        const struct {
            QLineEdit *edit;
            QString text;
        } texts[] = {{w->fmGeneral->txtProductName, QStringLiteral("Blue Sea ")},
                     {w->fmGeneral->txtPublisher, QStringLiteral(" Quiet Harbour")},
                     {w->fmGeneral->txtWebsite, QStringLiteral("http://harbour.example/")}};
        for (const auto &t : texts) {
            ASSERT_NE(t.edit, nullptr);
            t.edit->clear();
            QTest::keyClicks(t.edit, t.text);
            typed[t.edit->objectName()] = t.text;
        }
    }

    // Step 2: the two pictures and the sample, in that order, through "Add Image".
    void picturesStep()
    {
        TfmFileList *page = w->fmFileList;
        ui.files.push_back({first, second, kvp});
        QTest::mouseClick(page->MyButton21, Qt::LeftButton, {}, page->MyButton21->rect().center());
        ASSERT_EQ(page->Paths().join(u'|').toStdString(), QStringList({first, second, kvp}).join(u'|').toStdString());
    }

    // Step 3: the show takes the pictures in their order, so that it opens with the
    // first.
    void settingsStep()
    {
        ASSERT_NE(w->fmScrSetting->cbShowImageMode, nullptr);
        w->fmScrSetting->cbShowImageMode->setCurrentIndex(1); // "All images - Sequential"
    }

    // Step 4: the default skin stays chosen.
    void userInterfaceStep()
    {
        ASSERT_NE(w->fmUserInterface->txtUIFile, nullptr);
        EXPECT_EQ(w->fmUserInterface->txtUIFile->currentText(), QStringLiteral("ViziDudo.kui"));
    }

    // Step 5: the previews are not run here.
    void previewStep() {}

    // Step 6: the output path through the browse button, then "Build Screensaver";
    // returns what the result window says.
    QString buildStep(bool *failed)
    {
        TfmBuild *page = w->fmBuild;
        ui.files.push_back({output});
        QTest::mouseClick(page->btnFileName, Qt::LeftButton);
        EXPECT_EQ(page->txtFileName->text(), output);
        // The result window is modal: a timer that ends with this function answers it.
        QString text;
        bool seen = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *done = qobject_cast<TfmBuildDone *>(QApplication::activeModalWidget());
            if (!done || seen)
                return;
            seen = true;
            text = done->lblInfo->text();
            *failed = done->Failed;
            QTest::mouseClick(done->btnOK, Qt::LeftButton);
        });
        answer.start();
        QTest::mouseClick(page->JetButton1, Qt::LeftButton);
        EXPECT_TRUE(seen) << "no result window";
        return text;
    }

    QStringList runFolders() const
    {
        return QDir(WorkFolderFor(output)).entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmKVCreator> w;
    QString creator, sample, kvp, first, second;
    QString output = box.path(QStringLiteral("Screensavers/Blue Sea.scr"));
    std::map<QString, QString> typed;
};

} // namespace

TEST_F(CreatorWizardX11, AllSixStepsBuildAScreensaverThatShowsTheFirstPicture)
{
    QDir().mkpath(QFileInfo(output).path());
    w = std::make_unique<TfmKVCreator>();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_EQ(w->CurrentStep, 1);

    ASSERT_NO_FATAL_FAILURE(generalStep());
    ASSERT_NO_FATAL_FAILURE(next(2));
    for (const auto &[edit, text] : typed) {
        const TKVCSetting &s = w->Project->Setting;
        const QString stored = edit == QLatin1String("txtProductName") ? s.ProductName
                               : edit == QLatin1String("txtPublisher") ? s.Publisher
                                                                       : s.Website;
        EXPECT_EQ(stored, text) << edit.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(picturesStep());
    ASSERT_NO_FATAL_FAILURE(next(3));
    EXPECT_EQ(w->Project->FileList.Files.join(u'|').toStdString(),
              QStringList({first, second, kvp}).join(u'|').toStdString());
    EXPECT_EQ(w->Project->FileList.Enabled.join(u'|'), QStringLiteral("TRUE|TRUE|TRUE"));
    ASSERT_NO_FATAL_FAILURE(settingsStep());
    ASSERT_NO_FATAL_FAILURE(next(4));
    EXPECT_EQ(w->Project->Setting.ShowImageMode, 1);
    ASSERT_NO_FATAL_FAILURE(userInterfaceStep());
    ASSERT_NO_FATAL_FAILURE(next(5));
    EXPECT_EQ(w->Project->UI.UIFile, creator + QStringLiteral("GUI/ViziDudo.kui"));
    ASSERT_NO_FATAL_FAILURE(previewStep());
    ASSERT_NO_FATAL_FAILURE(next(6));
    EXPECT_FALSE(w->btnNext->isEnabled()) << "step 6 is the last";

    bool failed = true;
    const QString result = buildStep(&failed);
    EXPECT_FALSE(failed) << result.toStdString();
    EXPECT_EQ(result, QStringLiteral("File Blue Sea.scr succesfully created with 0 warnings."));
    ASSERT_TRUE(QFileInfo(output).isExecutable());
    ASSERT_TRUE(ui.shown.empty()) << ui.shown.front().text.toStdString();

    // The screensaver on its own, as the desktop starts it.
    QProcess show;
    show.setProcessChannelMode(QProcess::ForwardedChannels);
    show.start(output, {QStringLiteral("/S")});
    ASSERT_TRUE(show.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return runFolders().size() == 1; }, 10000));

    const QList<QRect> boxes = quarterBoxes(QGuiApplication::primaryScreen()->geometry().size());
    QImage screen;
    const auto showsFirst = [&] {
        screen = kvtest::grabScreen();
        for (int q = 0; q < 4; ++q)
            if (!kvtest::near(meanColour(screen, boxes[q]), kQuarters[q], 30))
                return false;
        return true;
    };
    const bool shown = waitFor(showsFirst, 15000);
    EXPECT_TRUE(shown) << "quarters seen: " << std::hex << meanColour(screen, boxes[0]) << ' '
                       << meanColour(screen, boxes[1]) << ' ' << meanColour(screen, boxes[2]) << ' '
                       << meanColour(screen, boxes[3]);
    ASSERT_EQ(show.state(), QProcess::Running);

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(show.waitForFinished(10000));
    EXPECT_EQ(show.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(show.exitCode(), 0);
    EXPECT_TRUE(runFolders().isEmpty()) << runFolders().join(' ').toStdString();

    // The same file opens its configuration window (/c), built from the skin's
    // "MainWindow" under the product's name; its "Close" button ends it.
    QProcess config;
    config.setProcessChannelMode(QProcess::ForwardedChannels);
    config.start(output, {QStringLiteral("/c")});
    ASSERT_TRUE(config.waitForStarted(5000));
    QStringList windows;
    ASSERT_TRUE(waitFor(
        [&] {
            windows = kvtest::visibleWindows(QStringLiteral("Blue Sea"), config.processId());
            return !windows.isEmpty() || config.state() != QProcess::Running;
        },
        15000));
    ASSERT_EQ(config.state(), QProcess::Running) << "the configuration window did not open";
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(runFolders().size(), 1);
    kvtest::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windows.first(), QStringLiteral("500"),
                     QStringLiteral("372"), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(config.waitForFinished(10000));
    EXPECT_EQ(config.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(config.exitCode(), 0);
    EXPECT_TRUE(runFolders().isEmpty()) << runFolders().join(' ').toStdString();
}
