/*
 * Maps registry keys and names to sections and keys of one ini file. Each call loads that file
 * anew, so nothing is cached between calls.
 */
#include "platform/core/Registry.h"

#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFile.h"

#include <QDir>
#include <QStandardPaths>

namespace kv {

QString registryFile()
{
    const QString v = qEnvironmentVariable("KV_REGISTRY_FILE");
    if (!v.isEmpty())
        return v;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return includeTrailingSeparator(base) + QStringLiteral("kelvara/registry.ini");
}

std::optional<QString> registryRead(const QString &key, const QString &name)
{
    const IniFile ini(registryFile());
    // Tells a missing value from an empty one; an unreadable file also reads as missing.
    if (!ini.valueExists(key, name))
        return std::nullopt;
    return ini.readString(key, name, QString());
}

void registryWrite(const QString &key, const QString &name, const QString &value)
{
    const QString file = registryFile();
    ensureFolder(extractFilePath(file));
    IniFile ini(file);
    // The file was loaded whole, so its other values are saved along with this one.
    ini.writeString(key, name, value);
    ini.updateFile();
}

} // namespace kv
