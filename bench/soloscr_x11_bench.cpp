// An exported standalone screensaver on an X display (make bench runs it under a
// private 1920 x 1080 Xvfb): time from the process start to the first painted
// frame (extraction of the project and its two sounds included), processor use of
// the running show (fraction of one core over 10 s) and peak memory, for a
// 1920 x 1080 picture with one water area, without and with snow.
#include "engine/uKVProject.h"
#include "engine/uProjectExport.h"
#include "bench/ProcessStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>
#include <unistd.h>

namespace {

QString soloPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/SoloScr");
}

// A 16-bit mono sine tone as a wave file.
void writeWave(const QString &path, double hz, int ms)
{
    const int rate = 22050, frames = rate * ms / 1000;
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * hz * i / rate)), pcm.data() + i * 2);
    QByteArray h(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
    memcpy(h.data(), "RIFF", 4);
    put32(4, quint32(36 + pcm.size()));
    memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(h.data() + 36, "data", 4);
    put32(40, quint32(pcm.size()));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(h + pcm);
}

void writeProject(TProject &p, const QString &dir, bool snow)
{
    const int w = 1920, h = 1080, waterTop = 700;
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(p.Picture.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = y < waterTop ? qRgb(30 + 180 * y / waterTop, 90 + (x / 40) % 40, 200 - y / 8) & 0xFFFFFF
                                  : qRgb(20 + (x * 7 + y) % 60, 60 + (y - waterTop) / 4, 150) & 0xFFFFFF;
    }
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(0x00FFFFFF);
    QPainter(&p.Mask).fillRect(0, waterTop, w, h - waterTop, QColor(0, 0, 255));
    for (auto &wp : p.WaveParams)
        wp.Ripple = 360;
    TWaveParam &a = p.WaveParams[0];
    a.Amplitude = 8;
    a.Frequency = 20;
    a.Speed = 30;
    a.Horizontal = 1;
    a.Vertical = 1;
    a.Perspective = 1;
    if (snow) {
        p.Weather.Kind = 1;
        p.Weather.Count = 600;
        p.Weather.Speed = 10;
    }
    p.Title = QStringLiteral("Bench lake");
    // Two sounds: a loop and one every five seconds.
    writeWave(dir + QStringLiteral("/loop.wav"), 330, 2000);
    writeWave(dir + QStringLiteral("/bell.wav"), 880, 300);
    SetSoundFileName(p.Sounds[0], dir + QStringLiteral("/loop.wav"));
    p.Sounds[0].Mode = 0;
    SetSoundFileName(p.Sounds[1], dir + QStringLiteral("/bell.wav"));
    p.Sounds[1].Mode = 2;
    p.Sounds[1].MinDelay = 5;
}

using kvbench::cpuTicks;
using kvbench::peakKb;

void BM_SoloScrShow(benchmark::State &state)
{
    const bool snow = state.range(0) != 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display (make bench, or tests/support/with-servers.sh x11 ...)");
        return;
    }
    if (!QFile::exists(soloPath())) {
        state.SkipWithError("SoloScr is not built");
        return;
    }
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("tmp"));
    qputenv("KV_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
    const QString target = dir.filePath("Lake.scr");
    {
        TProject p;
        writeProject(p, dir.path(), snow);
        SetSoloEngineTemplatePath(soloPath());
        p.BuildExecutable(target, true);
        SetSoloEngineTemplatePath(QString());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_TEMP_DIR", dir.filePath("tmp"));
    env.insert("KV_REPORT_FRAMES", "1");

    double firstMs = 0, cpu = 0, peakMb = 0, fps = 0;
    for (auto _ : state) {
        QProcess show;
        show.setProcessEnvironment(env);
        show.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        show.start(target, {QStringLiteral("/s")});
        if (!show.waitForStarted(5000)) {
            state.SkipWithError("the exported screensaver did not start");
            return;
        }
        while (!show.canReadLine() && t.elapsed() < 20000 && show.state() == QProcess::Running)
            show.waitForReadyRead(5);
        firstMs = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(firstMs / 1000.0);
        if (!show.readLine().startsWith("first frame")) {
            state.SkipWithError("no first frame");
            show.kill();
            show.waitForFinished();
            return;
        }
        const long hz = sysconf(_SC_CLK_TCK);
        const long long c0 = cpuTicks(show.processId());
        QElapsedTimer span;
        span.start();
        long long f0 = -1, f1 = -1;
        double t0 = 0, t1 = 0;
        while (span.elapsed() < 10000) {
            show.waitForReadyRead(50);
            while (show.canReadLine()) {
                const QByteArray line = show.readLine();
                if (!line.startsWith("frames "))
                    continue;
                const long long n = line.mid(7).trimmed().toLongLong();
                const double at = double(span.nsecsElapsed()) / 1e9;
                if (f0 < 0) {
                    f0 = n;
                    t0 = at;
                }
                f1 = n;
                t1 = at;
            }
        }
        const long long c1 = cpuTicks(show.processId());
        cpu = double(c1 - c0) / double(hz) / (double(span.nsecsElapsed()) / 1e9);
        fps = t1 > t0 ? double(f1 - f0) / (t1 - t0) : 0;
        peakMb = double(peakKb(show.processId())) / 1024.0;
        show.terminate();
        if (!show.waitForFinished(5000)) {
            show.kill();
            show.waitForFinished();
        }
    }
    state.counters["first_frame_ms"] = firstMs;
    state.counters["cpu_of_one_core"] = cpu;
    state.counters["peak_MB"] = peakMb;
    state.counters["frames_per_s"] = fps;
}

} // namespace

// snow
BENCHMARK(BM_SoloScrShow)->Arg(0)->Arg(1)->ArgName("snow")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
