// KVScr's settings window on its pictures page, in a sandbox of small projects with
// scripted message boxes and file dialogs: loading, adding (also packages),
// removing, moving, marks, saving, the reload message, Edit, Studio, Wallpaper,
// playlist files, help and links.
#include "PlayerFixtures.h"

#include "engine/uConfig.h"
#include "engine/uGraphicUtil.h"
#include "platform/core/Desktop.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "player/uAbout.h"
#include "player/uInstallSamples.h"
#include "player/uNewProject.h"
#include "player/uProjectInstall.h"
#include "player/uScrConfig.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <set>

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

QString messages(const kv::ScriptedUi &ui)
{
    QStringList texts;
    for (const auto &m : ui.shown)
        texts << m.text;
    return texts.join(QStringLiteral(" | "));
}

QStringList paths(const TCatalogRows &rows)
{
    QStringList out;
    for (int i = 0; i < rows.Count(); ++i)
        out << rows[i].Path();
    return out;
}

// The bytes of a project file after its description.
QByteArray afterTexts(const QByteArray &file)
{
    qsizetype pos = 8;
    for (int i = 0; i < 2; ++i)
        pos += 4 + qFromLittleEndian<int32_t>(file.constData() + pos);
    return file.mid(pos);
}

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setUi(&ui);
        files = GetCommonDir() + QStringLiteral("Files/");
        kv::ensureFolder(files);
        a = project("a.kvp", "Lake A", "first");
        b = project("b.kvp", "Lake B", "second");
        c = project("c.kvp", "Lake C", "third");
        bad = box.writeFile("Program Files/Quorvel/Common/Files/bad.kvp", "KV060697 not really");
    }
    void TearDown() override { kv::setUi(nullptr); }

    QString project(const QString &name, const QString &title, const QString &desc, int w = 64, int h = 48)
    {
        TProject p;
        kvtest::ProjectShape s;
        s.width = w;
        s.height = h;
        s.waterTop = h / 2;
        kvtest::fillTestProject(p, s);
        p.Title = title;
        p.Description = desc;
        const QString path = files + name;
        p.SaveToFile(path);
        return path;
    }

    void settings(const QByteArray &text) { box.writeFile("Windows/Kelvara.ini", text); }
    static QByteArray ini() { return kvtest::Sandbox::readFile(TConfig::DefaultFileName()); }
    static QStringList fileCatalog()
    {
        QStringList l;
        TConfig().GetCatalog(l);
        return l;
    }

    // The window shown, painted and listening for the installer's message.
    std::unique_ptr<TfmScrConfig> open()
    {
        auto w = std::make_unique<TfmScrConfig>();
        w->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([] { return kv::findWindowClass(kSettingsWindowClass); }, 5000));
        return w;
    }

    static void clickCell(TfmScrConfig &w, int col, int row)
    {
        const QRect r = w.sgCatalogList->visualRect(w.sgCatalogList->model()->index(row, col));
        QTest::mouseClick(w.sgCatalogList->viewport(), Qt::LeftButton, {}, r.center());
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    QString files, a, b, c, bad;
};

} // namespace

TEST_F(SettingsWindow, ListsTheGoodProjectsSelectsTheRunRowAndCloseWritesNothing)
{
    const QByteArray text = "[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + bad.toUtf8() + "=1\r\n" + files.toUtf8() +
                            "gone.kvp=0\r\n" + b.toUtf8() + "=0\r\n" + c.toUtf8() + "=\r\n[CONFIG]\r\nRUN=" +
                            b.toUtf8() + "\r\n";
    settings(text);
    auto w = open();
    const QString gone = files + "gone.kvp";
    EXPECT_EQ(str(w->windowTitle()), "Screensaver Settings");
    EXPECT_EQ(paths(w->Rows), (QStringList{a, gone, b, c}));
    EXPECT_EQ(w->Rows.Entries(), (QStringList{a + "=1", gone + "=0", b + "=0", c + "="}));
    EXPECT_EQ(str(w->Rows[2].Title), "Lake B");
    EXPECT_EQ(str(w->Rows[3].Description), "third");
    EXPECT_EQ(w->Rows[0].ThumbnailImage().size(), QSize(80, 60));
    EXPECT_TRUE(w->Rows[1].Missing);
    EXPECT_EQ(w->sgCatalogList->model()->rowCount(), 4);
    EXPECT_EQ(w->sgCatalogList->model()->index(2, 0).data().toString(), "FALSE");
    EXPECT_EQ(w->sgCatalogList->model()->index(3, 0).data().toString(), "TRUE");
    // Only the header reader's own box for the damaged file, which leaves the list;
    // the missing one stays listed without a message.
    ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui));
    EXPECT_TRUE(ui.shown[0].text.contains(bad)) << str(messages(ui));
    EXPECT_EQ(w->SelectedRow(), 2);
    EXPECT_EQ(w->txtPath->text(), b);
    EXPECT_FALSE(w->btnApply->isEnabled());
    EXPECT_TRUE(w->Button1->isDefault());

    // Changes, then "Close": the file stays byte for byte.
    w->SelectFile(2);
    clickCell(*w, 0, 0);
    w->ToolButton2Click();
    w->Button3->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ini(), text);
}

