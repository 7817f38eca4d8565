/*
 * Forwards container work to the project extractor and derives folder names from paths. The work
 * folder is found in steps: WorkFolder passes the running program's path to WorkFolderFor, which
 * makes it absolute, cuts and cleans the name, adds a hash and creates the folder. Nothing is
 * remembered between calls, so the same path leads to the same folder.
 */
#include "engine/uCommonUtil.h"

#include "engine/uProjectExtractor.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString GetTempDir()
{
    return kv::tempDir();
}

QString FileNameStem(const QString &path)
{
    const QString name = kv::extractFileName(path);
    // Leaving out the last character makes "a.tar.gz" give "a.tar." and a name ending in its only
    // dot give nothing.
    const qsizetype dot = name.left(name.size() - 1).lastIndexOf(u'.');
    return dot < 0 ? QString() : name.left(dot + 1);
}

void PackFiles(const QString &source, const QString &target, const QStringList &files)
{
    WriteContainerFile(source, target, files);
}

bool FindPackMarker(const QString &path, qint64 &offset, int32_t &count)
{
    return FindMarker(path, offset, count);
}

bool UnpackFiles(const QString &containerPath, const QStringList &targets)
{
    return ExtractFiles(containerPath, targets);
}

QString LongPathName(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1String("\\\\")) || path.contains(u'*') || path.contains(u'?'))
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString WorkFolderFor(const QString &programPath)
{
    QString full = LongPathName(programPath);
    // LongPathName refuses missing files, so the hash still gets an absolute path here.
    if (full.isEmpty())
        full = QDir::cleanPath(QFileInfo(programPath).absoluteFilePath());
    QString name = kv::extractFileName(full);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    name = kv::safeFileName(name);
    if (name.isEmpty())
        name = QStringLiteral("program");
    // Hashes the full path, extension included: Show.exe and Show.scr share the name part but not
    // the folder.
    const QByteArray hash = QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    const QString folder = GetTempDir() + name + u'-' + QString::fromLatin1(hash) + u'/';
    kv::ensureFolder(folder);
    return folder;
}

QString WorkFolder()
{
    return WorkFolderFor(QCoreApplication::applicationFilePath());
}
