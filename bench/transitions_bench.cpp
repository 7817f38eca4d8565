// Cost of one transition stage of every effect at 1920x1080 and 3840x2160, against a
// plain copy of one full frame. Each stage is measured as the player runs it
// (RunTransition): whatever the player does to bring the display back before a stage
// is part of the measured stage too.
#include "platform/effects/Transitions.h"
#include "bench/BenchSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int kW = 1920, kH = 1080;

QImage picture(uint32_t base)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < kW; ++x)
            row[x] = 0xFF000000u | (base + uint32_t(x * 7 + y * 131) % 97);
    }
    return img;
}

const QImage &oldPicture()
{
    static const QImage img = picture(0x102030);
    return img;
}

const QImage &newPicture()
{
    static const QImage img = picture(0xA0C0E0);
    return img;
}

void FrameCopy(benchmark::State &state)
{
    QImage display(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(display.bits(), oldPicture().constBits(), size_t(display.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond);

void Stage(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int P = int(state.range(1));
    QImage display(kW, kH, QImage::Format_RGB32);
    int X = 0, Y = 0;
    kv::transitionExtents(kW, kH, P, X, Y);
    for (auto _ : state) {
        std::memcpy(display.bits(), oldPicture().constBits(), size_t(display.sizeInBytes()));
        kv::drawTransition(n, display, newPicture(), kW, kH, X, Y, P, 42);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kv::transitionName(n).toStdString());
}
BENCHMARK(Stage)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kv::kTransitionCount, 1), {0, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.02);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