TEST_F(SettingsWindow, OkWritesTheCatalogInRowOrderWithMarksAndTheRunEntry)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=\r\n" + c.toUtf8() + "=0\r\n");
    auto w = open();
    ASSERT_EQ(w->Rows.Count(), 3);
    EXPECT_EQ(w->SelectedRow(), 0); // no RUN: the first row

    // A click on a mark toggles it; a click on any cell enables "Apply".
    clickCell(*w, 1, 2);
    EXPECT_EQ(w->SelectedRow(), 2);
    EXPECT_TRUE(w->btnApply->isEnabled());
    w->btnApply->setEnabled(false);
    clickCell(*w, 1, 1);
    EXPECT_TRUE(w->btnApply->isEnabled());
    EXPECT_EQ(w->Rows[1].Value(), ""); // the text column holds no mark
    clickCell(*w, 0, 1);
    EXPECT_EQ(w->Rows[1].Value(), "0");
    EXPECT_EQ(w->sgCatalogList->model()->index(1, 0).data().toString(), "FALSE");

    // Moves: c to the top, then a down (selection follows), Apply not enabled by them.
    w->btnApply->setEnabled(false);
    w->SelectRow(2);
    w->btnApply->setEnabled(false);
    w->SpeedButton1Click();
    w->SpeedButton1Click();
    w->SpeedButton1Click(); // already at the top
    EXPECT_EQ(paths(w->Rows), (QStringList{c, a, b}));
    EXPECT_EQ(w->SelectedRow(), 0);
    EXPECT_EQ(w->txtPath->text(), c);
    EXPECT_FALSE(w->btnApply->isEnabled());
    w->SelectRow(1);
    w->btnApply->setEnabled(false);
    w->SpeedButton4Click();
    w->SpeedButton4Click();
    ui.inputs.push_back(QStringLiteral("3"));
    w->SpeedButton2Click(); // already there
    EXPECT_EQ(paths(w->Rows), (QStringList{c, b, a}));
    EXPECT_EQ(w->SelectedRow(), 2);
    EXPECT_FALSE(w->btnApply->isEnabled());
    // An enabled "Apply" stays enabled.
    w->btnApply->setEnabled(true);
    w->SpeedButton1Click();
    EXPECT_TRUE(w->btnApply->isEnabled());
    w->SpeedButton4Click();
    ui.shown.clear();

    w->Button1->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fileCatalog(), (QStringList{c + "=0", b + "=0", a + "=1"}));
    EXPECT_EQ(TConfig().GetRunFile(), a);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
}

TEST_F(SettingsWindow, MoveToPositionClampsAndIgnoresWhatIsNoNumber)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n" + c.toUtf8() + "=1\r\n");
    auto w = open();
    struct Step {
        int from;
        std::optional<QString> answer;
        QStringList order;
    };
    const Step steps[] = {{2, "0", {c, a, b}},      {0, "-3", {c, a, b}}, {0, "99", {a, b, c}},
                          {1, "x", {a, b, c}},      {1, std::nullopt, {a, b, c}},
                          {1, " 1 ", {b, a, c}}};
    for (const Step &s : steps) {
        w->SelectRow(s.from);
        ui.inputs.push_back(s.answer);
        w->SpeedButton2Click();
        EXPECT_EQ(paths(w->Rows), s.order) << (s.answer ? str(*s.answer) : "cancel");
    }
    EXPECT_EQ(ui.shown.back().caption, "Image position");
    EXPECT_EQ(ui.shown.back().text, "Move to position #");
}

