// The skinned configuration window: a skin window built into a live window with the
// product's texts, its controls wired to their actions, the shared picture selection
// and the thumbnail capture.
#include "saver/FKVConfigWindow.h"

#include "SaverFixtures.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uGraphicUtil.h"
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "saver/uSaverServices.h"
#include "skins/uKVForms.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using kvtest::Sandbox;

// Tag bit 0 decides whether a control is shown, so tags 1 and 3 mark visible controls and tags 0
// and 2 hidden ones. The object names are keys: actionText binds actions to them and the tests
// look controls up by them, so a rename must be made in all three places. The btn controls have
// mixed classes on purpose for click(), which treats TMyButton differently from the rest.
QString mainWindowText()
{
    return QStringLiteral(
        "object MainWindow: TfmForm\r\n"
        "  Left = 10\r\n"
        "  Top = 10\r\n"
        "  BorderIcons = [biSystemMenu]\r\n"
        "  BorderStyle = bsNone\r\n"
        "  Caption = 'Main'\r\n"
        "  ClientHeight = 300\r\n"
        "  ClientWidth = 400\r\n"
        "  Visible = True\r\n"
        "  OnMouseDown = FormMouseDown\r\n"
        "  ShowButtons = True\r\n"
        "  object lblTitle: TLabel\r\n    Tag = 1\r\n    Caption = '<ScreensaverName> by <CompanyName>'\r\n  end\r\n"
        "  object lblLower: TLabel\r\n    Tag = 3\r\n    Caption = '<screensavername>'\r\n  end\r\n"
        "  object lblWrapped: TLabel\r\n    Tag = 1\r\n    Caption = \r\n"
        "      'Welcome to <Screensave' +\r\n      'rName>, made at <Website>'\r\n  end\r\n"
        "  object Label0: TLabel\r\n    Tag = 0\r\n    Caption = 'zero'\r\n  end\r\n"
        "  object Label2: TLabel\r\n    Tag = 2\r\n    Caption = 'two'\r\n  end\r\n"
        "  object btnNext: TMyButton\r\n    Tag = 1\r\n    Width = 20\r\n    Height = 20\r\n  end\r\n"
        "  object btnPrev: TLabel\r\n    Tag = 1\r\n    Caption = 'Previous'\r\n  end\r\n"
        "  object btnClose: TPanel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnUrl: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnWall: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnShow: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnMissing: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnPreview: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object btnSetting: TLabel\r\n    Tag = 1\r\n  end\r\n"
        "  object Button1: TButton\r\n    Tag = 1\r\n    Caption = 'Plain'\r\n  end\r\n"
        "  object Edit1: TEdit\r\n    Tag = 1\r\n    ReadOnly = True\r\n  end\r\n"
        "  object PageControl1: TPageControl\r\n    Tag = 1\r\n    ActivePage = TabSheet1\r\n"
        "    object TabSheet1: TTabSheet\r\n      Tag = 0\r\n      Caption = 'Page'\r\n    end\r\n  end\r\n"
        "  object KVPreview1: TKVPreview\r\n    Tag = 1\r\n    Width = 40\r\n    Height = 30\r\n  end\r\n"
        "  object KVPreview2: TKVPreview\r\n    Tag = 1\r\n    Width = 40\r\n    Height = 30\r\n  end\r\n"
        "  object KVThumbnail21: TKVThumbnail2\r\n    Tag = 1\r\n    Width = 300\r\n    Height = 100\r\n"
        "    ShowCheckBox = True\r\n  end\r\n"
        "end\r\n");
}

// The target of btnShow. Its 320 by 130 client area is also the second size measured in the
// thumbnail capture test, so a change here changes the numbers there.
QString optionsWindowText()
{
    return QStringLiteral("object Options: TfmForm\r\n  Caption = 'Options'\r\n  ClientHeight = 130\r\n"
                          "  ClientWidth = 320\r\n  object lblOpt: TLabel\r\n    Tag = 1\r\n  end\r\nend\r\n");
}

