// Creator templates: the menu, loading one as a new project, and the dialog that
// saves, renames and deletes them, driven offscreen with scripted answers.
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FTemplate.h"
#include "creator/workspace/uRecentFiles.h"
#include "creator/workspace/uTemplates.h"
#include "platform/core/UiSeam.h"
#include "support/Sandbox.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Gives each test its own creator folder and scripted answers. The template folder is deliberately
// left out of SetUp, since some tests need it missing or replaced by a file.
class TemplatesTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    kv::ScriptedUi ui;

    void SetUp() override
    {
        // TemplateDir() lies below this folder, so it has to be set before a test asks for any
        // template path.
        SetCreatorDir(box.path(QStringLiteral("Program/Creator")));
        kv::setUi(&ui);
    }
    void TearDown() override
    {
        kv::setUi(nullptr);
        SetCreatorDir(QString());
    }

    // A template file holding a project whose product name is 'product'.
    QString addTemplate(const QString &fileName, const QString &product = QStringLiteral("T"))
    {
        // Made on demand, because SetUp leaves the folder out.
        QDir().mkpath(TemplateDir());
        TKVCProject p;
        p.Setting.ProductName = product;
        // The one picture is named after the product, so a loaded list shows which template it
        // came from: "Sunset" gives /pics/Sunset.jpg. Files and Enabled run in parallel, so each
        // file needs its own entry in both.
        p.FileList.Files << QStringLiteral("/pics/") + product + QStringLiteral(".jpg");
        p.FileList.Enabled << QStringLiteral("TRUE");
        const QString path = TemplateDir() + fileName;
        p.SaveToFile(path);
        return path;
    }
    static QStringList listed(const TfmTemplate &dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.ListBox1->count(); ++i)
            out << dlg.ListBox1->item(i)->text();
        return out;
    }
    // Matches whole names with their case, so "Sunset" and "sunset" stay apart. A failed ASSERT
    // leaves this helper only and the old selection stands.
    static void select(TfmTemplate &dlg, const QString &name)
    {
        const auto found = dlg.ListBox1->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dlg.ListBox1->setCurrentItem(found.first());
    }
    static QString productOf(const QString &path)
    {
        TKVCProject p;
        return p.LoadFromFile(path) ? p.Setting.ProductName : QStringLiteral("<none>");
    }
    // The expected overwrite question, shared by the saving and the renaming tests because both
    // must ask it in the same words.
    static QString question(const QString &name)
    {
        return QStringLiteral("Template named '%1' has already exists.\r\nDo you want to overwrite it?").arg(name);
    }
};

} // namespace

// Fills the same menu three times: without a folder, with an empty one, and with templates beside
// things that must be left out.
TEST_F(TemplatesTest, Menu)
{
    // Owns the submenu, so it has to live as long as menu is used.
    QMenu parent;
    QMenu *menu = parent.addMenu(QStringLiteral("New Project From Template"));
    QStringList chosen;
    const auto choose = [&](const QString &p) { chosen << p; };

    for (bool folderExists : {false, true}) {
        if (folderExists)
            QDir().mkpath(TemplateDir());
        FillTemplateMenu(*menu, choose);
        // Still one entry in the second round, so filling replaces the earlier entries and does
        // not add to them.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("No Template Available"));
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
    }

    const QString b = addTemplate(QStringLiteral("b.kvt"));
    // The suffix is recognised in capitals too.
    const QString upper = addTemplate(QStringLiteral("Sunset.KVT"));
    // Only the last suffix is cut off: "a.kvt.b.kvt" becomes "a.kvt.b".
    const QString twice = addTemplate(QStringLiteral("a.kvt.b.kvt"));
    // A single "&" in a menu text marks a shortcut letter in Qt, so the caption needs it doubled;
    // the path in the action's data keeps it single.
    const QString amp = addTemplate(QStringLiteral("Rock & Roll.kvt"));
    box.writeFile(QStringLiteral("Program/Creator/Templates/notes.txt"), "x");
    // A folder with a template's suffix must not be listed.
    QDir().mkpath(TemplateDir() + QStringLiteral("folder.kvt"));

    FillTemplateMenu(*menu, choose);
    QStringList captions, data;
    for (const QAction *a : menu->actions()) {
        captions << a->text();
        data << a->data().toString();
        EXPECT_TRUE(a->isEnabled());
    }
    // Capitals sort before small letters, so "Sunset" comes ahead of "a.kvt.b".
    EXPECT_EQ(captions, (QStringList{"Rock && Roll", "Sunset", "a.kvt.b", "b"}));
    EXPECT_EQ(data, (QStringList{amp, upper, twice, b}));
    // Entry 1 is Sunset. The callback receives the full path, not the caption.
    menu->actions()[1]->trigger();
    EXPECT_EQ(chosen, QStringList{upper});
}

