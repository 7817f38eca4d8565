// GuiForge end to end under a private X server: a skin drawn in the designer runs in
// a screensaver built with it, and the program itself registers its window class and
// ends only once its close question is answered.
#include "designer/uDesignerImages.h"
#include "designer/uKVUIDesigner.h"

#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/IniFile.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "saver/uKVPreview.h"
#include "saver/uMyButton.h"
#include "skins/uAction.h"
#include "tests/support/Sandbox.h"
#include "tests/support/XDriving.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kvtest::visibleWindows;
using kvtest::waitFor;
using kvtest::xdotool;

// Drives the designer and the built programs through X windows. The first test works on the
// designer in this process with QTest events, saves the skin, builds a screensaver from it, then
// runs that as a child process steered by xdotool and judged by pixels. The second starts GuiForge
// as a child process and answers its close question with keys. The fixture gives a sandbox for the
// files and a scripted UI whose queued file names answer the save dialogs. Executables are taken
// from the bin directory under KV_BINARY_DIR, so that variable has to be set.
QString binary(const char *name)
{
    return qEnvironmentVariable("KV_BINARY_DIR") + QStringLiteral("/bin/") + QString::fromLatin1(name);
}

class GuiForgeX11 : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;

    void SetUp() override
    {
        // Window ids go to xdotool and to the screen grabs, which needs the xcb platform. A
        // failure here keeps the test body from running.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The images come first, because BlankImage.bmp is copied from among them, and the
        // directory is announced once it is filled.
        kv::WriteDesignerImages(box.path(QStringLiteral("designer/images")));
        QFile::copy(box.path(QStringLiteral("designer/images/BlankImage.bmp")),
                    box.path(QStringLiteral("designer/BlankImage.bmp")));
        SetDesignerDir(box.path(QStringLiteral("designer")));
    }
    void TearDown() override
    {
        // The scripted UI is a member of the fixture, so the pointer to it has to be withdrawn
        // before the fixture is destroyed. The directories are cleared so that the next test does
        // not start with paths into this sandbox.
        kv::setUi(nullptr);
        SetDesignerDir(QString());
        SetCreatorDir(QString());
    }
};

// The designer's main window as GuiForge's main makes it.
std::unique_ptr<TfmKVUIDesigner> startDesigner(const QStringList &arguments)
{
    auto designer = std::make_unique<TfmKVUIDesigner>(arguments);
    designer->show();
    // Mouse events need a window that is on the screen. This is an EXPECT because the ASSERT
    // macros return without a value and this function returns the designer.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    return designer;
}

// Picks a palette tool, places it with a click on the open window, and selects the
// placed control with a click on it (as the user does to see its action).
TControl *place(TfmKVUIDesigner &d, TPaletteTool tool, QPoint at)
{
    // The palette's button ids are the TPaletteTool values.
    QTest::mouseClick(d.Palette->button(int(tool)), Qt::LeftButton);
    TfmForm *form = d.ActiveWindow();
    // Finds the widget that covers the point. The same coordinates are then sent to that widget,
    // so its origin has to coincide with the form's.
    QWidget *layer = form->childAt(at);
    if (!layer)
        return nullptr;
    QTest::mousePress(layer, Qt::LeftButton, {}, at);
    QTest::mouseRelease(layer, Qt::LeftButton, {}, at);
    // After the release the resizer holds the control just placed, or null if nothing was placed.
    // The click at (3, 3) is in the control's own coordinates.
    TControl *placed = form->Resizer->Control();
    if (placed)
        QTest::mouseClick(placed, Qt::LeftButton, {}, QPoint(3, 3));
    return placed;
}

// Steps through the action list with the arrow key until it shows 'kind'.
void chooseAction(TfmKVUIDesigner &d, int kind)
{
    // Keys are used because setCurrentIndex would not emit the combo box's activated signal. At
    // most count() steps are made, so a kind that is not in the list ends the loop without a
    // failure; callers check the result through FindAction.
    QComboBox *list = d.Manager()->cbActionList;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < list->count() && list->currentData().toInt() != kind; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

// A point outside the grabbed image gives 0, which is black and so matches neither the red nor the
// green looked for below.
QRgb pixelOf(WId window, QPoint at)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    return shot.valid(at) ? shot.pixel(at) : 0;
}

// Compares channel by channel and ignores alpha. For a wanted 255, a channel of 216 passes and 215
// fails, as the difference has to stay below 40.
bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 40 && qAbs(qGreen(a) - b.green()) < 40 && qAbs(qBlue(a) - b.blue()) < 40;
}

