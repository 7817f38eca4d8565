#pragma once
// Driving programs under the private X server of the servers-labelled tests: waiting
// for a condition while the test's own event loop runs, and the xdotool command.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

namespace kvtest {

// Sanitizer builds: the programs a test starts read their leak suppressions (buffers
// the desktop libraries never free are not ours) from 'relative' next to 'testFile'
// (the test's __FILE__), unless the environment already names its own.
inline void useLeakSuppressions(const char *testFile, const char *relative = "lsan.supp")
{
    if (qEnvironmentVariableIsEmpty("LSAN_OPTIONS"))
        qputenv("LSAN_OPTIONS", "suppressions=" +
                                    QFile::encodeName(QFileInfo(QString::fromUtf8(testFile)).absolutePath()) + '/' +
                                    relative);
}

// Polls 'cond' every 'step' ms (the event loop runs in between) until it holds or
// 'ms' have passed; the last answer of 'cond'.
inline bool waitFor(const std::function<bool()> &cond, int ms, int step = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond())
            return true;
        QTest::qWait(step);
    }
    return cond();
}

// Runs xdotool with 'args' and gives its output, trimmed.
inline QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The visible windows whose name matches 'pattern' (a regular expression), in
// xdotool's order; with 'pid' > 0 only that process's windows.
inline QStringList visibleWindows(const QString &pattern, qint64 pid = 0)
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible")};
    if (pid > 0)
        args << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << pattern;
    const QString out = xdotool(args);
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

// Where the X server has the window 'window' (an xdotool window id), as xdotool
// reports it; an empty rectangle when it does not know the window.
inline QRect windowGeometry(const QString &window)
{
    int x = 0, y = 0, w = 0, h = 0;
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString &line : out.split(u'\n')) {
        const QStringList pair = line.split(u'=');
        if (pair.size() != 2)
            continue;
        const int v = pair[1].toInt();
        if (pair[0] == QLatin1String("X"))
            x = v;
        else if (pair[0] == QLatin1String("Y"))
            y = v;
        else if (pair[0] == QLatin1String("WIDTH"))
            w = v;
        else if (pair[0] == QLatin1String("HEIGHT"))
            h = v;
    }
    return QRect(x, y, w, h);
}

} // namespace kvtest