// Refused are the empty name, "." and "..", both kinds of slash, and control characters such as
// tab and line breaks. Three dots, a leading blank, letters beyond ASCII and a name that itself
// ends in ".kvt" are accepted.
TEST_F(TemplatesTest, NameValidation)
{
    struct Case {
        QString name;
        bool ok;
    };
    const std::vector<Case> cases{
        {"", false},          {".", false},          {"..", false},       {"a/b", false},
        {"a\\b", false},      {"a\nb", false},       {"a\rb", false},     {"tab\there", false},
        {"Sunset", true},     {"Sea side", true},    {"a.kvt", true},     {"...", true},
        {" lead", true},      {QStringLiteral("\u0141\u00f3d\u017a"), true},
    };
    // TemplateNameProblem returns the message for the user, so an empty result means that the name
    // is accepted.
    for (const Case &c : cases)
        EXPECT_EQ(TemplateNameProblem(c.name).isEmpty(), c.ok) << c.name.toStdString();
}

// The project starts with its own picture and skin, so anything left over from before the load
// would show.
TEST_F(TemplatesTest, TemplateLoadsAsAnUnnamedProject)
{
    const QString path = addTemplate(QStringLiteral("Sunset.KVT"), QStringLiteral("Sunset"));
    TKVCProject project;
    project.FileList.Files << QStringLiteral("/mine.jpg");
    project.FileList.Enabled << QStringLiteral("TRUE");
    project.UI.UIFile = QStringLiteral("Mine.kui");
    // Remembered to check that the load fills the existing settings object and does not put
    // another in its place.
    const TKVCSetting *setting = &project.Setting;

    QStringList calls;
    QString caption;
    // The hooks stand for the main window and record their calls, which makes their order
    // checkable.
    TTemplateLoadHooks hooks;
    hooks.ClearList = [&] { calls << QStringLiteral("ClearList"); };
    hooks.RefreshPages = [&] {
        calls << QStringLiteral("RefreshPages");
        EXPECT_EQ(project.Setting.ProductName, QStringLiteral("Sunset")); // pages see the template
    };
    hooks.ClearFileName = [&] { calls << QStringLiteral("ClearFileName"); };
    hooks.SetCaption = [&](const QString &c) { caption = c; };

    ASSERT_TRUE(NewProjectFromTemplateClick(project, path, hooks));
    // The order matters: the pages are refreshed after the list is cleared, and at that point the
    // project already holds the template.
    EXPECT_EQ(calls, (QStringList{"ClearList", "RefreshPages", "ClearFileName"}));
    EXPECT_EQ(caption, QStringLiteral("Kelvara Screensaver Creator - [New Project]"));
    // The template's list replaces the old one; /mine.jpg is gone.
    EXPECT_EQ(project.FileList.Files, QStringList{QStringLiteral("/pics/Sunset.jpg")});
    // The template names no skin, so the previous project's skin must not survive.
    EXPECT_EQ(project.UI.UIFile, QString());
    EXPECT_EQ(&project.Setting, setting);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(QFileInfo::exists(CreatorIniPath())); // the recent files are not touched
}

