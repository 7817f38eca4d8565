// One tick of the settings window's small animated preview: the next frame of a
// project and its stretch into the 191 x 143 preview image. Goal for a 1920x1080
// project: within 16 ms (half the 32 ms frame time); 3840x2160 reported beside it.
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "player/uScrConfig.h"
#include "bench/BenchSupport.h"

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

void BM_SmallPreviewTick(benchmark::State &state)
{
    TProject project;
    makeProject(project, int(state.range(0)), int(state.range(1)));
    TWaveGenerator generator;
    generator.SetProject(&project);
    generator.SetWeather(false);
    generator.Prepare();
    for (auto _ : state) {
        generator.NextFrame();
        QImage shown = generator.GetOutput().scaled(kConfigPreviewWidth, kConfigPreviewHeight, Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_SmallPreviewTick)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
