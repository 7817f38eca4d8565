/*
 * Works out the folders from environment variables, with fallbacks under the user's data folder,
 * and creates the private temporary folder. provideRuntimeDir calls tempDir and then changes a
 * variable that tempDir itself reads, so it also pins the parent to keep later results the same.
 */
#include "platform/core/Folders.h"

#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

QString fromEnvOr(const char *var, const QString &fallback)
{
    const QString v = qEnvironmentVariable(var);
    // A variable set to nothing counts as unset.
    return includeTrailingSeparator(v.isEmpty() ? fallback : v);
}

QString dataHome()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return includeTrailingSeparator(base) + QStringLiteral("kelvara/");
}

} // namespace

void ensureFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("Cannot create the folder \"%1\"").arg(path));
}

QString windowsDir()
{
    return fromEnvOr("KV_WINDOWS_DIR", dataHome() + QStringLiteral("Windows"));
}

QString defaultProgramFilesDir()
{
    return fromEnvOr("KV_PROGRAM_FILES_DIR", dataHome() + QStringLiteral("Program Files"));
}

QString tempDir()
{
    QString parent = qEnvironmentVariable("KV_TEMP_DIR");
    if (parent.isEmpty())
        parent = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A chosen parent that does not exist is passed over, not created.
    if (parent.isEmpty() || !QDir(parent).exists())
        parent = QDir::tempPath();
    const QString dir = includeTrailingSeparator(parent) + QStringLiteral("kelvara-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(dir);

    // An existing entry is accepted here and judged by the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Cannot create the temporary folder \"%1\": %2")
                        .arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and the link test could never fire.
    if (::lstat(native.constData(), &st) != 0)
        throw Error(QStringLiteral("Cannot use the temporary folder \"%1\"").arg(dir));
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        throw Error(QStringLiteral("The temporary folder \"%1\" is not a plain folder; refusing to use it").arg(dir));
    if (st.st_uid != getuid())
        throw Error(QStringLiteral("The temporary folder \"%1\" belongs to another user; refusing to use it").arg(dir));
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Error(QStringLiteral("Cannot make the temporary folder \"%1\" private").arg(dir));
    return dir + u'/';
}

void provideRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QString dir;
    try {
        dir = tempDir();
    } catch (const Error &) {
        return;
    }
    // With the trailing '/', path() would name the folder itself instead of its parent.
    dir.chop(1);
    // For /tmp/kelvara-1000 this stores /tmp. Without it the next tempDir() would take the new
    // runtime folder as parent and name /tmp/kelvara-1000/kelvara-1000.
    if (qEnvironmentVariableIsEmpty("KV_TEMP_DIR"))
        qputenv("KV_TEMP_DIR", QFile::encodeName(QFileInfo(dir).path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

} // namespace kv
