#include "creator/publish/uBuildCheck.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "saver/FKVConfigWindow.h"
#include "skins/uKVForms.h"

void CheckBuildInputs(const TKVCProject &project, const QString &skinPath)
{
    // The project copy is written by the project's own writer, which refuses what
    // the format cannot hold.
    project.SaveToEntries();
    TKVForms skin;
    skin.LoadFromFile(skinPath);
    CheckSkinWindow(skin, project, QLatin1String(kConfigWindowName));
}

QString CannotBuildMessage(const QString &outputPath, const QString &reason)
{
    return QStringLiteral("%1 cannot be built: %2").arg(kv::extractFileName(outputPath), reason);
}
