// One tick of the settings window's small animated preview: the next frame of a
// project and its stretch into the 191 x 143 preview image, at 1920x1080, 3840x2160
// and a 24-megapixel picture (6000x4000).
//
// BM_SmallPreviewTick runs it as the window does: the project shrunk once for the
// preview when it starts (ShrinkProjectForView), then every tick on the small
// picture. Its counter core_share is the part of one core the preview uses at one
// tick per 32 ms (goal: at most 0.30 whatever the picture's size).
// BM_FullSizePreviewTick animates the full picture and stretches each frame, the
// way the preview once did, for comparison.
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "player/uScrConfig.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessStats.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void makeProject(TProject &p, int w, int h)
{
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(p.Picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = qRgb((x / 8 + int(seed >> 27)) & 255, (y / 5) & 255, ((x + y) / 11) & 255) & 0xFFFFFF;
        }
    }
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(0x00FFFFFF);
    QPainter(&p.Mask).fillRect(0, h * 2 / 3, w, h - h * 2 / 3, QColor(0, 0, 255));
    for (auto &wp : p.WaveParams)
        wp.Ripple = 360;
    p.WaveParams[0].Amplitude = 6;
    p.WaveParams[0].Frequency = 12;
    p.WaveParams[0].Speed = 30;
    p.WaveParams[0].Horizontal = 1;
    p.WaveParams[0].Vertical = 1;
    p.Loaded = true;
}

constexpr double kTickMs = 32.0;

void previewTicks(benchmark::State &state, bool shrink)
{
    TProject project;
    makeProject(project, int(state.range(0)), int(state.range(1)));
    if (shrink)
        ShrinkProjectForView(project, kConfigPreviewWidth, kConfigPreviewHeight);
    TWaveGenerator generator;
    generator.SetProject(&project);
    generator.SetWeather(false);
    generator.Prepare();
    const double cpuStart = kvbench::cpuSeconds();
    for (auto _ : state) {
        generator.NextFrame();
        QImage shown = generator.GetOutput().scaled(kConfigPreviewWidth, kConfigPreviewHeight, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
    // Processor seconds of all threads per tick over the seconds between ticks:
    // the share of one core.
    const double cpu = kvbench::cpuSeconds() - cpuStart;
    state.counters["core_share"] = cpu / double(state.iterations()) / (kTickMs / 1000.0);
}

void BM_SmallPreviewTick(benchmark::State &state)
{
    previewTicks(state, true);
}

void BM_FullSizePreviewTick(benchmark::State &state)
{
    previewTicks(state, false);
}

BENCHMARK(BM_SmallPreviewTick)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FullSizePreviewTick)
    ->Args({1920, 1080})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
