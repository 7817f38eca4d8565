/*
 * Runs a small dialog over the files of the template folder, either to choose a name for saving or
 * to rename and delete templates. Each show that the program asks for sets up the controls for the
 * current Tag and refills the list, whose rows carry a template's name as text and its file path
 * as hidden data. Saving only checks the name and accepts: nothing is written here, and
 * TemplateName gives the name to whoever opened the dialog. Renaming and deleting act on the files
 * at once, through the stored path, and then bring the list up to date.
 */
#include "creator/workspace/FTemplate.h"

#include "creator/workspace/uTemplates.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// The list allows a single selection, so the first item is the selected one; null means that
// nothing is chosen, which callers must check.
QListWidgetItem *selectedItem(const QListWidget &list)
{
    const QList<QListWidgetItem *> items = list.selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QString overwriteQuestion(const QString &name)
{
    return QStringLiteral("Template named '") + name +
           QStringLiteral("' has already exists.\r\nDo you want to overwrite it?");
}

// Something of that name is there (a file, a folder or a dangling link).
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

TfmTemplate::TfmTemplate(QWidget *parent) : QDialog(parent)
{
    setFixedSize(278, 268);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(4);

    pnlName = new QWidget(this);
    auto *name = new QVBoxLayout(pnlName);
    name->setContentsMargins(0, 0, 0, 4);
    name->setSpacing(4);
    Label1 = new QLabel(QStringLiteral("Template Name"), pnlName);
    Edit1 = new QLineEdit(pnlName);
    Label1->setBuddy(Edit1);
    name->addWidget(Label1);
    name->addWidget(Edit1);
    root->addWidget(pnlName);

    Label2 = new QLabel(QStringLiteral("Available Templates"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Label2->setBuddy(ListBox1);
    root->addWidget(Label2);
    root->addWidget(ListBox1, 1);

    auto *bar = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnRemove = new QPushButton(QStringLiteral("Delete"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnSave->setDefault(true);
    // Save and Rename share the left place: only one of them is visible.
    bar->addWidget(btnSave);
    bar->addWidget(btnRename);
    bar->addWidget(btnRemove);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    root->addLayout(bar);

    // The selection, not the current row: a list that takes the focus gets a current
    // row of its own accord, yet nothing is chosen until the user picks it.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        kv::guarded("TfmTemplate.ListBox1Click", [this] { ListBox1Click(); });
    });
    connect(btnSave, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmTemplate.btnSaveClick", [this] { btnSaveClick(); }); });
    connect(btnRename, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmTemplate.btnRenameClick", [this] { btnRenameClick(); }); });
    connect(btnRemove, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmTemplate.btnRemoveClick", [this] { btnRemoveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

QString TfmTemplate::TemplateName() const
{
    return Edit1->text();
}

void TfmTemplate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored; setting up again then would move the dialog and drop the selection.
    if (event->spontaneous())
        return;
    // With an available area of 1920 x 1040 at the origin the centre is (959, 519); the 278 x 268
    // dialog has its own centre at (138, 133), so it moves to (821, 386).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    kv::guarded("TfmTemplate.FormShow", [this] { FormShow(); });
}

void TfmTemplate::FormShow()
{
    const bool saving = Tag == 0;
    btnSave->setVisible(saving);
    pnlName->setVisible(saving);
    btnRename->setVisible(!saving);
    btnRemove->setVisible(!saving);
    setWindowTitle(saving ? QStringLiteral("Save as Template") : QStringLiteral("Manage Template"));
    if (saving)
        Edit1->setFocus();
    else
        ListBox1->setFocus();
    // Last, so that a folder that cannot be made leaves a usable dialog behind.
    FillList();
}

void TfmTemplate::FillList()
{
    // Emptied, with the buttons disabled, before the folder is touched: if ensureFolder throws, no
    // row of an earlier show is left to act on.
    ListBox1->clear();
    updateButtons();
    kv::ensureFolder(TemplateDir());
    for (const TTemplateEntry &t : ListTemplates()) {
        auto *item = new QListWidgetItem(t.Name, ListBox1);
        // Rename and Delete work on this path, not on one rebuilt from the name.
        item->setData(Qt::UserRole, t.Path);
    }
    ListBox1->clearSelection();
    updateButtons();
}

// Copies a picked name into the edit field. When the selection goes away, as during a refill, the
// text stays, so a typed name is not lost.
void TfmTemplate::ListBox1Click()
{
    if (const QListWidgetItem *item = selectedItem(*ListBox1))
        Edit1->setText(item->text());
    updateButtons();
}

void TfmTemplate::updateButtons()
{
    const bool selected = selectedItem(*ListBox1) != nullptr;
    btnRename->setEnabled(selected);
    btnRemove->setEnabled(selected);
}

// An unusable name, or an answer other than Yes, returns without accept, so the dialog stays open
// with the text for another try. The overwrite question comes up only when the path is already
// taken.
void TfmTemplate::btnSaveClick()
{
    const QString name = Edit1->text();
    const QString problem = TemplateNameProblem(name);
    if (!problem.isEmpty()) {
        kv::ui().message(this, problem, windowTitle(), kv::MsgKind::Warning);
        return;
    }
    if (taken(TemplatePath(name)) &&
        kv::ui().ask(this, overwriteQuestion(name), QStringLiteral("Confirm")) != kv::Answer::Yes)
        return;
    accept();
}

void TfmTemplate::btnRenameClick()
{
    const QListWidgetItem *item = selectedItem(*ListBox1);
    if (!item)
        return;
    // Copied out now, because FillList deletes the item before the new row is looked up.
    const QString oldName = item->text();
    const QString oldPath = item->data(Qt::UserRole).toString();
    const std::optional<QString> input =
        kv::ui().inputBox(this, QStringLiteral("Rename Template"), QStringLiteral("New Template Name"), oldName);
    // The comparison is case-sensitive: "Sea" to "sea" counts as a new name and goes on.
    if (!input || input->isEmpty() || *input == oldName)
        return;
    const QString newName = *input;
    const QString problem = TemplateNameProblem(newName);
    if (!problem.isEmpty()) {
        kv::ui().message(this, problem, windowTitle(), kv::MsgKind::Warning);
        return;
    }
    const QString newPath = TemplatePath(newName);
    if (newPath != oldPath && taken(newPath) &&
        kv::ui().ask(this, overwriteQuestion(newName), QStringLiteral("Confirm")) != kv::Answer::Yes)
        return;
    // One rename in the file system: the template is under its old name until it is
    // under its new one, an existing file of the new name is replaced in the same
    // step, and a rename that only changes letter case works like any other.
    std::error_code ec;
    std::filesystem::rename(fsPath(oldPath), fsPath(newPath), ec);
    if (ec) {
        kv::ui().message(this,
                         QStringLiteral("Cannot rename the template \"%1\" to \"%2\": %3")
                             .arg(oldName, newName, QString::fromLocal8Bit(ec.message())),
                         windowTitle(), kv::MsgKind::Error);
        return;
    }
    // The refill leaves nothing selected, so the renamed template is looked up by its exact name
    // and confirmed by its path; making it current also selects it.
    FillList();
    const auto found = ListBox1->findItems(newName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (QListWidgetItem *i : found)
        if (i->data(Qt::UserRole).toString() == newPath)
            ListBox1->setCurrentItem(i);
}

void TfmTemplate::btnRemoveClick()
{
    QListWidgetItem *item = selectedItem(*ListBox1);
    if (!item)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    QFile file(path);
    // A failed removal counts as an error only while something is still at the path; if the file
    // had already gone, the row is simply dropped.
    if (!file.remove() && taken(path)) {
        kv::ui().message(this,
                         QStringLiteral("Cannot delete the template \"%1\": %2").arg(item->text(), file.errorString()),
                         windowTitle(), kv::MsgKind::Error);
        return;
    }
    // takeItem hands the item over to the caller, which must delete it. Qt may make a neighbouring
    // row current and selected, so the selection is cleared: a second click on Delete must not hit
    // a template the user did not pick.
    delete ListBox1->takeItem(ListBox1->row(item));
    ListBox1->clearSelection();
    updateButtons();
}
