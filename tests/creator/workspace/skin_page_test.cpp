// The creator's skin page: which skin a name means and how it is shown and stored,
// the skin list, the small preview's panel, the preview window, and the designer:
// its exact arguments, the project copy, the wait on the window-class channel and
// the process, the reload afterwards, and a designer that is missing.
#include "creator/workspace/FUserInterface.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "saver/FKVConfigWindow.h"
#include "saver/uSaverServices.h"
#include "skins/uKVForms.h"
#include "support/Sandbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fields go width first, then height, in the initialisers; both are client sizes, without any
// border.
struct SkinWindow {
    QString name;
    int width;
    int height;
};

// Builds the form text with one property a line and CRLF endings. The numbered markers take the
// arguments in the order name, height, width, the reverse of the struct's: {"Options", 320, 130}
// gives ClientHeight = 130 and ClientWidth = 320.
QString windowText(const SkinWindow &w)
{
    return QStringLiteral("object %1: TfmForm\r\n  BorderStyle = bsNone\r\n  Caption = '<ScreensaverName>'\r\n"
                          "  ClientHeight = %2\r\n  ClientWidth = %3\r\nend\r\n")
        .arg(w.name)
        .arg(w.height)
        .arg(w.width);
}

// Makes the folder first, because some tests put skins where no folder exists yet. The TKVForms
// starts out empty, so the skin holds just the given windows, in list order.
void writeSkin(const QString &path, const QList<SkinWindow> &windows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TKVForms skin;
    for (const SkinWindow &w : windows)
        skin.AddForm(windowText(w), QStringLiteral("0\r\n"));
    skin.SaveToFile(path);
}

// Reads the skin from disk and goes round the page, so a test can see that the file has changed
// while the page still lists the old windows.
QStringList windowNames(const QString &skinPath)
{
    TKVForms skin;
    skin.LoadFromFile(skinPath);
    QStringList names;
    for (int i = 0; i < skin.GetCount(); ++i)
        names << skin.GetForm(i).Name;
    return names;
}

// An environment variable set for one test.
class EnvSetting {
public:
    // Keeps the pointer and not a copy, so the name has to outlive the object; the string literals
    // used here do. The value is encoded as a file name because the variables carry paths.
    EnvSetting(const char *name, const QString &value) : m_name(name) { qputenv(name, QFile::encodeName(value)); }
    // Unsets the variable instead of restoring an earlier value, so two settings of one name must
    // not overlap.
    ~EnvSetting() { qunsetenv(m_name); }

private:
    const char *m_name;
};

// The page is given a pointer to the project, so project is declared before page and outlives it.
// Each test writes its skins and settings, then calls makePage.
class SkinPage : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    TKVCProject project;
    std::unique_ptr<TfmUserInterface> page;

    void SetUp() override
    {
        // Blanks in every folder the designer is handed.
        SetCreatorDir(box.path(QStringLiteral("Program Files/Kelvara Creator")));
        // Has to follow SetCreatorDir, since the skin folder lies below the creator's folder.
        QDir().mkpath(SkinFolder());
        QDir().mkpath(box.path(QStringLiteral("temp dir")));
        // The designer tests look for this folder in the path of the project copy.
        qputenv("KV_TEMP_DIR", QFile::encodeName(box.path(QStringLiteral("temp dir"))));
        kv::setUi(&ui);
        TSaverServices &s = SaverServices();
        s.ReadPictureIndex = [](int) { return 0; };
        s.WritePictureIndex = [](int) {};
        s.ReadUncheckedFiles = [](TKVThumbnail2 &) {};
        s.WriteUncheckedFiles = [](const TKVThumbnail2 &) {};
        // Leaves a mark in whatever project it is given. A test that still finds "Captain's Sea"
        // in its own project afterwards knows that the settings were applied to a copy.
        s.ApplyWindowSettings = [](TKVCProject &p) { p.Setting.ProductName = QStringLiteral("applied"); };
        project.Setting.ProductName = QStringLiteral("Captain's Sea");
        // Each test starts with this skin of two windows; a test that needs others adds them
        // before the page is made.
        writeSkin(SkinFolder() + "Blue Sky.kui", {{"MainWindow", 400, 300}, {"Options", 320, 130}});
    }
    void TearDown() override
    {
        // The page goes first, while the services, the scripted answers and the creator's folder
        // it works with are still in place.
        page.reset();
        ResetSaverServices();
        kv::setUi(nullptr);
        SetCreatorDir(QString());
    }
    // Called by the tests and not by SetUp, so that skins and project values can be prepared
    // first. The page must be shown because isVisible() on a child is false as long as its parent
    // is hidden.
    void makePage()
    {
        page = std::make_unique<TfmUserInterface>();
        page->SetProject(&project);
        page->resize(476, 431);
        page->show();
    }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < page->txtWindows->count(); ++i)
            names << page->txtWindows->item(i)->text();
        return names;
    }
    QString shownName() const { return page->txtUIFile->currentText(); }
    // Puts the fake designer where the page looks for the real one. QFile::link fails if the name
    // is taken, so one call per test. A failed ASSERT leaves this helper only; the calling test
    // runs on.
    void installDesigner()
    {
        ASSERT_TRUE(QFile::link(QStringLiteral(KV_FAKE_DESIGNER), CreatorDir() + "KVCreator.dat"));
    }
    // qWaitFor keeps the event loop running, so the page's timers go on working during the wait.
    // False means that the page was still waiting after ms milliseconds.
    bool waitEnds(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return !page->WaitingForDesigner(); }, ms);
    }
};

} // namespace

