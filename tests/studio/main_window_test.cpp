// The studio's main window with scripted dialogs: opening (and refusing) files,
// the close question, saving, the recent list, Modified, Undo, zoom and Help.
#include "StudioFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "player/uAbout.h"
#include "player/uNewProject.h"
#include "studio/FEffectsPanel.h"
#include "studio/FKVScrDownload.h"
#include "studio/FStudio.h"
#include "studio/uRecentFiles.h"
#include "studio/uStudioPreview.h"
#include "studio/uWaveSettingManager.h"
#include "support/FileSizeLimit.h"
#include "support/ProjectBytes.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QMenuBar>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using kvtest::Mouse;
using kvtest::WhenModal;

namespace {

// Writes a small project to path and returns the path, so a fixture member can be set in one
// expression. The default size of 8 by 6 is relied on elsewhere: the open test expects a picture
// width of 8.
QString writeProject(const QString &path, const QString &title, int w = 8, int h = 6)
{
    TProject p;
    kvtest::fillPlainProject(p, w, h);
    p.Title = title;
    // Areas set up as the studio leaves them, so showing one changes nothing.
    for (TWaveParam &w : p.WaveParams)
        TWaveSettingManager::SetDefaults(w);
    // One mask pixel at (1, 1) gets the first area's colour with full alpha. Without it the mask
    // would give Clear Mask nothing to remove and Undo nothing to bring back.
    p.Mask.setPixel(1, 1, 0xFF000000u | MaskColors[0]);
    // The folder may not exist yet, as with the sample project's folder in a fresh sandbox, so it
    // is made before saving.
    QDir().mkpath(QFileInfo(path).absolutePath());
    p.SaveToFile(path);
    return path;
}

class StudioWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window is made, so anything it shows from its constructor onwards already
        // goes to the script instead of a real dialog.
        kv::setUi(&ui);
        good = writeProject(box.path(QStringLiteral("work/Lake.kvp")), QStringLiteral("Lake"));
        // Pond differs from Lake in title and in size (10 by 7 against 8 by 6), so a test can tell
        // which of the two is shown.
        other = writeProject(box.path(QStringLiteral("work/Pond.kvp")), QStringLiteral("Pond"), 10, 7);
        const QByteArray bytes = kvtest::Sandbox::readFile(good);
        // Cut in the middle of the picture's JPEG data.
        const kvtest::JpegSpan picture = kvtest::projectJpegs(bytes).picture;
        // Everything up to the picture is kept whole, and then half of its bytes. A picture at
        // offset 100 with 40 bytes would leave a file of 120, so loading gets well under way
        // before the data runs out.
        truncated = box.writeFile(QStringLiteral("work/truncated.kvp"), bytes.left(picture.offset + picture.size / 2));
        QByteArray magic = bytes;
        // XOR with a value other than zero changes the byte whatever it was, so the copy cannot
        // match the real first byte by chance.
        magic[0] = char(magic[0] ^ 0x5A);
        badMagic = box.writeFile(QStringLiteral("work/badmagic.kvp"), magic);
        QByteArray corrupt = bytes;
        // Four bytes of 0x7F make 0x7F7F7F7F, or 2139062143, in either byte order. That is far
        // more than the file holds, yet still positive as a signed 32-bit number.
        for (int i = 8; i < 12; ++i)
            corrupt[i] = char(0x7F); // the title claims about 2 GB
        corrupted = box.writeFile(QStringLiteral("work/corrupt.kvp"), corrupt);
        // The odd 4 by 3 size is recognised again in the new-project dialog, which shows that the
        // dropped picture was really loaded.
        QImage tiny(4, 3, QImage::Format_RGB32);
        tiny.fill(Qt::darkCyan);
        bmp = box.path(QStringLiteral("work/tiny.bmp"));
        jpg = box.path(QStringLiteral("work/tiny.jpg"));
        tiny.save(bmp);
        tiny.save(jpg);
        studio = std::make_unique<TfmStudio>();
        studio->show();
        // A fixed size keeps the layout checks and the worksheet's view the same from run to run.
        studio->resize(900, 700);
    }
    void TearDown() override
    {
        // The window goes first, while the scripted dialogs are still installed. The pointer to ui
        // is cleared after that, since ui is a member and dies with the fixture.
        studio.reset();
        kv::setUi(nullptr);
    }
    // Queues one dialog result holding a single path, then runs the Open command that takes it.
    // When the current project is modified, the answer to the close question must be queued before
    // this call.
    void openThroughDialog(const QString &path)
    {
        ui.files.push_back({path});
        studio->Open1Click();
    }
    // Taking the messages also empties the list, so each call returns only what was shown since
    // the last one. Tests call it without using the result to drop messages they don't care about.
    QStringList messages() { return kvtest::takeMessages(ui); }
    // Read from the file on disk each time, so the checks cover what was really saved and not what
    // the window holds in memory.
    QStringList recent() { return ReadRecentFiles(RecentFilesPath()); }

    // Declared first and so destroyed last: the window and the dialogs are gone before the sandbox
    // is.
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmStudio> studio;
    QString good, other, truncated, badMagic, corrupted, bmp, jpg;
};

} // namespace

