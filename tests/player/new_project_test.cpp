// The project dialog in both modes, driven through the scripted message-box and
// file-dialog seam: the proposed file name, the OK checks in their order, picture
// loading and dropping with the extension, decode and same-size rules, the fitted
// image, the three-line description and KVScr's properties call.
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/UiSeam.h"
#include "player/uNewProject.h"
#include "support/FileDrops.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A picture whose pixels tell where they are, so a replaced picture is seen.
QImage picture(int w, int h, QRgb tint = 0)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red follows x and green follows y, both wrapping at 256, with blue fixed at 40: the pixel at
    // (10, 10) is (70, 50, 40). The tint is XORed in, so 0x00FFFFFF inverts the three colours to
    // (185, 205, 215) there and leaves alpha alone.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, 40) ^ tint);
    return img;
}

// Comparisons go through std::string because gtest prints it as readable text when an expectation
// fails.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Joins the recorded boxes into one line for failure output, so an unexpected message is named in
// the test log and not just counted.
QString messages(const kv::ScriptedUi &ui)
{
    QStringList texts;
    for (const auto &m : ui.shown)
        texts << m.text;
    return texts.join(QStringLiteral(" | "));
}

// The dialog asks its questions through the seam, which this fixture points at `ui`. A test queues
// replies in `ui.answers` and `ui.files` before the click that needs them, then reads the boxes
// that appeared from `ui.shown`. The sandbox keeps the files written by the tests apart from one
// another.
class ProjectDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seam holds a pointer to a member of this fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        kv::setUi(&ui);
        files = box.path("Program Files/Quorvel/Common/Files/");
        // Tests create files by sandbox path while the dialog finds its folder through
        // GetCommonDir(). If the two differed, the proposed names would be checked against another
        // folder. A failure here makes gtest skip the test body.
        ASSERT_EQ(GetCommonDir() + "Files/", files);
        QDir().mkpath(files);
        QDir().mkpath(box.path("pictures"));
    }
    void TearDown() override { kv::setUi(nullptr); }

    // Saves a picture file under the sandbox's "pictures" folder.
    QString pictureFile(const QString &name, const QImage &img, const char *format)
    {
        const QString path = box.path("pictures/" + name);
        // The format is passed apart from the name, so a file called "noext" can hold real BMP
        // data. EXPECT is used since gtest's ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(img.save(path, format)) << str(path);
        return path;
    }
    // Also makes the junk pictures: plain text under a .jpg or .bmp name passes the extension rule
    // and fails at decoding.
    QString textFile(const QString &name, const QByteArray &content)
    {
        return box.writeFile("pictures/" + name, content);
    }

    // Drops local files on the picture panel as the window system would.
    static void drop(TfmNewProject &dlg, const QStringList &paths, QWidget *target = nullptr)
    {
        // Without a target the drop lands on the panel itself. Passing a child, such as the label,
        // tests that the drop still reaches the panel.
        QWidget *w = target ? target : dlg.pnlImage;
        ASSERT_TRUE(kvtest::dropFiles(w, paths, w->rect().center()));
    }

    // Declared before `ui` and the dialogs of the derived fixtures, so the folder outlives what
    // uses it.
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    // Ends with a slash, so a file name can be appended directly.
    QString files;
};

// ---- fitting the picture into the 170 x 153 panel ----

