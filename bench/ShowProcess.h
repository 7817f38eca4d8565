#pragma once
// A show of the suite as a process of its own under the X server: starting it,
// waiting for the first frame it reports (KV_REPORT_FRAMES=1 makes it write
// "first frame", then "frames <count>" lines), following its frame counts, and
// ending it.
#include "bench/ProcessStats.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace kvbench {

// Starts 'program' with 'args' in 'env', its output read apart from its errors;
// 'clock' starts just before. False when it did not start within 5 s.
inline bool startShow(QProcess &show, const QString &program, const QStringList &args,
                      const QProcessEnvironment &env, QElapsedTimer &clock)
{
    show.setProcessEnvironment(env);
    show.setProcessChannelMode(QProcess::SeparateChannels);
    clock.start();
    show.start(program, args);
    return show.waitForStarted(5000);
}

// Waits, polling every 'stepMs', for the show's first line while it runs and
// until 'limitMs' after 'clock' started; 'endedMs' is when the wait ended. True
// when that line says the first frame is shown.
inline bool waitFirstFrame(QProcess &show, const QElapsedTimer &clock, int limitMs, int stepMs, double &endedMs)
{
    while (!show.canReadLine() && clock.elapsed() < limitMs && show.state() == QProcess::Running)
        show.waitForReadyRead(stepMs);
    endedMs = double(clock.nsecsElapsed()) / 1e6;
    return show.readLine().startsWith("first frame");
}

// Asks the show to end, and ends it when it has not within 5 s.
inline void stopShow(QProcess &show)
{
    show.terminate();
    if (!show.waitForFinished(5000)) {
        show.kill();
        show.waitForFinished();
    }
}

inline void killShow(QProcess &show)
{
    show.kill();
    show.waitForFinished();
}

// The frame counts a show reports: the first and the last, and when (seconds) they came.
struct FrameCounts {
    long long first = -1, last = -1;
    double firstAt = 0, lastAt = 0;

    // Takes a "frames <count>" line; false for any other line.
    bool take(const QByteArray &line, double at)
    {
        if (!line.startsWith("frames "))
            return false;
        const long long n = line.mid(7).trimmed().toLongLong();
        if (first < 0) {
            first = n;
            firstAt = at;
        }
        last = n;
        lastAt = at;
        return true;
    }
    double perSecond() const { return lastAt > firstAt ? double(last - first) / (lastAt - firstAt) : 0; }
};

// What one run of a show measures: the start to its first frame, then over 10 s
// its processor use (fraction of one core) and frames per second, and its peak
// memory.
struct ShowFigures {
    double firstMs = 0, cpu = 0, peakMb = 0, fps = 0;
};

// One run of 'program' /s as a show (one benchmark iteration, timed to its first
// frame); the first frame is waited for up to 20 s, polling every 'stepMs'. False,
// the benchmark skipped, when it did not start ('notStarted' says so) or showed no
// frame.
inline bool measureShow(benchmark::State &state, const QString &program, const QProcessEnvironment &env, int stepMs,
                        const char *notStarted, ShowFigures &out)
{
    QProcess show;
    QElapsedTimer t;
    if (!startShow(show, program, {QStringLiteral("/s")}, env, t)) {
        state.SkipWithError(notStarted);
        return false;
    }
    const bool shown = waitFirstFrame(show, t, 20000, stepMs, out.firstMs);
    state.SetIterationTime(out.firstMs / 1000.0);
    if (!shown) {
        state.SkipWithError("no first frame");
        killShow(show);
        return false;
    }
    const long hz = sysconf(_SC_CLK_TCK);
    const long long c0 = cpuTicks(show.processId());
    QElapsedTimer span;
    span.start();
    FrameCounts frames;
    while (span.elapsed() < 10000) {
        show.waitForReadyRead(50);
        while (show.canReadLine())
            frames.take(show.readLine(), double(span.nsecsElapsed()) / 1e9);
    }
    const long long c1 = cpuTicks(show.processId());
    out.cpu = double(c1 - c0) / double(hz) / (double(span.nsecsElapsed()) / 1e9);
    out.fps = frames.perSecond();
    out.peakMb = double(peakKb(show.processId())) / 1024.0;
    stopShow(show);
    return true;
}

inline void reportShow(benchmark::State &state, const ShowFigures &f)
{
    state.counters["first_frame_ms"] = f.firstMs;
    state.counters["cpu_of_one_core"] = f.cpu;
    state.counters["peak_MB"] = f.peakMb;
    state.counters["frames_per_s"] = f.fps;
}

} // namespace kvbench
