// The creator's pictures page: what AddFile takes, rows and thumbnails kept one to
// one through add, remove, clear and drop, the removal's selection, duplicates,
// loading a project with missing files, the preview seam.
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FFileList.h"
#include "platform/core/UiSeam.h"
#include "saver/FKVScrSvr.h"
#include "saver/SaverFixtures.h"
#include "saver/uKVThumbnail2.h"
#include "support/BigPictures.h"
#include "support/FileDrops.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kvtest::encoded;
using kvtest::solid;

namespace {

class PicturesPage : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    TKVCProject project;
    std::unique_ptr<TfmFileList> page;

    void SetUp() override
    {
        kv::setUi(&ui);
        page = std::make_unique<TfmFileList>();
        page->SetFileList(&project.FileList);
        page->Project = &project;
        page->resize(476, 431);
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, while the UI it reports to and the list it points at still exist.
        page.reset();
        kv::setUi(nullptr);
    }

    QString jpeg(const QString &name, QColor colour = Qt::red)
    {
        return box.writeFile(name, encoded(solid(QSize(64, 48), colour), "JPEG"));
    }
    // The picture is blue and the stored thumbnail green, so a thumbnail's colour tells which of
    // the two it was made from.
    QString kvp(const QString &name, const QString &title)
    {
        return kvtest::writeProject(box, name, QSize(32, 24), Qt::blue, Qt::green, title);
    }
    // Everything that must stay one to one.
    void expectInStep(const char *what)
    {
        // Count is the yardstick for the rest. The project's list and the label are compared too,
        // so a test that calls AddFile or DeleteRow directly has to save and update the label
        // before this check.
        const int n = page->Count();
        EXPECT_EQ(page->Paths().size(), n) << what;
        EXPECT_EQ(page->Titles().size(), n) << what;
        EXPECT_EQ(page->SmallThumb().size(), n) << what;
        EXPECT_EQ(page->LargeThumb().size(), n) << what;
        EXPECT_EQ(page->MissingRows().size(), n) << what;
        EXPECT_EQ(project.FileList.Files, page->Paths()) << what;
        // Saved rows are all "TRUE", even those that a project was loaded with as "FALSE".
        EXPECT_EQ(project.FileList.Enabled, QStringList(n, QStringLiteral("TRUE"))) << what;
        // The grid keeps one blank row when the list is empty: 0 pictures give 1 row, 4 pictures
        // give 4.
        EXPECT_EQ(page->sgFiles->model()->rowCount(), qMax(1, n)) << what;
        EXPECT_EQ(page->Thumbnails->itemCount(), n) << what;
        EXPECT_EQ(page->lblTotalImages->text(), QStringLiteral("Images : %1").arg(n)) << what;
        for (const QImage &img : page->SmallThumb())
            EXPECT_EQ(img.size(), QSize(34, 25)) << what;
        for (const QImage &img : page->LargeThumb())
            EXPECT_EQ(img.size(), QSize(80, 60)) << what;
    }
    // Selects whole rows from top to bottom, both included and counted from 1: selectRows(2, 3)
    // marks model rows 1 and 2 across columns 0 to 5.
    void selectRows(int top, int bottom)
    {
        auto *sel = page->sgFiles->selectionModel();
        sel->clearSelection();
        const auto *m = page->sgFiles->model();
        // NoUpdate moves the current cell without touching the selection, which the next call then
        // sets on its own.
        sel->setCurrentIndex(m->index(top - 1, 0), QItemSelectionModel::NoUpdate);
        sel->select(QItemSelection(m->index(top - 1, 0), m->index(bottom - 1, 5)), QItemSelectionModel::Select);
    }
    // Goes to the viewport because an item view receives its drop events there, not on its frame.
    void drop(const QStringList &paths) { kvtest::dropFiles(page->sgFiles->viewport(), paths); }
};

} // namespace