TEST_F(ProjectDialog, PicturesAreFittedAndCentredInThePanel)
{
    // Both rectangles are in panel coordinates. They differ just for slightly wide pictures, where
    // ShowBitmap and FitImage choose a different side to fit.
    struct Row {
        int w, h;
        QRect fitted; // FitImage: wide only beyond the 198:178 shape
        QRect shown;  // ShowBitmap: any landscape picture is fitted to the width
    };
    // The panel leaves a margin of 2, so 166 x 149 is available. For 1000 x 500 the width decides:
    // 500 * 166 / 1000 = 83 high, top (153 - 83) / 2 = 35. For 200 x 300 the height decides: 200 *
    // 149 / 300 = 99 wide, left (170 - 99) / 2 = 35. For 180 x 170 FitImage gives 158 x 149, while
    // ShowBitmap gives 166 x 157 and so a top of -2.
    const Row rows[] = {
        {1000, 500, {2, 35, 166, 83}, {2, 35, 166, 83}},
        {200, 300, {35, 2, 99, 149}, {35, 2, 99, 149}},
        {1, 1, {10, 2, 149, 149}, {10, 2, 149, 149}},
        // slightly wide: bounded by the height when fitted, overflowing when shown
        {180, 170, {6, 2, 158, 149}, {2, -2, 166, 157}},
        // 101 * 166 / 332 = 50.5 rounds to the even 50
        {332, 101, {2, 51, 166, 50}, {2, 51, 166, 50}},
        // 103 * 166 / 332 = 51.5 rounds to the even 52
        {332, 103, {2, 50, 166, 52}, {2, 50, 166, 52}},
    };
    TfmNewProject dlg;
    // The expected rectangles hold for this panel size alone, so a changed layout stops the test
    // here and does not fail in each row.
    ASSERT_EQ(dlg.pnlImage->size(), QSize(170, 153));
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        dlg.ShowBitmap(picture(r.w, r.h));
        // ShownPicture() returns the picture at its own size; the scaled copy lives in the label's
        // pixmap.
        EXPECT_EQ(dlg.ShownPicture().size(), QSize(r.w, r.h));
        EXPECT_EQ(dlg.imgImage->geometry(), r.shown);
        // The dialog is not shown in this test, so isVisible() would be false for its children in
        // any case; isHidden() reads the label's own flag.
        EXPECT_FALSE(dlg.imgImage->isHidden());
        // FitImage() works on the picture ShowBitmap() left behind, so the order of the two calls
        // matters.
        dlg.FitImage();
        EXPECT_EQ(dlg.imgImage->geometry(), r.fitted);
        EXPECT_EQ(dlg.imgImage->pixmap().size(), r.fitted.size());
    }
}

TEST_F(ProjectDialog, APictureWithoutPixelsShowsNothing)
{
    TfmNewProject dlg;
    // A null image, one without width and one without height: scaling by either side would divide
    // by zero, so the empty case has to be caught before the fitting.
    for (const QImage &empty : {QImage(), QImage(0, 5, QImage::Format_RGB32), QImage(5, 0, QImage::Format_RGB32)}) {
        dlg.ShowBitmap(picture(100, 80)); // something shown before
        dlg.ShowBitmap(empty);
        EXPECT_TRUE(dlg.imgImage->isHidden());
        EXPECT_TRUE(dlg.imgImage->pixmap().isNull());
        // Fitting again with nothing loaded must not bring the label back.
        dlg.FitImage();
        EXPECT_TRUE(dlg.imgImage->isHidden());
    }
}

TEST_F(ProjectDialog, LoadImageFileHidesTheDropLabelAndFits)
{
    TfmNewProject dlg;
    // A child counts as visible only when its window is shown, so the label checks below need this
    // call.
    dlg.show();
    EXPECT_TRUE(dlg.lblDrop->isVisible());
    const QString bmp = pictureFile("wide.bmp", picture(1000, 500), "BMP");
    ASSERT_TRUE(dlg.LoadImageFile(bmp));
    EXPECT_FALSE(dlg.lblDrop->isVisible());
    EXPECT_EQ(dlg.imgImage->geometry(), QRect(2, 35, 166, 83));
    // The last pixel, (81, 191, 40) by the pattern, shows that the full-size picture is kept: BMP
    // loses nothing, and a picture scaled to the panel would have no pixel at (999, 499).
    EXPECT_EQ(dlg.ShownPicture().pixel(999, 499), picture(1000, 500).pixel(999, 499));

    const QString junk = textFile("junk.bmp", "not a picture");
    // A failed load reports false and leaves the earlier picture in place.
    EXPECT_FALSE(dlg.LoadImageFile(junk));
    EXPECT_EQ(dlg.ShownPicture().size(), QSize(1000, 500));
}

// ---- new mode ----