// The list holds at most five paths, newest first and without duplicates. Adding /6 to /1 to /5
// puts it in front and drops /5, while adding a path already in third place moves it and leaves
// the length at three.
TEST(RecentList, Table)
{
    struct {
        const char *name;
        QStringList list;
        QString path;
        QStringList expected;
    } const cases[] = {
        {"into an empty list", {}, "/a.kvp", {"/a.kvp"}},
        {"newest first", {"/a.kvp", "/b.kvp"}, "/c.kvp", {"/c.kvp", "/a.kvp", "/b.kvp"}},
        {"a known path moves to the top", {"/a.kvp", "/b.kvp", "/c.kvp"}, "/c.kvp", {"/c.kvp", "/a.kvp", "/b.kvp"}},
        {"a sixth pushes the oldest out", {"/1", "/2", "/3", "/4", "/5"}, "/6", {"/6", "/1", "/2", "/3", "/4"}},
        {"names differing in case are two files", {"/a/Lake.kvp"}, "/a/lake.kvp", {"/a/lake.kvp", "/a/Lake.kvp"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithRecentFile(c.list, c.path), c.expected) << c.name;
}

TEST(RecentList, EdgeCharactersInTheFirstPathSurviveEverySave)
{
    // recent.ini is a plain list: its first path starts the file, where a U+FEFF used
    // to be read back as a byte-order mark.
    kvtest::Sandbox box;
    const QString file = box.path(QStringLiteral("recent.ini"));
    // The first two begin with one and two U+FEFF characters. The third begins with three letters
    // whose code points equal the bytes of a UTF-8 byte-order mark, and the last has two letters
    // that would merge into one if the text were decoded from UTF-8 twice.
    const QString firsts[] = {QStringLiteral("\uFEFF/a.kvp"), QStringLiteral("\uFEFF\uFEFF/a.kvp"),
                              QStringLiteral("\u00EF\u00BB\u00BF/a.kvp"), QStringLiteral("/\u00C3\u00A9.kvp")};
    for (const QString &first : firsts) {
        const QStringList list{first, QStringLiteral("/b.kvp")};
        WriteRecentFiles(file, list);
        // Kept to compare with the file after a second save. If a save added or lost a leading
        // mark, a single round could still look right while the file changed a little each time.
        const QByteArray bytes = kvtest::Sandbox::readFile(file);
        // The paths are printed as hex because U+FEFF is invisible in a failure message.
        EXPECT_EQ(ReadRecentFiles(file), list) << first.toUtf8().toHex(' ').toStdString();
        WriteRecentFiles(file, ReadRecentFiles(file));
        EXPECT_EQ(kvtest::Sandbox::readFile(file), bytes) << first.toUtf8().toHex(' ').toStdString();
    }
    // A list an editor saved with a byte-order mark reads as before.
    box.writeFile(QStringLiteral("recent.ini"), "\xEF\xBB\xBF/a.kvp\r\n/b.kvp\r\n");
    // Neither the mark in front nor the carriage returns at the line ends may become part of a
    // path.
    EXPECT_EQ(ReadRecentFiles(file), (QStringList{"/a.kvp", "/b.kvp"}));
}

TEST_F(StudioWindow, StartsOnTheWelcomePageWithProjectCommandsOff)
{
    // isVisibleTo asks whether the panel would show if the window did, so the answer depends only
    // on what the studio hid or showed itself.
    EXPECT_TRUE(studio->pnlWelcome->isVisibleTo(studio.get()));
    EXPECT_FALSE(studio->pnlLeft->isVisibleTo(studio.get()));
    for (QAction *a : {studio->Save1, studio->SaveAs1, studio->Close1, studio->Properties1, studio->ClearAll1,
                       studio->tbSave, studio->tbBuildScr, studio->tbAuto, studio->Undo1, studio->Redo1})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(studio->New1->isEnabled());
    // The sandbox starts without a recent list, so the submenu has nothing to offer.
    EXPECT_FALSE(studio->mnuRecent->menuAction()->isEnabled());
    EXPECT_EQ(studio->Worksheet->Tool, TfmWorksheet::ToolPen);
    EXPECT_EQ(studio->Worksheet->PenSize, 24);
    // The wave defaults are in place before a project is loaded, here looked at in the fourth
    // area.
    EXPECT_EQ(studio->Project.WaveParams[3].Ripple, 360);
    // Centred in the work area below the menu and tool bars: (width - panel width) / 2,
    // (height - panel height - 50) / 2 of that area, never above it.
    const QRect area = studio->centralWidget()->geometry();
    // With an area 600 high and a panel 400 high, the panel sits (600 - 400 - 50) / 2 = 75 below
    // the top of the area. With an area only 240 high the formula gives -105, which qMax turns
    // into 0.
    EXPECT_EQ(studio->pnlWelcome->pos(),
              area.topLeft() + QPoint((area.width() - studio->pnlWelcome->width()) / 2,
                                      qMax(0, (area.height() - studio->pnlWelcome->height() - 50) / 2)));
    // A window too low for the panel still shows the menus and tool bar whole.
    studio->resize(900, 300);
    // Lets the events of the resize arrive before any position is read.
    QCoreApplication::processEvents();
    EXPECT_GE(studio->pnlWelcome->y(), studio->centralWidget()->y());
    for (QToolBar *bar : studio->findChildren<QToolBar *>())
        EXPECT_FALSE(studio->pnlWelcome->geometry().intersects(bar->geometry()));
    EXPECT_FALSE(studio->pnlWelcome->geometry().intersects(studio->menuBar()->geometry()));
}

TEST_F(StudioWindow, TheLeftPanelIsMadeWithTheFirstProjectAndKept)
{
    // Hidden until a project is shown, its controls are not made before.
    EXPECT_EQ(studio->Effects, nullptr);
    // Checks for children of any kind, so a control made early outside the effects panel would be
    // noticed too.
    EXPECT_TRUE(studio->pnlLeft->findChildren<QWidget *>().isEmpty());
    // A preset saved by then is in the menu once they are.
    TWaveParam storm;
    TWaveSettingManager::SetDefaults(storm);
    // Saved while there is no menu yet, so it can only appear later if making the panel also fills
    // the menu from the stored presets.
    studio->Presets.SavePreset(QStringLiteral("Storm"), storm);

    openThroughDialog(good);
    ASSERT_TRUE(messages().isEmpty());
    ASSERT_NE(studio->Effects, nullptr);
    EXPECT_TRUE(studio->Effects->isVisibleTo(studio.get()));
    EXPECT_EQ(studio->Effects->pages->currentIndex(), 0);
    QStringList presets;
    for (const QAction *a : studio->Effects->mnuLoad->actions())
        presets << a->text();
    EXPECT_EQ(presets, QStringList{QStringLiteral("Storm")});
    EXPECT_TRUE(studio->btnPen->isChecked());
    EXPECT_TRUE(studio->btnMask[0]->isChecked());
    EXPECT_TRUE(studio->imgNav->isVisibleTo(studio.get()));
    // The navigator's zoom buttons show the short texts, the menu the full ones.
    QStringList zoom;
    // The panel has other tool buttons, such as the pen and the masks. Only those bound to an
    // action are collected, which leaves the three zoom buttons.
    for (const QToolButton *b : studio->pnlLeft->findChildren<QToolButton *>())
        if (b->defaultAction())
            zoom << b->text();
    EXPECT_EQ(zoom, (QStringList{"-", "1:1", "+"}));
    // The short text belongs to the button alone; the shared action keeps its full one, or the
    // menu would read "+" as well.
    EXPECT_EQ(studio->ZoomIn1->text(), QStringLiteral("Zoom In"));

    // Closing and opening again keeps the one panel.
    TEffectsPanel *panel = studio->Effects;
    studio->Close1Click();
    EXPECT_FALSE(studio->pnlLeft->isVisibleTo(studio.get()));
    openThroughDialog(other);
    // The same pointer shows that the panel was reused, and the count below that no second one was
    // added beside it.
    EXPECT_EQ(studio->Effects, panel);
    EXPECT_EQ(studio->pnlLeft->findChildren<TEffectsPanel *>().size(), 1);
    EXPECT_TRUE(studio->pnlLeft->isVisibleTo(studio.get()));
}

TEST_F(StudioWindow, OpenShowsTheProjectUnmodifiedAndRemembersIt)
{
    openThroughDialog(good);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(studio->ProjectShown());
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    EXPECT_EQ(studio->Project.FileName, good);
    EXPECT_FALSE(studio->Modified);
    EXPECT_FALSE(studio->pnlWelcome->isVisibleTo(studio.get()));
    EXPECT_TRUE(studio->pnlLeft->isVisibleTo(studio.get()));
    EXPECT_TRUE(studio->Save1->isEnabled());
    EXPECT_FALSE(studio->Undo1->isEnabled());
    EXPECT_EQ(studio->Worksheet->PictureWidth(), 8);
    EXPECT_EQ(recent(), QStringList{good});
    EXPECT_TRUE(studio->mnuRecent->menuAction()->isEnabled());
    EXPECT_EQ(studio->RecentLinks[0]->text(), QStringLiteral("Lake.kvp"));
    // The link's text is only the file name, while the tool tip carries the full path, which is
    // what gets handed to RecentClick.
    EXPECT_EQ(studio->RecentLinks[0]->toolTip(), good);
    // One recent file makes the panel 36 high, and the help panel moves up to start right where it
    // ends.
    EXPECT_EQ(studio->pnlRecent->height(), 36);
    EXPECT_EQ(studio->pnlHelp->y(), studio->pnlRecent->y() + 36);
    EXPECT_TRUE(QFile::exists(GetStudioDir() + QStringLiteral("recent.ini")));
}

TEST_F(StudioWindow, ALongRecentFileLinkEndsWithAnEllipsis)
{
    const QString name = QStringLiteral("A lake at dawn with mist over the water and the hills behind it in "
                                        "autumn colours, painted for the long winter evenings.kvp");
    const QString path = writeProject(box.path(QStringLiteral("work/") + name), QStringLiteral("Long"));
    openThroughDialog(path);
    // Opening Lake second pushes the long name down to the second link, so a shortened and an
    // unshortened link can be checked side by side.
    openThroughDialog(good);
    ASSERT_EQ(recent(), (QStringList{good, path}));
    TLinkLabel *longLink = studio->RecentLinks[1];
    const QString shown = longLink->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) takes off the ellipsis, which is a single character; what is left must be the
    // beginning of the real name.
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(longLink->fontMetrics().horizontalAdvance(shown), longLink->contentsRect().width());
    EXPECT_EQ(longLink->FullText(), name);
    EXPECT_EQ(longLink->toolTip(), path);
    // A name that fits is shown whole.
    EXPECT_EQ(studio->RecentLinks[0]->text(), QStringLiteral("Lake.kvp"));
    // On the welcome page, a link made narrower shortens its text again.
    studio->Close1Click();
    // Qt sends a resize event at once only to a visible widget and holds it back for a hidden one.
    // Without this condition the text below would not have been shortened yet.
    ASSERT_TRUE(longLink->isVisible());
    longLink->resize(longLink->width() / 2, longLink->height());
    EXPECT_TRUE(longLink->text().endsWith(QChar(0x2026)));
    EXPECT_LE(longLink->fontMetrics().horizontalAdvance(longLink->text()), longLink->contentsRect().width());
    // Fitting the width is not enough here: fewer characters than before prove that the text was
    // worked out again after the resize.
    EXPECT_LT(longLink->text().size(), shown.size());
    // Clicking it opens the file.
    studio->RecentClick(longLink->toolTip());
    EXPECT_EQ(studio->Project.FileName, path);
}

// Extreme shapes are the hard case for a scaled-down view: 4000 x 1 scaled evenly to a width of
// 200 would be a twentieth of a pixel high. The plain 4:3 picture is the ordinary case beside
// them.
TEST_F(StudioWindow, TheNavigatorShowsVeryWideAndVeryTallPictures)
{
    struct {
        const char *name;
        QSize size;
    } const cases[] = {{"3000 x 20", {3000, 20}}, {"20 x 3000", {20, 3000}}, {"4000 x 1", {4000, 1}},
                       {"4:3", {400, 300}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Red in its first half, blue in its second, along the long side.
        const bool wide = c.size.width() >= c.size.height();
        TProject p;
        kvtest::fillPlainProject(p, c.size.width(), c.size.height());
        // Doubling the coordinate splits the long side evenly: at a width of 3000, x from 0 to
        // 1499 is red and from 1500 on blue.
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                p.Picture.setPixel(x, y, (wide ? x * 2 < c.size.width() : y * 2 < c.size.height()) ? qRgb(255, 0, 0)
                                                                                                    : qRgb(0, 0, 255));
        const QString path = box.path(QStringLiteral("work/%1x%2.kvp").arg(c.size.width()).arg(c.size.height()));
        p.SaveToFile(path);
        openThroughDialog(path);
        ASSERT_TRUE(messages().isEmpty());

        const TNavigatorImage *nav = studio->imgNav;
        EXPECT_TRUE(nav->isVisibleTo(studio.get()));
        EXPECT_GE(std::min(nav->width(), nav->height()), kNavigatorMinSide);
        // The navigator's image must match the widget pixel for pixel, since the samples below use
        // widget coordinates to read it.
        ASSERT_EQ(nav->Picture.size(), nav->size());
        // Sampled two pixels in from opposite corners. Red and blue are compared with each other
        // and not with exact values, because JPEG storage and scaling can shift the colours.
        const QColor first = nav->Picture.pixelColor(2, 2);
        const QColor last = nav->Picture.pixelColor(nav->width() - 3, nav->height() - 3);
        EXPECT_GT(first.red(), first.blue());
        EXPECT_GT(last.blue(), last.red());
        // At 100 % the worksheet shows a part of the long side: the rectangle says which.
        const QRect area = nav->Area;
        EXPECT_GT(area.width(), 1);
        EXPECT_GT(area.height(), 1);
        // Only a side longer than the view has a hidden part. For such a side the rectangle has to
        // be shorter than the navigator; otherwise it may cover the whole of it.
        if (c.size.width() > studio->Worksheet->ViewWidth) {
            EXPECT_LT(area.width(), nav->width());
        }
        if (c.size.height() > studio->Worksheet->ViewHeight) {
            EXPECT_LT(area.height(), nav->height());
        }
    }
}

TEST_F(StudioWindow, RefusedAndDamagedFilesLeaveTheShownProject)
{
    openThroughDialog(good);
    studio->Modified = true;
    // A deep copy, so nothing done to the project's mask afterwards can reach the image it is
    // compared with.
    const QImage mask = studio->Project.Mask.copy();
    // The first three are turned away before any loading, by extension or because nothing is
    // there. The other three fail while loading, where the text after the colon tells the reason,
    // so just the beginning is compared.
    struct {
        QString path;
        QString message;
    } const cases[] = {
        {box.path(QStringLiteral("work/tiny.bmp")), "Can't open file.\r\nFile is not Sylvarn Project files (.kvp)"},
        {box.path(QStringLiteral("work/missing.kvp")), "File does not exist!"},
        {box.path(QStringLiteral("work")), "Can't open file.\r\nFile is not Sylvarn Project files (.kvp)"},
        {truncated, "The project \"" + truncated + "\" cannot be opened: "},
        {badMagic, "The project \"" + badMagic + "\" cannot be opened: "},
        {corrupted, "The project \"" + corrupted + "\" cannot be opened: "},
    };
    for (const auto &c : cases) {
        ui.answers.push_back(kv::Answer::No); // the close question: discard
        openThroughDialog(c.path);
        const QStringList shown = messages();
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.last().startsWith(c.message)) << shown.last().toStdString();
        // A case may be refused without using its queued answer. Dropping the leftover lets each
        // case start with exactly one.
        ui.answers.clear();
        EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
        EXPECT_EQ(studio->Project.FileName, good);
        EXPECT_TRUE(studio->Project.Loaded);
        // A load that fails half-way must not have touched the project in memory, down to the
        // single mask pixels.
        EXPECT_EQ(studio->Project.Mask, mask);
        EXPECT_TRUE(studio->ProjectShown());
        EXPECT_EQ(recent(), QStringList{good});
    }
    // A damaged file that is then saved over is never emptied: Save still writes Lake.
    EXPECT_TRUE(studio->Save1Click());
    TProject back;
    ASSERT_TRUE(back.LoadFromFile(good));
    EXPECT_EQ(back.Title, QStringLiteral("Lake"));
}

TEST_F(StudioWindow, DroppedFiles)
{
    studio->DropFiles({good, other});
    EXPECT_EQ(messages(), QStringList{"You can drop only one image file at a time!"});
    EXPECT_FALSE(studio->ProjectShown());

    // The content is a valid JPEG copied from tiny.jpg, so the refusal comes from the extension
    // alone.
    const QString jpeg = box.writeFile(QStringLiteral("work/tiny.jpeg"), kvtest::Sandbox::readFile(jpg));
    studio->DropFiles({jpeg});
    EXPECT_EQ(messages(), QStringList{"Please drop a JPEG or a Bitmap or a Kvp file."});
    // A picture opens the new-project dialog with it; Cancel there leaves the welcome page.
    WhenModal<TfmNewProject> dialog([](TfmNewProject &dlg) {
        EXPECT_EQ(dlg.ShownPicture().size(), QSize(4, 3));
        dlg.btnCancel->click();
    });
    // The handler was set up before this call because the dialog is modal: DropFiles does not
    // return until the dialog has been closed.
    studio->DropFiles({bmp});
    EXPECT_TRUE(dialog.seen);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(studio->ProjectShown());
    studio->DropFiles({badMagic});
    EXPECT_EQ(messages().size(), 1);
    EXPECT_FALSE(studio->ProjectShown());

    // Upper-case extensions count; the path stays as it is.
    const QString upper = box.writeFile(QStringLiteral("work/UPPER.KVP"), kvtest::Sandbox::readFile(other));
    studio->DropFiles({upper});
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Pond"));
    EXPECT_EQ(studio->Project.FileName, upper);
    EXPECT_TRUE(recent().isEmpty()); // drops do not go to the recent list
}

TEST_F(StudioWindow, TheCloseQuestionComesFirstWhenModified)
{
    openThroughDialog(good);
    Mouse mouse{studio->Worksheet, Qt::NoButton};
    // The picture's top left corner in worksheet coordinates. At 100 % one picture pixel is one
    // screen pixel, so origin + (1, 1) is picture pixel (1, 1).
    const QPoint origin(studio->Worksheet->OffsetX, studio->Worksheet->OffsetY);
    mouse.stroke({origin + QPoint(1, 1), origin + QPoint(3, 3)});
    ASSERT_TRUE(studio->Modified);

    // Cancel keeps everything.
    ui.answers = {kv::Answer::Cancel};
    openThroughDialog(other);
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    EXPECT_TRUE(studio->Modified);
    EXPECT_TRUE(messages().first().startsWith("You have made some changes on current project"));

    // Yes saves Lake with the stroke, then opens Pond.
    ui.answers = {kv::Answer::Yes};
    openThroughDialog(other);
    messages();
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Pond"));
    EXPECT_FALSE(studio->Modified);
    TProject saved;
    ASSERT_TRUE(saved.LoadFromFile(good));
    // The mask & 0xFFFFFF drops the alpha and leaves the colour, where 0 means no area. The
    // project was written with only (1, 1) marked, so a colour at (2, 2) can come only from the
    // stroke.
    EXPECT_NE(saved.Mask.pixel(2, 2) & 0xFFFFFF, 0u);
    // The cancelled attempt left no trace: Pond is in front because of the second, successful
    // opening.
    EXPECT_EQ(recent(), (QStringList{other, good}));

    // No discards.
    mouse.stroke({origin + QPoint(5, 5), origin + QPoint(6, 6)});
    // Makes sure the stroke really changed Pond, or finding the saved file unchanged below would
    // prove nothing.
    ASSERT_TRUE(studio->Modified);
    ui.answers = {kv::Answer::No};
    // The recent list asks the same question as Open does, so No has to be queued for it as well.
    studio->RecentClick(good);
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    TProject pond;
    ASSERT_TRUE(pond.LoadFromFile(other));
    EXPECT_EQ(pond.Mask.pixel(6, 6) & 0xFFFFFF, 0u);
}

TEST_F(StudioWindow, ModifiedFollowsRealChanges)
{
    // A command-line open starts unmodified.
    studio = std::make_unique<TfmStudio>(QStringList{good});
    EXPECT_TRUE(studio->ProjectShown());
    EXPECT_FALSE(studio->Modified);
    // A file given on the command line is shown but does not enter the recent list.
    EXPECT_TRUE(recent().isEmpty());

    // One action and the value Modified must have after it. The steps run on the same window and
    // build on each other, so their order matters.
    struct Step {
        const char *name;
        std::function<void()> act;
        bool modified;
    };
    // Made only after the window was replaced above, since it keeps a pointer to the worksheet it
    // works on.
    Mouse mouse{studio->Worksheet, Qt::NoButton};
    // Saving between the changes sets Modified back to false, so each later true is the work of
    // its own step. Undo and Redo count as changes after a save, because the shown mask then
    // differs from the one in the file.
    const Step steps[] = {
        {"area and tool buttons", [&] { studio->btnMaskClick(3); studio->btnFillClick(); studio->btnPenClick(); }, false},
        {"zoom", [&] { studio->ZoomIn1Click(); studio->ActualSize1Click(); }, false},
        {"invert mask colour", [&] { studio->InvertMaskColor1Click(); studio->InvertMaskColor1Click(); }, false},
        {"a stroke on the margin", [&] { mouse.stroke({QPoint(2, 2), QPoint(4, 4)}); }, false},
        {"a stroke over the picture",
         [&] {
             // Read when the step runs and not when the table is built, so it fits the layout left
             // by the steps before.
             const QPoint topLeft(studio->Worksheet->OffsetX, studio->Worksheet->OffsetY);
             mouse.stroke({topLeft + QPoint(2, 2), topLeft + QPoint(4, 4)});
         },
         true},
        {"save", [&] { studio->Save1Click(); }, false},
        {"undo", [&] { studio->Undo1Click(); }, true},
        {"save", [&] { studio->Save1Click(); }, false},
        {"redo", [&] { studio->Redo1Click(); }, true},
        {"save", [&] { studio->Save1Click(); }, false},
        {"clear mask", [&] { studio->ClearAll1Click(); }, true},
        {"open again", [&] { ui.answers = {kv::Answer::No}; studio->RecentClick(good); }, false},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(studio->Modified, s.modified) << s.name;
    }
    // The first step had selected index 3, so 0 here shows that opening the project set the
    // selection back.
    EXPECT_EQ(studio->Worksheet->AreaIndex, 0) << "showing a project selects area 1";
}

TEST_F(StudioWindow, ClearMaskCanBeUndone)
{
    openThroughDialog(good);
    const QImage before = studio->Project.Mask.copy();
    studio->ClearAll1Click();
    // valuesOf gives the distinct pixel values, so a set with just 0 means the whole mask is
    // empty, alpha included.
    EXPECT_EQ(kvtest::valuesOf(studio->Project.Mask), std::set<uint32_t>{0u});
    EXPECT_TRUE(studio->Undo1->isEnabled());
    EXPECT_TRUE(studio->tbUndo->isEnabled());
    studio->Undo1Click();
    EXPECT_EQ(studio->Project.Mask, before);
    // Clearing is a single undo step: once it is taken back, nothing older is left to undo, and
    // Redo offers it again.
    EXPECT_FALSE(studio->Undo1->isEnabled());
    EXPECT_TRUE(studio->Redo1->isEnabled());
}

TEST_F(StudioWindow, SaveAsBindsTheProjectAndRefusesOtherExtensions)
{
    openThroughDialog(good);
    studio->Modified = true;
    // The upper-case extension is accepted and kept, so the project is bound to this very
    // spelling.
    const QString copy = box.path(QStringLiteral("work/Copy.KVP"));
    ui.files.push_back({copy});
    studio->SaveAsClick();
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(studio->Project.FileName, copy);
    EXPECT_FALSE(studio->Modified);
    EXPECT_EQ(recent().first(), copy);

    // Another extension writes nothing at all.
    const QStringList before = QDir(box.path(QStringLiteral("work"))).entryList(QDir::Files);
    ui.files.push_back({box.path(QStringLiteral("work/notes.txt"))});
    studio->SaveAsClick();
    // Comparing the whole folder listing catches a file under any name, such as notes.txt itself
    // or notes.txt with a second extension added.
    EXPECT_EQ(QDir(box.path(QStringLiteral("work"))).entryList(QDir::Files), before);

    // A build onto an existing file answered No leaves it as it was.
    const QString scr = box.writeFile(QStringLiteral("work/Show.scr"), "old content");
    ui.files.push_back({scr});
    ui.answers = {kv::Answer::No};
    studio->btnSCRClick();
    EXPECT_EQ(kvtest::Sandbox::readFile(scr), QByteArray("old content"));
    EXPECT_TRUE(messages().contains("File " + scr + " already exists.\r\nDo you want to overwrite ?"));
}

TEST_F(StudioWindow, AFailedSaveOnExitKeepsTheWindow)
{
    openThroughDialog(good);
    studio->Modified = true;
    // A folder where the project's file should go: the save fails, for root too.
    const QString blocked = box.path(QStringLiteral("work/blocked.kvp"));
    // The folder has another one inside, so it cannot be replaced like an empty one. Permissions
    // would not do, as they don't hold root back.
    QDir().mkpath(blocked + QStringLiteral("/inside"));
    studio->Project.FileName = blocked;
    studio->show();
    ui.answers = {kv::Answer::Yes};
    // close() returns false when the window refuses the close event, which here follows from the
    // failed save.
    EXPECT_FALSE(studio->close());
    EXPECT_TRUE(studio->isVisible());
    EXPECT_GE(messages().size(), 2); // the question and the error
    EXPECT_TRUE(studio->Modified);

    // Answered No, the window closes.
    ui.answers = {kv::Answer::No};
    EXPECT_TRUE(studio->close());
}

TEST_F(StudioWindow, ASaveThatFailsPartWayIsReportedAndKeepsTheFile)
{
    openThroughDialog(good);
    messages();
    studio->Modified = true;
    const QByteArray old = kvtest::Sandbox::readFile(good);
    // Keeps the limit below sensible: it must be positive and still let part of the file through.
    // A file of 2000 bytes, for example, would be stopped after 1488.
    ASSERT_GT(old.size(), 1024);
    {
        // The disk takes all but the end of the project: the last flush fails.
        kvtest::FileSizeLimit limit(rlim_t(old.size() - 512));
        // The limit holds only inside this block, so reading the file back and all later work run
        // without it.
        EXPECT_FALSE(studio->Save1Click());
    }
    // The old file must be whole, byte for byte, so a save cannot work by emptying it first and
    // then writing into it.
    EXPECT_EQ(kvtest::Sandbox::readFile(good), old);
    EXPECT_TRUE(studio->Modified);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Cannot write \"%1\": File too large").arg(good)))
        << shown[0].toStdString();
}

