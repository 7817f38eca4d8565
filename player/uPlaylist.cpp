#include "player/uPlaylist.h"

namespace {

bool containsNoCase(const QStringList &list, const QString &s)
{
    return list.contains(s, Qt::CaseInsensitive);
}

} // namespace

QStringList BuildPlaylist(const QStringList &catalogLines, bool random, bool sequential,
                          const TRandomBelow &randomBelow)
{
    QStringList playlist;
    for (const QString &line : catalogLines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (value != QStringLiteral("0"))
            playlist.append(key);
    }
    if (!random || sequential || playlist.size() < 2)
        return playlist;

    // How many entries the shuffled list can hold: duplicates (ignoring case) once.
    QStringList distinct;
    for (const QString &p : playlist)
        if (!containsNoCase(distinct, p))
            distinct.append(p);

    QStringList shuffled;
    const int n = static_cast<int>(playlist.size());
    // A generator that never reaches some position cannot stall the start: after
    // plenty of draws the entries not drawn yet follow in their listed order.
    const long long maxDraws = 100LL * n + 1000;
    for (long long draws = 0; shuffled.size() < distinct.size() && draws < maxDraws; ++draws) {
        int i = randomBelow(n);
        if (i < 0 || i >= n)
            i = 0;
        const QString &entry = playlist[i];
        if (!containsNoCase(shuffled, entry))
            shuffled.append(entry);
    }
    for (const QString &p : distinct)
        if (!containsNoCase(shuffled, p))
            shuffled.append(p);
    return shuffled;
}

QString NextPictureFile(const QStringList &playlist, int &index, const TFileExists &exists)
{
    if (playlist.isEmpty())
        return kNoFile;
    const int last = static_cast<int>(playlist.size()) - 1;
    index = index < 0 ? 0 : index + 1;
    if (index > last)
        index = 0;
    while (!exists(playlist[index]) && index < last)
        ++index;
    return playlist[index];
}

bool DropsCatalogEntry(TLoadResult result)
{
    switch (result) {
    case TLoadResult::Missing:
    case TLoadResult::Damaged:
        return true;
    case TLoadResult::Ok:
    case TLoadResult::Unreadable:
    case TLoadResult::TooLarge:
    case TLoadResult::OutOfMemory:
        return false;
    }
    return false;
}

void SkipForThisRun(QStringList &playlist, int &index, const QString &path)
{
    int keptUpToIndex = 0; // entries kept at positions 0..index
    QStringList kept;
    for (int i = 0; i < playlist.size(); ++i) {
        if (playlist[i] == path)
            continue;
        kept.append(playlist[i]);
        if (i <= index)
            ++keptUpToIndex;
    }
    if (index >= 0)
        index = keptUpToIndex - 1;
    playlist = kept;
}