// Runs each name through SelectSkin and SaveToProject. The shown name is bare for the skin folder
// and a full path elsewhere, while the stored name is a full path in both cases.
TEST_F(SkinPage, ANameMeansOneSkinShownBareOnlyInTheSkinFolder)
{
    writeSkin(SkinFolder() + "Alpha.kui", {{"First", 100, 100}});
    const QString other = box.path(QStringLiteral("My Skins/Other One.kui"));
    writeSkin(other, {{"Elsewhere", 100, 100}, {"Second", 100, 100}});
    // A folder whose name differs from the skin folder's only in case is another folder.
    const QString lower = CreatorDir() + "gui/Blue Sky.kui";
    // Needs a file system that tells letter case apart; otherwise "gui" and "GUI" would be one
    // folder.
    writeSkin(lower, {{"Lower", 100, 100}});
    const QString empty = SkinFolder() + "Empty.kui";
    // writeFile takes a path relative to the sandbox root, hence the conversion. The row for this
    // skin expects it to be found but to have no windows.
    box.writeFile(QDir(box.root()).relativeFilePath(empty), "0\r\n");
    const QString full = SkinFolder() + "Blue Sky.kui";

    struct Row {
        const char *what;
        QString name;
        QString shown;
        QStringList windows;
        // Empty where the name means no skin, so a failed choice clears the project's entry and
        // does not keep Alpha's.
        QString stored;
    } rows[] = {
        {"bare name", "Blue Sky.kui", "Blue Sky.kui", {"MainWindow", "Options"}, full},
        {"full path in the skin folder", full, "Blue Sky.kui", {"MainWindow", "Options"}, full},
        {"a detour to the skin folder", CreatorDir() + "GUI/../GUI/Blue Sky.kui", "Blue Sky.kui",
         {"MainWindow", "Options"}, full},
        {"another folder", other, other, {"Elsewhere", "Second"}, other},
        {"a folder differing in case", lower, lower, {"Lower"}, lower},
        {"a skin without windows", "Empty.kui", "Empty.kui", {}, empty},
        {"bare name in another case", "blue sky.kui", "", {}, ""},
        {"missing bare name", "Nothing.kui", "", {}, ""},
        {"missing path", box.path(QStringLiteral("My Skins/Nothing.kui")), "", {}, ""},
        {"empty", "", "", {}, ""},
    };
    makePage();
    for (const Row &row : rows) {
        // Every row starts from a known skin with one window. A row whose name was simply ignored
        // would still list "First" and fail.
        page->SelectSkin(QStringLiteral("Alpha.kui"));
        ASSERT_EQ(listed(), QStringList{"First"}) << row.what;
        page->SelectSkin(row.name);
        EXPECT_EQ(shownName(), row.shown) << row.what;
        EXPECT_EQ(listed(), row.windows) << row.what;
        // value(0) yields an empty string for an empty list, so a skin without windows must also
        // give an empty selection.
        EXPECT_EQ(page->SelectedWindow(), row.windows.value(0)) << row.what;
        // The panel depends on the skin being found, the two buttons below on there being a
        // window. Empty.kui tells them apart: panel visible, Button1 and Button2 disabled.
        EXPECT_EQ(page->pnlPreview->isVisible(), !row.shown.isEmpty()) << row.what;
        EXPECT_EQ(page->Button1->isEnabled(), !row.windows.isEmpty()) << row.what;
        EXPECT_EQ(page->Button2->isEnabled(), !row.windows.isEmpty()) << row.what;
        EXPECT_TRUE(page->Button3->isEnabled()) << row.what;
        page->SaveToProject();
        EXPECT_EQ(project.UI.UIFile, row.stored) << row.what;
    }
    // Names that mean no skin are dropped without a message.
    EXPECT_TRUE(ui.shown.empty());
}