// The template must prove readable before the project or the window is touched. The three cases
// are a file that is absent, one with other content, and one cut short.
TEST_F(TemplatesTest, UnreadableTemplateChangesNothing)
{
    QDir().mkpath(TemplateDir());
    const std::vector<std::pair<const char *, QString>> cases{
        {"missing", TemplateDir() + QStringLiteral("gone.kvt")},
        {"not a project", box.writeFile(QStringLiteral("Program/Creator/Templates/text.kvt"), "[UI]\r\nUIFile=x\r\n")},
        {"damaged", box.writeFile(QStringLiteral("Program/Creator/Templates/cut.kvt"),
                                  kvtest::Sandbox::readFile(addTemplate(QStringLiteral("whole.kvt"))).left(40))},
    };
    for (const auto &[what, path] : cases) {
        ui.shown.clear();
        TKVCProject project;
        project.FileList.Files << QStringLiteral("/mine.jpg");
        project.FileList.Enabled << QStringLiteral("TRUE");
        project.UI.UIFile = QStringLiteral("Mine.kui");
        // A separate copy of the starting state, to compare the whole content after the failed
        // load.
        TKVCProject before;
        before.Assign(project);
        int hooksCalled = 0;
        TTemplateLoadHooks hooks;
        // One counter serves all the hooks, because a failed load must call none of them.
        hooks.ClearList = hooks.RefreshPages = hooks.ClearFileName = [&] { ++hooksCalled; };
        hooks.SetCaption = [&](const QString &) { ++hooksCalled; };

        EXPECT_FALSE(NewProjectFromTemplateClick(project, path, hooks)) << what;
        EXPECT_TRUE(project.SameContent(before)) << what;
        EXPECT_EQ(hooksCalled, 0) << what;
        ASSERT_EQ(ui.shown.size(), 1u) << what;
        EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error) << what;
        // The message names the template without folder or suffix, for example "gone" for
        // gone.kvt.
        EXPECT_TRUE(ui.shown[0].text.contains(QFileInfo(path).completeBaseName())) << what;
    }
}