TEST_F(ProjectDialog, NewModeProposesTheFirstFreeNoname)
{
    // Numbers 1, 2 and 4 are taken, so the answer 3 shows that the first gap is used and not the
    // highest number plus one.
    box.writeFile("Program Files/Quorvel/Common/Files/Noname1.kvp", "x");
    box.writeFile("Program Files/Quorvel/Common/Files/Noname2.kvp", "x");
    box.writeFile("Program Files/Quorvel/Common/Files/Noname4.kvp", "x");
    TfmNewProject dlg;
    // In new mode a title handed in is replaced by one made from the proposed file name.
    dlg.Title = QStringLiteral("handed in");
    dlg.show();
    EXPECT_EQ(str(dlg.txtFileName->text()), str(files + "Noname3.kvp"));
    EXPECT_EQ(dlg.txtFileName->toolTip(), dlg.txtFileName->text());
    EXPECT_EQ(str(dlg.txtTitle->text()), "Noname3");
    EXPECT_FALSE(dlg.txtFileName->isReadOnly());
    EXPECT_TRUE(dlg.btnLoad->isEnabled());
    EXPECT_TRUE(dlg.cbCatalog->isChecked());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ProjectDialog, NewModeShowsAHandedInPicture)
{
    TfmNewProject dlg;
    // Set before show(), because the dialog reads the handed-in picture when it opens.
    dlg.PictureFile = pictureFile("tall.jpg", picture(200, 300), "JPEG");
    dlg.show();
    EXPECT_EQ(dlg.ShownPicture().size(), QSize(200, 300));
    EXPECT_EQ(dlg.imgImage->geometry(), QRect(35, 2, 99, 149));
    EXPECT_FALSE(dlg.lblDrop->isVisible());
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));

    // One that does not decode is reported when the dialog opens, which then shows none.
    TfmNewProject other;
    other.PictureFile = textFile("junk.jpg", "no picture here");
    other.show();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(str(ui.shown[0].text), "Unsupported image file, or not an image!");
    EXPECT_TRUE(other.isVisible());
    EXPECT_TRUE(other.ShownPicture().isNull());
    EXPECT_TRUE(other.lblDrop->isVisible());
    // It is not taken: OK asks for a picture and the texts typed stay.
    EXPECT_TRUE(other.PictureFile.isEmpty());
    other.txtTitle->setText(QStringLiteral("My lake"));
    other.txtDesc->setPlainText(QStringLiteral("typed"));
    other.Button1->click();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(str(ui.shown[1].text), "You have to select an image before proceed !");
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(str(other.txtTitle->text()), "My lake");
    EXPECT_EQ(str(other.txtDesc->toPlainText()), "typed");
}

TEST_F(ProjectDialog, OkChecksRunInOrderAndKeepTheDialogOpen)
{
    const QString existing = box.writeFile("Program Files/Quorvel/Common/Files/taken.kvp", "old");
    const QString pic = pictureFile("p.bmp", picture(40, 30), "BMP");
    // Starts with a space that follows the folder's name. When the file name has no folder part
    // the message therefore has two spaces: "Directory  doesn't exist."
    const QString directory = QStringLiteral(" doesn't exist.\r\nPlease create a folder or change to an existing one.");
    struct Case {
        const char *what;
        QString fileName;
        QString pictureFile;
        std::deque<kv::Answer> answers;
        QString message;
        kv::MsgKind kind;
        bool focusOnFileName;
    };
    // The order shows in the rows that break several rules: "no folder part" and "blank name" have
    // no picture either, yet the message is about the folder or the name. The overwrite question
    // comes last, so its rows need a valid name and an existing picture.
    const Case cases[] = {
        {"no folder part", "Noname.kvp", QString(), {}, "Directory " + directory, kv::MsgKind::Warning, true},
        {"missing folder", box.path("nowhere/a.kvp"), pic, {}, "Directory " + box.path("nowhere/") + directory,
         kv::MsgKind::Warning, true},
        {"blank name", files + "   ", QString(), {}, "File name is empty or not valid.", kv::MsgKind::Warning, true},
        {"no picture", files + "a.kvp", QString(), {}, "You have to select an image before proceed !",
         kv::MsgKind::Warning, false},
        {"picture gone", files + "a.kvp", box.path("pictures/gone.bmp"), {},
         "You have to select an image before proceed !", kv::MsgKind::Warning, false},
        {"overwrite: No", existing, pic, {kv::Answer::No},
         "File " + existing + " already exists.\r\nDo you want to overwrite ?", kv::MsgKind::Question, true},
        {"overwrite: Cancel", existing, pic, {kv::Answer::Cancel},
         "File " + existing + " already exists.\r\nDo you want to overwrite ?", kv::MsgKind::Question, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui.shown.clear();
        ui.answers = c.answers;
        TfmNewProject dlg;
        dlg.show();
        // Set after show(), so the file is not read while the dialog opens and the missing one is
        // met by OK's own check.
        dlg.PictureFile = c.pictureFile;
        dlg.txtFileName->setText(c.fileName);
        // Focus is first moved away from the file name, so finding it there afterwards proves that
        // the failed check put it back. The picture checks leave it on the title.
        dlg.txtTitle->setFocus();
        dlg.Button1->click();
        ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui));
        EXPECT_EQ(str(ui.shown[0].text), str(c.message));
        EXPECT_EQ(ui.shown[0].kind, c.kind);
        EXPECT_TRUE(dlg.isVisible());
        // Zero is also the value of QDialog::Rejected, so the visibility check above is the one
        // that proves the dialog stayed open.
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(dlg.focusWidget() == dlg.txtFileName, c.focusOnFileName);
        // The result fields are filled only after the checks have passed; a refused OK leaves them
        // as they were.
        EXPECT_TRUE(dlg.FileName.isEmpty());
        EXPECT_TRUE(dlg.Title.isEmpty());
    }
}