// The skins are written out of alphabetical order and beside a text file, so the list must be both
// sorted and filtered.
TEST_F(SkinPage, SkinsOfTheFolderArePickedFromTheListNeverTyped)
{
    writeSkin(SkinFolder() + "Cyan.kui", {{"Only", 100, 100}});
    writeSkin(SkinFolder() + "Alpha.kui", {{"First", 100, 100}});
    box.writeFile(QDir(box.root()).relativeFilePath(SkinFolder() + "notes.txt"), "not a skin");
    project.UI.UIFile = SkinFolder() + "Blue Sky.kui";
    makePage();
    page->LoadFromProject();
    QStringList items;
    for (int i = 0; i < page->txtUIFile->count(); ++i)
        items << page->txtUIFile->itemText(i);
    EXPECT_EQ(items, QStringList({"Alpha.kui", "Blue Sky.kui", "Cyan.kui"}));
    EXPECT_EQ(shownName(), QStringLiteral("Blue Sky.kui"));
    EXPECT_EQ(listed(), QStringList({"MainWindow", "Options"}));

    page->txtUIFile->setFocus();
    // The keys go to the combo box and also to its line edit, as either could let text through.
    QTest::keyClicks(page->txtUIFile, QStringLiteral("xyz"));
    QTest::keyClick(page->txtUIFile, Qt::Key_Backspace);
    QTest::keyClick(page->txtUIFile->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(shownName(), QStringLiteral("Blue Sky.kui"));

    // Picking an item in the drop-down selects that skin.
    page->txtUIFile->showPopup();
    QAbstractItemView *view = page->txtUIFile->view();
    // The popup must be on screen before the item's rectangle can be used as a click target.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Row 2 is Cyan.kui in the sorted list checked above.
    const QModelIndex cyan = view->model()->index(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cyan).center());
    EXPECT_EQ(shownName(), QStringLiteral("Cyan.kui"));
    EXPECT_EQ(listed(), QStringList{"Only"});
    page->SaveToProject();
    EXPECT_EQ(project.UI.UIFile, SkinFolder() + "Cyan.kui");

    // Browsing to a skin elsewhere shows and stores its full path.
    const QString other = box.path(QStringLiteral("My Skins/Other One.kui"));
    writeSkin(other, {{"Elsewhere", 100, 100}});
    // The scripted file choice must be queued before BrowseClick asks for one.
    ui.files.push_back({other});
    page->BrowseClick();
    EXPECT_EQ(shownName(), other);
    page->SaveToProject();
    EXPECT_EQ(project.UI.UIFile, other);
}

// The panel fits into 240 by 180 and keeps the client's proportions. A client wider than 4:3 gets
// the full width, 800x400 giving 240 * 400 / 800 = 120 in height; a narrower one gets the full
// height, 300x400 giving 180 * 300 / 400 = 135 in width. Halves round to the even number.
TEST(SmallPreviewPanel, SizeTable)
{
    const std::pair<QSize, QSize> cases[] = {
        {{400, 300}, {240, 180}}, // exactly four thirds
        {{800, 400}, {240, 120}}, {{300, 400}, {135, 180}},
        {{250, 400}, {112, 180}}, // 112.5 to the even 112
        {{800, 345}, {240, 104}}, // 103.5 to the even 104
        {{401, 300}, {240, 180}}, // 179.55...
        {{160, 160}, {180, 180}},
    };
    for (const auto &[client, panel] : cases)
        EXPECT_EQ(SmallPreviewPanelSize(client.width(), client.height()), panel)
            << client.width() << "x" << client.height();
}