// Goes through the saving mode of the dialog. It is given no project, so accepting settles the
// name and writes no file.
TEST_F(TemplatesTest, SaveDialog)
{
    addTemplate(QStringLiteral("Sunset.kvt"));
    TfmTemplate dlg;
    // Tag selects the mode, 0 for saving and 1 for managing, and has to be set before the dialog
    // is shown.
    dlg.Tag = 0;
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(278, 268));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save as Template"));
    EXPECT_TRUE(dlg.pnlName->isVisible());
    EXPECT_TRUE(dlg.btnSave->isVisible());
    EXPECT_FALSE(dlg.btnRename->isVisible());
    EXPECT_FALSE(dlg.btnRemove->isVisible());
    EXPECT_EQ(listed(dlg), QStringList{QStringLiteral("Sunset")});

    select(dlg, QStringLiteral("Sunset"));
    // Picking a template copies its name into the edit field, which makes overwriting it a matter
    // of pressing Save.
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("Sunset"));

    // An existing name: No keeps the dialog open, Yes ends it with OK.
    ui.answers = {kv::Answer::No};
    dlg.btnSave->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, question(QStringLiteral("Sunset")));
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Question);
    EXPECT_TRUE(dlg.isVisible());

    // A name the file system cannot take as a template is refused with a message.
    dlg.Edit1->setText(QStringLiteral("a/b"));
    dlg.btnSave->click();
    // One more message than before: the name is refused before any overwrite question is asked.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, kv::MsgKind::Warning);
    EXPECT_TRUE(dlg.isVisible());

    // Names compare as the file system does: another spelling is a new template.
    dlg.Edit1->setText(QStringLiteral("sunset"));
    dlg.btnSave->click();
    // Still two messages, so "sunset" raised no question beside "Sunset". This relies on a file
    // system that tells letter case apart.
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    dlg.show();
    dlg.Edit1->setText(QStringLiteral("Sunset"));
    ui.answers = {kv::Answer::Yes};
    dlg.btnSave->click();
    EXPECT_EQ(ui.shown.size(), 3u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The dialog is run through a function argument, so each case can press the buttons itself in
// place of a modal loop.
TEST_F(TemplatesTest, SaveCurrentSettingsAsATemplate)
{
    TKVCProject project;
    project.Setting.ProductName = QStringLiteral("Before the pages");
    // Changes the product name, so a saved template reveals whether the pages were collected
    // before it was written.
    const auto collect = [&] { project.Setting.ProductName = QStringLiteral("From the pages"); };
    const auto typeAndSave = [](const QString &name) {
        // The name is captured by value, because the reference parameter is no longer valid when
        // the returned function runs.
        return [name](TfmTemplate &dlg) {
            EXPECT_EQ(dlg.Tag, 0);
            dlg.show();
            dlg.Edit1->setText(name);
            dlg.btnSave->click();
            // Answering No keeps the dialog open, so it is closed here to bring the case to an end
            // as a cancel.
            if (dlg.isVisible())
                dlg.btnClose->click();
            return dlg.result();
        };
    };

    // Closed without saving: nothing collected, nothing written.
    EXPECT_FALSE(SaveCurrentSettingsasaTemplate1Click(project, collect, nullptr, [](TfmTemplate &dlg) {
        dlg.show();
        dlg.btnClose->click();
        return dlg.result();
    }));
    // Collecting waits until a name has been accepted; a cancelled dialog leaves the project as it
    // was.
    EXPECT_EQ(project.Setting.ProductName, QStringLiteral("Before the pages"));
    EXPECT_TRUE(QFileInfo(TemplateDir()).isDir()); // made, with its parents, for the list
    EXPECT_TRUE(QDir(TemplateDir()).isEmpty());

    ASSERT_TRUE(SaveCurrentSettingsasaTemplate1Click(project, collect, nullptr, typeAndSave("Mine")));
    EXPECT_EQ(productOf(TemplatePath(QStringLiteral("Mine"))), QStringLiteral("From the pages"));

    // Over an existing template: No keeps it, Yes replaces it.
    addTemplate(QStringLiteral("Old.kvt"), QStringLiteral("Old"));
    ui.answers = {kv::Answer::No};
    EXPECT_FALSE(SaveCurrentSettingsasaTemplate1Click(project, collect, nullptr, typeAndSave("Old")));
    // The template on disk keeps its own content after a No.
    EXPECT_EQ(productOf(TemplatePath(QStringLiteral("Old"))), QStringLiteral("Old"));
    ui.answers = {kv::Answer::Yes};
    EXPECT_TRUE(SaveCurrentSettingsasaTemplate1Click(project, collect, nullptr, typeAndSave("Old")));
    EXPECT_EQ(productOf(TemplatePath(QStringLiteral("Old"))), QStringLiteral("From the pages"));
    EXPECT_FALSE(QFileInfo::exists(CreatorIniPath())); // the recent files are not touched
}

// Works through the managing mode on real files. The steps build on one another: each starts from
// the names and contents the previous one left.
TEST_F(TemplatesTest, ManageDialogRenamesAndDeletes)
{
    const QString sunset = addTemplate(QStringLiteral("Sunset.kvt"), QStringLiteral("Sunset"));
    const QString lake = addTemplate(QStringLiteral("Lake.kvt"), QStringLiteral("Lake"));
    const QString busyFolder = TemplateDir() + QStringLiteral("Busy.kvt");
    // A folder with a template's name: it must stay out of the list, and later it blocks a rename
    // to "Busy".
    QDir().mkpath(busyFolder);

    TfmTemplate dlg;
    dlg.Tag = 1;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Manage Template"));
    EXPECT_FALSE(dlg.pnlName->isVisible());
    EXPECT_FALSE(dlg.btnSave->isVisible());
    EXPECT_TRUE(dlg.btnRename->isVisible());
    EXPECT_TRUE(dlg.btnRemove->isVisible());
    EXPECT_EQ(listed(dlg), (QStringList{"Lake", "Sunset"}));
    // Nothing is selected at first, so there is nothing to rename or delete.
    EXPECT_FALSE(dlg.btnRename->isEnabled());
    EXPECT_FALSE(dlg.btnRemove->isEnabled());

    // Cancelled input, the same name and a refused name change nothing.
    select(dlg, QStringLiteral("Sunset"));
    EXPECT_TRUE(dlg.btnRename->isEnabled());
    // One entry per click: nullopt is a cancelled box, "Sunset" is the unchanged name, and
    // "../Sunset" is refused for its slash.
    ui.inputs = {std::nullopt, QStringLiteral("Sunset"), QStringLiteral("../Sunset")};
    for (int i = 0; i < 3; ++i)
        dlg.btnRename->click();
    EXPECT_EQ(ui.shown.size(), 4u); // three input boxes and one warning
    EXPECT_EQ(ui.shown[0].caption, QStringLiteral("Rename Template"));
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("New Template Name"));
    EXPECT_EQ(ui.shown[3].kind, kv::MsgKind::Warning);
    EXPECT_EQ(productOf(sunset), QStringLiteral("Sunset"));

    // A rename that only changes the letter case.
    ui.shown.clear();
    ui.inputs = {QStringLiteral("sunset")};
    dlg.btnRename->click();
    EXPECT_EQ(ui.shown.size(), 1u); // no overwrite question: "sunset.kvt" is another file
    EXPECT_FALSE(QFileInfo::exists(sunset));
    EXPECT_EQ(productOf(TemplatePath(QStringLiteral("sunset"))), QStringLiteral("Sunset"));
    // The list is read again after the rename, so the new spelling appears at once.
    EXPECT_EQ(listed(dlg), (QStringList{"Lake", "sunset"}));

    // Onto an existing template: No keeps both, Yes replaces the other one.
    select(dlg, QStringLiteral("sunset"));
    ui.shown.clear();
    ui.inputs = {QStringLiteral("Lake"), QStringLiteral("Lake")};
    // The first click uses "Lake" and No, the second "Lake" and Yes. The selection stays on
    // "sunset" in between, so it needs no new select.
    ui.answers = {kv::Answer::No, kv::Answer::Yes};
    dlg.btnRename->click();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, question(QStringLiteral("Lake")));
    EXPECT_EQ(productOf(lake), QStringLiteral("Lake"));
    EXPECT_EQ(listed(dlg), (QStringList{"Lake", "sunset"}));
    dlg.btnRename->click();
    // Lake.kvt now holds what was in sunset.kvt; the product name inside a template does not
    // change with its file name.
    EXPECT_EQ(productOf(lake), QStringLiteral("Sunset"));
    EXPECT_FALSE(QFileInfo::exists(TemplatePath(QStringLiteral("sunset"))));
    EXPECT_EQ(listed(dlg), QStringList{QStringLiteral("Lake")});

    // A rename the file system refuses (a folder holds the new name) keeps the template.
    select(dlg, QStringLiteral("Lake"));
    ui.shown.clear();
    ui.inputs = {QStringLiteral("Busy")};
    ui.answers = {kv::Answer::Yes};
    dlg.btnRename->click();
    ASSERT_EQ(ui.shown.size(), 3u); // input, question, error
    EXPECT_EQ(ui.shown[2].kind, kv::MsgKind::Error);
    // The failed rename leaves the template under its old name with its content whole.
    EXPECT_EQ(productOf(lake), QStringLiteral("Sunset"));
    EXPECT_TRUE(QFileInfo(busyFolder).isDir());

    // Delete asks nothing and leaves nothing selected.
    select(dlg, QStringLiteral("Lake"));
    ui.shown.clear();
    // No answer is queued for this click, and the check below confirms that no question appears.
    dlg.btnRemove->click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(QFileInfo::exists(lake));
    EXPECT_TRUE(listed(dlg).isEmpty());
    EXPECT_FALSE(dlg.btnRemove->isEnabled());
    EXPECT_FALSE(dlg.btnRename->isEnabled());

    dlg.btnClose->click();
    // Closing the managing dialog counts as Rejected, even after changes, since those were carried
    // out on disk as they were made.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(TemplatesTest, ManageTemplatesShowsTheManagingDialog)
{
    int shown = 0;
    // The given function takes the place of running the dialog. Tag must already be 1 when it is
    // called, as showing the dialog depends on it.
    ManageTemplates1Click(nullptr, [&](TfmTemplate &dlg) {
        ++shown;
        EXPECT_EQ(dlg.Tag, 1);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Manage Template"));
        dlg.btnClose->click();
        return dlg.result();
    });
    EXPECT_EQ(shown, 1);
}

