#pragma once
// Processor time and peak memory of a process, as the benchmarks report them.
#include <QFile>
#include <QList>
#include <QString>
#include <sys/resource.h>

namespace kvbench {

// Processor ticks (user and system) in the text of a /proc stat file (of a process
// or of one of its threads).
inline long long statTicks(const QByteArray &s)
{
    // Fields after the command name start at field 3 (state): utime is 14, stime 15.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Processor ticks (user and system) that process 'pid' used so far; -1 when gone.
inline long long cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return statTicks(f.readAll());
}

// Peak resident memory of process 'pid' ("self" for this one) in kilobytes; -1 when gone.
inline long long peakKb(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline long long peakKb(qint64 pid)
{
    return peakKb(QString::number(pid));
}

// Processor seconds (user and system) this process used so far.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace kvbench