// The blanks and tabs around the btnUrl and btnShow parameters are there to be trimmed. "Nowhere"
// matches no form of the skin, and Button1 gets a close action that its plain TButton must not
// run.
QString actionText()
{
    TActionList a;
    a.SetAction("btnNext", akNextPicture, "");
    a.SetAction("btnPrev", akPreviousPicture, "");
    a.SetAction("btnClose", akCloseWindow, "");
    a.SetAction("btnUrl", akOpenURL, "  <Website>/?from=<ScreensaverName>\t ");
    a.SetAction("btnWall", akSetWallpaper, "");
    a.SetAction("btnShow", akShowWindow, "  Options \t");
    a.SetAction("btnMissing", akShowWindow, "Nowhere");
    a.SetAction("btnPreview", akPreviewSelected, "");
    a.SetAction("btnSetting", akOpenSetting, "");
    a.SetAction("Button1", akCloseWindow, "");
    return a.SaveToText();
}

// What the window asked of the show and the settings file.
struct Recorded {
    // A list and not just the last value, so a test can also see how often the index was stored:
    // {2} means one single write.
    QList<int> writtenIndex;
    int gridsWritten = 0;
    int gridsRead = 0;
    QStringList previews;
    int settingsOpened = 0;
};

// Holds a project of three pictures and a skin of two windows, and replaces the process-wide
// services with lambdas that record into rec. A test adjusts the project or storedIndex first,
// then calls shown(), then clicks controls by name.
class ConfigWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One colour per picture, so a pixel tells which one was used: index 1 is green, which the
        // wallpaper test checks.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i)
            project.FileList.Files << box.writeFile(QStringLiteral("pic%1.jpg").arg(i),
                                                    kvtest::encoded(kvtest::solid(QSize(32, 24), colours[i]), "JPEG"));
        // One entry per file, in step with Files; a test that empties one list empties the other
        // too.
        project.FileList.Enabled = {"TRUE", "TRUE", "TRUE"};
        // The apostrophes matter because strings in the form text are quoted with the same
        // character. They must reach captions and addresses once, neither doubled nor ending the
        // string early.
        project.Setting.ProductName = "Captain's Sea";
        project.Setting.Publisher = "O'Brien & Co";
        project.Setting.Website = "www.example.com/o'brien";
        skin.AddForm(mainWindowText(), actionText());
        skin.AddForm(optionsWindowText(), "0\r\n");
        // The .scr ending makes the window title take the product name even with an empty
        // argument, and the wallpaper is expected at this path with .bmp added.
        program = box.writeFile("Sea.scr", "engine");
        SetSkinWindowProgram(program, QString());
        kv::setUi(&ui);

        TSaverServices &s = SaverServices();
        // Reads the field when called, so a test can still set storedIndex after SetUp, as long as
        // it does so before shown().
        s.ReadPictureIndex = [this](int) { return storedIndex; };
        s.WritePictureIndex = [this](int i) { rec.writtenIndex << i; };
        s.ReadUncheckedFiles = [this](TKVThumbnail2 &) { ++rec.gridsRead; };
        s.WriteUncheckedFiles = [this](const TKVThumbnail2 &) { ++rec.gridsWritten; };
        s.PreviewPictureFile = [this](const TKVCProject &, const QString &path, const QString &) {
            rec.previews << path;
        };
        s.OpenSetting = [this](QWidget *, const TKVCProject &) { ++rec.settingsOpened; };
        // Does nothing, so the project keeps exactly the settings filled in above.
        s.ApplyWindowSettings = [](TKVCProject &) {};
    }
    void TearDown() override
    {
        // The services capture this fixture, and the opener and runner set by some tests capture
        // locals that are already gone when TearDown runs. All of these are process-wide, so they
        // must be dropped here or the next test would call into dead objects.
        ResetSaverServices();
        kv::setUi(nullptr);
        kv::SetUrlOpener({});
        kv::SetWallpaperRunner(nullptr);
        SetSkinWindowProgram(QString(), QString());
        ThumbnailHostPanel = nullptr;
    }

    // Building and FormShow are separate steps: FormShow is where the stored index and the
    // unchecked files are read. A test that needs the state between the two calls BuildSkinWindow
    // itself.
    std::unique_ptr<TfmKVCOnfigWindow> shown()
    {
        auto w = BuildSkinWindow(skin, project, "MainWindow");
        w->FormShow();
        return w;
    }
    // A missing name and a wrong class both give a recorded failure and a null result. EXPECT is
    // used because the fatal ASSERT macros need a function that returns void.
    template <typename T> static T *find(TfmKVCOnfigWindow &w, const char *name)
    {
        auto *c = qobject_cast<T *>(w.findComponent(QString::fromLatin1(name)));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // TMyButton is clicked through its own method; for labels and panels the OnClick event is
    // fired directly, since they act as buttons here too. A failed ASSERT leaves only this
    // function, not the test that called it.
    static void click(TfmKVCOnfigWindow &w, const char *name)
    {
        TControl *c = w.findComponent(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        if (auto *b = qobject_cast<TMyButton *>(c))
            b->Click();
        else
            c->fireEvent(QStringLiteral("OnClick"));
    }

    Sandbox box;
    TKVCProject project;
    TKVForms skin;
    QString program;
    kv::ScriptedUi ui;
    Recorded rec;
    // What the window gets as the picture selected last time; 0 is the first picture.
    int storedIndex = 0;
};

// A placeholder matches only with its exact case and spelling, so "<screensavername>" and
// "<Screensaver Name>" stay as they are. Repeated ones are each replaced, and the quote in the
// product name comes out once.
TEST(Placeholders, ReplacedExactlyAndWithoutQuoteDoubling)
{
    TKVCProject p;
    p.Setting.ProductName = "Captain's Sea";
    p.Setting.Publisher = "ACME";
    p.Setting.Website = "www.acme.test";
    const std::pair<QString, QString> cases[] = {
        {"<ScreensaverName>", "Captain's Sea"},
        {"by <CompanyName> at <Website>", "by ACME at www.acme.test"},
        {"<ScreensaverName><ScreensaverName>", "Captain's SeaCaptain's Sea"},
        {"<screensavername> <WEBSITE>", "<screensavername> <WEBSITE>"},
        {"<Screensaver Name>", "<Screensaver Name>"},
        {"no placeholder\r\n", "no placeholder\r\n"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(ReplacePlaceholders(text, p), expected) << text.toStdString();
}

TEST_F(ConfigWindowTest, WindowTextTakesTheProductTexts)
{
    auto w = shown();
    EXPECT_EQ(find<TLabel>(*w, "lblTitle")->getCaption(), "Captain's Sea by O'Brien & Co");
    EXPECT_EQ(find<TLabel>(*w, "lblLower")->getCaption(), "<screensavername>");
    // A long string is wrapped over lines by the writer; a placeholder split there
    // is still one placeholder of the string.
    EXPECT_EQ(find<TLabel>(*w, "lblWrapped")->getCaption(),
              "Welcome to Captain's Sea, made at www.example.com/o'brien");
    EXPECT_EQ(w->objectName(), "MainWindow");
    // The form text says ReadOnly = True, yet the live edit is expected to have it off.
    EXPECT_FALSE(find<TEdit>(*w, "Edit1")->getReadOnly());
    // The globals point at the caller's own skin and project, not at copies, so both have to
    // outlive the window.
    EXPECT_EQ(CurrentSkin, &skin);
    EXPECT_EQ(CurrentProject, &project);
}

// Builds without FormShow first, because the tab sheet's state has to be read before the
// visibility rule runs. TabSheet1 has tag 0, so without its exemption it would be hidden and the
// comparison at the end could fail.
TEST_F(ConfigWindowTest, VisibilityFollowsTagBitZeroExceptTabSheets)
{
    auto w = BuildSkinWindow(skin, project, "MainWindow");
    auto *sheet = find<TTabSheet>(*w, "TabSheet1");
    const bool sheetBefore = sheet->getVisible();
    w->FormShow();
    // Only the lowest bit counts: 2 is binary 10 and hides Label2, while 3 is binary 11 and shows
    // lblLower.
    const std::pair<const char *, bool> cases[] = {
        {"Label0", false}, {"lblTitle", true}, {"Label2", false}, {"lblLower", true}, {"KVPreview1", true},
    };
    for (const auto &[name, visible] : cases)
        EXPECT_EQ(w->findComponent(name)->getVisible(), visible) << name;
    EXPECT_EQ(sheet->getVisible(), sheetBefore);
}

TEST_F(ConfigWindowTest, NextAndPreviousStayWithinTheList)
{
    storedIndex = 1;
    auto w = shown();
    EXPECT_EQ(w->PictureIndex, 1);
    EXPECT_EQ(rec.gridsRead, 1);
    auto *p1 = find<TKVPreview>(*w, "KVPreview1");
    auto *p2 = find<TKVPreview>(*w, "KVPreview2");
    EXPECT_EQ(p1->FileName, project.FileList.Files[1]);
    // Each row starts where the one before ended, so the order matters. From index 1, Next goes to
    // 2 and then stays at the last of three; Previous goes to 1, then 0, and stays there instead
    // of wrapping round.
    const std::pair<const char *, int> steps[] = {
        {"btnNext", 2}, {"btnNext", 2}, {"btnPrev", 1}, {"btnPrev", 0}, {"btnPrev", 0}, {"btnNext", 1},
    };
    for (const auto &[button, index] : steps) {
        click(*w, button);
        EXPECT_EQ(w->PictureIndex, index) << button;
        EXPECT_EQ(p1->FileName, project.FileList.Files[index]);
        EXPECT_EQ(p2->FileName, project.FileList.Files[index]);
    }
    // A thumbnail chosen: every preview shows it.
    find<TKVThumbnail2>(*w, "KVThumbnail21")->SelectItem(2);
    EXPECT_EQ(w->PictureIndex, 2);
    EXPECT_EQ(p2->FileName, project.FileList.Files[2]);
    // A plain button runs no action, even with one bound to its name.
    find<TButton>(*w, "Button1")->click();
    EXPECT_FALSE(w->Closed());

    click(*w, "btnClose");
    EXPECT_TRUE(w->Closed());
    // The index changed many times above, but the single entry shows that it is stored on closing
    // and not on each step. The grid's unchecked files are likewise written once.
    EXPECT_EQ(rec.writtenIndex, QList<int>{2});
    EXPECT_EQ(rec.gridsWritten, 1);
}

TEST_F(ConfigWindowTest, PictureActionsOnAnEmptyListKeepIndexZero)
{
    // Emptied before the window is built, so it never sees a picture. Index 0 then refers to no
    // file, and the preview action must not ask for one.
    project.FileList.Files.clear();
    project.FileList.Enabled.clear();
    auto w = shown();
    for (const char *b : {"btnNext", "btnPrev", "btnPreview"})
        click(*w, b);
    EXPECT_EQ(w->PictureIndex, 0);
    EXPECT_TRUE(rec.previews.isEmpty());
}

TEST_F(ConfigWindowTest, ActionsReachTheirSinks)
{
    QList<QUrl> opened;
    kv::SetUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    auto w = shown();
    click(*w, "btnUrl");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(QUrl::FullyDecoded), "http://www.example.com/o'brien/?from=Captain's Sea");

    // Moves to index 1 first, so the preview is shown to follow the selection and not simply the
    // first file.
    click(*w, "btnNext");
    click(*w, "btnPreview");
    EXPECT_EQ(rec.previews, QStringList{project.FileList.Files[1]});
    click(*w, "btnSetting");
    EXPECT_EQ(rec.settingsOpened, 1);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ConfigWindowTest, OnlyWebAndMailAddressesAreOpened)
{
    QList<QUrl> opened;
    kv::SetUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    // Each address becomes the website, and the btnUrl action still adds its "/?from=" part, so
    // the empty one yields a text that starts with a slash and has no scheme.
    const std::pair<QString, bool> cases[] = {
        {"https://example.com/x", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"ftp://example.com/", false},
        {"", false},
    };
    for (const auto &[address, opens] : cases) {
        project.Setting.Website = address;
        // Both records are emptied for each row, so the counts below belong to one click: either
        // one address opened and no message, or none opened and one message.
        opened.clear();
        ui.shown.clear();
        auto w = shown();
        click(*w, "btnUrl");
        EXPECT_EQ(opened.size(), opens ? 1 : 0) << address.toStdString();
        EXPECT_EQ(ui.shown.size(), opens ? 0u : 1u) << address.toStdString();
    }
}

TEST_F(ConfigWindowTest, ShowWindowFindsTheTrimmedNameAndSurvivesAMissingOne)
{
    auto w = shown();
    QString nestedName;
    bool nestedVisible = false;
    // The click on btnShow returns only after the nested window has closed, so the check is queued
    // beforehand and runs inside the nested event loop. It skips the opener, notes what it finds
    // and closes the nested window; without that close the click would not return.
    QTimer::singleShot(0, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *n = qobject_cast<TfmKVCOnfigWindow *>(top); n && n != w.get() && n->isVisible()) {
                nestedName = n->objectName();
                nestedVisible = n->Shown();
                n->close();
            }
    });
    click(*w, "btnShow");
    EXPECT_EQ(nestedName, "Options");
    EXPECT_TRUE(nestedVisible);
    // Opening and closing the nested window must leave the skin in place for the opener.
    EXPECT_EQ(CurrentSkin, &skin);
    EXPECT_TRUE(ui.shown.empty());

    // An unknown window name gives one message that contains the name, and the opener stays open.
    click(*w, "btnMissing");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("Nowhere"));
    EXPECT_FALSE(w->Closed());
    click(*w, "btnNext"); // the opener still works
    EXPECT_EQ(w->PictureIndex, 1);
}

