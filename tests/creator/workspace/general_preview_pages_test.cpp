// The creator's general page (the product texts as typed) and preview page: the
// messages that refuse a preview, the previews running on a copy of the project,
// and the display-properties mock-up.
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FGeneral.h"
#include "creator/workspace/FPreview.h"
#include "platform/core/UiSeam.h"
#include "skins/uKVForms.h"
#include "support/Sandbox.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Feeds typed texts and generated pictures to the two pages and the mock-up dialog, then compares
// what they store, report or draw. Pictures come from pattern, are encoded in memory by png and
// written to a sandbox folder. PreviewPage swaps the three preview hooks for recorders, so a
// button click ends either as a name in ran or as a message in ui.shown, and the tests read those
// two. The hooks, the creator folder and the UI seam outlive a single test, so SetUp and TearDown
// have to stay a matched pair.
QByteArray png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A picture whose every pixel differs from its neighbours, so a shifted or scaled
// copy shows.
QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // Pixel (10, 20) becomes red 10, green 20, blue (70 + 260) % 256 = 74. The pattern repeats
    // after 256 pixels each way, which is more than the 248 columns or 188 rows that a 152 x 112
    // crop can move within 400 x 300.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    return img;
}

TEST(GeneralPage, StoresTheTextsExactlyAsTyped)
{
    // Declared before the page, so it is destroyed after the page that holds its address.
    TKVCProject project;
    TfmGeneral page;
    page.Project = &project;
    // Outer blanks, a tab, a double blank and angle brackets would expose trimming or escaping.
    // The empty row follows a filled one, so a field that skipped empty input would still hold the
    // old text.
    const QString texts[][3] = {
        {"  My Saver ", " Maker Ltd.", "http://example.org/  "},
        {"", "", ""},
        {"\tTab", "a  b", "<Website>"},
    };
    for (const auto &t : texts) {
        page.txtProductName->setText(t[0]);
        page.txtPublisher->setText(t[1]);
        page.txtWebsite->setText(t[2]);
        page.SaveToProject();
        EXPECT_EQ(project.Setting.ProductName, t[0]);
        EXPECT_EQ(project.Setting.Publisher, t[1]);
        EXPECT_EQ(project.Setting.Website, t[2]);
        // The edits are emptied first, so a text found in them after loading came from the
        // project.
        page.txtProductName->clear();
        page.txtPublisher->clear();
        page.txtWebsite->clear();
        page.LoadFromProject();
        EXPECT_EQ(page.txtProductName->text(), t[0]);
        EXPECT_EQ(page.txtPublisher->text(), t[1]);
        EXPECT_EQ(page.txtWebsite->text(), t[2]);
    }
    // The placeholders beside the edits, in blue, and the note.
    const QLabel *refs[] = {page.lblProductNameRef, page.lblPublisherRef, page.lblWebsiteRef};
    const char *names[] = {"<ScreensaverName>", "<CompanyName>", "<Website>"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refs[i]->text(), names[i]);
        EXPECT_EQ(refs[i]->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_EQ(page.lblNote->text(), "The blue text between '<>' sign is the reference name that can be used in GUI "
                                    "designer.\r\nTo use it, type the reference name including '<>' sign on any text "
                                    "input in GUI designer.");
}

// Prepares a page with a project, a creator folder and recording hooks. The project has a file
// list and a product name but no preview picture or skin; the tests set those.
class PreviewPage : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    TKVCProject project;
    // Held by pointer so that TearDown can destroy the page while the project and the scripted UI
    // still exist.
    std::unique_ptr<TfmPreview> page;
    // The hooks are static members of TfmPreview, shared by all its instances, so their previous
    // values are kept for TearDown.
    decltype(TfmPreview::ExecDisplayPreview) savedExec;
    decltype(TfmPreview::ShowSkinPreview) savedSkin;
    decltype(TfmPreview::RunShow) savedShow;
    QStringList ran;

    void SetUp() override
    {
        kv::setUi(&ui);
        // The folder where a bare skin name such as "Plain.kui" is looked up, in its GUI
        // subfolder.
        SetCreatorDir(box.path("creator"));
        QDir().mkpath(box.path("creator/GUI"));
        savedExec = TfmPreview::ExecDisplayPreview;
        savedSkin = TfmPreview::ShowSkinPreview;
        savedShow = TfmPreview::RunShow;
        // The recorders return at once and open no window, so a click is finished when click()
        // returns.
        TfmPreview::ExecDisplayPreview = [this](TfmDPPreview &) { ran << "display"; };
        TfmPreview::ShowSkinPreview = [this](TKVForms &, TKVCProject &) { ran << "settings"; };
        TfmPreview::RunShow = [this](TKVCProject &) { ran << "show"; };
        // Neither file is written to disk; the list only gives the project content whose change a
        // comparison would notice.
        project.FileList.Files = QStringList{box.path("a.jpg"), box.path("b.kvp")};
        project.FileList.Enabled = QStringList{"FALSE", "TRUE"};
        project.Setting.ProductName = QStringLiteral("Saver");
        page = std::make_unique<TfmPreview>();
        page->Project = &project;
    }
    void TearDown() override
    {
        page.reset();
        TfmPreview::ExecDisplayPreview = savedExec;
        TfmPreview::ShowSkinPreview = savedSkin;
        TfmPreview::RunShow = savedShow;
        SetCreatorDir(QString());
        kv::setUi(nullptr);
    }
};

