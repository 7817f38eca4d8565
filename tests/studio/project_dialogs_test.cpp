// New projects and properties through the project dialog, driven the way a user
// would: what reaches the studio's project after OK, and what Cancel and pictures
// that cannot be used leave alone.
#include "StudioFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "player/uNewProject.h"
#include "studio/FStudio.h"
#include "support/BigPictures.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstring>
#include <gtest/gtest.h>

using kvtest::WhenModal;

namespace {

// A picture whose red and green follow the position and whose blue is free to choose. A single
// pixel then tells both place and picture: (300, 200) is red 300 % 256 = 44, green 200, blue 90,
// and a picture made with blue 200 differs at every point.
QImage gradient(int w, int h, int blue = 90)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, blue));
    return img;
}

// A studio that starts without a project, a saved project "Lake" that openLake() loads when a test
// needs it, and a 640 x 480 picture for new projects. File choices and answers are queued in ui
// before the command that will ask for them.
class ProjectDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        // New projects are offered a name in this folder, and the first save writes there.
        QDir().mkpath(GetCommonDir() + QStringLiteral("Files"));
        picture640 = picture(QStringLiteral("pics/meadow.bmp"), gradient(640, 480));
        // A project on disk with a painted area, for the properties cases.
        TProject p;
        kvtest::fillPlainProject(p, 40, 30);
        p.Title = QStringLiteral("Lake");
        p.Description = QStringLiteral("calm");
        // A painted pixel makes the later mask comparisons mean something: a mask that had been
        // reset to 0 would differ from this one.
        p.Mask.setPixel(5, 5, 0xFF000000u | MaskColors[2]);
        lake = box.path(QStringLiteral("work/Lake.kvp"));
        QDir().mkpath(box.path(QStringLiteral("work")));
        p.SaveToFile(lake);
        studio = std::make_unique<TfmStudio>();
        studio->resize(900, 700);
        studio->show();
    }
    void TearDown() override
    {
        // The studio closes while the scripted UI is still set.
        studio.reset();
        kv::setUi(nullptr);
    }
    QString picture(const QString &relative, const QImage &img)
    {
        const QString path = box.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The format follows from the file's ending. The tests use .bmp, which keeps the pixels
        // exact, so colours can be compared after loading.
        img.save(path);
        return path;
    }
    void openLake()
    {
        // The path is queued first because Open1Click() asks for a file while it runs.
        ui.files.push_back({lake});
        studio->Open1Click();
        ASSERT_TRUE(studio->ProjectShown());
    }
    // What the studio held before a new project: changed wave records, snow and a sound.
    void giveEffects()
    {
        // The values are odd enough not to be mistaken for defaults. The 11 is looked for again
        // after a save and a reload.
        studio->Project.WaveParams[1].Amplitude = 11;
        studio->Project.WaveParams[3].Speed = 33;
        studio->Project.Weather.Kind = 1;
        studio->Project.Weather.Count = 321;
        SetSoundFileName(studio->Project.Sounds[2], QStringLiteral("Brook.wav"));
        studio->Project.Sounds[2].Mode = 1;
    }
    QStringList messages() { return kvtest::takeMessages(ui); }
    QStringList catalog()
    {
        // A new TConfig for every call, so a list kept from an earlier call cannot hide what a
        // save has changed.
        TConfig config;
        QStringList list;
        config.GetCatalog(list);
        return list;
    }

    // Declared first, so the folders exist before the other members are made and go after them.
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    std::unique_ptr<TfmStudio> studio;
    QString picture640, lake;
};

} // namespace