TEST_F(ConfigWindowTest, WallpaperAsksThenWritesBesideTheProgram)
{
    QList<kv::TWallpaperCommand> commands;
    kv::SetWallpaperRunner([&](const kv::TWallpaperCommand &c) -> std::optional<QByteArray> {
        commands << c;
        return std::nullopt; // no desktop answers
    });
    // The ending is added, not exchanged: Sea.scr gives Sea.scr.bmp in the same folder.
    const QString bmp = program + ".bmp";
    auto w = shown();
    click(*w, "btnNext");

    // After No, the question is the only message and no file is written.
    ui.answers = {kv::Answer::No};
    click(*w, "btnWall");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "You are about to set selected picture as a wallpaper.\r\nDo you want to proceed?");
    EXPECT_FALSE(QFile::exists(bmp));

    ui.shown.clear();
    ui.answers = {kv::Answer::Yes};
    click(*w, "btnWall");
    ASSERT_TRUE(QFile::exists(bmp));
    const QImage written(bmp);
    // The picture is written in its own 32 by 24 pixels, not scaled to a screen. Its colour is
    // compared with a tolerance because the source is a JPEG.
    EXPECT_EQ(written.size(), QSize(32, 24));
    EXPECT_TRUE(kvtest::near(written.pixel(5, 5), QColor(Qt::green).rgb()));
    // The desktop did not take it: the user is told.
    EXPECT_EQ(ui.shown.size(), 2u);

    // A living picture that does not load leaves the wallpaper alone.
    QFile::remove(bmp);
    // Replaces the selected entry while the window is open, and the click must use the new path.
    // The old bitmap was removed first, so a file found afterwards could only come from this
    // click. The two messages are the question and then the load failure.
    project.FileList.Files[1] = box.writeFile("broken.kvp", "not a project");
    ui.shown.clear();
    click(*w, "btnWall");
    EXPECT_FALSE(QFile::exists(bmp));
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_TRUE(ui.shown[1].text.contains("broken.kvp"));
}

