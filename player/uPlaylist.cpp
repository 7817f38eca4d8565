#include "player/uPlaylist.h"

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

    // How many entries the shuffled list can hold: duplicates once. Paths compare
    // exactly: file names are case-sensitive here.
    QStringList distinct;
    for (const QString &p : playlist)
        if (!distinct.contains(p))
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
        if (!shuffled.contains(entry))
            shuffled.append(entry);
    }
    for (const QString &p : distinct)
        if (!shuffled.contains(p))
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