TEST_F(GuiForgeX11, ASkinDrawnInTheDesignerRunsInTheBuiltScreensaver)
{
    ASSERT_TRUE(QFile::exists(binary("KVCSaver")));
    TKVCProject written;
    const QColor colours[] = {Qt::red, Qt::green};
    // Files and Enabled grow together, one entry for each picture. Red has the name #ff0000 and
    // becomes ff0000.bmp at index 0; green becomes 00ff00.bmp at index 1.
    for (const QColor &colour : colours) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        written.FileList.Files << box.path(QStringLiteral("pics/%1.bmp").arg(colour.name().mid(1)));
        QDir().mkpath(box.path(QStringLiteral("pics")));
        ASSERT_TRUE(picture.save(written.FileList.Files.last(), "BMP"));
        written.FileList.Enabled << QStringLiteral("TRUE");
    }
    written.Setting.ProductName = QStringLiteral("Blue Sea");
    written.Setting.PreviewFile = written.FileList.Files[0];
    written.Setting.Music = false;
    written.Setting.Sound = false;
    written.Setting.DirectX = false;
    const QString kvc = box.path(QStringLiteral("sea.kvc"));
    written.SaveToFile(kvc);

    kv::setUi(&ui);
    // The first argument is the skin to open, with "nil" for none, and the second is the project.
    auto d = startDesigner({QStringLiteral("nil"), kvc});
    ASSERT_NE(d->ActiveWindow(), nullptr);
    TControl *next = place(*d, TPaletteTool::CoolButton, {16, 16});
    ASSERT_TRUE(qobject_cast<TMyButton *>(next));
    ASSERT_EQ(d->Manager()->SelectedControl, next);
    chooseAction(*d, akNextPicture);
    TControl *preview = place(*d, TPaletteTool::Preview, {16, 120});
    ASSERT_TRUE(qobject_cast<TKVPreview *>(preview));
    TControl *close = place(*d, TPaletteTool::StandardButton, {240, 16});
    ASSERT_NE(close, nullptr);
    chooseAction(*d, akCloseWindow);
    TActionList *actions = d->Manager()->Actions;
    ASSERT_NE(actions->FindAction(next->objectName()), nullptr);
    EXPECT_EQ(actions->FindAction(next->objectName())->Kind, akNextPicture);
    ASSERT_NE(actions->FindAction(close->objectName()), nullptr);
    EXPECT_EQ(actions->FindAction(close->objectName())->Kind, akCloseWindow);
    // The centres are taken now because the controls go with this designer when it is replaced.
    // They serve later as click and pixel positions in the built screensaver's window.
    const QPoint nextAt = next->geometry().center();
    const QPoint closeAt = close->geometry().center();
    const QPoint previewAt = preview->geometry().center();

    QDir().mkpath(box.path(QStringLiteral("creator/GUI")));
    const QString first = box.path(QStringLiteral("creator/GUI/Sea.kui"));
    // The answer has to be queued before the command runs, since Save As asks for the file name
    // while it is triggered.
    ui.files.push_back({first});
    d->Command(QStringLiteral("Save As"))->trigger();
    ASSERT_EQ(d->FileName, first);

    // Reopened and saved again, and once more: the bytes stay. (The first reading
    // turns the empty action parameters into one blank, as every skin reader does.)
    auto reopenAndSave = [&](const QString &from, const QString &to) {
        // The new designer is complete before the assignment destroys the old one, so both exist
        // for a moment.
        d = startDesigner({from, kvc});
        ui.files.push_back({to});
        d->Command(QStringLiteral("Save As"))->trigger();
        EXPECT_EQ(d->FileName, to);
        return kvtest::Sandbox::readFile(to);
    };
    const QByteArray second = reopenAndSave(first, box.path(QStringLiteral("second.kui")));
    EXPECT_EQ(reopenAndSave(box.path(QStringLiteral("second.kui")), box.path(QStringLiteral("third.kui"))), second);
    EXPECT_TRUE(ui.shown.empty());
    d.reset();

    // Built behind a copy of the screensaver engine, as the creator builds.
    const QString creator = box.path(QStringLiteral("creator/"));
    ASSERT_TRUE(QFile::copy(binary("KVCSaver"), creator + kEngineTemplateName));
    SetCreatorDir(creator);
    QDir().mkpath(box.path(QStringLiteral("Windows")));
    const QString scr = box.path(QStringLiteral("Windows/x.scr"));
    // The project is read back from its file, so the build works from what was saved and not from
    // the object filled above.
    TKVCProject project;
    project.LoadFromFile(kvc);
    BuildSaver(nullptr, scr, QString(), project, first);
    ASSERT_TRUE(QFile::exists(scr));

    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(scr, {QStringLiteral("/c")});
    ASSERT_TRUE(run.waitForStarted(5000));
    QString id;
    ASSERT_TRUE(waitFor(
        [&] {
            // The pattern "." takes a window with any title, limited to this process. An empty
            // result gives an empty string, and the wait goes on.
            id = visibleWindows(QStringLiteral("."), run.processId()).value(0);
            return !id.isEmpty();
        },
        15000));
    const WId window = id.toULongLong();
    // Red is the picture at index 0, so this also proves that the skin's preview has loaded before
    // the click on the next button.
    EXPECT_TRUE(waitFor([&] { return near(pixelOf(window, previewAt), Qt::red); }, 5000))
        << std::hex << pixelOf(window, previewAt);
    // With --window the coordinates count from the window's corner, which is why the designer's
    // positions can be used unchanged.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(nextAt.x()),
             QString::number(nextAt.y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return near(pixelOf(window, previewAt), Qt::green); }, 5000))
        << std::hex << pixelOf(window, previewAt);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(closeAt.x()),
             QString::number(closeAt.y()), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    // The default of -1 makes a missing file or entry fail. One click moved the index from 0 to 1.
    EXPECT_EQ(kv::IniFile(box.path(QStringLiteral("Windows/x.ini"))).readInteger("Setting", "Index", -1), 1);
}

