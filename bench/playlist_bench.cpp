// The screensaver's playlist: shuffling [CATALOG] lines with the program's random
// generator, without and with repeated paths.
#include "engine/uRandom.h"
#include "player/uPlaylist.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

void BM_BuildPlaylist(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const bool repeats = state.range(1) != 0;
    QStringList catalog;
    catalog.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        // With repeats every fourth line lists the path of an earlier one again.
        const int path = repeats && i % 4 == 3 ? i / 2 : i;
        catalog << QStringLiteral("/home/user/Pictures/Living pictures/picture %1.kvp=").arg(path);
    }
    SetRandSeed(20240601u);
    for (auto _ : state) {
        const QStringList playlist = BuildPlaylist(catalog, true, false, [](int n) { return Random(n); });
        benchmark::DoNotOptimize(playlist.size());
    }
}

} // namespace

// entries, repeats
BENCHMARK(BM_BuildPlaylist)->Args({20000, 0})->Args({20000, 1})->ArgNames({"entries", "repeats"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
