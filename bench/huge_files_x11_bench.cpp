// A project file of 2 GiB (sparse: it takes no room) whose title length claims
// nearly all of it, as a damaged or hostile file may. Goal: it is passed over
// within a second and costs the show under 300 MB.
//
// BM_LoadHugeTitle: the reader's answer to it in this process (milliseconds per
// load; peak_growth_MB, how far this process's peak memory grew).
// BM_KVScrHugeTitle: KVScr's show with that file first in its playlist and a small
// project behind it: time from the process start to the first frame, which is the
// small project's, and the show's peak memory then.
#include "engine/uKVProject.h"

#include "bench/BenchSupport.h"
#include "bench/ShowProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

using namespace kvbench;

// A small project, and beside it the huge one made from it: its title length set
// to 2^31 - 1 and the file extended, unwritten, to hold that many bytes.
struct HugeTitleFiles {
    SuiteFolders folders;
    QString small = folders.filePath("small.kvp");
    QString huge = folders.filePath("huge.kvp");

    bool make()
    {
        TProject p;
        fillSea(p, false);
        p.SaveToFile(small);
        QFile in(small);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = in.readAll();
        qToLittleEndian<int32_t>(INT32_MAX, bytes.data() + 8);
        QFile out(huge);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
               out.resize(12 + qint64(INT32_MAX) + bytes.size());
    }
};

void BM_LoadHugeTitle(benchmark::State &state)
{
    HugeTitleFiles files;
    if (!files.make()) {
        state.SkipWithError("cannot write the project files");
        return;
    }
    const long long peakBefore = peakKb(QStringLiteral("self"));
    for (auto _ : state) {
        TProject p;
        if (p.TryLoadFromFile(files.huge).ok()) {
            state.SkipWithError("the huge file was loaded");
            return;
        }
    }
    state.counters["peak_growth_MB"] = double(peakKb(QStringLiteral("self")) - peakBefore) / 1024.0;
}
BENCHMARK(BM_LoadHugeTitle)->Unit(benchmark::kMillisecond);

void BM_KVScrHugeTitle(benchmark::State &state)
{
    if (!hasDisplay(state))
        return;
    HugeTitleFiles files;
    if (!files.make()) {
        state.SkipWithError("cannot write the project files");
        return;
    }
    // Written before every run: the show drops the damaged file from its playlist.
    const QByteArray settings = ("[CATALOG]\r\n" + files.huge + "=\r\n" + files.small +
                                 "=\r\n[CONFIG]\r\nRANDOM=0\r\nTRANSITION EFFECT=0\r\nMUSIC=0\r\nSOUND=0\r\n")
                                    .toUtf8();
    QProcessEnvironment env = files.folders.environment();
    env.insert("KV_REPORT_FRAMES", "1");

    double firstMs = 0;
    long long peak = 0;
    for (auto _ : state) {
        QFile ini(files.folders.filePath("Windows/Kelvara.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size()) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
        ini.close();
        QProcess show;
        QElapsedTimer t;
        if (!startShow(show, builtProgram(QStringLiteral("KVScr")), {QStringLiteral("/s")}, env, t)) {
            state.SkipWithError("KVScr did not start");
            return;
        }
        const bool shown = waitFirstFrame(show, t, 60000, 5, firstMs);
        state.SetIterationTime(firstMs / 1000.0);
        peak = peakKb(show.processId());
        stopShow(show);
        if (!shown) {
            state.SkipWithError("no first frame");
            return;
        }
    }
    state.counters["first_frame_ms"] = firstMs;
    state.counters["peak_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_KVScrHugeTitle)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