TEST_F(StudioWindow, CloseShowsTheWelcomePageAndExitStillAsks)
{
    openThroughDialog(good);
    studio->Modified = true;
    studio->Close1Click();
    EXPECT_FALSE(studio->ProjectShown());
    EXPECT_TRUE(studio->pnlWelcome->isVisibleTo(studio.get()));
    EXPECT_FALSE(studio->Save1->isEnabled());
    EXPECT_FALSE(studio->Undo1->isEnabled());
    // Closing the project does not clear the mark. That is why leaving the program below still
    // brings up the question, although no project is shown by then.
    EXPECT_TRUE(studio->Modified);
    studio->show();
    ui.answers = {kv::Answer::No};
    EXPECT_TRUE(studio->close());
    EXPECT_TRUE(messages().first().startsWith("You have made some changes"));
}

TEST_F(StudioWindow, ZoomCommandsStopAtTheLimits)
{
    openThroughDialog(good);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        studio->ZoomIn1Click();
        seen.push_back(studio->Worksheet->Zoom);
    }
    // From 100 each step goes up by 100 until 400, where the last two clicks change nothing.
    EXPECT_EQ(seen, (std::vector<int>{200, 300, 400, 400, 400}));
    for (int i = 0; i < 7; ++i)
        studio->ZoomOut1Click();
    // The window keeps its own zoom next to the worksheet's, and the two must agree, also at the
    // lower limit.
    EXPECT_EQ(studio->Zoom, 25);
    EXPECT_EQ(studio->Worksheet->Zoom, 25);
    studio->ActualSize1Click();
    EXPECT_EQ(studio->Worksheet->Zoom, 100);
}