// Checks the miniature for each shape of window: full panel, wide, tall, and one whose width falls
// on a half.
TEST_F(SkinPage, TheSelectedWindowIsCapturedIntoACentredMiniature)
{
    const QList<SkinWindow> windows = {
        {"MainWindow", 400, 300}, {"Wide", 800, 400}, {"Tall", 300, 400}, {"Half", 250, 400}};
    const QSize panels[] = {{240, 180}, {240, 120}, {135, 180}, {112, 180}};
    writeSkin(SkinFolder() + "Sizes.kui", windows);
    project.UI.UIFile = QStringLiteral("Sizes.kui");
    makePage();
    page->LoadFromProject();
    for (int i = 0; i < windows.size(); ++i) {
        page->txtWindows->setCurrentRow(i);
        // Choosing a window just starts the timer; the panel is checked once the timer has
        // stopped.
        ASSERT_TRUE(page->tmrShowSmallPreview->isActive()) << i;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->tmrShowSmallPreview->isActive(); }, 5000)) << i;
        const QSize p = panels[i];
        EXPECT_EQ(page->lblCaption->text(), windows[i].name);
        // The panel is centred in the 250 by 190 bevel with whole-number division. "Wide" lands at
        // (5, 35); "Tall" has 115 pixels to spare and lands at x = 57.
        EXPECT_EQ(page->pnlPreview->geometry(), QRect((250 - p.width()) / 2, (190 - p.height()) / 2, p.width(), p.height()))
            << windows[i].name.toStdString();
        // The picture leaves the top 16 pixels of the panel free, so "Wide" has 240 by 104 left
        // for it.
        EXPECT_EQ(page->ImgPreview->geometry(), QRect(0, 16, p.width(), p.height() - 16)) << windows[i].name.toStdString();
        EXPECT_FALSE(page->ImgPreview->pixmap().isNull());
    }
    EXPECT_EQ(page->pnlPreviewBevel->size(), QSize(250, 190));
    // The window was built for a copy: the project keeps its settings.
    EXPECT_EQ(project.Setting.ProductName, QStringLiteral("Captain's Sea"));
    EXPECT_TRUE(ui.shown.empty());

    // A damaged skin without a window leaves no stale miniature behind.
    const QString damaged = box.writeFile(QDir(box.root()).relativeFilePath(SkinFolder() + "Damaged.kui"),
                                          QByteArray("\x7f not a skin at all"));
    page->SelectSkin(damaged);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("is damaged")));
    EXPECT_TRUE(listed().isEmpty());
    // The timer runs for a skin without windows too. Checking after it has stopped also catches a
    // picture that arrives late.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->tmrShowSmallPreview->isActive(); }, 5000));
    EXPECT_TRUE(page->ImgPreview->pixmap().isNull());
    EXPECT_TRUE(page->lblCaption->text().isEmpty());
}

// The click on Button2 runs the preview's event loop, so the window is examined and closed from a
// timer set beforehand.
TEST_F(SkinPage, PreviewOpensTheSelectedWindowWithTheProductTexts)
{
    project.UI.UIFile = QStringLiteral("Blue Sky.kui");
    makePage();
    page->LoadFromProject();
    // Picks the second window, as the first is selected on loading and would prove nothing about
    // the choice.
    page->txtWindows->setCurrentRow(1);
    // Emptied so that the check after the click can tell that the page wrote its skin back.
    project.UI.UIFile.clear();
    QString shownWindow, shownTitle;
    // Must be set before the click, which does not return until the preview is closed.
    QTimer::singleShot(50, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *config = qobject_cast<TfmKVCOnfigWindow *>(w); config && config->isVisible()) {
                shownWindow = config->objectName();
                shownTitle = config->windowTitle();
                config->close();
            }
    });
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    EXPECT_EQ(shownWindow, QStringLiteral("Options"));
    // The skin's own caption is the marker <ScreensaverName>; the title shows the product name in
    // its place.
    EXPECT_EQ(shownTitle, QStringLiteral("Captain's Sea"));
    // The page's skin went into the project first; the window's settings did not.
    EXPECT_EQ(project.UI.UIFile, SkinFolder() + "Blue Sky.kui");
    EXPECT_EQ(project.Setting.ProductName, QStringLiteral("Captain's Sea"));
}

