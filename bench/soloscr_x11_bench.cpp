// An exported standalone screensaver on an X display (make bench runs it under a
// private 1920 x 1080 Xvfb): time from the process start to the first painted
// frame (extraction of the project and its two sounds included), processor use of
// the running show (fraction of one core over 10 s) and peak memory, for a
// 1920 x 1080 picture with one water area, without and with snow.
#include "engine/uKVProject.h"
#include "engine/uProjectExport.h"
#include "bench/BenchSupport.h"
#include "bench/ShowProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace kvbench;

QString soloPath()
{
    return builtProgram(QStringLiteral("SoloScr"));
}

// A 16-bit mono sine tone as a wave file.
void writeWave(const QString &path, double hz, int ms)
{
    const int rate = 22050, frames = rate * ms / 1000;
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * hz * i / rate)), pcm.data() + i * 2);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(wavHeader(rate, 1, quint32(pcm.size())) + pcm);
}

void writeProject(TProject &p, const QString &dir, bool snow)
{
    fillSea(p, snow);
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

void BM_SoloScrShow(benchmark::State &state)
{
    const bool snow = state.range(0) != 0;
    if (!hasDisplay(state))
        return;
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

    ShowFigures figures;
    for (auto _ : state)
        if (!measureShow(state, target, env, 5, "the exported screensaver did not start", figures))
            return;
    reportShow(state, figures);
}

} // namespace

// snow
BENCHMARK(BM_SoloScrShow)->Arg(0)->Arg(1)->ArgName("snow")->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