TEST_F(StudioWindow, HelpOpensThePageBesideTheProgramAndTheWebPages)
{
    QList<QUrl> opened;
    // Collects the addresses instead of starting a browser; returning true reports that opening
    // worked. The function holds a reference to the local list, so it has to be removed before the
    // test ends.
    kv::SetUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    studio->HelpPagePath = box.writeFile(QStringLiteral("Studio/SylvarnStudio.html"), "<html></html>");
    studio->HelpContents1Click();
    studio->ShareWithFriends1Click();
    studio->HomePage1Click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(studio->HelpPagePath));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/tellfriends.php"));
    EXPECT_EQ(opened[1].query(), QStringLiteral("product=SVStudio"));
    EXPECT_EQ(opened[1].host(), HomePageUrl().host());
    EXPECT_EQ(opened[2], HomePageUrl());
    EXPECT_TRUE(messages().isEmpty());

    studio->HelpPagePath = box.path(QStringLiteral("Studio/gone.html"));
    studio->HelpContents1Click();
    // Still three: a missing page is reported before anything is handed to the opener.
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(messages(), QStringList{"The help page \"" + studio->HelpPagePath + "\" cannot be found."});
    kv::SetUrlOpener(nullptr);
}

TEST_F(StudioWindow, SampleLinksOpenWithoutTheRecentList)
{
    const QString sample = GetCommonDir() + QStringLiteral("Files/sunsetlake.kvp");
    // First tried while the file is missing, to get the message; the same path is written
    // afterwards and opened again.
    studio->OpenSampleProject(sample);
    EXPECT_EQ(messages(), QStringList{"File " + sample + " does not exist!"});
    writeProject(sample, QStringLiteral("Sunset"));
    // The full-screen preview follows, in the Preview button's mode.
    studio->PreviewModes[1]->trigger();
    QStringList previewed;
    // Stands in for the full-screen preview and notes each title, so the check below also shows
    // that the preview ran exactly once. It refers to a local list and is taken out again right
    // after the call.
    SetProjectPreviewer([&](TProject &p, bool stretch, bool keepAspect) {
        previewed << p.Title;
        EXPECT_TRUE(stretch);
        EXPECT_TRUE(keepAspect);
    });
    studio->OpenSampleProject(sample);
    SetProjectPreviewer(nullptr);
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Sunset"));
    EXPECT_EQ(previewed, QStringList{"Sunset"});
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(recent().isEmpty());
}