TEST_F(GuiForgeX11, TheProgramHoldsItsWindowClassAndEndsOnlyOnceTheCloseQuestionIsAnswered)
{
    ASSERT_TRUE(QFile::exists(binary("GuiForge")));
    const QString cls = QString::fromLatin1(TfmKVUIDesigner::ClassName);
    const QString title = QString::fromLatin1(TfmKVUIDesigner::Title);
    QProcess forge;
    forge.setProcessChannelMode(QProcess::ForwardedChannels);
    forge.start(binary("GuiForge"), {QStringLiteral("nil")});
    ASSERT_TRUE(forge.waitForStarted(5000));
    QString main;
    ASSERT_TRUE(waitFor(
        [&] {
            // The anchors demand the whole title. The close question bears the same title, so the
            // main window's id is kept to tell the two apart.
            main = visibleWindows(QStringLiteral("^") + title + QStringLiteral("$"), forge.processId()).value(0);
            return !main.isEmpty();
        },
        15000));
    // The window may be visible before its class can be found, hence the wait.
    EXPECT_TRUE(waitFor([&] { return kv::findWindowClass(cls); }, 5000));
    EXPECT_TRUE(kv::raiseWindowClass(cls));

    // The close question: Escape (Cancel) keeps the program, "n" (No) ends it.
    const struct {
        const char *key;
        bool ends;
    } answers[] = {{"Escape", false}, {"n", true}};
    for (const auto &answer : answers) {
        // The keys go to the focused window, so --sync waits for the focus. The pause gives the
        // File menu time to open before "x" picks its entry.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
        xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
        QTest::qWait(300);
        xdotool({QStringLiteral("key"), QStringLiteral("x")});
        QString question;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const QString &w : visibleWindows(QStringLiteral("^") + title + QStringLiteral("$"),
                                                       forge.processId()))
                    if (w != main)
                        question = w;
                return !question.isEmpty();
            },
            10000))
            << answer.key;
        QTest::qWait(300);
        EXPECT_EQ(forge.state(), QProcess::Running) << "it ended before the answer";
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
        xdotool({QStringLiteral("key"), QString::fromLatin1(answer.key)});
        // waitForFinished returns false on a timeout. For Escape the full second passes and false
        // is the expected result; for "n" it returns true as soon as the program ends, within ten
        // seconds.
        EXPECT_EQ(forge.waitForFinished(answer.ends ? 10000 : 1000), answer.ends) << answer.key;
        if (!answer.ends) {
            EXPECT_TRUE(kv::findWindowClass(cls));
        }
    }
    EXPECT_EQ(forge.exitCode(), 0);
    EXPECT_FALSE(kv::findWindowClass(cls));
}

} // namespace