// The list and the save each meet the same obstacle and must each report it, leaving the file in
// the way untouched.
TEST_F(TemplatesTest, TemplateFolderThatCannotBeMadeIsReported)
{
    // A file stands where the folder belongs.
    box.writeFile(QStringLiteral("Program/Creator/Templates"), "not a folder");
    TfmTemplate dlg;
    dlg.Tag = 1;
    // Showing the dialog tries to make the folder, and that is where the error comes from.
    dlg.show();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, kv::MsgKind::Error);
    EXPECT_TRUE(listed(dlg).isEmpty());
    EXPECT_FALSE(dlg.btnRemove->isEnabled());

    // Saving into it then fails with a message, and nothing else happens.
    ui.shown.clear();
    TKVCProject project;
    // The name itself is fine and the dialog accepts it; it is writing the template that fails.
    EXPECT_FALSE(SaveCurrentSettingsasaTemplate1Click(project, {}, nullptr, [](TfmTemplate &d) {
        d.show();
        d.Edit1->setText(QStringLiteral("Mine"));
        d.btnSave->click();
        return d.result();
    }));
    ASSERT_EQ(ui.shown.size(), 2u); // the folder on showing, the save
    EXPECT_EQ(ui.shown[1].kind, kv::MsgKind::Error);
    // TemplateDir() ends in a slash, which is cut off so that the path names the file itself.
    EXPECT_TRUE(QFileInfo(TemplateDir().chopped(1)).isFile());
}
