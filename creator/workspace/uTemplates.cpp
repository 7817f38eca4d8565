#include "creator/workspace/uTemplates.h"

#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FTemplate.h"
#include "creator/workspace/uRecentFiles.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kTemplateExt = QStringLiteral(".kvt");

int runDialog(TfmTemplate &dialog, const TTemplateDialogRunner &run)
{
    return run ? run(dialog) : dialog.exec();
}

} // namespace

QString TemplateDir()
{
    return CreatorDir() + QStringLiteral("Templates/");
}

QString TemplatePath(const QString &name)
{
    return TemplateDir() + name + kTemplateExt;
}

QList<TTemplateEntry> ListTemplates()
{
    QDir dir(TemplateDir());
    dir.setNameFilters({QStringLiteral("*") + kTemplateExt}); // without regard to case
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name);
    QList<TTemplateEntry> out;
    for (const QFileInfo &info : dir.entryInfoList())
        out.push_back({info.completeBaseName(), info.filePath()});
    return out;
}

QString TemplateNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Please enter a name for the template.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be the name of a template.").arg(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("The name of a template cannot contain \"/\" or \"\\\".");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("The name of a template cannot contain line breaks or other control "
                                  "characters.");
    return {};
}

void FillTemplateMenu(QMenu &menu, const std::function<void(const QString &path)> &choose)
{
    menu.clear();
    const QList<TTemplateEntry> templates = ListTemplates();
    if (templates.isEmpty()) {
        menu.addAction(QLatin1String(kNoTemplateAvailable))->setEnabled(false);
        return;
    }
    for (const TTemplateEntry &t : templates) {
        QAction *item = menu.addAction(MenuCaption(t.Name));
        item->setData(t.Path);
        const QString path = t.Path;
        QObject::connect(item, &QAction::triggered, item, [choose, path] {
            kv::guarded("NewProjectFromTemplateClick", [&] { choose(path); });
        });
    }
}

bool NewProjectFromTemplateClick(TKVCProject &project, const QString &templatePath,
                                 const TTemplateLoadHooks &hooks, QWidget *parent)
{
    // A fresh project: keys an older template lacks take their defaults, never the
    // values of the project that was open.
    TKVCProject loaded;
    QString problem;
    try {
        if (!loaded.LoadFromFile(templatePath))
            problem = QStringLiteral("It is missing or is not a creator project.");
    } catch (const kv::Error &e) {
        problem = e.message();
    }
    if (!problem.isEmpty()) {
        kv::ui().message(parent,
                         QStringLiteral("The template \"%1\" cannot be loaded.\n%2")
                             .arg(QFileInfo(templatePath).completeBaseName(), problem),
                         QStringLiteral("New Project From Template"), kv::MsgKind::Error);
        return false;
    }
    if (hooks.ClearList)
        hooks.ClearList();
    project.Assign(loaded);
    if (hooks.RefreshPages)
        hooks.RefreshPages();
    if (hooks.ClearFileName)
        hooks.ClearFileName();
    if (hooks.SetCaption)
        hooks.SetCaption(QLatin1String(kNewProjectCaption));
    return true;
}

bool SaveCurrentSettingsasaTemplate1Click(TKVCProject &project, const std::function<void()> &collectPages,
                                          QWidget *parent, const TTemplateDialogRunner &run)
{
    TfmTemplate dialog(parent);
    dialog.Tag = 0;
    if (runDialog(dialog, run) != QDialog::Accepted)
        return false;
    if (collectPages)
        collectPages();
    try {
        project.SaveToFile(TemplatePath(dialog.TemplateName()));
    } catch (const kv::Error &e) {
        kv::ui().message(parent, e.message(), QStringLiteral("Save as Template"), kv::MsgKind::Error);
        return false;
    }
    return true;
}

void ManageTemplates1Click(QWidget *parent, const TTemplateDialogRunner &run)
{
    TfmTemplate dialog(parent);
    dialog.Tag = 1;
    runDialog(dialog, run);
}
