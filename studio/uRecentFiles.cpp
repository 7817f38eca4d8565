/*
 * Reads, reorders and writes a list of paths kept as lines of text. The three steps share no
 * state, so a list changed by WithRecentFile reaches the disk only when it is passed to
 * WriteRecentFiles.
 */
#include "studio/uRecentFiles.h"

#include "engine/uConfig.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"

#include <QFile>

QString RecentFilesPath()
{
    return GetStudioDir() + QStringLiteral("recent.ini");
}

QStringList ReadRecentFiles(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("The recent-files list \"%1\" cannot be read: %2").arg(file, f.errorString()));
    QStringList out;
    for (const QString &line : kv::splitLines(kv::from8BitFile(f.readAll())))
        if (!line.isEmpty())
            out << line;
    return out;
}

QStringList WithRecentFile(QStringList list, const QString &path)
{
    // Removing before prepending keeps a path from being listed twice: adding C to A, B, C gives
    // C, A, B.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentFiles)
        list.removeLast();
    return list;
}

void WriteRecentFiles(const QString &file, const QStringList &list)
{
    QString text;
    for (const QString &line : list)
        text += line + QStringLiteral("\r\n");
    // The folder must exist before the save, which may be the first one for this user.
    kv::ensureFolder(kv::extractFilePath(file));
    kv::saveFileAtomically(file, kv::to8BitFile(text));
}