TEST_F(StudioWindow, AddToPlaylist)
{
    openThroughDialog(good);
    // No screensaver installed: the download form instead.
    WhenModal<TfmKVScrDownload> download([](TfmKVScrDownload &dlg) { dlg.btnClose->click(); });
    studio->AddtoCatalog1Click();
    EXPECT_TRUE(download.seen);
    EXPECT_TRUE(messages().isEmpty());
    // Read from a new settings object, to show that the first attempt stored nothing when it led
    // to the download form.
    TConfig before;
    QStringList none;
    before.GetCatalog(none);
    EXPECT_TRUE(none.isEmpty());
    // The content is no real screensaver: it is enough for the command that a file of this name is
    // there.
    box.writeFile(QStringLiteral("Windows/kelvara.scr"), "x");
    studio->AddtoCatalog1Click();
    EXPECT_EQ(messages(), QStringList{"The current project has been added to screensaver playlist"});
    TConfig config;
    QStringList catalog;
    config.GetCatalog(catalog);
    ASSERT_EQ(catalog.size(), 1);
    // Compared by its beginning, since the entry may carry more than the path.
    EXPECT_TRUE(catalog.first().startsWith(good));
}

TEST_F(StudioWindow, PlaylistWritesTellTheSettingsWindow)
{
    // A settings window listening: each playlist write of the studio posts it the
    // reload message.
    std::vector<std::array<qint64, 3>> got;
    auto listener = kv::registerWindowClass(nullptr, kSettingsWindowClass);
    // The handler writes into got, which is declared before the listener and so outlives it.
    listener->setHandler([&](quint32 m, qint64 w, qint64 l) { got.push_back({qint64(m), w, l}); });
    box.writeFile(QStringLiteral("Windows/kelvara.scr"), "x");
    openThroughDialog(good);
    studio->AddtoCatalog1Click();
    // The message is posted, not delivered during the call, so the event loop has to run until it
    // arrives, for at most five seconds. Waiting for exactly one also means that a double notice
    // seen together would fail the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 1; }, 5000));
    EXPECT_EQ(got[0], (std::array<qint64, 3>{1123, 99, 99}));

    // Save with the playlist mark set.
    studio->Project.AddToPlaylist = true;
    // The mark makes an ordinary save write the playlist too, and so this path must send the same
    // message as the playlist command.
    ASSERT_TRUE(studio->Save1Click());
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 5000));
    EXPECT_EQ(got[1], (std::array<qint64, 3>{1123, 99, 99}));
    messages();
}