TEST_F(ProjectDialogs, ADroppedPictureBecomesANewProjectKeepingTheEffects)
{
    openLake();
    giveEffects();
    // A copy, not a reference, because the drop below replaces the contents of the studio's
    // project.
    const std::array<TWaveParam, kAreaCount> waves = studio->Project.WaveParams;
    const QString expectedFile = GetCommonDir() + QStringLiteral("Files/Noname1.kvp");
    // Armed before the command, since DropFiles() does not return until the dialog is closed. The
    // checks and the click on OK have to run from inside that wait.
    WhenModal<TfmNewProject> dialog([&](TfmNewProject &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("New Project"));
        // The tag tells the dialog's two uses apart: 0 for a new project, 1 for the properties.
        EXPECT_EQ(dlg.Tag, 0);
        EXPECT_EQ(dlg.ShownPicture().size(), QSize(640, 480)) << "the dropped picture is shown";
        EXPECT_EQ(dlg.txtFileName->text(), expectedFile);
        dlg.txtTitle->setText(QStringLiteral("Meadow"));
        dlg.txtDesc->setPlainText(QStringLiteral("green\ngrass"));
        dlg.Button1->click();
    });
    studio->DropFiles({picture640});
    ASSERT_TRUE(dialog.seen);
    EXPECT_TRUE(messages().isEmpty());

    const TProject &p = studio->Project;
    EXPECT_EQ(p.Picture.size(), QSize(640, 480));
    EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
    // The top byte is masked off so that only the colour counts. The expected colour here is red
    // 44, green 200, blue 90.
    EXPECT_EQ(p.Picture.pixel(300, 200) & 0xFFFFFFu, gradient(640, 480).pixel(300, 200) & 0xFFFFFFu);
    EXPECT_EQ(p.Mask.size(), QSize(640, 480));
    // The new mask has the picture's size and the single value 0, so nothing of Lake's painted
    // area has come along.
    EXPECT_EQ(kvtest::valuesOf(p.Mask), std::set<uint32_t>{0u});
    // FileName already holds the proposed path, but HasFile stays false until something has been
    // written there.
    EXPECT_FALSE(p.HasFile);
    EXPECT_EQ(p.Title, QStringLiteral("Meadow"));
    // The dialog's line breaks are stored as CR LF, although the text was typed with a plain LF.
    EXPECT_EQ(p.Description, QStringLiteral("green\r\ngrass"));
    EXPECT_EQ(p.FileName, expectedFile);
    EXPECT_TRUE(p.AddToPlaylist);
    for (int i = 0; i < kAreaCount; ++i)
        EXPECT_EQ(std::memcmp(&p.WaveParams[size_t(i)], &waves[size_t(i)], sizeof(TWaveParam)), 0) << "area " << i;
    EXPECT_EQ(p.Weather.Kind, 1);
    EXPECT_EQ(p.Weather.Count, 321);
    EXPECT_EQ(SoundFileName(p.Sounds[2]), QStringLiteral("Brook.wav"));

    // On screen, unmodified, and not yet in a file: the first save writes it.
    EXPECT_TRUE(studio->ProjectShown());
    EXPECT_TRUE(studio->pnlLeft->isVisibleTo(studio.get()));
    EXPECT_EQ(studio->Worksheet->PictureWidth(), 640);
    EXPECT_FALSE(studio->Modified);
    EXPECT_FALSE(QFile::exists(expectedFile));
    // No file name is queued in ui, so the save has to go to the path the dialog gave.
    EXPECT_TRUE(studio->Save1Click());
    // Read back into a fresh project, so the values come from the file and not from the studio's
    // memory.
    TProject saved;
    ASSERT_TRUE(saved.LoadFromFile(expectedFile));
    EXPECT_EQ(saved.Title, QStringLiteral("Meadow"));
    EXPECT_EQ(saved.WaveParams[1].Amplitude, 11);
    EXPECT_EQ(catalog().size(), 1) << "the ticked playlist box adds the project on saving";
}

