#include "player/uPlaylistFile.h"

#include "engine/uConfig.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"

#include <QFile>
#include <vector>

namespace {

const QString kCatalog = QStringLiteral("CATALOG");

std::pair<QString, QString> splitEntry(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0)
        return {entry, QString()};
    return {entry.left(eq), entry.mid(eq + 1)};
}

} // namespace

void SavePlaylistFile(const QString &path, const QStringList &entries)
{
    QString text;
    for (const QString &e : entries)
        text += e + QStringLiteral("\r\n");
    kv::saveFileAtomically(path, kv::to8BitFile(text));
}

QStringList LoadPlaylistFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    QStringList entries;
    for (const QString &line : kv::splitLines(kv::from8BitFile(bytes)))
        if (!line.trimmed().isEmpty())
            entries << line;
    return entries;
}

void RebuildCatalog(TConfig &config, const QStringList &entries)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const QString &e : entries) {
        auto row = splitEntry(e);
        // Blanks around the path or the value, as a hand-edited file may hold, are not
        // part of them (the settings file cannot keep them either).
        row.first = row.first.trimmed();
        row.second = row.second.trimmed();
        // An entry without a path names no project; the list would drop it anyway.
        if (row.first.isEmpty())
            continue;
        kv::IniFile::checkEntry(kCatalog, row.first, row.second);
        rows.push_back(std::move(row));
    }
    config.ClearCatalog();
    for (const auto &[key, value] : rows)
        config.SetCatalogValue(key, value);
}