TEST(ThumbnailCapture, ImageSizes)
{
    // The image fits a box of 240 by 160 and keeps its proportions. 400 by 300 is limited by
    // height: 160/300 gives 213.3, so 213 by 160. 640 by 300 is limited by width: 240/640 gives a
    // height of 112.5. Exact halves go to the even number, so 112.5 becomes 112 while 97.5, from
    // 320 by 130, becomes 98.
    const std::pair<QSize, QSize> cases[] = {
        {{400, 300}, {213, 160}}, {{640, 300}, {240, 112}}, {{320, 130}, {240, 98}},
        {{300, 400}, {120, 160}}, {{160, 160}, {160, 160}}, {{800, 600}, {213, 160}},
    };
    for (const auto &[client, image] : cases)
        EXPECT_EQ(ThumbnailImageSize(client.width(), client.height()), image)
            << client.width() << "x" << client.height();
}

TEST_F(ConfigWindowTest, ThumbnailModeCapturesTheClientArea)
{
    QImage target;
    // In thumbnail mode the call returns without anyone closing the window. The result is the
    // unscaled client size; the scaled picture goes into target.
    const QSize client = ShowSkinWindow(skin, project, "MainWindow", true, &target);
    EXPECT_EQ(client, QSize(400, 300));
    EXPECT_EQ(target.size(), QSize(213, 160));
    // The window was shown (its FormShow ran) and closed.
    EXPECT_EQ(rec.writtenIndex, QList<int>{0});

    // The blank and the line break around the name must be trimmed for the window to be found.
    const QSize options = ShowSkinWindow(skin, project, " Options\r\n", true, &target);
    EXPECT_EQ(options, QSize(320, 130));
    EXPECT_EQ(target.size(), QSize(240, 98));
}