// A picture of 48 megapixels, beyond Qt's own default image allocation limit but
// within what a project may hold, is taken by New (the dialog's picture button), by
// Properties (dropped on the dialog) and when dropped on the studio.
TEST_F(ProjectDialogs, PicturesOf48MegapixelsAreTakenEverywhere)
{
    QDir().mkpath(box.path(QStringLiteral("pics")));
    const QString big = kvtest::writeBigJpeg(box.path(QStringLiteral("pics/big.jpg")));
    ASSERT_FALSE(big.isEmpty());
    const QSize size(kvtest::kBigPictureWidth, kvtest::kBigPictureHeight);
    // Reading the messages also empties them, so a complaint in one part is reported under that
    // part's name and not under the next.
    const auto expectBigProject = [&](const char *how) {
        EXPECT_EQ(messages().join(u'|').toStdString(), "") << how;
        EXPECT_EQ(studio->Project.Picture.size(), size) << how;
        EXPECT_EQ(studio->Project.Mask.size(), size) << how;
        EXPECT_TRUE(studio->ProjectShown()) << how;
    };
    // OK once the dialog shows the picture; else Cancel (OK would keep it open).
    const auto confirm = [&](TfmNewProject &dlg) {
        EXPECT_EQ(dlg.ShownPicture().size(), size);
        (dlg.ShownPicture().size() == size ? dlg.Button1 : dlg.btnCancel)->click();
    };

    WhenModal<TfmNewProject> fromNew([&](TfmNewProject &dlg) {
        // Queued inside the dialog, just before the click that opens the file choice.
        ui.files.push_back({big});
        dlg.btnLoadImage->click();
        confirm(dlg);
    });
    studio->New1Click();
    ASSERT_TRUE(fromNew.seen);
    expectBigProject("New");

    WhenModal<TfmNewProject> properties([&](TfmNewProject &dlg) {
        // Properties accepts only a picture of the current size. The project already holds the big
        // one, so dropping it again passes that rule and tests just the loading.
        dlg.DropImageFile({big});
        EXPECT_TRUE(dlg.PictureReplaced);
        dlg.txtTitle->setText(QStringLiteral("Big"));
        confirm(dlg);
    });
    studio->Properties1Click();
    ASSERT_TRUE(properties.seen);
    expectBigProject("Properties");
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Big"));

    // Confirming the properties marked the project as changed. Left so, the drop would first ask
    // about unsaved changes.
    studio->Modified = false;
    WhenModal<TfmNewProject> fromDrop([&](TfmNewProject &dlg) {
        dlg.txtTitle->setText(QStringLiteral("Dropped"));
        confirm(dlg);
    });
    studio->DropFiles({big});
    ASSERT_TRUE(fromDrop.seen);
    expectBigProject("drop");
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Dropped"));
}

