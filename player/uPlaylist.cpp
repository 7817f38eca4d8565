#include "player/uPlaylist.h"

#include <QHash>
#include <vector>

QStringList BuildPlaylist(const QStringList &catalogLines, bool random, bool sequential,
                          const TRandomBelow &randomBelow)
{
    QStringList playlist;
    playlist.reserve(catalogLines.size());
    for (const QString &line : catalogLines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (value != QStringLiteral("0"))
            playlist.append(key);
    }
    if (!random || sequential || playlist.size() < 2)
        return playlist;

    const int n = static_cast<int>(playlist.size());
    // Every position names one distinct path; the same path (compared exactly, as
    // file names are) listed twice shares one number, numbered in listed order.
    QHash<QString, int> numberOfPath;
    numberOfPath.reserve(n);
    std::vector<int> pathAt(static_cast<size_t>(n));
    QStringList distinct;
    for (int i = 0; i < n; ++i) {
        const auto it = numberOfPath.constFind(playlist[i]);
        if (it != numberOfPath.cend()) {
            pathAt[static_cast<size_t>(i)] = it.value();
            continue;
        }
        const int number = static_cast<int>(distinct.size());
        numberOfPath.insert(playlist[i], number);
        pathAt[static_cast<size_t>(i)] = number;
        distinct.append(playlist[i]);
    }

    // Positions are drawn at random; each path is taken the first time it is drawn.
    std::vector<bool> taken(static_cast<size_t>(distinct.size()), false);
    QStringList shuffled;
    shuffled.reserve(distinct.size());
    // A generator that never reaches some position cannot stall the start: after
    // plenty of draws the paths not drawn yet follow in their listed order.
    const long long maxDraws = 100LL * n + 1000;
    for (long long draws = 0; shuffled.size() < distinct.size() && draws < maxDraws; ++draws) {
        int i = randomBelow(n);
        if (i < 0 || i >= n)
            i = 0;
        const int number = pathAt[static_cast<size_t>(i)];
        if (!taken[static_cast<size_t>(number)]) {
            taken[static_cast<size_t>(number)] = true;
            shuffled.append(distinct[number]);
        }
    }
    for (qsizetype k = 0; k < distinct.size(); ++k)
        if (!taken[static_cast<size_t>(k)])
            shuffled.append(distinct[k]);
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
    case TLoadResult::Damaged:
        return true;
    case TLoadResult::Ok:
    case TLoadResult::Missing: // perhaps on a disk that is not plugged in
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
