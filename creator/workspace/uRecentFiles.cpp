/*
 * Keeps the list of recent projects in one section of the creator's settings file and shows it as
 * a menu. Nothing is cached: RecentFiles and AddRecentFile each read the file anew, so a menu
 * filled earlier shows a new entry after the next FillRecentMenu. Adding a path rewrites the whole
 * text with that section replaced, which is why a failed read must stop it.
 */
#include "creator/workspace/uRecentFiles.h"

#include "creator/project/uCreatorProject.h"
#include "creator/project/uPathIni.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/TextCodec.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kRecentFiles = QStringLiteral("RecentFiles");

// The file's text; empty when it does not exist. 'readable' tells whether an
// existing file could be read.
QString readIni(const QString &path, bool &readable, QString &why)
{
    readable = true;
    const QFileInfo info(path);
    // A missing file still counts as readable, so the first AddRecentFile can create it.
    if (!info.exists())
        return {};
    QFile f(path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        readable = false;
        why = info.isDir() ? QStringLiteral("it is a folder.") : f.errorString();
        return {};
    }
    const QByteArray bytes = f.readAll();
    // A read that breaks off still returns the bytes so far; saving those back would cut the file
    // short.
    if (f.error() != QFileDevice::NoError) {
        readable = false;
        why = f.errorString();
        return {};
    }
    return kv::from8BitFile(bytes);
}

} // namespace

QString CreatorIniPath()
{
    return CreatorDir() + QStringLiteral("KVCreator.ini");
}

QStringList RecentFiles()
{
    bool readable = true;
    QString why;
    QStringList out;
    for (const TPathLine &line : ReadPathSection(readIni(CreatorIniPath(), readable, why), kRecentFiles))
        out << line.Path;
    return out;
}

void AddRecentFile(const QString &path)
{
    CheckStorableText(path, QStringLiteral("The project path"));
    const QString file = CreatorIniPath();
    bool readable = true;
    QString why;
    const QString text = readIni(file, readable, why);
    // Going on with the empty text would overwrite the file's other sections.
    if (!readable)
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2 The recent files are not updated.").arg(file, why));

    QStringList paths;
    for (const TPathLine &line : ReadPathSection(text, kRecentFiles))
        paths << line.Path;
    // Inserting first lets the search start at 1 and spare the new entry: adding B to A, B, C
    // gives B, A, B, C and then B, A, C.
    paths.insert(0, path);
    for (qsizetype i = 1; i < paths.size(); ++i)
        if (paths[i] == path) {
            paths.removeAt(i);
            break;
        }
    // The index kMaxRecentFiles is the first one past the limit, so an eleventh path, the oldest,
    // drops out.
    while (paths.size() > kMaxRecentFiles)
        paths.removeAt(kMaxRecentFiles);

    QList<TPathLine> lines;
    for (const QString &p : paths)
        lines.push_back({p, QString()});
    kv::saveFileAtomically(file, kv::to8BitFile(ReplacePathSection(text, kRecentFiles, lines)));
}

QString MenuCaption(const QString &text)
{
    QString caption = text;
    caption.replace(u'&', QLatin1String("&&"));
    return caption;
}

void FillRecentMenu(QMenu &menu, const std::function<void(const QString &path)> &open)
{
    menu.clear();
    const QStringList paths = RecentFiles();
    for (const QString &path : paths) {
        QAction *item = menu.addAction(MenuCaption(path));
        item->setData(path);
        // The lambda holds its own copies of 'open' and the path, so both outlast this call; the
        // item as context ends the connection when clear() deletes it.
        QObject::connect(item, &QAction::triggered, item, [open, path] {
            kv::guarded("Open Recent Files", [&] { open(path); });
        });
    }
    menu.menuAction()->setEnabled(!paths.isEmpty());
}