// Follows one editing session through its stages: started, window not yet there, process gone but
// window left, window gone. The page has to wait through all but the last.
TEST_F(SkinPage, EditHandsTheDesignerTheSkinTheCopyAndTheWindowThenWaitsForIt)
{
    installDesigner();
    const QString log = box.path(QStringLiteral("designer args.txt"));
    const QString hold = box.path(QStringLiteral("hold"));
    // Both variables must be set before the click, because the designer inherits the environment
    // when it starts.
    EnvSetting logSetting("KV_FAKE_DESIGNER_LOG", log);
    EnvSetting holdSetting("KV_FAKE_DESIGNER_HOLD", hold);
    const QString skin = SkinFolder() + "Blue Sky.kui";
    project.UI.UIFile = QStringLiteral("Blue Sky.kui");
    makePage();
    page->LoadFromProject();
    page->txtWindows->setCurrentRow(1);

    QTest::mouseClick(page->Button1, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.shown.front().text.toStdString();
    EXPECT_TRUE(page->WaitingForDesigner());
    EXPECT_FALSE(page->Button1->isEnabled());
    EXPECT_FALSE(page->Button3->isEnabled());
    // Editing and creating are blocked during the wait; Button2, the preview, stays usable.
    EXPECT_TRUE(page->Button2->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 20000));
    const QString copy = WorkFolder() + "~KUI.kvc";
    ASSERT_TRUE(copy.contains(QStringLiteral("temp dir/")));
    // The log exists from the moment it is opened, so this leaves the designer time to finish
    // writing it.
    QTest::qWait(100);
    // The fake logs one argument per line. Each path arrives as a single line although its folders
    // contain blanks.
    EXPECT_EQ(QString::fromUtf8(kvtest::Sandbox::readFile(log)).split('\n', Qt::SkipEmptyParts),
              QStringList({skin, copy, "Options"}));
    TKVCProject written;
    ASSERT_TRUE(written.LoadFromFile(copy));
    // The copy carries the whole project, not just the skin's name.
    EXPECT_TRUE(written.SameContent(project));

    // Started but not yet showing its window: the designer is still coming.
    QTest::qWait(400);
    EXPECT_TRUE(page->WaitingForDesigner());

    // Its window appears; the process ends while a window of its class remains.
    auto window = kv::registerWindowClass(nullptr, QStringLiteral("TfmKVUIDesigner"));
    // Creating this file lets the held designer carry on; it then adds a third window to the skin.
    box.writeFile(QStringLiteral("hold"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowNames(skin).size() == 3; }, 20000));
    QTest::qWait(500);
    EXPECT_TRUE(page->WaitingForDesigner());
    // The file already has three windows, but the page reloads when the wait is over and not
    // before.
    EXPECT_EQ(listed(), QStringList({"MainWindow", "Options"}));

    // Dropping the registration removes the last window of the class, and with the process gone
    // too, the wait can end.
    window.reset();
    ASSERT_TRUE(waitEnds());
    EXPECT_EQ(listed(), QStringList({"MainWindow", "Options", "AddedWindow"}));
    // The reload selects the first window again, although "Options" was the one being edited.
    EXPECT_EQ(page->SelectedWindow(), QStringLiteral("MainWindow"));
    EXPECT_TRUE(page->Button1->isEnabled());
    EXPECT_TRUE(page->Button3->isEnabled());
    EXPECT_TRUE(ui.shown.empty());
}

