// The creator's settings page: the controls to and from the project's settings, the
// effect lists and what they store, the timer-driven transition demo on a fake
// clock, the music list with its player, and the preview picture's text rule.
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FScrSetting.h"
#include "platform/core/Clock.h"
#include "platform/core/UiSeam.h"
#include "platform/effects/TransitionDemo.h"
#include "platform/effects/Transitions.h"
#include "platform/media/FakeSound.h"
#include "support/FileDrops.h"
#include "support/Sandbox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>
#include <set>

namespace {

QByteArray png(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

class SettingsPage : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    TKVCProject project;
    std::unique_ptr<TfmScrSetting> page;
    std::function<std::unique_ptr<kv::MusicDevice>()> savedMusic;

    void SetUp() override
    {
        kv::setUi(&ui);
        savedMusic = TfmScrSetting::MakeMusicPlayer;
        TfmScrSetting::MakeMusicPlayer = [] { return std::make_unique<kv::FakeMusicPlayer>(); };
        page = std::make_unique<TfmScrSetting>();
        page->Project = &project;
        page->resize(476, 431);
    }
    void TearDown() override
    {
        page.reset();
        TfmScrSetting::MakeMusicPlayer = savedMusic;
        kv::setUi(nullptr);
    }

    void select(QListWidget *list, const QString &name)
    {
        list->clearSelection();
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        items.first()->setSelected(true);
        list->setCurrentItem(items.first(), QItemSelectionModel::Current);
    }
    // One visit of the page: shown from the project, stored back.
    QString visit()
    {
        page->LoadFromProject();
        page->SaveToProject();
        return project.Setting.TransitionEffects;
    }
    kv::FakeMusicPlayer *fakeMusic() { return static_cast<kv::FakeMusicPlayer *>(page->MusicDevice()); }
};

TEST_F(SettingsPage, TheFirstShowFillsTheListsAndTheDemoImage)
{
    project.Setting.TransitionEffects = QStringLiteral("3,1");
    page->show();
    const QStringList tabs{"  Default Settings ", "Transition Effects", "  Preview ", "  Music "};
    ASSERT_EQ(page->PageControl->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(page->PageControl->tabText(i), tabs[i]);
    ASSERT_EQ(page->lbTransitionEffect->count(), kv::kTransitionCount);
    EXPECT_EQ(page->lbTransitionEffect->item(0)->text(), "Fade");
    EXPECT_EQ(page->lbTransitionEffect->item(2)->text(), "Dissolve");
    EXPECT_EQ(page->SelectedEffectNames(), (QStringList{"Dissolve", "Fade"}));
    EXPECT_EQ(page->DemoImage(), page->imgTrans1);
    // Our two demo pictures: the demo image's size, different, not plain.
    for (const QImage *img : {&page->imgTrans1, &page->imgTrans2}) {
        EXPECT_EQ(img->size(), QSize(191, 143));
        EXPECT_NE(img->pixel(5, 5), img->pixel(100, 130));
    }
    EXPECT_NE(page->imgTrans1, page->imgTrans2);
}

TEST_F(SettingsPage, ControlsFollowTheSettingsBothWays)
{
    // Image size: load index from Stretch/Proportional, store back by the index.
    struct Row {
        bool stretch, proportional;
        int index;
        bool storedStretch, storedProportional;
    };
    const Row rows[] = {
        {true, true, 2, true, true},
        {true, false, 1, true, false},
        {false, false, 0, false, false},
        {false, true, 0, false, false}, // Proportional alone does not survive
    };
    for (const Row &r : rows) {
        project.Setting.Stretch = r.stretch;
        project.Setting.Proportional = r.proportional;
        page->LoadFromProject();
        EXPECT_EQ(page->cbImageSize->currentIndex(), r.index) << r.stretch << r.proportional;
        page->SaveToProject();
        EXPECT_EQ(project.Setting.Stretch, r.storedStretch) << r.stretch << r.proportional;
        EXPECT_EQ(project.Setting.Proportional, r.storedProportional) << r.stretch << r.proportional;
    }

    // Every other field of the page round-trips; fields the page does not own stay.
    TKVCSetting &s = project.Setting;
    s.Sound = false;
    s.Duration = 31999;
    s.Transition = false;
    s.TransitionTime = 4300;
    s.TransitionEffects = QStringLiteral("3,2");
    s.Music = false;
    s.ShowImageMode = 3;
    s.DirectX = false;
    s.DirectXQuality = 2;
    s.MusicFile = QStringLiteral("/m/a b.mp3;/n/c.MID;");
    s.MusicMode = 1;
    s.PreviewFile = QStringLiteral("/nowhere/p.jpg");
    s.ProductName = QStringLiteral(" kept ");
    s.Speed = 55;
    const TKVCSetting before = s;
    page->LoadFromProject();
    EXPECT_EQ(page->txtDuration->value(), 31999);
    EXPECT_EQ(page->txtTransTime->value(), 4300);
    EXPECT_EQ(page->cbShowImageMode->currentIndex(), 3);
    EXPECT_EQ(page->cbMusicPlayMode->currentText(), "Sequential");
    EXPECT_EQ(page->cbDirectXQuality->currentText(), "Low Quality (Slower)");
    EXPECT_EQ(page->txtPreviewImage->text(), "/nowhere/p.jpg");
    s = TKVCSetting();
    s.ProductName = before.ProductName;
    s.Speed = before.Speed;
    s.Stretch = before.Stretch;
    s.Proportional = before.Proportional;
    page->SaveToProject();
    EXPECT_EQ(s, before);

    // The spin boxes hold only what the show can use: no text to convert.
    EXPECT_EQ(page->txtDuration->minimum(), 1);
    EXPECT_EQ(page->txtDuration->maximum(), 32000);
    EXPECT_EQ(page->txtTransTime->minimum(), 0);
    EXPECT_EQ(page->txtTransTime->maximum(), 6000);
    EXPECT_EQ(page->txtTransTime->singleStep(), 100);
}

TEST_F(SettingsPage, EffectListsStoreTheirNumbers)
{
    // Each case: the stored text, what the user does, the text stored afterwards and
    // the names the list shows then.
    struct Row {
        const char *stored;
        std::function<void()> act;
        const char *expected;
        QStringList shown;
    };
    const auto add = [this](std::vector<const char *> names) {
        return [this, names] {
            for (const char *name : names) {
                select(page->lbTransitionEffect, QString::fromLatin1(name));
                page->btnAddSelected->click();
            }
        };
    };
    const auto none = [] {};
    const Row rows[] = {
        {"5", [this, add] { page->btnRemoveAll->click(), add({"Fade", "Dissolve"})(); }, "1,3", {"Fade", "Dissolve"}},
        {"0,3,abc,170,-1, 2 ,4x,,", none, "3,2", {"Dissolve", "Pixelate"}},
        {"7,8", [this] { page->btnRemoveAll->click(); }, "7,8", {}},
        {"", add({"Expand from bottom"}), "21,36", {"Expand from bottom"}},
        {"21", add({"Expand from bottom", "Fade"}), "21,36,1", {"Expand from bottom", "Fade"}},
        {"36,3,21", none, "21,36,3", {"Expand from bottom", "Dissolve"}},
        {"3", [this] {
             select(page->lbSelectedTrans, "Dissolve");
             page->btnRemoveSelected->click();
         },
         "3", {}},
    };
    for (const Row &r : rows) {
        project.Setting.TransitionEffects = QString::fromLatin1(r.stored);
        page->LoadFromProject();
        r.act();
        EXPECT_EQ(page->SelectedEffectNames(), r.shown) << r.stored;
        page->SaveToProject();
        EXPECT_EQ(project.Setting.TransitionEffects, QString::fromLatin1(r.expected)) << r.stored;
    }

    // ">" adds a name only once, whatever its letter case in the list.
    project.Setting.TransitionEffects = QStringLiteral("1");
    page->LoadFromProject();
    page->lbSelectedTrans->item(0)->setText(QStringLiteral("FADE"));
    add({"Fade"})();
    EXPECT_EQ(page->lbSelectedTrans->count(), 1);

    // ">>": every name once, every number once.
    project.Setting.TransitionEffects = QStringLiteral("3");
    page->LoadFromProject();
    page->btnAddAll->click();
    EXPECT_EQ(page->lbSelectedTrans->count(), kv::kTransitionCount - 2);
    page->SaveToProject();
    const QString all = project.Setting.TransitionEffects;
    const QStringList numbers = all.split(u',');
    EXPECT_EQ(numbers.size(), kv::kTransitionCount);
    std::set<int> distinct;
    for (const QString &n : numbers)
        distinct.insert(n.toInt());
    EXPECT_EQ(distinct.size(), size_t(kv::kTransitionCount));
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), kv::kTransitionCount);