TEST_F(SettingsWindow, AddTwiceSaysItExistsAndAddWritesAtOnce)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n");
    auto w = open();
    // Paths differing only in letter case are two files here.
    const QString upper = project("A.kvp", "Upper", "");
    ui.files.push_back({b, upper});
    w->ToolButton1Click();
    EXPECT_EQ(paths(w->Rows), (QStringList{a, b, upper}));
    EXPECT_EQ(w->Rows.Entries().last(), upper + "=1");
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", b + "=", upper + "="}));

    ui.files.push_back({b, bad});
    w->ToolButton1Click();
    EXPECT_EQ(paths(w->Rows), (QStringList{a, b, upper}));
    ASSERT_EQ(ui.shown.size(), 3u) << str(messages(ui));
    EXPECT_EQ(ui.shown[0].text, "File \"" + b + "\" already exists in the player list.");
    EXPECT_TRUE(ui.shown[1].text.contains(bad)); // the header reader's box
    EXPECT_EQ(ui.shown[2].text, "Unable to add '" + bad + "' to player.");
    EXPECT_EQ(ui.shown[2].kind, kv::MsgKind::Error);
}

TEST_F(SettingsWindow, AddingAPackageAddsItsProjectAndDeletesThePackage)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n");
    const QByteArray body = kvtest::Sandbox::readFile(b);
    const QString pkg = box.writeFile("Downloads/Sea Side.KVI", "whatever.kvp\r\n" + body);
    const QString target = box.path("Downloads/Sea Side.kvp");
    auto w = open();
    ui.files.push_back({pkg});
    w->ToolButton1Click();
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(paths(w->Rows), (QStringList{a, target}));
    EXPECT_EQ(kvtest::Sandbox::readFile(target), body);
    EXPECT_FALSE(QFileInfo::exists(pkg));
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", target + "="}));

    // The same package again: asked before the project file is replaced. No leaves
    // both files and the list as they were.
    const QByteArray other = kvtest::Sandbox::readFile(c);
    box.writeFile("Downloads/Sea Side.KVI", "x\n" + other);
    ui.files.push_back({pkg});
    ui.answers.push_back(kv::Answer::No);
    w->ToolButton1Click();
    ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui));
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Question);
    EXPECT_TRUE(ui.shown[0].text.contains(target));
    EXPECT_EQ(kvtest::Sandbox::readFile(target), body);
    EXPECT_TRUE(QFileInfo::exists(pkg));
    EXPECT_EQ(w->Rows.Count(), 2);

    // Yes: the project is replaced, the list already has it, the package stays.
    ui.shown.clear();
    ui.files.push_back({pkg});
    ui.answers.push_back(kv::Answer::Yes);
    w->ToolButton1Click();
    ASSERT_EQ(ui.shown.size(), 2u) << str(messages(ui));
    EXPECT_EQ(ui.shown[1].text, "File \"" + target + "\" already exists in the player list.");
    EXPECT_EQ(kvtest::Sandbox::readFile(target), other);
    EXPECT_TRUE(QFileInfo::exists(pkg));
    EXPECT_EQ(w->Rows.Count(), 2);
}

TEST_F(SettingsWindow, AFailedSaveIsShownAndTheWindowStaysOpenWithItsChanges)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n");
    auto w = open();
    w->SelectRow(0);
    w->ToolButton2Click();
    // A folder where the settings file goes: the write fails, for root too.
    const QString file = TConfig::DefaultFileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    w->Button1->click();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
    EXPECT_EQ(paths(w->Rows), (QStringList{b}));
    ASSERT_TRUE(QDir(file).removeRecursively());
    w->btnApply->setEnabled(true);
    w->btnApplyClick();
    EXPECT_FALSE(w->btnApply->isEnabled());
    EXPECT_EQ(fileCatalog(), (QStringList{b + "=1"}));
}

TEST_F(SettingsWindow, PathsBeyondWindows1252AreStoredAsUtf8)
{
    settings("");
    const QString lake = project(QStringLiteral("\u6E56 \u00E9.kvp"), "Lake", "");
    auto w = open();
    ui.files.push_back({lake});
    w->ToolButton1Click();
    EXPECT_TRUE(ini().contains(lake.toUtf8())) << ini().constData();
    w->Button1Click();
    EXPECT_EQ(fileCatalog(), (QStringList{lake + "=1"}));
    EXPECT_EQ(TConfig().GetRunFile(), lake);
}

TEST_F(SettingsWindow, TheReloadMessageReplacesUnsavedCatalogChanges)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n[CONFIG]\r\nDURATION=30\r\n");
    auto w = open();
    w->SelectRow(1);
    w->ToolButton2Click(); // unsaved
    w->SelectFile(2);      // unsaved
    w->Config->SetDuration(45);
    // The installer adds c and saves the file, then posts the message.
    TConfig installer;
    installer.AddToCatalog(c);
    installer.UpdateFile();

    // Other messages and parameters change nothing.
    EXPECT_FALSE(w->AppMessage(1124, 99, 99));
    EXPECT_TRUE(w->AppMessage(kReloadCatalogMessage, 99, 98));
    EXPECT_EQ(paths(w->Rows), (QStringList{a}));

    ASSERT_TRUE(kv::postToWindowClass(kSettingsWindowClass, kReloadCatalogMessage, 99, 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Rows.Count() == 3; }, 5000));
    EXPECT_EQ(w->Rows.Entries(), (QStringList{a + "=1", b + "=1", c + "="}));
    EXPECT_EQ(w->Config->GetDuration(), 45); // the other settings keep their changes
    EXPECT_EQ(w->SelectedRow(), 0);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
}