TEST_F(ProjectDialog, OkFillsTheResultFields)
{
    const QString existing = box.writeFile("Program Files/Quorvel/Common/Files/taken.kvp", "old");
    const QString pic = pictureFile("p.bmp", picture(40, 30), "BMP");
    // The fresh name needs no question, the existing one needs a Yes. The answer is queued in both
    // rounds and the queue is set anew each time, so an unused answer does not carry over.
    for (const QString &name : {files + "fresh.kvp", existing}) {
        ui.shown.clear();
        ui.answers = {kv::Answer::Yes};
        TfmNewProject dlg;
        dlg.SoundName = QStringLiteral("Birds.wav");
        dlg.PictureFile = pic;
        dlg.show();
        dlg.txtFileName->setText(name);
        dlg.txtTitle->setText(QStringLiteral("Lake"));
        // The edit separates lines with \n, while the Description field uses \r\n, so OK converts
        // the text.
        dlg.txtDesc->setPlainText(QStringLiteral("calm\nevening"));
        dlg.cbCatalog->setChecked(false);
        dlg.Button1->click();
        EXPECT_EQ(ui.shown.size(), name == existing ? 1u : 0u) << str(messages(ui));
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(str(dlg.FileName), str(name));
        EXPECT_EQ(str(dlg.Title), "Lake");
        EXPECT_EQ(str(dlg.Description), "calm\r\nevening");
        EXPECT_FALSE(dlg.AddToPlaylist);
        EXPECT_EQ(str(dlg.SoundName), "Birds.wav");
        EXPECT_EQ(str(dlg.PictureFile), str(pic));
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(existing), QByteArray("old")); // the dialog writes nothing
}

