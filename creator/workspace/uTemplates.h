#pragma once
// Creator templates: complete creator projects kept as "<name>.kvt" in the Templates
// folder beside the creator, from which new projects start. The File menu lists them,
// saves the current project as one and opens the dialog that renames and deletes them
// (creator/workspace/FTemplate.h).
#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;
class TKVCProject;
class TfmTemplate;

inline constexpr char kNoTemplateAvailable[] = "No Template Available";
inline constexpr char kNewProjectCaption[] = "Kelvara Screensaver Creator - [New Project]";

// CreatorDir() + "Templates/"
QString TemplateDir();
// TemplateDir() + name + ".kvt"
QString TemplatePath(const QString &name);

struct TTemplateEntry {
    QString Name; // the file name less its final extension
    QString Path; // the file itself
};
// The files of the template folder whose names end in ".kvt" in any letter case, in
// name order; none when the folder is missing.
QList<TTemplateEntry> ListTemplates();

// Why 'name' cannot name a template file (empty, "." or "..", or holding "/", "\" or
// a control character), as a message; empty when it can.
QString TemplateNameProblem(const QString &name);

// Empties 'menu' and fills it with one item per template, captioned with its name
// and carrying its path as data; choosing one passes the path to 'choose' (failures
// are reported, see platform/core/Guard.h). Without templates the menu holds the one
// disabled item "No Template Available".
void FillTemplateMenu(QMenu &menu, const std::function<void(const QString &path)> &choose);

// What the main window does around a template load; any may be empty.
struct TTemplateLoadHooks {
    std::function<void()> ClearList;     // empty the pictures page
    std::function<void()> RefreshPages;  // show the project on every page
    std::function<void()> ClearFileName; // forget the project's file name (and the build page's copy)
    std::function<void(const QString &caption)> SetCaption;
};

// Starts a new, unnamed project from the template at 'templatePath': it is read into
// a fresh project (so settings the file lacks take their defaults) and,
// only when that succeeded, the pictures page is emptied, 'project' takes the copy,
// the pages are refreshed, the file name is cleared and the caption becomes
// kNewProjectCaption. A template that cannot be read is reported in a message and
// changes nothing. Returns whether the template was loaded. The recent files are not
// touched.
bool NewProjectFromTemplateClick(TKVCProject &project, const QString &templatePath,
                                 const TTemplateLoadHooks &hooks, QWidget *parent = nullptr);

// Shows a template dialog modally and returns its result; tests give their own.
using TTemplateDialogRunner = std::function<int(TfmTemplate &)>;

// "Save Current Settings as a Template": the dialog in its save mode; when it ends
// with OK, 'collectPages' takes the pages' edits into the project, which is then
// saved as the template of the chosen name (a failure is reported in a message).
// The project's file name and the recent files are not changed. Returns whether a
// template was saved; the caller then refills the template menu.
bool SaveCurrentSettingsasaTemplate1Click(TKVCProject &project, const std::function<void()> &collectPages,
                                          QWidget *parent = nullptr, const TTemplateDialogRunner &run = {});

// "Manage Template": the dialog in its managing mode; the caller then refills the
// template menu.
void ManageTemplates1Click(QWidget *parent = nullptr, const TTemplateDialogRunner &run = {});