    // Repeated visits change nothing.
    for (const QString &text : {QStringLiteral("21,36"), all}) {
        project.Setting.TransitionEffects = text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(visit(), text) << "visit " << i;
    }
}

class SettingsDemo : public SettingsPage {
protected:
    kv::FakeClock clock;
    // The progress of every stage shown, per run, and the picture each run ended on.
    std::vector<std::vector<int>> runs;
    std::vector<QImage> finals;
    std::vector<int> effects;
    int firstStageMs = 40;
    int laterStageMs = 0;

    void SetUp() override
    {
        SettingsPage::SetUp();
        kv::setClock(&clock);
        kv::TTransitionDemo &demo = page->TransitionDemo();
        demo.StagePauseMs = 0;
        auto show = demo.OnShow;
        demo.OnShow = [this, &demo, show, shown = 0](const QImage &frame) mutable {
            if (demo.StagesShown() != shown) { // a stage (the final picture repeats the count)
                shown = demo.StagesShown();
                if (shown == 1) {
                    runs.emplace_back();
                    effects.push_back(page->DemoEffect);
                }
                runs.back().push_back(demo.LastProgress());
                clock.advance(shown == 1 ? firstStageMs : laterStageMs);
            }
            show(frame);
        };
        auto end = demo.OnEnd;
        demo.OnEnd = [this, end] {
            finals.push_back(page->DemoImage());
            shownAtEnd.push_back(runs.back().size());
            end();
        };
    }
    void TearDown() override
    {
        SettingsPage::TearDown();
        kv::setClock(nullptr);
    }
    std::vector<size_t> shownAtEnd;
};

