#pragma once
// Test tools for sound code: wave files written by the tests themselves, and a
// recorder of what went out to the private audio server's null sink.
#include "tests/support/WaveFiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace kvtest {

// Writes a 16-bit PCM wave file holding a sine tone.
inline void writeSineWave(const QString &path, double hz, int ms, int rate = 44100, int channels = 1,
                          double amplitude = 0.5)
{
    const int frames = rate * ms / 1000;
    QByteArray pcm;
    pcm.resize(qsizetype(frames) * channels * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            qToLittleEndian<qint16>(v, pcm.data() + (qsizetype(i) * channels + c) * 2);
    }
    const QByteArray h = wavHeader(rate, channels, quint32(pcm.size()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(h + pcm) != h.size() + pcm.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Runs the event loop for about 'ms' milliseconds, or until 'done' holds.
inline void pump(int ms, const std::function<bool()> &done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done && done())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// What a stretch of recorded audio held.
struct Burst {
    int startMs = -1;     // first loud sample, from the start of the recording
    int lengthMs = 0;     // from the first to the last loud sample
    double peak = 0;      // largest absolute sample, 0..1
    double hz = 0;        // tone frequency estimated from zero crossings of the loud part
};

// Records the null sink's monitor (mono 16-bit, 48 kHz) with parec.
class SinkRecorder {
public:
    static constexpr int kRate = 48000;

    // False when the recorder could not start (no parec, no monitor).
    bool start()
    {
        const QString monitor = qEnvironmentVariable("KV_PULSE_MONITOR");
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (monitor.isEmpty() || parec.isEmpty())
            return false;
        m_proc.setProgram(parec);
        m_proc.setArguments({QStringLiteral("-d"), monitor, QStringLiteral("--raw"),
                             QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                             QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        m_proc.start();
        if (!m_proc.waitForStarted(3000))
            return false;
        // Wait until the server lists the recording stream.
        const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        if (pactl.isEmpty())
            return false;
        auto run = [&](const QStringList &args) {
            QProcess p;
            p.start(pactl, args);
            p.waitForFinished(3000);
            return p.readAllStandardOutput();
        };
        QElapsedTimer t;
        t.start();
        while (run({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                   .trimmed()
                   .isEmpty()) {
            if (t.elapsed() > 3000 || m_proc.state() != QProcess::Running)
                return false;
            QThread::msleep(10);
        }
        // An idle null sink delivers its first block only after its long idle
        // latency; suspending and resuming it makes it run at the recorder's
        // short latency at once.
        QString sink = monitor;
        sink.chop(int(sizeof(".monitor")) - 1);
        run({QStringLiteral("suspend-sink"), sink, QStringLiteral("1")});
        run({QStringLiteral("suspend-sink"), sink, QStringLiteral("0")});
        while (m_data.isEmpty() && t.elapsed() < 3000) {
            m_proc.waitForReadyRead(20);
            m_data += m_proc.readAllStandardOutput();
        }
        m_data.clear();
        return t.elapsed() < 3000;
    }

    // Keeps recording while the event loop runs for 'ms'.
    void record(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_proc.waitForReadyRead(5);
            m_data += m_proc.readAllStandardOutput();
        }
    }

    // Stops, and returns what the recording held above 'threshold' (0..1).
    Burst stop(double threshold = 0.02)
    {
        m_data += m_proc.readAllStandardOutput();
        m_proc.kill();
        m_proc.waitForFinished(3000);
        return analyse(threshold);
    }

    Burst analyse(double threshold) const
    {
        const qsizetype n = m_data.size() / 2;
        std::vector<qint16> pcm(size_t(n) + 1, 0);
        if (n > 0)
            std::memcpy(pcm.data(), m_data.constData(), size_t(n) * 2);
        qFromLittleEndian<qint16>(pcm.data(), n, pcm.data());
        auto sample = [&](qsizetype i) { return pcm[size_t(i)] / 32768.0; };
        Burst b;
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < n; ++i) {
            const double a = std::abs(sample(i));
            b.peak = std::max(b.peak, a);
            if (a > threshold) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0)
            return b;
        b.startMs = int(first * 1000 / kRate);
        b.lengthMs = int((last - first) * 1000 / kRate);
        int crossings = 0;
        for (qsizetype i = first + 1; i <= last; ++i)
            if ((sample(i - 1) < 0) != (sample(i) < 0))
                ++crossings;
        if (last > first)
            b.hz = crossings / 2.0 / (double(last - first) / kRate);
        return b;
    }

private:
    QProcess m_proc;
    QByteArray m_data;
};

} // namespace kvtest
