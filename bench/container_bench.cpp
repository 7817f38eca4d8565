// How long an engine takes to find and unpack the data appended to its own file,
// and a build or export to write it.
#include "engine/uProjectExtractor.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Each benchmark makes its own Files object before its loop: a host file, a payload file and a
// third file that AppendFiles joins from them, in a temporary folder that goes with the object.
// The loops then search the joined file, write it again or unpack it, so making the inputs is not
// timed.
struct Files {
    QTemporaryDir dir;
    QString host, payload, built;

    explicit Files(qint64 hostSize, qint64 payloadSize)
    {
        host = dir.filePath(QStringLiteral("engine.dat"));
        payload = dir.filePath(QStringLiteral("payload.bin"));
        built = dir.filePath(QStringLiteral("built.scr"));
        write(host, hostSize, 3);
        write(payload, payloadSize, 5);
        AppendFiles(host, built, {payload});
    }
    static void write(const QString &path, qint64 size, int seed)
    {
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        // The i / 509 term shifts the pattern by one every 509 bytes; without it the bytes would
        // repeat every 256. With seed 3, byte 509 is (1527 + 1) & 0xFF = 248.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * seed + i / 509) & 0xFF);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
};

void BM_FindMarker(benchmark::State &state)
{
    Files files(state.range(0), 1000);
    for (auto _ : state) {
        qint64 offset = 0;
        int32_t count = 0;
        benchmark::DoNotOptimize(FindMarker(files.built, offset, count));
    }
    // Counts the host's size alone; the 1000 bytes of payload are left out.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindMarker)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_AppendFiles(benchmark::State &state)
{
    Files files(state.range(0), state.range(0));
    for (auto _ : state)
        AppendFiles(files.host, files.built, {files.payload});
    // Host and payload have the same size, so an argument of 16 MB counts as 32 MB per iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_AppendFiles)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_ExtractFiles(benchmark::State &state)
{
    Files files(state.range(0), state.range(0));
    const QString out = files.dir.filePath(QStringLiteral("out.bin"));
    for (auto _ : state)
        ExtractFiles(files.built, {out});
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ExtractFiles)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
