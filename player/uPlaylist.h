#pragma once
// The screensaver's playlist: which pictures of [CATALOG] play, in which order, and
// which file comes next.
#include "engine/uLoadResult.h"

#include <QString>
#include <QStringList>
#include <functional>

// A random integer from 0 up to but not including n (n >= 1).
using TRandomBelow = std::function<int(int n)>;
using TFileExists = std::function<bool(const QString &path)>;

inline const QString kNoFile = QStringLiteral("<NOFILE>");

// 'catalogLines' are the "path=value" lines of [CATALOG] in file order; every entry
// whose value is not "0" plays. With 'random' on and 'sequential' off the order is
// shuffled: positions are drawn at random and each entry is taken the first time it
// is drawn. A path listed more than once (the very same text; paths differing in
// letter case are different files) is taken once, so the shuffle always ends. When
// the draws never reach some path, it follows the drawn ones in listed order.
// Runs in time linear in the length of the list, apart from the draws.
QStringList BuildPlaylist(const QStringList &catalogLines, bool random, bool sequential,
                          const TRandomBelow &randomBelow);

// Advances 'index' (-1 before the first picture; wraps to 0 past the end) to the next
// entry whose file exists, stopping at the last entry without wrapping, so the last
// entry is returned even when its file is missing. An empty playlist gives kNoFile.
QString NextPictureFile(const QStringList &playlist, int &index, const TFileExists &exists);

// Whether a picture that failed to load with 'result' leaves [CATALOG] for good.
// Only a damaged file does; a missing file (perhaps on a disk that is not plugged
// in), one that could not be read, a picture too large for the programs and one that
// met a lack of memory stay listed (they may play on another machine or another
// day) and are skipped for this run.
bool DropsCatalogEntry(TLoadResult result);

// Takes every entry equal to 'path' out of this run's playlist; 'index' moves with
// the entries so that NextPictureFile goes on with the entry that followed.
void SkipForThisRun(QStringList &playlist, int &index, const QString &path);
