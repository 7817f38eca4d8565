// The creator's default skin (creator/workspace/GUI/ViziDudo.kui): a skin file that
// reads and writes back unchanged, and whose MainWindow builds into a working
// configuration window with the project's pictures and a bound action on every button.
#include "saver/FKVConfigWindow.h"

#include "SaverFixtures.h"
#include "creator/project/uCreatorProject.h"
#include "platform/core/UiSeam.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uSaverServices.h"
#include "skins/uKVForms.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// KV_SOURCE_DIR must be set to the source tree. If it is unset the variable reads as an empty
// string and the path starts at the file system root.
QString defaultSkinPath()
{
    return qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/creator/workspace/GUI/ViziDudo.kui");
}

// Gives an empty array when the file can't be opened, so callers have to rule out empty results
// themselves.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DefaultSkin, ReadsAndWritesBackUnchanged)
{
    kvtest::Sandbox box;
    TKVForms skin;
    skin.LoadFromFile(defaultSkinPath());
    // Fatal, because the next line takes form 0.
    ASSERT_GE(skin.GetCount(), 1);
    EXPECT_EQ(skin.GetForm(0).Name, QStringLiteral("MainWindow"));
    const QString copy = box.path(QStringLiteral("copy.kui"));
    skin.SaveToFile(copy);
    const QByteArray original = readAll(defaultSkinPath());
    // Without this check two unreadable files would both come back empty and compare equal.
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(readAll(copy), original);
}

// Combines the real skin file with a small project and services that only record or do nothing. No
// wallpaper runner is set, which is why the test answers No to the wallpaper question.
class DefaultSkinWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i)
            project.FileList.Files << box.writeFile(QStringLiteral("pic%1.jpg").arg(i),
                                                    kvtest::encoded(kvtest::solid(QSize(32, 24), colours[i]), "JPEG"));
        project.FileList.Enabled = {"TRUE", "TRUE", "TRUE"};
        project.Setting.ProductName = "Captain's Sea";
        project.Setting.Publisher = "Harbour Works";
        skin.LoadFromFile(defaultSkinPath());
        SetSkinWindowProgram(box.writeFile("Sea.scr", "engine"), QString());
        kv::setUi(&ui);
        TSaverServices &s = SaverServices();
        // Starts on the first picture, which the preview's first expected file relies on.
        s.ReadPictureIndex = [](int) { return 0; };
        s.WritePictureIndex = [](int) {};
        s.ReadUncheckedFiles = [](TKVThumbnail2 &) {};
        s.WriteUncheckedFiles = [](const TKVThumbnail2 &) {};
        s.PreviewPictureFile = [this](const TKVCProject &, const QString &path, const QString &) {
            previews << path;
        };
        s.OpenSetting = [this](QWidget *, const TKVCProject &) { ++settingsOpened; };
        s.ApplyWindowSettings = [](TKVCProject &) {};
    }
    void TearDown() override
    {
        // The services capture this fixture and the ui pointer refers to its member, so both must
        // be released before it is destroyed.
        ResetSaverServices();
        kv::setUi(nullptr);
        SetSkinWindowProgram(QString(), QString());
    }

    kvtest::Sandbox box;
    TKVCProject project;
    TKVForms skin;
    kv::ScriptedUi ui;
    QStringList previews;
    int settingsOpened = 0;
};

TEST_F(DefaultSkinWindow, MainWindowShowsTheProjectAndEveryButtonActs)
{
    auto w = BuildSkinWindow(skin, project, QStringLiteral("MainWindow"));
    w->FormShow();

    auto *title = w->findComponent(QStringLiteral("lblTitle"));
    ASSERT_NE(title, nullptr);
    // Read as a Qt property, so the test does not depend on which control class the skin uses for
    // the title.
    EXPECT_EQ(title->property("Caption").toString(), QStringLiteral("Captain's Sea"));
    auto *grid = qobject_cast<TKVThumbnail2 *>(w->findComponent(QStringLiteral("KVThumbnail21")));
    ASSERT_NE(grid, nullptr);
    // Files() returns a pointer, so it is checked before the lists are compared by content.
    ASSERT_NE(grid->Files(), nullptr);
    EXPECT_EQ(*grid->Files(), project.FileList.Files);
    auto *preview = qobject_cast<TKVPreview *>(w->findComponent(QStringLiteral("KVPreview1")));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->FileName, project.FileList.Files[0]);

    // Every control of the window is shown and every button has its action.
    const QStringList buttons = {"btnPrevious", "btnNext", "btnPreview", "btnSetting", "btnWallpaper", "btnClose"};
    for (const QString &name : buttons + QStringList{"lblTitle", "lblCompany", "KVThumbnail21", "KVPreview1"}) {
        TControl *c = w->findComponent(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        EXPECT_TRUE(c->getVisible()) << name.toStdString();
    }
    // Looks in the skin's stored form, not in the live window: this shows that an action is bound,
    // and the clicks below show that it works.
    const TKVForm &form = skin.FindForm(QStringLiteral("MainWindow"));
    for (const QString &name : buttons)
        EXPECT_NE(form.Actions.FindAction(name), nullptr) << name.toStdString();

    // Does not check for null; the loop above has already stopped the test if one of these buttons
    // is missing.
    const auto click = [&](const char *name) { w->findComponent(QString::fromLatin1(name))->fireEvent(QStringLiteral("OnClick")); };
    // With three pictures the third Next stays at index 2. The sequence ends at 1, which is the
    // file the preview click below must report.
    const std::pair<const char *, int> steps[] = {
        {"btnNext", 1}, {"btnNext", 2}, {"btnNext", 2}, {"btnPrevious", 1},
    };
    for (const auto &[button, index] : steps) {
        click(button);
        EXPECT_EQ(w->PictureIndex, index) << button;
        EXPECT_EQ(preview->FileName, project.FileList.Files[index]) << button;
    }
    click("btnPreview");
    EXPECT_EQ(previews, QStringList{project.FileList.Files[1]});
    click("btnSetting");
    EXPECT_EQ(settingsOpened, 1);
    // Answering No ends the action at the question, so no wallpaper is written or set. The
    // question is expected as the latest message.
    ui.answers = {kv::Answer::No};
    click("btnWallpaper");
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.shown.back().text.startsWith(QStringLiteral("You are about to set selected picture as a wallpaper.")));
    // None of the earlier clicks may have closed the window; only btnClose does.
    EXPECT_FALSE(w->Closed());
    click("btnClose");
    EXPECT_TRUE(w->Closed());
}

} // namespace