TEST_F(ProjectDialog, CancelClosesWithoutResults)
{
    TfmNewProject dlg;
    dlg.show();
    dlg.txtTitle->setText(QStringLiteral("Lake"));
    dlg.btnCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The result value of a rejected dialog equals that of an unfinished one, so this check is
    // what shows that Cancel closed it.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.Title.isEmpty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ProjectDialog, BrowseButtonPutsTheChosenNameInTheEdit)
{
    TfmNewProject dlg;
    dlg.show();
    const QString proposed = dlg.txtFileName->text();
    // One empty reply stands for a cancelled file dialog; the name in the edit must survive it.
    ui.files = {{}};
    dlg.btnLoad->click(); // cancelled
    EXPECT_EQ(dlg.txtFileName->text(), proposed);
    // Two replies for the two clicks that follow: a name without an extension gets .kvp, while
    // another extension such as .dat is kept. The folder "mine" does not exist, which this button
    // does not object to; that check belongs to OK.
    ui.files = {{box.path("mine/Lake")}, {box.path("mine/Lake.dat")}};
    dlg.btnLoad->click();
    EXPECT_EQ(str(dlg.txtFileName->text()), str(box.path("mine/Lake.kvp")));
    EXPECT_EQ(dlg.txtFileName->toolTip(), dlg.txtFileName->text());
    dlg.btnLoad->click();
    EXPECT_EQ(str(dlg.txtFileName->text()), str(box.path("mine/Lake.dat")));
}

TEST_F(ProjectDialog, FolderAndNameChecks)
{
    const QString dir = box.path("pictures/");
    EXPECT_TRUE(TfmNewProject::FolderExists(dir + "a.kvp"));
    EXPECT_TRUE(TfmNewProject::FolderExists(dir)); // the folder part of a folder path
    EXPECT_FALSE(TfmNewProject::FolderExists("a.kvp"));
    EXPECT_FALSE(TfmNewProject::FolderExists(""));
    EXPECT_FALSE(TfmNewProject::FolderExists(box.path("nowhere/a.kvp")));
    // The folder part here is the path of an ordinary file, so an existence test alone would
    // wrongly accept it.
    EXPECT_FALSE(TfmNewProject::FolderExists(textFile("plain", "x") + "/a.kvp")); // a file is no folder

    EXPECT_TRUE(TfmNewProject::IsValidProjectFileName(dir + "a.kvp"));
    // Blanks around a name are allowed, but a name made of nothing but blanks or tabs is refused,
    // as is a bare name without a folder part.
    EXPECT_TRUE(TfmNewProject::IsValidProjectFileName(dir + " a "));
    EXPECT_FALSE(TfmNewProject::IsValidProjectFileName(dir));
    EXPECT_FALSE(TfmNewProject::IsValidProjectFileName(dir + " \t "));
    EXPECT_FALSE(TfmNewProject::IsValidProjectFileName("a.kvp"));
}

// ---- choosing a picture: the "Load Image" button and dropping ----

enum class Via { Button, Drop };

// In new mode the button and the drop follow the same rules and give the same messages, so one
// test body runs once for each way.
class NewModePicture : public ProjectDialog, public ::testing::WithParamInterface<Via> {
protected:
    void choose(TfmNewProject &dlg, const QString &path)
    {
        if (GetParam() == Via::Button) {
            // The reply must be queued before the click, because the click opens the file dialog
            // and takes the reply at once.
            ui.files = {{path}};
            dlg.btnLoadImage->click();
        } else {
            drop(dlg, {path});
        }
    }
};

TEST_P(NewModePicture, OnlyReadableBmpAndJpgFilesAreTaken)
{
    const QImage img = picture(64, 48);
    struct Case {
        QString name;
        bool picture;      // holds a real picture
        const char *format;
        QString message;   // empty: taken
    };
    const QString unsupported = QStringLiteral("\r\nUnsupported image format. Please load a JPEG or a Bitmap file.");
    // The extension is judged first, without regard to case: e.jpeg, f.png and noext hold readable
    // pictures and are still refused. A file that passes, like g.jpg, must then decode, and
    // failing that gives the second message, which does not name the file.
    const Case cases[] = {
        {"a.jpg", true, "JPEG", {}},
        {"b.JPG", true, "JPEG", {}},
        {"c.bmp", true, "BMP", {}},
        {"d.Bmp", true, "BMP", {}},
        {"e.jpeg", true, "JPEG", "Unable to load %1" + unsupported},
        {"f.png", true, "PNG", "Unable to load %1" + unsupported},
        {"noext", true, "BMP", "Unable to load %1" + unsupported},
        {"g.jpg", false, nullptr, "Unsupported image file, or not an image!"},
        {"h.bmp", false, nullptr, "Unsupported image file, or not an image!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(str(c.name));
        ui.shown.clear();
        // A new dialog for each row, so a picture taken earlier cannot hide a refusal.
        TfmNewProject dlg;
        dlg.show();
        const QString path = c.picture ? pictureFile(c.name, img, c.format) : textFile(c.name, "no picture here");
        choose(dlg, path);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
            EXPECT_EQ(str(dlg.PictureFile), str(path));
            EXPECT_EQ(dlg.ShownPicture().size(), img.size());
            EXPECT_FALSE(dlg.lblDrop->isVisible());
            // This flag is for properties mode; taking a picture for a new project leaves it off.
            EXPECT_FALSE(dlg.PictureReplaced);
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            // arg() is called only when there is a %1 to fill, since Qt prints a warning for a
            // missing placeholder.
            EXPECT_EQ(str(ui.shown[0].text), str(c.message.contains("%1") ? c.message.arg(path) : c.message));
            EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
            EXPECT_TRUE(dlg.PictureFile.isEmpty());
            EXPECT_TRUE(dlg.ShownPicture().isNull());
            EXPECT_TRUE(dlg.lblDrop->isVisible());
        }
    }
}

// The lambda supplies the last part of the test name, so a failure reads as LoadImage or Drop and
// not as a number.
INSTANTIATE_TEST_SUITE_P(ButtonAndDrop, NewModePicture, ::testing::Values(Via::Button, Via::Drop),
                         [](const auto &info) { return info.param == Via::Button ? "LoadImage" : "Drop"; });

TEST_F(ProjectDialog, DroppingSeveralFilesChangesNothing)
{
    const QString a = pictureFile("a.bmp", picture(64, 48), "BMP");
    const QString b = pictureFile("b.bmp", picture(64, 48), "BMP");
    TfmNewProject dlg;
    dlg.show();
    // Both files would be accepted singly, so the refusal comes from their number alone; the first
    // one is not taken either.
    drop(dlg, {a, b});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(str(ui.shown[0].text), "You can drop only one image file at a time!");
    EXPECT_TRUE(dlg.PictureFile.isEmpty());
    EXPECT_TRUE(dlg.ShownPicture().isNull());
    EXPECT_TRUE(dlg.lblDrop->isVisible());

    // One file dropped on the label inside the panel reaches the panel too.
    ui.shown.clear();
    drop(dlg, {a}, dlg.lblDrop);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(str(dlg.PictureFile), str(a));
}

TEST_F(ProjectDialog, OnlyLocalFilesMayBeDropped)
{
    TfmNewProject dlg;
    dlg.show();
    // The events below keep a pointer to this object and do not own it, so it has to outlive them.
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.pnlImage, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // A window system would send no drop after the refused enter event. Sending one by hand checks
    // that the drop handler refuses a web address on its own, without a message.
    QDropEvent dropped(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.pnlImage, &dropped);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(dlg.PictureFile.isEmpty());
}

// ---- the description ----

TEST_F(ProjectDialog, DescriptionKeepsItsFirstThreeLines)
{
    TfmNewProject dlg;
    dlg.show();
    dlg.txtDesc->setFocus();
    // Real key events are sent, so the line limit is applied after each change as it is for a
    // user.
    QTest::keyClicks(dlg.txtDesc, QStringLiteral("one"));
    QTest::keyClick(dlg.txtDesc, Qt::Key_Return);
    QTest::keyClicks(dlg.txtDesc, QStringLiteral("two"));
    QTest::keyClick(dlg.txtDesc, Qt::Key_Return);
    QTest::keyClicks(dlg.txtDesc, QStringLiteral("three"));
    QTest::keyClick(dlg.txtDesc, Qt::Key_Return); // a fourth line: removed at once
    EXPECT_EQ(str(dlg.txtDesc->toPlainText()), "one\ntwo\nthree");
    // The character lands at the end of "three", which shows that the cursor stays on the third
    // line after the removal.
    QTest::keyClicks(dlg.txtDesc, QStringLiteral("!"));
    EXPECT_EQ(str(dlg.txtDesc->toPlainText()), "one\ntwo\nthree!");

    // A pasted block loses every line after the third, also in the middle of the text.
    dlg.txtDesc->setPlainText(QString());
    dlg.txtDesc->insertPlainText(QStringLiteral("a\nb\nc\nd\ne\nf"));
    EXPECT_EQ(str(dlg.txtDesc->toPlainText()), "a\nb\nc");
    QTextCursor c = dlg.txtDesc->textCursor();
    c.setPosition(1); // after "a"
    dlg.txtDesc->setTextCursor(c);
    // The text becomes a1, 2, 3, 4, b, c and is cut to its first three lines. The limit counts
    // from the top, so the old lines b and c go and the start of the pasted block stays.
    dlg.txtDesc->insertPlainText(QStringLiteral("1\n2\n3\n4"));
    EXPECT_EQ(str(dlg.txtDesc->toPlainText()), "a1\n2\n3");
}

// ---- properties mode ----

class PropertiesMode : public ProjectDialog {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it installs the scripted ui and creates the folder the
        // project file goes into.
        ProjectDialog::SetUp();
        projectFile = box.writeFile("Program Files/Quorvel/Common/Files/Lake.kvp", "project");
        // Selects properties mode. It and the values below are set before show(), which copies
        // them into the controls.
        dlg.Tag = 1;
        dlg.FileName = projectFile;
        dlg.Title = QStringLiteral("Lake");
        dlg.Description = QStringLiteral("one\r\ntwo\r\nthree\r\nfour");
        dlg.AddToPlaylist = false;
        // The current picture is handed over as pixels and not as a file, so PictureFile stays
        // empty until a replacement is taken.
        dlg.ShowBitmap(picture(200, 150));
        dlg.show();
    }
    QString projectFile;
    // Created with the fixture, before SetUp runs, and destroyed before the sandbox and `ui`,
    // which belong to the base class.
    TfmNewProject dlg;
};