// The window listens for the installer's message once it is on the screen; a
// project added before that is taken up then, as the message would have been.
TEST_F(SettingsWindow, AProjectAddedBeforeTheWindowListensIsTakenUpWhenItDoes)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n");
    for (const bool added : {false, true}) {
        SCOPED_TRACE(added ? "added" : "nothing added");
        auto w = std::make_unique<TfmScrConfig>();
        if (added) {
            TConfig installer;
            installer.AddToCatalog(b);
            installer.UpdateFile();
            EXPECT_FALSE(kv::postToWindowClass(kSettingsWindowClass, kReloadCatalogMessage, 99, 99))
                << "heard before it was shown";
        }
        w->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return kv::findWindowClass(kSettingsWindowClass); }, 5000));
        QTest::qWait(20);
        EXPECT_EQ(paths(w->Rows), added ? (QStringList{a, b}) : (QStringList{a}));
        EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
        w.reset();
        EXPECT_FALSE(kv::findWindowClass(kSettingsWindowClass));
    }
}

TEST_F(SettingsWindow, RemoveKeepsTheOtherMarksAndACorruptedPictureLeavesTheList)
{
    // A project whose header reads but whose picture is cut off.
    const QString big = project("big.kvp", "Big", "", 320, 240);
    const QByteArray full = kvtest::Sandbox::readFile(big);
    const QString cut = box.writeFile("Program Files/Quorvel/Common/Files/cut.kvp", full.left(full.size() * 6 / 10));
    {
        TProject p;
        ASSERT_TRUE(p.LoadHeader(cut));
        ASSERT_FALSE(p.LoadFromFile(cut));
    }
    settings("[CATALOG]\r\n" + a.toUtf8() + "=0\r\n" + b.toUtf8() + "=1\r\n" + cut.toUtf8() + "=0\r\n" +
             c.toUtf8() + "=0\r\n");
    auto w = open();
    ASSERT_EQ(w->Rows.Count(), 4);
    w->SelectRow(0);
    w->ToolButton2Click();
    EXPECT_EQ(w->Rows.Entries(), (QStringList{b + "=1", cut + "=0", c + "=0"}));

    w->SelectRow(1);
    ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui));
    EXPECT_EQ(ui.shown[0].text,
              "File \"" + cut + "\" appears to be corrupted.\r\nThis file will be removed from the playlist.");
    EXPECT_EQ(w->Rows.Entries(), (QStringList{b + "=1", c + "=0"}));
    EXPECT_EQ(w->SelectedRow(), 1);
    EXPECT_EQ(w->txtPath->text(), c);
    QStringList memory;
    w->Config->GetCatalog(memory);
    EXPECT_EQ(memory, (QStringList{b + "=1", c + "=0"}));
}

TEST_F(SettingsWindow, EditWritesOnlyTheTwoTextsAndOnlyOnOk)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n");
    auto w = open();
    w->SelectRow(1);
    const QByteArray before = kvtest::Sandbox::readFile(b);
    const auto edit = [&](bool ok) {
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TfmNewProject *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            found = true;
            dlg->txtTitle->setText(QStringLiteral("Lake at night"));
            dlg->txtDesc->setPlainText(QStringLiteral("dark\nand still"));
            (ok ? dlg->Button1 : dlg->btnCancel)->click();
        });
        w->ToolButton11Click();
        EXPECT_TRUE(found);
    };
    edit(false);
    EXPECT_EQ(kvtest::Sandbox::readFile(b), before);
    EXPECT_EQ(str(w->Rows[1].Title), "Lake B");

    edit(true);
    const QByteArray after = kvtest::Sandbox::readFile(b);
    EXPECT_EQ(afterTexts(after), afterTexts(before));
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(b));
    EXPECT_EQ(str(p.Title), "Lake at night");
    EXPECT_EQ(str(p.Description), "dark\r\nand still");
    EXPECT_EQ(str(w->Rows[1].Title), "Lake at night");
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));

    // A project that does not load: the corrupted-file message and no dialog.
    box.writeFile("Program Files/Quorvel/Common/Files/b.kvp", before.left(before.size() / 2));
    bool dialog = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            dialog = true;
            QApplication::activeModalWidget()->close();
        }
    });
    w->ToolButton11Click();
    EXPECT_FALSE(dialog);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("appears to be corrupted"));
}

