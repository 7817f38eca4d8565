/*
 * Joins strings to make each settings path, without checking that a file is there.
 */
#include "creator/build/uInstallerSettingsFile.h"

#include "platform/core/Folders.h"

QString TempInstallerSettingsPath()
{
    return kv::tempDir() + QLatin1String(kTempInstallerSettingsName);
}

QString ProjectInstallerSettingsPath(const QString &projectPath)
{
    const qsizetype slash = projectPath.lastIndexOf(u'/');
    // Without a slash the index is -1, so the folder is empty and the name is the whole path.
    const QString folder = projectPath.left(slash + 1);
    QString name = projectPath.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QStringLiteral(".ws1");
}
