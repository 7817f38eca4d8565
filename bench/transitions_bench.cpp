// Cost of a transition stage as the show windows draw it (TTransitionStages, the
// code RunTransition runs: each stage over the previous one, with the viewer
// keeping the stage it was shown), at 1920x1080 and 3840x2160, against a plain
// copy of one full frame of the same size.
//
// AllEffects/W/H runs every effect once per iteration (a run of kSummaryStages
// stages after the first) and prints, from each effect's median over the
// iterations:
//   worst_stage_ms  the slowest effect's time a stage (goal at 3840x2160: <= 16)
//   over_16ms       how many effects take over 16 ms a stage
//   median_vs_copy  the median effect's time a stage over a frame copy's time
//                   (goal at 1920x1080: <= 2)
//   frame_copy_ms   a frame copy, measured in the same run
// and, as its label, every effect over 80 % of 16 ms a stage, slowest first
// ("131:15.2ms 19:13.4ms").
// AllEffectsCopyFirst/W/H is the same with the whole old picture copied into the
// display before every stage, the way stages used to be drawn.
// Stage/N/W/H is one effect's run, with its stage_ms and vs_frame_copy.
#include "platform/effects/Transitions.h"
#include "player/uTransitionRun.h"
#include "bench/BenchSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kStages = 20;        // stages after the first in one run of Stage
constexpr int kSummaryStages = 10; // and in one run of the AllEffects benchmarks
constexpr uint32_t kSeed = 42;

QImage picture(int w, int h, uint32_t base)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (base + uint32_t(x * 7 + y * 131) % 97);
    }
    return img;
}

struct Pictures {
    QImage old, next;
};

const Pictures &pictures(int w, int h)
{
    static std::map<std::pair<int, int>, Pictures> cache;
    auto it = cache.find({w, h});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(w, h), Pictures{picture(w, h, 0x102030), picture(w, h, 0xA0C0E0)}).first;
    return it->second;
}

using kvbench::frameCopyMs;
using kvbench::median;
using kvbench::nowMs;

// One run of effect n, 'stages' stages after the first, as the windows draw it;
// returns milliseconds a stage.
double runStages(int n, const Pictures &p, int stages)
{
    const double t0 = nowMs();
    TTransitionStages run(p.old, p.next, n, kSeed);
    QImage shown = run.Draw(0); // the viewer keeps what it shows
    for (int k = 1; k <= stages; ++k)
        shown = run.Draw(kv::transitionStageProgress(k, stages));
    benchmark::DoNotOptimize(shown.constBits());
    return (nowMs() - t0) / (stages + 1);
}

// The same run with the whole old picture copied into the display before every
// stage.
double runCopyFirst(int n, const Pictures &p, int stages)
{
    const double t0 = nowMs();
    QImage display = p.old.copy();
    const int W = p.old.width(), H = p.old.height();
    for (int k = 0; k <= stages; ++k) {
        const int P = k == 0 ? 0 : kv::transitionStageProgress(k, stages);
        if (k > 0)
            std::memcpy(display.bits(), p.old.constBits(), size_t(display.sizeInBytes()));
        int X = 0, Y = 0;
        kv::transitionExtents(W, H, P, X, Y);
        kv::drawTransition(n, display, p.next, W, H, X, Y, P, kSeed);
        benchmark::DoNotOptimize(display.constBits());
    }
    return (nowMs() - t0) / (stages + 1);
}

void FrameCopy(benchmark::State &state)
{
    const Pictures &p = pictures(int(state.range(0)), int(state.range(1)));
    QImage display(p.old.size(), p.old.format());
    for (auto _ : state) {
        std::memcpy(display.bits(), p.old.constBits(), size_t(display.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameCopy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->MinTime(0.2);

void Stage(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Pictures &p = pictures(int(state.range(1)), int(state.range(2)));
    const double copyMs = frameCopyMs(p.old);
    std::vector<double> perStage;
    for (auto _ : state)
        perStage.push_back(runStages(n, p, kStages));
    const double ms = median(perStage);
    state.counters["stage_ms"] = ms;
    state.counters["vs_frame_copy"] = copyMs > 0 ? ms / copyMs : 0;
    state.SetLabel(kv::transitionName(n).toStdString());
}
BENCHMARK(Stage)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kv::kTransitionCount, 1), {1920}, {1080}})
    ->ArgsProduct({benchmark::CreateDenseRange(1, kv::kTransitionCount, 1), {3840}, {2160}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

template <bool CopyFirst>
void allEffects(benchmark::State &state)
{
    const Pictures &p = pictures(int(state.range(0)), int(state.range(1)));
    std::vector<std::vector<double>> perEffect(kv::kTransitionCount + 1);
    std::vector<double> copies;
    for (auto _ : state) {
        copies.push_back(frameCopyMs(p.old));
        for (int n = 1; n <= kv::kTransitionCount; ++n)
            perEffect[size_t(n)].push_back(CopyFirst ? runCopyFirst(n, p, kSummaryStages)
                                                     : runStages(n, p, kSummaryStages));
    }
    const double copyMs = median(copies);
    std::vector<double> ms;
    int worst = 1, over16 = 0;
    for (int n = 1; n <= kv::kTransitionCount; ++n) {
        ms.push_back(median(perEffect[size_t(n)]));
        if (ms.back() > ms[size_t(worst - 1)])
            worst = n;
        over16 += ms.back() > 16.0;
    }
    state.counters["worst_stage_ms"] = ms[size_t(worst - 1)];
    state.counters["worst_effect"] = worst;
    state.counters["over_16ms"] = over16;
    state.counters["frame_copy_ms"] = copyMs;
    state.counters["median_vs_copy"] = copyMs > 0 ? median(ms) / copyMs : 0;
    std::vector<int> slow;
    for (int n = 1; n <= kv::kTransitionCount; ++n)
        if (ms[size_t(n - 1)] > 0.8 * 16.0)
            slow.push_back(n);
    std::sort(slow.begin(), slow.end(), [&](int a, int b) { return ms[size_t(a - 1)] > ms[size_t(b - 1)]; });
    std::string label;
    for (const int n : slow) {
        char one[32];
        std::snprintf(one, sizeof one, "%s%d:%.1fms", label.empty() ? "" : " ", n, ms[size_t(n - 1)]);
        label += one;
    }
    state.SetLabel(label);
}

void AllEffects(benchmark::State &state)
{
    allEffects<false>(state);
}

void AllEffectsCopyFirst(benchmark::State &state)
{
    allEffects<true>(state);
}

BENCHMARK(AllEffects)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllEffectsCopyFirst)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