TEST_F(SettingsWindow, StudioGetsThePathAsOneArgumentOrTheDownloadWindowShows)
{
    const QString odd = project(QStringLiteral("it's \"a\" lake; $HOME.kvp"), "Odd", "");
    settings("[CATALOG]\r\n" + odd.toUtf8() + "=1\r\n");
    auto w = open();
    ASSERT_EQ(w->txtPath->text(), odd);

    // Not installed: the download window.
    bool download = false;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TfmSylStudioDownload *>(QApplication::activeModalWidget())) {
            download = true;
            d->close();
        }
    });
    w->ToolButton10Click();
    EXPECT_TRUE(download);

    // A stand-in studio that writes how many arguments it got and the first one.
    const QString out = box.path("studio-args.txt");
    const QString script = GetStudioDir() + "SylvarnStudio";
    box.writeFile("Program Files/Quorvel/SylvarnStudio/SylvarnStudio",
                  "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + out.toUtf8() + ".part'\nmv '" + out.toUtf8() +
                      ".part' '" + out.toUtf8() + "'\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    w->ToolButton10Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(kvtest::Sandbox::readFile(out)), "1\n" + odd);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));

    // A studio that cannot start (no execute bit: not even root may run it) is reported.
    ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    w->ToolButton10Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
    EXPECT_TRUE(ui.shown[0].text.contains(script)) << str(messages(ui));
}

TEST_F(SettingsWindow, WallpaperIsWrittenAtTheScreenSize)
{
    const QString wide = project("wide.kvp", "Wide", "", 200, 50);
    settings("[CATALOG]\r\n" + wide.toUtf8() + "=1\r\n" + a.toUtf8() + "=1\r\n");
    QStringList commands;
    kv::SetWallpaperRunner([&](const kv::TWallpaperCommand &cmd) -> std::optional<QByteArray> {
        commands << cmd.program;
        return std::nullopt;
    });
    auto w = open();
    const QScreen *screen = w->screen();
    const QSize size = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    const QString bmp = GetProductDir() + "KVWallpaper.bmp";

    w->SelectRow(0);
    w->Center1Click(2); // stretch
    QImage img(bmp);
    EXPECT_EQ(img.size(), size);
    // No desktop setter took it: said so.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("KVWallpaper.bmp")) << str(messages(ui));

    w->Center1Click(1); // proportional: 200 x 50 fits the screen's width
    img = QImage(bmp);
    EXPECT_EQ(img.size(), QSize(size.width(), size.width() / 4));

    // A project that does not load changes nothing.
    ASSERT_TRUE(QFile::remove(bmp));
    w->SelectRow(1);
    box.writeFile("Program Files/Quorvel/Common/Files/a.kvp", "KV060697");
    ui.shown.clear();
    w->Center1Click(2);
    EXPECT_FALSE(QFileInfo::exists(bmp));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("The wallpaper is not changed.")) << str(messages(ui));
    kv::SetWallpaperRunner(nullptr);
}

TEST_F(SettingsWindow, PlaylistFilesRoundTripAndReplaceTheList)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=0\r\n");
    auto w = open();
    const QString kpl = box.path("lists/mine");
    QDir().mkpath(box.path("lists"));
    ui.files.push_back({kpl});
    w->SavePlaylist1Click();
    EXPECT_EQ(kvtest::Sandbox::readFile(kpl + ".kpl"), (a + "=1\r\n" + b + "=0\r\n").toUtf8());

    const QString other = box.writeFile("lists/other.kpl", (c + "=0\r\n" + a + "=1\r\n").toUtf8());
    ui.files.push_back({other});
    w->LoadPlaylist2Click();
    EXPECT_EQ(w->Rows.Entries(), (QStringList{c + "=0", a + "=1"}));
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", b + "=0"})); // not saved yet
}

TEST_F(SettingsWindow, HelpAndLinksOpenTheirPages)
{
    settings("");
    std::vector<QUrl> opened;
    kv::SetUrlOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    auto w = open();
    w->SpeedButton11Click(); // no help page installed
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains("KVScr.html"));
    const QString page = box.writeFile("Program Files/Quorvel/Kelvara/KVScr.html", "<html></html>");
    w->SpeedButton11Click();
    w->Label4Click();
    w->Label6Click();
    kv::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(page));
    EXPECT_EQ(opened[1], GalleryPageUrl());
    EXPECT_EQ(opened[2], HomePageUrl());
}