TEST_F(SettingsDemo, StepsFollowTheFirstStagesTime)
{
    // 2000 ms with a first stage of 40 ms: 50 more stages, 2, 4, ..., 100.
    page->PlayTransitionDemo(3, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals.size() == 1; }, 5000));
    std::vector<int> expected{0};
    for (int p = 2; p <= 100; p += 2)
        expected.push_back(p);
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(finals[0], page->imgTrans2);
    EXPECT_FALSE(page->DemoRunning());

    // No time: the first stage, then the final picture; the pictures swap roles.
    page->PlayTransitionDemo(3, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals.size() == 2; }, 5000));
    EXPECT_EQ(runs[1], std::vector<int>{0});
    EXPECT_EQ(finals[1], page->imgTrans1);
}

TEST_F(SettingsDemo, AClickDuringADemoStopsItAndPlaysTheClickedEffect)
{
    project.Setting.TransitionTime = 2000;
    page->LoadFromProject();
    firstStageMs = 500;
    laterStageMs = 500; // 4 stages after the first
    // Stages longer than the click's 200 ms timer: the timer fires while the stopped
    // demo still shows its stage, and the clicked effect follows once it has ended.
    page->TransitionDemo().StagePauseMs = 300;
    page->lbTransitionEffectClick(0);
    EXPECT_FALSE(page->DemoRunning()); // the 200 ms timer first
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.empty() && runs[0].size() >= 2; }, 5000));
    page->lbTransitionEffectClick(4);
    const size_t atClick = runs[0].size();
    EXPECT_TRUE(page->DemoStopRequested());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals.size() == 2; }, 10000));
    EXPECT_EQ(shownAtEnd[0], atClick);  // stopped after the stage being shown
    EXPECT_EQ(runs[1].size(), 5u);      // the clicked effect ran whole
    EXPECT_EQ(effects, (std::vector<int>{1, 5}));
    EXPECT_EQ(finals[0], page->imgTrans2);
    EXPECT_EQ(finals[1], page->imgTrans1);

    // A click on the selected list plays the highest number of the name.
    page->lbSelectedTrans->clear();
    page->lbSelectedTrans->addItem(QStringLiteral("Expand from bottom"));
    page->lbSelectedTrans->setCurrentRow(0);
    page->TransitionDemo().StagePauseMs = 0;
    page->lbSelectedTransClick();
    EXPECT_EQ(page->DemoEffect, 36);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals.size() == 3; }, 10000));
    EXPECT_EQ(effects.back(), 36);
}