// The extension decides whether a file is considered and the content whether it can be read.
// Added, quietly passed over and thrown are three separate outcomes, and only the first may change
// the row count.
TEST_F(PicturesPage, AddFileByExtension)
{
    struct Row {
        const char *name;
        QByteArray content;
        bool added;
        bool throws;
        const char *title;
    };
    const QByteArray jpg = encoded(solid(QSize(64, 48), Qt::red), "JPEG");
    const QByteArray bmp = encoded(solid(QSize(20, 10), Qt::yellow), "BMP");
    // "g.jpeg" and "h" hold a valid JPEG and are still passed over, and ".jpg" in a folder's name
    // does not count for the file inside. "j.jpg" has an accepted extension, so its unreadable
    // content throws.
    const Row rows[] = {
        {"a.jpg", jpg, true, false, ""},
        {"b.JPG", jpg, true, false, ""},
        {"c.bmp", bmp, true, false, ""},
        {"d.bmp", jpg, true, false, ""}, // decoded by content
        {"e.gif", kvtest::solidGif(QSize(8, 8), Qt::green), true, false, ""},
        {"f.png", encoded(solid(QSize(8, 8), Qt::red), "PNG"), false, false, ""},
        {"g.jpeg", jpg, false, false, ""},
        {"h", jpg, false, false, ""},
        {"dir.jpg/i.txt", "text", false, false, ""},
        {"j.jpg", "not a picture", false, true, ""},
    };
    int expected = 0;
    for (const Row &r : rows) {
        const QString path = box.writeFile(QString::fromLatin1(r.name), r.content);
        bool added = false;
        bool threw = false;
        try {
            added = page->AddFile(path);
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_EQ(added, r.added) << r.name;
        EXPECT_EQ(threw, r.throws) << r.name;
        // Adds 1 for an accepted row and 0 otherwise: the count reaches 5 at "e.gif" and must stay
        // there through the last five rows.
        expected += r.added;
        ASSERT_EQ(page->Count(), expected) << r.name;
        if (r.added) {
            EXPECT_EQ(page->Paths().last(), path) << r.name;
        }
    }
    // A project row takes its title and stored thumbnail (green), not its picture.
    const QString lake = kvp(QStringLiteral("lake.kvp"), QStringLiteral("Lake"));
    ASSERT_TRUE(page->AddFile(lake));
    EXPECT_EQ(page->Titles().last(), QStringLiteral("Lake"));
    // Samples the middle of an 80 x 60 thumbnail, with a tolerance of 40 per comparison because
    // encoding and scaling may move the colour a little.
    EXPECT_TRUE(kvtest::near(page->LargeThumb().last().pixel(40, 30), qRgb(0, 255, 0), 40));
    EXPECT_TRUE(kvtest::near(page->LargeThumb().first().pixel(40, 30), qRgb(255, 0, 0), 40));
    // A damaged project is reported and still gets its row, with blank thumbnails.
    ui.shown.clear();
    ASSERT_TRUE(page->AddFile(box.writeFile(QStringLiteral("broken.kvp"), "KVP and nothing more")));
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(page->LargeThumb().last().pixel(0, 0), qRgb(255, 255, 255));
    // AddFile was called directly here, so the project and the label are brought up to date before
    // they are compared.
    page->SaveToProject();
    page->UpdateCountLabel();
    expectInStep("after the table");
    // A path with a line break is refused.
    EXPECT_THROW(page->AddFile(box.path(QStringLiteral("x\ny.jpg"))), std::exception);
}

// One page goes through ten actions in sequence, each starting from the rows the one before left,
// so the order of the steps is part of the test.
TEST_F(PicturesPage, RowsThumbnailsAndListStayInStep)
{
    const QStringList files{jpeg(QStringLiteral("1.jpg")), jpeg(QStringLiteral("2.jpg")),
                            kvp(QStringLiteral("3.kvp"), QStringLiteral("Three")), jpeg(QStringLiteral("4.jpg"))};
    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList rows;
    };
    // Adding, dropping and removing happen in both views. Dropping files[0] again is accepted and
    // gives a second row for the same path, and removing from an empty list must do nothing.
    const std::vector<Step> steps{
        {"add two", [&] { ui.files = {{files[0], files[1]}}; page->AddImageClick(); }, {files[0], files[1]}},
        {"drop two", [&] { drop({files[2], files[3]}); }, files},
        {"thumbnail view", [&] { page->btnThumbClick(); }, files},
        {"remove 2..3", [&] { selectRows(2, 3); page->RemoveImageClick(); }, {files[0], files[3]}},
        {"list view", [&] { page->btnListClick(); }, {files[0], files[3]}},
        {"drop a duplicate", [&] { drop({files[0]}); }, {files[0], files[3], files[0]}},
        {"clear", [&] { page->ClearImagesClick(); }, {}},
        {"remove on empty", [&] { page->RemoveImageClick(); }, {}},
        {"add after clear", [&] { ui.files = {{files[2]}}; page->AddImageClick(); }, {files[2]}},
        {"remove last", [&] { selectRows(1, 1); page->RemoveImageClick(); }, {}},
    };
    // No save is called between the steps, so expectInStep also shows that the actions themselves
    // keep the project's list current.
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(page->Paths(), s.rows) << s.what;
        expectInStep(s.what);
    }
    EXPECT_TRUE(page->ImgThumb->pixmap().isNull());
}