TEST_F(SettingsWindow, TheGridPaintsMarksAndSelection)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=0\r\n");
    auto w = open();
    w->SelectRow(1);
    QImage cells(kMarkColumnWidth, kCatalogRowHeight * 2, QImage::Format_RGB32);
    {
        QPainter p(&cells);
        w->sgCatalogListDrawCell(p, 0, 0, QRect(0, 0, kMarkColumnWidth, kCatalogRowHeight), false);
        w->sgCatalogListDrawCell(p, 0, 1, QRect(0, kCatalogRowHeight, kMarkColumnWidth, kCatalogRowHeight), true);
    }
    // Row 0: even background, the outline and a tick inside the box.
    EXPECT_EQ(cells.pixel(2, 2) & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(cells.pixel(7, 35) & 0xFFFFFF, 0x505050u); // left side of the outline
    int tick = 0;
    for (int y = 32; y < 40; ++y)
        for (int x = 9; x < 16; ++x)
            tick += (cells.pixel(x, y) & 0xFFFFFF) == 0x505050u;
    EXPECT_GT(tick, 4);
    // Row 1: selected, disabled: no tick, the selection lines.
    const int top = kCatalogRowHeight;
    EXPECT_EQ(cells.pixel(2, top + 10) & 0xFFFFFF, 0xE0E0E0u);
    EXPECT_EQ(cells.pixel(2, top + 1) & 0xFFFFFF, 0xD0D0D0u);
    EXPECT_EQ(cells.pixel(7, top + 35) & 0xFFFFFF, 0x404040u);
    for (int y = top + 32; y < top + 40; ++y)
        for (int x = 9; x < 16; ++x)
            EXPECT_NE(cells.pixel(x, y) & 0xFFFFFF, 0x404040u) << x << "," << y;

    // The hand shows over marks only.
    w->sgCatalogListMouseMove(0, 1);
    EXPECT_TRUE(w->HandCursor());
    w->sgCatalogListMouseMove(1, 1);
    EXPECT_FALSE(w->HandCursor());
    w->sgCatalogListMouseMove(0, 7);
    EXPECT_FALSE(w->HandCursor());
}

TEST_F(SettingsWindow, MissingFilesStayListedGreyedAndAreKeptByOkApplyAndAdd)
{
    const QString gone = files + "gone.kvp";
    // A folder under a project's name reads as no file there.
    const QString folder = files + "folder.kvp";
    ASSERT_TRUE(QDir().mkpath(folder));
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + gone.toUtf8() + "=0\r\n" + folder.toUtf8() + "=\r\n" +
             b.toUtf8() + "=1\r\n");
    auto w = open();
    ASSERT_EQ(paths(w->Rows), (QStringList{a, gone, folder, b}));
    for (int row : {1, 2}) {
        EXPECT_TRUE(w->Rows[row].Missing) << row;
        EXPECT_TRUE(w->Rows[row].Description.contains("missing")) << str(w->Rows[row].Description);
    }
    EXPECT_EQ(str(w->Rows[1].Title), "gone.kvp");
    EXPECT_EQ(w->sgCatalogList->model()->index(1, 0).data().toString(), "FALSE");
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));

    // Greyed: a grey box for the thumbnail and grey text, where a listed picture
    // has its thumbnail and dark text.
    QImage cells(kEntryColumnWidth, kCatalogRowHeight * 2, QImage::Format_RGB32);
    {
        QPainter p(&cells);
        w->sgCatalogListDrawCell(p, 1, 0, QRect(0, 0, kEntryColumnWidth, kCatalogRowHeight), false);
        w->sgCatalogListDrawCell(p, 1, 1, QRect(0, kCatalogRowHeight, kEntryColumnWidth, kCatalogRowHeight), false);
    }
    const auto colours = [&](int top) {
        std::set<QRgb> out;
        for (int y = top; y < top + kCatalogRowHeight; ++y)
            for (int x = 100; x < kEntryColumnWidth; ++x)
                out.insert(cells.pixel(x, y) & 0xFFFFFF);
        return out;
    };
    EXPECT_EQ(cells.pixel(12 + 40, kCatalogRowHeight + 35) & 0xFFFFFF, 0xD8D8D8u);
    EXPECT_NE(cells.pixel(12 + 40, 35) & 0xFFFFFF, 0xD8D8D8u);
    EXPECT_TRUE(colours(0).count(0x505050));
    EXPECT_FALSE(colours(kCatalogRowHeight).count(0x505050));
    EXPECT_TRUE(colours(kCatalogRowHeight).count(0xA0A0A0));

    // Selected, Edited: told that the file is missing; the row stays.
    w->SelectRow(1);
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
    EXPECT_EQ(w->txtPath->text(), gone);
    EXPECT_TRUE(w->PreviewImage().isNull());
    w->ToolButton11Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "File \"" + gone + "\" is missing or cannot be read now.");
    ui.shown.clear();
    EXPECT_EQ(w->Rows.Count(), 4);

    // Add, Apply and OK keep both.
    ui.files.push_back({c});
    w->ToolButton1Click();
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", gone + "=0", folder + "=", b + "=1", c + "="}));
    w->btnApplyClick();
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", gone + "=0", folder + "=", b + "=1", c + "=1"}));

    // The file comes back (a disk plugged in): selecting the row shows it.
    QFile::copy(b, gone);
    w->SelectRow(1);
    EXPECT_FALSE(w->Rows[1].Missing);
    EXPECT_EQ(str(w->Rows[1].Title), "Lake B");
    EXPECT_FALSE(w->PreviewImage().isNull());

    w->Button1Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1", gone + "=0", folder + "=", b + "=1", c + "=1"}));
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
}