TEST_F(PropertiesMode, ShowsTheFileNameReadOnlyAndTakesTheHandedInValues)
{
    EXPECT_EQ(str(dlg.txtFileName->text()), str(projectFile));
    EXPECT_TRUE(dlg.txtFileName->isReadOnly());
    // The read-only name is left out of the Tab order.
    EXPECT_EQ(dlg.txtFileName->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_FALSE(dlg.btnLoad->isEnabled());
    EXPECT_TRUE(dlg.btnLoadImage->isEnabled());
    EXPECT_FALSE(dlg.cbCatalog->isChecked());
    EXPECT_EQ(str(dlg.txtTitle->text()), "Lake");
    EXPECT_EQ(str(dlg.txtDesc->toPlainText()), "one\ntwo\nthree");

    // OK needs neither a picture nor an overwrite answer.
    dlg.txtTitle->setText(QStringLiteral("Lake at dusk"));
    dlg.Button1->click();
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(str(dlg.Title), "Lake at dusk");
    // Four lines were handed in and three come back: the limit also applies to a text the user has
    // not touched.
    EXPECT_EQ(str(dlg.Description), "one\r\ntwo\r\nthree");
    EXPECT_EQ(str(dlg.FileName), str(projectFile));
    EXPECT_FALSE(dlg.PictureReplaced);
}

TEST_F(PropertiesMode, OnlyAPictureOfTheSameSizeReplacesTheShownOne)
{
    // Same size with inverted colours, so a pixel comparison tells the new picture from the old
    // one.
    const QImage same = picture(200, 150, 0x00FFFFFF);
    const QString sameJpg = pictureFile("same.jpg", same, "JPEG");
    const QString sameBmp = pictureFile("same.bmp", same, "BMP");
    // One pixel too wide here and one too high below: the two sizes must match exactly.
    const QString wider = pictureFile("wider.bmp", picture(201, 150), "BMP");
    const QString taller = pictureFile("taller.jpg", picture(200, 151), "JPEG");
    const QString junk = textFile("junk.jpg", "no picture here");
    const QRgb before = dlg.ShownPicture().pixel(10, 10);

    struct Case {
        Via via;
        QString path;
        const char *message;
    };
    // The button and the drop word the size message differently, so the text is listed for each
    // way; the decode message is shared.
    const Case refused[] = {
        {Via::Button, wider, "New image size must be the same with the current image size."},
        {Via::Button, taller, "New image size must be the same with the current image size."},
        {Via::Drop, wider, "The new image size must be the same as the current image size."},
        {Via::Button, junk, "Unsupported image file, or not an image!"},
        {Via::Drop, junk, "Unsupported image file, or not an image!"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(str(c.path));
        ui.shown.clear();
        if (c.via == Via::Button) {
            ui.files = {{c.path}};
            dlg.btnLoadImage->click();
        } else {
            drop(dlg, {c.path});
        }
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(str(ui.shown[0].text), c.message);
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
        EXPECT_FALSE(dlg.PictureReplaced);
        EXPECT_TRUE(dlg.PictureFile.isEmpty());
        // A refused picture must leave the shown one untouched, not just the flags.
        EXPECT_EQ(dlg.ShownPicture().pixel(10, 10), before);
    }

    ui.shown.clear();
    ui.files = {{sameBmp}};
    dlg.btnLoadImage->click();
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_TRUE(dlg.PictureReplaced);
    EXPECT_EQ(str(dlg.PictureFile), str(sameBmp));
    // Alpha is masked out, as it carries no meaning here. The exact match is possible because BMP
    // is lossless; for the JPEG below only the path is compared.
    EXPECT_EQ(dlg.ShownPicture().pixel(10, 10) & 0xFFFFFF, same.pixel(10, 10) & 0xFFFFFF);
    EXPECT_EQ(dlg.imgImage->geometry(), QRect(2, 14, 166, 124)); // fitted: 200 > 150 * 198 / 178; 124.5 rounds to 124

    drop(dlg, {sameJpg});
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(str(dlg.PictureFile), str(sameJpg));
}

// ---- KVScr's properties call ----

class PropertiesCall : public ProjectDialog {
protected:
    void SetUp() override
    {
        ProjectDialog::SetUp();
        project.FileName = box.writeFile("Program Files/Quorvel/Common/Files/Lake.kvp", "project");
        project.Title = QStringLiteral("Lake");
        project.Description = QStringLiteral("calm");
        project.LegacySound = QStringLiteral("Birds.wav");
        // Starts as true so that the test can see OK change it and Cancel leave it.
        project.AddToPlaylist = true;
        project.Picture = picture(320, 240);
    }

    // Runs the call; 'act' drives the open dialog.
    bool run(const std::function<void(TfmNewProject &)> &act)
    {
        bool found = false;
        // ShowProjectProperties() does not return until its dialog closes, so the steps are queued
        // first and run from the dialog's own event loop. `act` has to close the dialog, or the
        // call would not come back.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TfmNewProject *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            found = true;
            act(*dlg);
        });
        const bool ok = ShowProjectProperties(project);
        // Without this check a call that opened no dialog would skip the expectations inside `act`
        // unnoticed.
        EXPECT_TRUE(found);
        return ok;
    }

    TProject project;
};