TEST_F(StudioWindow, ASaveThePlaylistCannotTakeIsStillASaveAndExitCompletes)
{
    // The settings file holds paths as keys, and a key cannot hold "=".
    const QString eq = writeProject(box.path(QStringLiteral("work/Lake=2.kvp")), QStringLiteral("Lake two"));
    box.writeFile(QStringLiteral("Windows/kelvara.scr"), "x");
    openThroughDialog(eq);
    // Both ways into the playlist, the command and the save on exit, must report the failure with
    // this same beginning.
    const QString failed = "The project \"" + eq + "\" cannot be added to the screensaver playlist: ";

    // The playlist command says so, and not that it was added.
    studio->AddtoCatalog1Click();
    QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(failed)) << shown[0].toStdString();

    // Exit with "Yes": the file is written, the playlist failure told as such, and
    // the window closes.
    Mouse mouse{studio->Worksheet, Qt::NoButton};
    const QPoint origin(studio->Worksheet->OffsetX, studio->Worksheet->OffsetY);
    mouse.stroke({origin + QPoint(1, 1), origin + QPoint(3, 3)});
    ASSERT_TRUE(studio->Modified);
    // Set after the command has failed, so the save on exit tries the playlist once more and meets
    // the same "=" in the path.
    studio->Project.AddToPlaylist = true;
    ui.answers = {kv::Answer::Yes};
    EXPECT_TRUE(studio->close());
    shown = messages();
    // Just the question and the playlist failure: a third message would mean that the save itself
    // had been reported as failed.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("You have made some changes")) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(failed)) << shown[1].toStdString();
    // The project file was written, so the mark is cleared even though the playlist part did not
    // work.
    EXPECT_FALSE(studio->Modified);
    // value(0) gives an empty string for an empty list, where first() would not be allowed, so a
    // missing entry shows up as a plain mismatch.
    EXPECT_EQ(recent().value(0), eq);
    TProject saved;
    ASSERT_TRUE(saved.LoadFromFile(eq));
    EXPECT_NE(saved.Mask.pixel(2, 2) & 0xFFFFFF, 0u);
    QStringList catalog;
    TConfig().GetCatalog(catalog);
    // Nothing may be stored under a key cut off at the "=" either, so the whole list has to be
    // empty.
    EXPECT_TRUE(catalog.isEmpty());
}