// Runs a table of button, picture and skin combinations. A row expects either one preview and no
// message, or one message and no preview; in both cases the project must equal its copy from
// before the click.
TEST_F(PreviewPage, RefusedPreviewsShowTheirMessageAndChangeNothing)
{
    const QString goodPicture = box.writeFile("p.png", png(pattern(QSize(20, 20))));
    const QString brokenPicture = box.writeFile("broken.png", "not a picture");
    const QString skin = box.writeFile("creator/GUI/Plain.kui", "0\r\n");
    // A folder with a skin's name: the path exists but is not a file, so a bare existence check
    // would accept it.
    QDir().mkpath(box.path("folder.kui"));
    struct Row {
        // Counts from 1, as in the button names; the lookup below subtracts 1.
        int button;
        QString previewFile;
        QString uiFile;
        QString message; // empty: the preview runs
        // Not looked at when message is empty, because such rows leave the loop before the kind is
        // compared.
        kv::MsgKind kind;
    };
    const QString noPicture =
        "You have not specified the preview image.\r\nPlease go to Settings page to configure it.";
    const QString badPicture = "Invalid preview file.\r\nPlease configure it in Settings page.";
    const QString noSkin = "You have not selected a GUI file.\r\nYou can select a GUI file in User Interface page!";
    const auto missingSkin = [](const QString &name) {
        return "GUI file '" + name + "' not found.\r\nPlease configure it in User Interface page!";
    };
    const Row rows[] = {
        {1, "", skin, noPicture, kv::MsgKind::Information},
        {1, box.path("missing.png"), skin, badPicture, kv::MsgKind::Information},
        {1, box.path("folder.kui"), skin, badPicture, kv::MsgKind::Information},
        {1, goodPicture, "", "", kv::MsgKind::Information}, // the picture needs no skin
        {2, goodPicture, "", noSkin, kv::MsgKind::Question},
        {2, "", box.path("gone.kui"), missingSkin(box.path("gone.kui")), kv::MsgKind::Question},
        {2, "", box.path("folder.kui"), missingSkin(box.path("folder.kui")), kv::MsgKind::Question},
        {3, "", "", noSkin, kv::MsgKind::Question},
        {3, "", "Gone.kui", missingSkin("Gone.kui"), kv::MsgKind::Question},
        {3, "", "plain.kui", missingSkin("plain.kui"), kv::MsgKind::Question}, // names keep their case
        {3, "", "Plain.kui", "", kv::MsgKind::Question},                      // a bare name: the GUI folder
        {3, "", skin, "", kv::MsgKind::Question},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("button %1, picture '%2', skin '%3'")
                         .arg(r.button)
                         .arg(r.previewFile, r.uiFile)
                         .toStdString());
        // Both records grow with every click, so they are emptied to count this row alone.
        ui.shown.clear();
        ran.clear();
        project.Setting.PreviewFile = r.previewFile;
        project.UI.UIFile = r.uiFile;
        // A separate copy taken after the row's settings are in place, so only the click can make
        // the two differ.
        TKVCProject before;
        before.Assign(project);
        QPushButton *buttons[] = {page->JetButton1, page->JetButton2, page->JetButton3};
        buttons[r.button - 1]->click();
        EXPECT_TRUE(project.SameContent(before));
        if (r.message.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty());
            EXPECT_EQ(ran.size(), 1);
            continue;
        }
        EXPECT_TRUE(ran.isEmpty());
        // Stops the test here when nothing was shown, since front() on an empty container is
        // undefined.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown.front().text, r.message);
        EXPECT_EQ(ui.shown.front().kind, r.kind);
    }

    // A picture that does not decode is reported and no dialog is shown.
    ui.shown.clear();
    ran.clear();
    project.Setting.PreviewFile = brokenPicture;
    page->JetButton1->click();
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
}