TEST_F(PicturesPage, RemovalSelectsTheRowThatTookThePlace)
{
    QStringList files;
    // Red values of 40, 80, 120, 160 and 200 make the five pictures distinguishable, so the
    // preview can be matched to its row.
    for (int i = 1; i <= 5; ++i)
        files << jpeg(QStringLiteral("%1.jpg").arg(i), QColor(i * 40, 0, 0));
    page->DropFiles(files);
    struct Row {
        int top, bottom;
        QStringList left;
        int current;
    };
    // The rows build on each other. Removing 2 to 3 of five moves the fourth file to row 2, which
    // becomes current; removing row 3 then leaves two rows, so the current row falls back to 2;
    // removing both leaves 1, the grid's blank row.
    const Row rows[] = {
        {2, 3, {files[0], files[3], files[4]}, 2},
        {3, 3, {files[0], files[3]}, 2}, // the last row went: the new last row
        {1, 2, {}, 1},
    };
    for (const Row &r : rows) {
        selectRows(r.top, r.bottom);
        page->RemoveImageClick();
        EXPECT_EQ(page->Paths(), r.left);
        EXPECT_EQ(page->CurrentRow(), r.current);
        // With an empty list the current row is still 1 but there is no thumbnail at index 0 to
        // compare with.
        if (!r.left.isEmpty()) {
            EXPECT_EQ(page->ImgThumb->pixmap().toImage().pixel(40, 30),
                      page->LargeThumb().at(r.current - 1).pixel(40, 30));
        }
    }
    EXPECT_TRUE(page->ImgThumb->pixmap().isNull());
}

TEST_F(PicturesPage, DuplicatesAreTheSamePathExactly)
{
    // The two names differ only in case, so the test needs a file system that keeps them as
    // separate files.
    const QString lower = jpeg(QStringLiteral("pic.jpg"));
    const QString upper = jpeg(QStringLiteral("PIC.jpg"));
    const QString bad = box.writeFile(QStringLiteral("bad.jpg"), "no picture");
    // The unreadable file and the repeated path come before the last good one, which shows that a
    // failure does not end the batch.
    ui.files = {{lower, bad, lower, upper}};
    page->AddImageClick();
    EXPECT_EQ(page->Paths(), (QStringList{lower, upper}));
    ASSERT_EQ(ui.shown.size(), 2u);
    // Only the fixed beginning is compared, as the text after it is left open; the duplicate's
    // message below must match in full.
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("Error while adding file.\r\n")));
    EXPECT_EQ(ui.shown[1].text, QStringLiteral("File '") + lower + QStringLiteral("' already exist in the list."));
    EXPECT_EQ(ui.shown[1].kind, kv::MsgKind::Error);
    expectInStep("after add");
}