// A new skin has no file yet, so "nil" takes the place of the skin's path and no window name
// follows.
TEST_F(SkinPage, NewHandsTheDesignerNilAndTheCopy)
{
    installDesigner();
    const QString log = box.path(QStringLiteral("designer args.txt"));
    EnvSetting logSetting("KV_FAKE_DESIGNER_LOG", log);
    project.UI.UIFile = QStringLiteral("Blue Sky.kui");
    makePage();
    page->LoadFromProject();
    const QString copy = WorkFolder() + "~KUI.kvc";
    // Removed so that finding it later proves this click wrote it.
    QFile::remove(copy);

    QTest::mouseClick(page->Button3, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.shown.front().text.toStdString();
    ASSERT_TRUE(waitEnds());
    EXPECT_EQ(QString::fromUtf8(kvtest::Sandbox::readFile(log)).split('\n', Qt::SkipEmptyParts),
              QStringList({"nil", copy}));
    EXPECT_TRUE(QFile::exists(copy));
    // The first run saves no skin, so the page keeps the one it had.
    EXPECT_EQ(listed(), QStringList({"MainWindow", "Options"}));
    EXPECT_EQ(shownName(), QStringLiteral("Blue Sky.kui"));

    // A skin the designer saves into the skin folder is listed and selected.
    EnvSetting freshSetting("KV_FAKE_DESIGNER_NEW", SkinFolder() + "Fresh.kui");
    // The second run differs from the first in the variable that makes the fake save Fresh.kui.
    QTest::mouseClick(page->Button3, Qt::LeftButton);
    ASSERT_TRUE(waitEnds());
    EXPECT_NE(page->txtUIFile->findText(QStringLiteral("Fresh.kui")), -1);
    EXPECT_EQ(shownName(), QStringLiteral("Fresh.kui"));
    EXPECT_EQ(listed(), QStringList{"MainWindow"});
    page->SaveToProject();
    EXPECT_EQ(project.UI.UIFile, SkinFolder() + "Fresh.kui");
    EXPECT_TRUE(ui.shown.empty());
}

// No designer is installed here, so starting it fails for both buttons in the same way.
TEST_F(SkinPage, AMissingDesignerIsReportedAndNotWaitedFor)
{
    project.UI.UIFile = QStringLiteral("Blue Sky.kui");
    makePage();
    page->LoadFromProject();
    for (QPushButton *button : {page->Button1, page->Button3}) {
        ui.shown.clear();
        const QString copy = WorkFolder() + "~KUI.kvc";
        // Removed in each round, so the copy found below belongs to this button's click.
        QFile::remove(copy);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(page->WaitingForDesigner()) << button->text().toStdString();
        // With no process to watch, the timer must not be left running.
        EXPECT_FALSE(page->tmrAppRunning->isActive());
        ASSERT_EQ(ui.shown.size(), 1u) << button->text().toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(CreatorDir() + "KVCreator.dat")) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
        // The copy is written before the start is tried, so it exists even though nothing was
        // started.
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_TRUE(page->Button1->isEnabled());
        EXPECT_TRUE(page->Button3->isEnabled());
        EXPECT_EQ(listed(), QStringList({"MainWindow", "Options"}));
    }
}

TEST_F(SkinPage, ARunningDesignerIsRaisedWhileTheCreatorIsActiveAndThePageMayGoFirst)
{
    // The "designer" is this very process: it runs for as long as the test does.
    kv::RecordingStarter starter({true, QCoreApplication::applicationPid(), {}});
    auto window = kv::registerWindowClass(nullptr, QStringLiteral("TfmKVUIDesigner"));
    // Counts the requests that reach the registered window; the test itself plays the designer's
    // side of the channel.
    QSignalSpy raised(window.get(), &kv::WindowClassRegistration::raiseRequested);
    project.UI.UIFile = QStringLiteral("Blue Sky.kui");
    makePage();
    page->LoadFromProject();
    page->activateWindow();
    // The creator must be the active application before raise requests can be expected.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    QTest::mouseClick(page->Button3, Qt::LeftButton);
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].program, CreatorDir() + "KVCreator.dat");
    EXPECT_TRUE(QFileInfo(starter.starts[0].program).isAbsolute());
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    // Two requests show that raising is repeated during the wait and not done just once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() >= 2; }, 5000));
    EXPECT_TRUE(page->WaitingForDesigner());

    // Destroys the page in the middle of the wait, while the process and the window class both
    // still exist.
    page.reset();
    // Taken after the page is gone, so that requests delivered earlier do not count.
    const int before = raised.count();
    QTest::qWait(300);
    EXPECT_EQ(raised.count(), before);
}