// Both skin-based previews get a project equal to the page's but at another address, and what the
// hooks change in it must not reach the original.
TEST_F(PreviewPage, PreviewsRunOnACopyOfTheProject)
{
    const QString skin = box.writeFile("creator/GUI/Plain.kui", "0\r\n");
    project.UI.UIFile = skin;
    TKVCProject before;
    before.Assign(project);
    // Kept only to compare addresses; the copy may be gone once the click returns, so it must not
    // be dereferenced.
    TKVCProject *seen = nullptr;
    TfmPreview::RunShow = [&](TKVCProject &copy) {
        seen = &copy;
        EXPECT_TRUE(copy.SameContent(before));
        // What the show does to its project stays with the copy.
        copy.FileList.Enabled = QStringList{"TRUE", "TRUE"};
        copy.Setting.Duration = 1;
    };
    // Starts at -1 so that the 0 expected below shows the hook ran and the skin file "0" loaded
    // with no windows.
    int windows = -1;
    TfmPreview::ShowSkinPreview = [&](TKVForms &s, TKVCProject &copy) {
        windows = s.GetCount();
        EXPECT_NE(&copy, &project);
        copy.Setting.Stretch = !copy.Setting.Stretch;
    };
    page->JetButton3->click();
    page->JetButton2->click();
    EXPECT_NE(seen, &project);
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(project.SameContent(before));
    EXPECT_TRUE(ui.shown.empty());

    // The shipped skin has the window the configuration preview shows.
    const QString shipped = qEnvironmentVariable("KV_SOURCE_DIR") + "/creator/workspace/GUI/ViziDudo.kui";
    project.UI.UIFile = shipped;
    // windows now holds the index of a named window instead of a count; 0 or more is taken as
    // found.
    TfmPreview::ShowSkinPreview = [&](TKVForms &s, TKVCProject &) { windows = s.IndexOfForm("MainWindow"); };
    page->JetButton2->click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_GE(windows, 0);
}

TEST(DisplayPropertiesMockUp, LayoutAndACroppedLargePicture)
{
    kvtest::Sandbox box;
    TfmDPPreview dialog;
    EXPECT_EQ(dialog.windowTitle(), "Display Properties Preview");
    EXPECT_EQ(dialog.size(), QSize(400, 422));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(239, 235, 222));
    EXPECT_EQ(dialog.imgBackground->pixmap().size(), QSize(398, 422));
    EXPECT_EQ(dialog.ImgPreview->geometry(), QRect(123, 61, 152, 112));
    // With scaled contents on, QLabel would stretch the picture to 152 x 112 instead of cropping
    // it.
    EXPECT_FALSE(dialog.ImgPreview->hasScaledContents());
    EXPECT_EQ(dialog.lblClose1->geometry(), QRect(159, 393, 66, 19));
    EXPECT_EQ(dialog.lblClose2->geometry(), QRect(239, 393, 66, 19));
    EXPECT_EQ(dialog.lblClose1->cursor().shape(), Qt::PointingHandCursor);

    // A picture larger than the monitor's screen shows its top left part, unscaled.
    const QImage large = pattern(QSize(400, 300));
    dialog.LoadPicture(box.writeFile("large.png", png(large)));
    dialog.show();
    // A grab may come in another pixel format; it is brought to the format of pattern so that the
    // images can be compared as a whole.
    const QImage shown = dialog.ImgPreview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(152, 112));
    // Demands an exact match from the corner (0, 0); a centred picture would start at (124, 94)
    // and fail.
    EXPECT_EQ(shown, large.copy(0, 0, 152, 112));

    // Either drawn button closes the mock-up.
    for (QLabel *spot : {dialog.lblClose1, dialog.lblClose2}) {
        // The previous pass closed the dialog, so it has to be shown again before the second spot
        // is clicked.
        dialog.show();
        ASSERT_TRUE(dialog.isVisible());
        QTest::mouseClick(spot, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }

    // A file that is no picture is refused.
    EXPECT_THROW(dialog.LoadPicture(box.writeFile("bad.png", "nothing")), std::exception);
}

} // namespace