TEST_F(ProjectDialogs, CancelAndAnUnreadablePictureChangeNothing)
{
    openLake();
    // Deep copies, so the comparison does not depend on the image data the studio itself holds.
    const QImage picture = studio->Project.Picture.copy();
    const QImage mask = studio->Project.Mask.copy();
    // Seven bytes: the four that open a JPEG file and three of plain text. It looks like a picture
    // at the start but cannot be decoded.
    const QString broken = box.writeFile(QStringLiteral("pics/broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 no", 7));
    // The command opens the dialog and act plays the user in it. The lists of messages are empty
    // here, so a cancelled dialog must not show a message.
    struct Case {
        const char *name;
        std::function<void()> command;
        std::function<void(TfmNewProject &)> act;
        QStringList shown; // messages start with these
    } const cases[] = {
        {"New, Cancel", [&] { studio->New1Click(); },
         [](TfmNewProject &dlg) {
             dlg.txtTitle->setText(QStringLiteral("other"));
             dlg.btnCancel->click();
         },
         {}},
        {"a dropped picture, Cancel", [&] { studio->DropFiles({picture640}); },
         [](TfmNewProject &dlg) { dlg.btnCancel->click(); }, {}},
        {"Properties, Cancel", [&] { studio->Properties1Click(); },
         [&](TfmNewProject &dlg) {
             dlg.txtTitle->setText(QStringLiteral("other"));
             dlg.cbCatalog->setChecked(!dlg.cbCatalog->isChecked());
             // The size matches Lake's 40 x 30, so the dialog takes the picture. Cancel therefore
             // has an accepted picture to discard as well as the title and the playlist mark.
             dlg.DropImageFile({this->picture(QStringLiteral("pics/same.bmp"), gradient(40, 30, 200))});
             dlg.btnCancel->click();
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the question about unsaved changes away, and lets the check below notice a Cancel
        // that marks the project as changed.
        studio->Modified = false;
        WhenModal<TfmNewProject> dialog(c.act);
        c.command();
        ASSERT_TRUE(dialog.seen);
        const QStringList shown = messages();
        // The sizes are compared first because the loop indexes both lists together.
        ASSERT_EQ(shown.size(), c.shown.size()) << shown.join(u'|').toStdString();
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.shown[i])) << shown[i].toStdString();
        EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
        EXPECT_EQ(studio->Project.Description, QStringLiteral("calm"));
        EXPECT_EQ(studio->Project.FileName, lake);
        EXPECT_TRUE(studio->Project.HasFile);
        EXPECT_FALSE(studio->Project.AddToPlaylist);
        EXPECT_EQ(studio->Project.Picture, picture);
        EXPECT_EQ(studio->Project.Mask, mask);
        EXPECT_FALSE(studio->Modified);
        EXPECT_TRUE(studio->ProjectShown());
    }

    // A dropped picture that does not decode is refused at the drop: no dialog
    // opens to take a title and description that could not become a project.
    WhenModal<TfmNewProject> dialog([](TfmNewProject &dlg) { dlg.btnCancel->click(); });
    studio->DropFiles({broken});
    // The dialog watcher was armed all the same: had a dialog opened, it would have been cancelled
    // and the test would fail here instead of waiting for ever.
    EXPECT_FALSE(dialog.seen);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The picture \"" + broken + "\" cannot be read: ")) << shown[0].toStdString();
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    EXPECT_EQ(studio->Project.Picture, picture);
    EXPECT_FALSE(studio->Modified);
}

TEST_F(ProjectDialogs, PropertiesReplaceTheTextsAndASameSizePictureKeepingTheMask)
{
    openLake();
    const QImage mask = studio->Project.Mask.copy();
    const QString same = picture(QStringLiteral("pics/same.bmp"), gradient(40, 30, 200));
    // One column wider than Lake's 40 x 30, the smallest difference that must be refused.
    const QString bigger = picture(QStringLiteral("pics/bigger.bmp"), gradient(41, 30, 10));
    WhenModal<TfmNewProject> dialog([&](TfmNewProject &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(dlg.Tag, 1);
        EXPECT_EQ(dlg.txtFileName->text(), lake);
        EXPECT_TRUE(dlg.txtFileName->isReadOnly());
        EXPECT_EQ(dlg.txtTitle->text(), QStringLiteral("Lake"));
        EXPECT_TRUE(dlg.cbCatalog->isEnabled()) << "the studio keeps the playlist box usable";
        EXPECT_FALSE(dlg.cbCatalog->isChecked());
        EXPECT_EQ(dlg.ShownPicture().size(), QSize(40, 30));
        dlg.DropImageFile({bigger}); // refused by the dialog
        // A refused picture leaves the dialog open and unchanged, so the right one can be dropped
        // straight after.
        EXPECT_FALSE(dlg.PictureReplaced);
        dlg.DropImageFile({same});
        dlg.txtTitle->setText(QStringLiteral("Lake at dusk"));
        dlg.txtDesc->setPlainText(QStringLiteral("calm\nquiet"));
        dlg.Button1->click();
    });
    studio->Properties1Click();
    ASSERT_TRUE(dialog.seen);
    // One message for two drops: the 41 x 30 picture was refused and the 40 x 30 one taken
    // silently.
    EXPECT_EQ(messages(), QStringList{"The new image size must be the same as the current image size."});
    const TProject &p = studio->Project;
    EXPECT_EQ(p.Title, QStringLiteral("Lake at dusk"));
    EXPECT_EQ(p.Description, QStringLiteral("calm\r\nquiet"));
    // At (20, 10) blue is 200 in the new picture, so this fails if the old one or the refused one,
    // with blue 10, had been kept.
    EXPECT_EQ(p.Picture.pixel(20, 10) & 0xFFFFFFu, gradient(40, 30, 200).pixel(20, 10) & 0xFFFFFFu);
    // The mask stays because the picture's size has not changed, so the painted areas still fit
    // it.
    EXPECT_EQ(p.Mask, mask);
    EXPECT_EQ(p.FileName, lake);
    EXPECT_TRUE(studio->Modified);
    EXPECT_EQ(studio->windowTitle(), QStringLiteral("Sylvarn Studio - [Lake at dusk]"));
    EXPECT_EQ(studio->Worksheet->Picture.pixel(20, 10) & 0xFFFFFFu, p.Picture.pixel(20, 10) & 0xFFFFFFu)
        << "the worksheet shows the new picture";

    // Confirmed without changes: still counts as a change.
    studio->Modified = false;
    WhenModal<TfmNewProject> unchanged([](TfmNewProject &dlg) { dlg.Button1->click(); });
    studio->Properties1Click();
    ASSERT_TRUE(unchanged.seen);
    EXPECT_TRUE(studio->Modified);
    EXPECT_EQ(p.Title, QStringLiteral("Lake at dusk"));
}