TEST_F(PropertiesCall, OkCopiesTitleDescriptionAndSoundName)
{
    const QString sameSize = pictureFile("same.bmp", picture(320, 240, 0x00FFFFFF), "BMP");
    const bool ok = run([&](TfmNewProject &dlg) {
        EXPECT_EQ(str(dlg.windowTitle()), "Properties");
        EXPECT_EQ(dlg.Tag, 1);
        EXPECT_FALSE(dlg.cbCatalog->isEnabled());
        // The project's AddToPlaylist is true here, yet the box is off and disabled, which is why
        // OK turns the value false.
        EXPECT_FALSE(dlg.cbCatalog->isChecked());
        EXPECT_EQ(str(dlg.txtFileName->text()), str(project.FileName));
        EXPECT_EQ(dlg.ShownPicture().size(), QSize(320, 240));
        EXPECT_EQ(dlg.imgImage->geometry(), QRect(2, 14, 166, 124)); // landscape: fitted to the width
        drop(dlg, {sameSize}); // a replacing picture is not applied by this call
        EXPECT_TRUE(dlg.PictureReplaced);
        dlg.txtTitle->setText(QStringLiteral("Lake at dusk"));
        dlg.txtDesc->setPlainText(QStringLiteral("calm\nquiet"));
        dlg.Button1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(str(project.Title), "Lake at dusk");
    EXPECT_EQ(str(project.Description), "calm\r\nquiet");
    EXPECT_EQ(str(project.LegacySound), "Birds.wav");
    EXPECT_FALSE(project.AddToPlaylist); // the disabled check box is off
    // QImage compares pixels, so this shows that the dropped picture was not copied into the
    // project.
    EXPECT_EQ(project.Picture, picture(320, 240));
}

TEST_F(PropertiesCall, CancelChangesNothing)
{
    const bool ok = run([](TfmNewProject &dlg) {
        dlg.txtTitle->setText(QStringLiteral("other"));
        dlg.txtDesc->setPlainText(QStringLiteral("other"));
        dlg.btnCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(str(project.Title), "Lake");
    EXPECT_EQ(str(project.Description), "calm");
    EXPECT_EQ(str(project.LegacySound), "Birds.wav");
    // Unlike after OK, the flag keeps its value, since nothing is copied back on Cancel.
    EXPECT_TRUE(project.AddToPlaylist);
}

// ---- how it looks ----

TEST_F(ProjectDialog, ControlsAndTexts)
{
    TfmNewProject dlg;
    EXPECT_EQ(str(dlg.windowTitle()), "New");
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(dlg.Tag, 0);
    EXPECT_TRUE(dlg.cbCatalog->isChecked());
    EXPECT_EQ(str(dlg.cbCatalog->text()), "Add to Kelvara Screensaver Playlist");
    EXPECT_EQ(str(dlg.lblCatalogNote->text()), "(If Kelvara Screensaver installed)");
    EXPECT_EQ(str(dlg.pnlImage->Caption), "(Click Load Image)");
    EXPECT_EQ(str(dlg.lblDrop->text()), "Click Load Image \r\nor \r\nDrop an Image File here");
    EXPECT_EQ(str(dlg.btnLoadImage->text()), "Load Image");
    EXPECT_EQ(str(dlg.Button1->text()), "OK");
    EXPECT_EQ(str(dlg.btnCancel->text()), "Cancel");
    QStringList labels;
    // The captions of the fields are found by their text, as the search goes through the labels at
    // any depth of the dialog.
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        labels << l->text();
    for (const char *t : {"File Name", "Title", "Description", "Image"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(dlg.pnlImage->acceptDrops());
}

} // namespace