TEST_F(SettingsWindow, APlaylistFileNamingAMissingProjectKeepsIt)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n");
    auto w = open();
    const QString gone = files + "gone.kvp";
    ui.files.push_back({box.writeFile("lists/l.kpl", (b + "=0\r\n" + gone + "=1\r\n" + bad + "=1\r\n").toUtf8())});
    w->LoadPlaylist2Click();
    EXPECT_EQ(w->Rows.Entries(), (QStringList{b + "=0", gone + "=1"}));
    EXPECT_TRUE(w->Rows[1].Missing);
    ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui)); // the damaged one, by the header reader
    EXPECT_TRUE(ui.shown[0].text.contains(bad));
    w->Button1Click();
    EXPECT_EQ(fileCatalog(), (QStringList{b + "=0", gone + "=1"}));
}

TEST_F(SettingsWindow, EntriesOtherProgramsAddWhileTheWindowIsOpenAreKept)
{
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + b.toUtf8() + "=1\r\n");
    auto w = open();
    w->SelectRow(1);
    w->ToolButton2Click(); // b removed, not saved yet

    // Another program writes the file meanwhile without telling the window: the
    // screensaver's seeding, run as its own process.
    QProcess seeding;
    seeding.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/KVScr"), {"/INSTALL"});
    ASSERT_TRUE(seeding.waitForFinished(30000));
    ASSERT_EQ(seeding.exitCode(), 0) << seeding.readAllStandardError().toStdString();
    QStringList samples;
    for (const QString &path : SampleProjectPaths())
        samples << path + "=";
    ASSERT_EQ(fileCatalog(), (QStringList{a + "=1", b + "=1"} + samples));

    // Apply keeps the window's own removal and what the file gained; the gained
    // entries show up in the list (their files are not there: greyed).
    w->btnApply->setEnabled(true);
    w->btnApplyClick();
    EXPECT_EQ(fileCatalog(), QStringList{a + "=1"} + samples);
    EXPECT_EQ(w->Rows.Entries(), QStringList{a + "=1"} + samples);
    EXPECT_TRUE(w->Rows[1].Missing);
    EXPECT_FALSE(w->btnApply->isEnabled());

    // The studio's "Add Current Project to Kelvara Screensaver Playlist" writes the
    // file and posts the reload message: the list shows the project at once.
    TProject studio;
    ASSERT_TRUE(studio.LoadFromFile(c));
    studio.AddToCatalog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Rows.IndexOfPath(c) >= 0; }, 5000));
    EXPECT_EQ(w->Rows.Entries().last(), c + "=");

    // One more writer, and OK before any message could be handled.
    TConfig other;
    other.SetCatalogValue(b, QStringLiteral("0"));
    other.UpdateFile();
    w->Button1Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fileCatalog(), (QStringList{a + "=1"} + samples + QStringList{c + "=", b + "=0"}));
    EXPECT_TRUE(ui.shown.empty()) << str(messages(ui));
}

namespace {

// The scripted answers, with something that happens while a message is open.
class UiWithInterruption final : public kv::Ui {
public:
    explicit UiWithInterruption(kv::ScriptedUi &inner) : m_inner(inner) {}
    std::function<void(const QString &text)> whileShown;