TEST_F(PicturesPage, LoadKeepsMissingFilesMarkedAndDropKeepsOrder)
{
    const QString a = jpeg(QStringLiteral("a.jpg"));
    const QString c = kvp(QStringLiteral("c.kvp"), QStringLiteral("C"));
    // Neither this path nor goneKvp is created; the second one lacks even its folder.
    const QString goneJpg = box.path(QStringLiteral("gone.jpg"));
    const QString goneKvp = box.path(QStringLiteral("unplugged/gone.kvp"));
    // Missing and present files alternate, so a mark or title shifted by one row would show.
    project.FileList.Files = {goneJpg, c, goneKvp, a};
    project.FileList.Enabled = QStringList(4, QStringLiteral("FALSE"));
    page->LoadFromProject();
    EXPECT_EQ(page->Paths(), (QStringList{goneJpg, c, goneKvp, a}));
    EXPECT_EQ(page->MissingRows(), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(page->Titles().at(0), QLatin1String(kMissingTitle));
    EXPECT_EQ(page->Titles().at(1), QStringLiteral("C"));
    EXPECT_EQ(page->Titles().at(2), QLatin1String(kMissingTitle));
    // Missing files are marked in the list without a message, unlike the damaged project that
    // AddFile reports.
    EXPECT_TRUE(ui.shown.empty());
    page->SaveToProject();
    // Saved back in place: the project keeps what was missing at the time.
    EXPECT_EQ(project.FileList.Files, (QStringList{goneJpg, c, goneKvp, a}));
    expectInStep("after load");

    const QString z = jpeg(QStringLiteral("z.jpg"));
    const QString b = jpeg(QStringLiteral("b.jpg"));
    // The png is skipped and a is accepted a second time; the rest are appended as dropped, z
    // before b, not sorted.
    drop({z, box.path(QStringLiteral("ignored.png")), b, a});
    EXPECT_EQ(page->Paths(), (QStringList{goneJpg, c, goneKvp, a, z, b, a}));
    EXPECT_EQ(page->MissingRows(), (QList<bool>{true, false, true, false, false, false, false}));
    expectInStep("after drop");

    // Removing a missing row takes its mark along.
    page->DeleteRow(1);
    EXPECT_EQ(page->MissingRows(), (QList<bool>{false, true, false, false, false, false}));
    page->SaveToProject();
    page->UpdateCountLabel();
    expectInStep("after delete");
}

// A picture of 48 megapixels, beyond Qt's own default image allocation limit but
// within what a project may hold, is listed with its thumbnails and shown by the
// preview (the packaged screensaver's show, which reads the whole picture).
TEST_F(PicturesPage, PicturesOf48MegapixelsAreListedAndPreviewed)
{
    // An empty path means the picture could not be written, which the next line turns into a stop.
    const QString big = kvtest::writeBigJpeg(box.path(QStringLiteral("big.jpg")));
    ASSERT_FALSE(big.isEmpty());
    drop({big});
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_EQ(page->Paths(), QStringList{big});
    expectInStep("after the drop");
    // The red top-left quarter and the blue rest.
    EXPECT_TRUE(kvtest::near(page->LargeThumb().last().pixel(10, 10), qRgb(200, 0, 0), 40));
    // (70, 50) lies well inside the blue part of 80 x 60, as (10, 10) does in the red quarter, so
    // blurring at the border does not matter.
    EXPECT_TRUE(kvtest::near(page->LargeThumb().last().pixel(70, 50), qRgb(0, 0, 200), 40));

    // The show is ended by a key once it drew a frame, or after 20 seconds.
    QString seen;
    QElapsedTimer since;
    since.start();
    // ImgThumbClick returns only after the show has ended, so the show has to be found and closed
    // by a timer firing in its event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *show = qobject_cast<TKVfmScrSvr *>(top); show && show->isVisible()) {
                // Keeps waiting while no frame was drawn and time is left. After 20 seconds the
                // show is closed anyway, so a show without frames fails the comparison instead of
                // hanging.
                if (show->FramesShown() == 0 && since.elapsed() < 20'000)
                    return;
                // Read before the key ends the show. A drawn frame gives the path followed by
                // "|1", none gives "|0".
                seen = show->CurrentFile + "|" + QString::number(show->FramesShown() > 0);
                // Stopped before the key is sent, so the timer cannot fire again while the show is
                // closing.
                poll.stop();
                QTest::keyClick(show, Qt::Key_A);
            }
    });
    // Must be running before the click below, which blocks.
    poll.start();
    page->ImgThumbClick();
    EXPECT_EQ(seen.toStdString(), (big + "|1").toStdString());
    EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text.toStdString();
}

TEST_F(PicturesPage, PreviewRunsOnACopyThroughItsSeam)
{
    const QString a = jpeg(QStringLiteral("a.jpg"));
    page->DropFiles({a});
    project.Setting.Speed = 140;
    QString shownPath;
    int speed = 0;
    // This hook belongs to the page object and goes with it, so it needs no restoring. It notes
    // what it was given and then changes the copy, which lets the project's speed of 140 prove
    // that the two are separate.
    page->PreviewPictureFile = [&](TKVCProject &copy, const QString &path) {
        EXPECT_NE(&copy, &project);
        shownPath = path;
        speed = copy.Setting.Speed;
        copy.Setting.Speed = 1;
    };
    page->ImgThumbClick();
    EXPECT_EQ(shownPath, a);
    EXPECT_EQ(speed, 140);
    EXPECT_EQ(project.Setting.Speed, 140);
    // A file gone from the disk is not previewed.
    QFile::remove(a);
    // Emptied so that a path found after the second click could only come from a new call of the
    // hook.
    shownPath.clear();
    page->ImgThumbClick();
    EXPECT_TRUE(shownPath.isEmpty());
}