TEST_F(ProjectDialogs, ThePlaylistBoxDecidesWhetherSavesAddToThePlaylist)
{
    openLake();
    // The steps must alternate. Lake starts unticked, and the box is expected to show the opposite
    // of what the step will set, which is the mark left by the step before.
    struct Step {
        bool tick;
        int catalogAfterSave;
    } const steps[] = {{true, 1}, {false, 0}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tick ? "ticked" : "unticked");
        WhenModal<TfmNewProject> dialog([&](TfmNewProject &dlg) {
            EXPECT_EQ(dlg.cbCatalog->isChecked(), !s.tick) << "the box shows the project's mark";
            dlg.cbCatalog->setChecked(s.tick);
            dlg.Button1->click();
        });
        studio->Properties1Click();
        ASSERT_TRUE(dialog.seen);
        EXPECT_EQ(studio->Project.AddToPlaylist, s.tick);
        // Start from an empty playlist so only this save counts.
        QFile::remove(kv::windowsDir() + QStringLiteral("Kelvara.ini"));
        EXPECT_TRUE(studio->Save1Click());
        // With the list emptied before the save, ticked gives one entry and unticked gives none.
        // Without the removal, the entry from the first step could still be counted in the second.
        EXPECT_EQ(catalog().size(), s.catalogAfterSave);
    }
}

TEST_F(ProjectDialogs, UnsavedChangesAreAskedAboutBeforeANewProject)
{
    openLake();
    studio->Modified = true;
    // Answers the question about unsaved changes, not the project dialog. Cancel there stops the
    // command before a dialog opens.
    ui.answers = {kv::Answer::Cancel};
    // One watcher serves both halves of the test. It is not used up by the drop, which opens no
    // dialog, and so is still waiting when New runs.
    WhenModal<TfmNewProject> dialog([](TfmNewProject &dlg) { dlg.btnCancel->click(); });
    studio->DropFiles({picture640});
    EXPECT_FALSE(dialog.seen);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("You have made some changes on current project")));
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
    // The mark survives the cancelled question, which is why New below has to ask again.
    EXPECT_TRUE(studio->Modified);

    // No: the dialog comes, and Cancel there still keeps the project.
    ui.answers = {kv::Answer::No};
    studio->New1Click();
    EXPECT_TRUE(dialog.seen);
    // Answering No gives up the changes only if a new project really follows. Cancelling the
    // dialog leaves Lake in place.
    EXPECT_EQ(studio->Project.Title, QStringLiteral("Lake"));
}