TEST_F(SettingsDemo, ThePageMayGoWhileADemoRunsOrWaits)
{
    project.Setting.TransitionTime = 2000;
    page->LoadFromProject();
    firstStageMs = laterStageMs = 50;
    page->TransitionDemo().StagePauseMs = 10;
    page->PlayTransitionDemo(1, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs[0].size() >= 2; }, 5000));
    page->lbTransitionEffectClick(2); // its timer is pending too
    page.reset();
    QTest::qWait(300);
    EXPECT_TRUE(finals.empty());
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(SettingsPage, MusicListRowsAndStoredText)
{
    // Split table: a final path without ";" counts; a ";" of a name is stored doubled.
    struct Split {
        const char *text;
        QStringList paths;
    };
    const Split splits[] = {
        {"", {}},
        {"/m/a.mp3;", {"/m/a.mp3"}},
        {"/m/a.mp3;/m/b.wav", {"/m/a.mp3", "/m/b.wav"}},
        {";/m/a.mp3;", {"/m/a.mp3"}},
        {"/m/Track 1;; Live.mp3;/m/b.wav;", {"/m/Track 1; Live.mp3", "/m/b.wav"}},
    };
    for (const Split &s : splits)
        EXPECT_EQ(MusicFilePaths(QString::fromLatin1(s.text)), s.paths) << s.text;

    // A name with ";" is one row and is stored back as it was read.
    project.Setting.MusicFile = QStringLiteral("/m/Track 1;; Live.mp3;/m/b.wav;");
    page->LoadFromProject();
    ASSERT_EQ(page->ListMusic->topLevelItemCount(), 2);
    EXPECT_EQ(page->ListMusic->topLevelItem(0)->text(0), "Track 1; Live.mp3");
    page->SaveToProject();
    EXPECT_EQ(project.Setting.MusicFile, "/m/Track 1;; Live.mp3;/m/b.wav;");

    // Two paths of one folder: file names as captions, the folder beside them.
    project.Setting.MusicFile = QStringLiteral("/music/x y/a.mp3;/music/x y/B.wav;");
    page->LoadFromProject();
    QTreeWidget *list = page->ListMusic;
    EXPECT_EQ(list->headerItem()->text(0), "File Name");
    EXPECT_FALSE(list->isColumnHidden(0));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "a.mp3");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "/music/x y/");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "B.wav");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "/music/x y/");
    page->SaveToProject();
    EXPECT_EQ(project.Setting.MusicFile, "/music/x y/a.mp3;/music/x y/B.wav;");

    // Add appends in the dialog's order, duplicates too, and selects the last row.
    ui.files.push_back({"/n/c.mid", "/music/x y/a.mp3"});
    page->btnAddMusic->click();
    EXPECT_EQ(page->MusicPaths(),
              (QStringList{"/music/x y/a.mp3", "/music/x y/B.wav", "/n/c.mid", "/music/x y/a.mp3"}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().value(0)), 3);

    // Remove: the row that took the place is selected, or the new last one.
    list->setCurrentItem(list->topLevelItem(1));
    page->btnRemoveMusic->click();
    EXPECT_EQ(page->MusicPaths(), (QStringList{"/music/x y/a.mp3", "/n/c.mid", "/music/x y/a.mp3"}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().value(0)), 1);
    list->setCurrentItem(list->topLevelItem(2));
    page->btnRemoveMusic->click();
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().value(0)), 1);
    page->btnClearMusic->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);

    // The only row removed: nothing selected, nothing stored.
    page->AddMusicItem(QStringLiteral("/m/only.mp3"));
    list->setCurrentItem(list->topLevelItem(0));
    page->btnRemoveMusic->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    page->btnRemoveMusic->click(); // nothing selected: nothing happens
    page->SaveToProject();
    EXPECT_EQ(project.Setting.MusicFile, "");
}

TEST_F(SettingsPage, DroppedMusicFilesByExtension)
{
    struct Row {
        const char *path;
        bool taken;
    };
    const Row rows[] = {
        {"/m/a.mp3", true},      {"/m/A.MP3", true},    {"/m/b.Wma", true},         {"/m/c.wav", true},
        {"/m/d.MID", true},      {"/m/e.midi", false},  {"/m/f.mp3.txt", false},    {"/m/noext", false},
        {"/m/g.ogg", false},     {"/m.mp3/h", false},   {"/m/.mp3", true},
    };
    QStringList paths, expected;
    for (const Row &r : rows) {
        EXPECT_EQ(IsMusicFileName(QString::fromLatin1(r.path)), r.taken) << r.path;
        paths << QString::fromLatin1(r.path);
        if (r.taken)
            expected << QString::fromLatin1(r.path);
    }

    // A real drop on the list.
    page->show();
    kvtest::dropFiles(page->ListMusic->viewport(), paths);
    EXPECT_EQ(page->MusicPaths(), expected);
}