TEST(SkinWindowStyle, FlagTable)
{
    struct Case {
        bool noFrame, sizeable, showButtons, maxButton, minButton, maximizeOnShow, thumbnail;
        bool frameless, fixed, closeBox, maxBox, minBox, maximized;
    };
    // Row 0: no frame overrides sizing and all title bar buttons, but not maximizing. Row 2: a
    // frame that is not sizeable gives a fixed size. Row 4: the maximize button does not depend on
    // ShowButtons, and thumbnail mode suppresses maximizing, so the capture keeps the designed
    // client size.
    const Case cases[] = {
        {true, true, true, true, true, true, false, true, false, false, false, false, true},
        {false, true, false, false, false, false, false, false, false, false, false, false, false},
        {false, false, true, false, false, false, false, false, true, true, false, false, false},
        {false, false, true, true, true, true, false, false, true, true, true, true, true},
        {false, true, false, true, false, true, true, false, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        TfmKVFormParent w;
        w.NoFrame = c.noFrame;
        w.Sizeable = c.sizeable;
        w.ShowButtons = c.showButtons;
        w.MaximizeButton = c.maxButton;
        w.MinimizeButton = c.minButton;
        w.MaximizeOnShow = c.maximizeOnShow;
        const TSkinWindowStyle s = SkinWindowStyle(w, c.thumbnail);
        // The row number for failure messages, taken from the element's address. It works only
        // while c is a reference into the array and not a copy.
        const auto row = &c - cases;
        EXPECT_EQ(s.Flags.testFlag(Qt::FramelessWindowHint), c.frameless) << row;
        EXPECT_EQ(s.FixedSize, c.fixed) << row;
        EXPECT_EQ(s.Flags.testFlag(Qt::WindowCloseButtonHint), c.closeBox) << row;
        EXPECT_EQ(s.Flags.testFlag(Qt::WindowSystemMenuHint), c.closeBox) << row;
        EXPECT_EQ(s.Flags.testFlag(Qt::WindowMaximizeButtonHint), c.maxBox) << row;
        EXPECT_EQ(s.Flags.testFlag(Qt::WindowMinimizeButtonHint), c.minBox) << row;
        EXPECT_EQ(s.Maximized, c.maximized) << row;
    }
}

TEST(SkinWindowTitle, ProductNameUnderScrOrExactlySlashC)
{
    // The path counts if it ends in .scr in either case, whatever the argument. Otherwise the
    // argument must be exactly "/C": "/c" and "/C:1" do not count, nor does .scr in the middle of
    // My.scr.exe.
    const std::tuple<QString, QString, bool> cases[] = {
        {"/opt/x/Sea.scr", "", true},       {"/opt/x/Sea.SCR", "/s", true},  {"/opt/x/Sea.exe", "/C", true},
        {"/opt/x/Sea.exe", "/c", false},    {"/opt/x/Sea.exe", "/C:1", false}, {"/opt/x/My.scr.exe", "", false},
        {"/opt/x/Sea", "", false},
    };
    for (const auto &[path, arg, takes] : cases)
        EXPECT_EQ(TitleTakesProductName(path, arg), takes) << path.toStdString() << " " << arg.toStdString();
}

TEST_F(ConfigWindowTest, BuildingSetsTheTitleUnderScr)
{
    // The title is global to the process, so a known blank is set first; only then does a changed
    // or unchanged title say anything about the build. The returned window is dropped at once, as
    // only this side effect is checked.
    kv::setProgramTitle(" ");
    BuildSkinWindow(skin, project, "MainWindow");
    EXPECT_EQ(kv::programTitle(), "Captain's Sea");
    kv::setProgramTitle(" ");
    // Neither rule applies here: the path ends in .exe and the argument is a lower-case "/c".
    SetSkinWindowProgram(box.writeFile("Sea.exe", "engine"), "/c");
    BuildSkinWindow(skin, project, "MainWindow");
    EXPECT_EQ(kv::programTitle(), " ");
}

} // namespace