    void message(QWidget *parent, const QString &text, const QString &caption, kv::MsgKind kind) override
    {
        m_inner.message(parent, text, caption, kind);
        if (whileShown)
            whileShown(text);
    }
    kv::Answer ask(QWidget *parent, const QString &text, const QString &caption, bool withCancel) override
    {
        return m_inner.ask(parent, text, caption, withCancel);
    }
    std::optional<QString> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                    const QString &value) override
    {
        return m_inner.inputBox(parent, caption, prompt, value);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        return m_inner.openFileName(parent, caption, dir, filter);
    }
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override
    {
        return m_inner.openFileNames(parent, caption, dir, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         kv::Overwrite overwrite) override
    {
        return m_inner.saveFileName(parent, caption, dir, filter, overwrite);
    }
    QString folderName(QWidget *parent, const QString &title, const QString &dir) override
    {
        return m_inner.folderName(parent, title, dir);
    }
    std::optional<kv::FontChoice> chooseFont(QWidget *parent, const kv::FontChoice &initial) override
    {
        return m_inner.chooseFont(parent, initial);
    }

private:
    kv::ScriptedUi &m_inner;
};

} // namespace

TEST_F(SettingsWindow, AReloadWhileTheCorruptedMessageIsOpenRemovesTheEntryByItsPath)
{
    // A project whose header reads but whose picture is cut off.
    const QString big = project("big.kvp", "Big", "", 320, 240);
    const QByteArray full = kvtest::Sandbox::readFile(big);
    const QString cut = box.writeFile("Program Files/Quorvel/Common/Files/cut.kvp", full.left(full.size() * 6 / 10));
    settings("[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + cut.toUtf8() + "=0\r\n" + c.toUtf8() + "=0\r\n");
    auto w = open();
    ASSERT_EQ(paths(w->Rows), (QStringList{a, cut, c}));

    // While the message is open the package installer puts b in front and the
    // reload message arrives: the damaged entry is now the third row.
    UiWithInterruption interrupting(ui);
    interrupting.whileShown = [&](const QString &text) {
        if (!text.contains("appears to be corrupted"))
            return;
        settings("[CATALOG]\r\n" + b.toUtf8() + "=1\r\n" + a.toUtf8() + "=1\r\n" + cut.toUtf8() + "=0\r\n" +
                 c.toUtf8() + "=0\r\n");
        EXPECT_TRUE(w->AppMessage(kReloadCatalogMessage, kReloadCatalogParam, kReloadCatalogParam));
        EXPECT_EQ(paths(w->Rows), (QStringList{b, a, cut, c}));
    };
    kv::setUi(&interrupting);
    w->SelectRow(1);
    kv::setUi(&ui);
    ASSERT_EQ(ui.shown.size(), 1u) << str(messages(ui));
    EXPECT_EQ(paths(w->Rows), (QStringList{b, a, c}));
    QStringList memory;
    w->Config->GetCatalog(memory);
    EXPECT_EQ(memory, (QStringList{b + "=1", a + "=1", c + "=0"}));
}

// The entry the window shows first is read while the window is built: once shown,
// the preview is that entry's picture scaled as always. A later selection of the
// entry reads its file again, as it may have changed meanwhile, and a first entry
// that cannot be read is reported and leaves the list as before.
TEST_F(SettingsWindow, TheFirstPreviewIsReadAheadAndLaterOnesAfresh)
{
    const auto still = [](const QString &path) {
        TProject p;
        EXPECT_TRUE(p.LoadFromFile(path));
        return p.Picture.scaled(kConfigPreviewWidth, kConfigPreviewHeight, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    };
    const QByteArray withRun = "[CATALOG]\r\n" + a.toUtf8() + "=1\r\n" + c.toUtf8() + "=1\r\n[CONFIG]\r\nRUN=" +
                               c.toUtf8() + "\r\nSPEED=50\r\n";
    settings(withRun);
    auto w = open();
    EXPECT_EQ(w->SelectedRow(), 1);
    EXPECT_EQ(w->PreviewImage(), still(c));
    EXPECT_EQ(w->PreviewProject->FileName, c);
    EXPECT_EQ(w->PreviewProject->Speed, 50); // the speed bar's, kept by the read
    // c changes (the studio saved it): selecting it again shows the new picture.
    project("c.kvp", "Lake C", "third", 96, 60);
    w->SelectRow(0);
    w->SelectRow(1);
    EXPECT_EQ(w->PreviewImage(), still(c));
    EXPECT_EQ(w->PreviewProject->Picture.width(), 96);
    w.reset();

    // Without RUN the first entry; a damaged one is told about and leaves.
    QFile::copy(bad, files + "first.kvp");
    settings("[CATALOG]\r\n" + files.toUtf8() + "first.kvp=1\r\n" + a.toUtf8() + "=1\r\n");
    ui.shown.clear();
    w = open();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.shown[0].text.contains("first.kvp")) << str(messages(ui));
    EXPECT_EQ(paths(w->Rows), QStringList{a});
    EXPECT_EQ(w->PreviewImage(), still(a));
}