TEST_F(SettingsPage, PlayPauseAndStopDriveTheMusicDevice)
{
    project.Setting.MusicFile = QStringLiteral("/m/a.mp3;/m/b.wav;/m/bad.wma;");
    page->LoadFromProject();
    page->btnPlay->click(); // no row chosen: nothing
    EXPECT_EQ(page->MusicDevice(), nullptr);

    page->ListMusic->setCurrentItem(page->ListMusic->topLevelItem(0));
    EXPECT_EQ(page->MediaFileName, "/m/a.mp3");
    page->btnPlay->click();
    kv::FakeMusicPlayer *music = fakeMusic();
    ASSERT_NE(music, nullptr);
    music->lengths.insert(QStringLiteral("/m/b.wav"), 7000);
    music->unplayable.insert(QStringLiteral("/m/bad.wma"));
    EXPECT_EQ(music->log, (QStringList{"open /m/a.mp3", "play"}));
    EXPECT_EQ(page->pbMusic->maximum(), 1000);
    EXPECT_TRUE(page->tmrPlay->isActive());
    EXPECT_EQ(page->tmrPlay->interval(), 1000);
    music->advance(400);
    page->tmrPlayTimer();
    EXPECT_EQ(page->pbMusic->value(), 400);

    // Play on the playing file pauses it, and goes on after the pause.
    music->log.clear();
    page->btnPlay->click();
    EXPECT_EQ(music->mode(), kv::MusicMode::Paused);
    page->tmrPlayTimer();
    EXPECT_EQ(page->pbMusic->value(), 400);
    page->btnPlay->click();
    EXPECT_EQ(music->mode(), kv::MusicMode::Playing);
    EXPECT_EQ(music->log, (QStringList{"pause", "resume"}));

    // Stop: the bar to 0, the device stopped and closed; the timer then ends.
    music->log.clear();
    page->btnStop->click();
    EXPECT_EQ(music->log, (QStringList{"stop", "close"}));
    EXPECT_EQ(page->pbMusic->value(), 0);
    page->tmrPlayTimer();
    EXPECT_FALSE(page->tmrPlay->isActive());

    // Another row while one plays: closed, the chosen one opened.
    page->ListMusic->setCurrentItem(page->ListMusic->topLevelItem(0));
    page->btnPlay->click();
    page->ListMusic->setCurrentItem(page->ListMusic->topLevelItem(1));
    music->log.clear();
    page->btnPlay->click();
    EXPECT_EQ(music->log, (QStringList{"close", "open /m/b.wav", "play"}));
    EXPECT_EQ(page->pbMusic->maximum(), 7000);

    // The end of the track: the timer puts the bar to 0 and stops.
    music->finishTrack();
    page->tmrPlayTimer();
    EXPECT_EQ(page->pbMusic->value(), 0);
    EXPECT_FALSE(page->tmrPlay->isActive());

    // A file the device cannot open is reported; the list stays.
    page->ListMusic->setCurrentItem(page->ListMusic->topLevelItem(2));
    page->btnPlay->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
    EXPECT_TRUE(ui.shown.front().text.contains("/m/bad.wma"));
    EXPECT_EQ(page->MusicPaths().size(), 3);
}

TEST_F(SettingsPage, ThePreviewPictureFollowsItsText)
{
    page->show();
    page->PageControl->setCurrentWidget(page->tsPreview);
    EXPECT_EQ(page->ImgPreview->size(), QSize(152, 112));
    EXPECT_TRUE(page->ImgPreview->hasScaledContents());
    const QString good = box.writeFile("pics/p.png", png(QSize(300, 200), Qt::red));
    const QString broken = box.writeFile("pics/broken.jpg", "not a picture");

    struct Row {
        QString text;
        bool visible;
        QColor shows;  // invalid: no picture
        bool message;
    };
    const Row rows[] = {
        {good, true, Qt::red, false},
        {box.path("pics/missing.png"), true, Qt::red, false}, // nothing changes
        {QString(), false, Qt::red, false},
        {good, true, Qt::red, false},
        {broken, false, QColor(), true},
    };
    for (const Row &r : rows) {
        ui.shown.clear();
        page->txtPreviewImage->setText(r.text);
        EXPECT_EQ(page->ImgPreview->isVisible(), r.visible) << r.text.toStdString();
        const QPixmap shown = page->ImgPreview->pixmap();
        if (r.shows.isValid()) {
            ASSERT_FALSE(shown.isNull()) << r.text.toStdString();
            EXPECT_EQ(shown.toImage().pixelColor(1, 1), r.shows) << r.text.toStdString();
        } else {
            EXPECT_TRUE(shown.isNull()) << r.text.toStdString();
        }
        EXPECT_EQ(ui.shown.size(), r.message ? 1u : 0u) << r.text.toStdString();
    }

    // Browse puts the chosen path into the text.
    ui.files.push_back({good});
    page->btnBrowsePreview->click();
    EXPECT_EQ(page->txtPreviewImage->text(), good);
    EXPECT_TRUE(page->ImgPreview->isVisible());
}

} // namespace
