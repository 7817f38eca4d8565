// Speed of the picture work done before a show and per exported frame.
#include "engine/uFileIO.h"
#include "engine/uResample.h"
#include "engine/uWaveUtil.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// Computes each pixel from its position alone, so every run gets the same input; & 255 wraps a
// channel every 256 pixels, so x = 300 gives red 44.
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    return img;
}

void BM_ResampleUp(benchmark::State &state)
{
    const QImage src = picture(800, 600);
    // The axes scale differently: 1920 / 800 = 2.4 across, 1080 / 600 = 1.8 down.
    QImage dst(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        ResampleBitmap(src, dst);
        // constBits reads without detaching, so no image copy is timed.
        benchmark::DoNotOptimize(dst.constBits());
    }
    // Counts target pixels, 2,073,600 per pass, so the rate reads as output pixels per second.
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ResampleUp)->Unit(benchmark::kMillisecond);

void BM_ResampleDown(benchmark::State &state)
{
    const QImage src = picture(1920, 1080);
    QImage dst(320, 240, QImage::Format_RGB32);
    for (auto _ : state) {
        ResampleBitmap(src, dst);
        benchmark::DoNotOptimize(dst.constBits());
    }
}
BENCHMARK(BM_ResampleDown)->Unit(benchmark::kMillisecond);

void BM_MaskRoundTrip(benchmark::State &state)
{
    QImage mask(1920, 1080, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    // Rows 0 to 699 stay black; below, yellow and blue alternate every 200 pixels, the last stripe
    // (x from 1800) being 120 wide.
    for (int y = 700; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            mask.setPixel(x, y, (x / 200) % 2 ? 0xFF0000FFu : 0xFFFFFF00u);
    for (auto _ : state) {
        // Made anew so no pass starts with the previous result.
        QImage out;
        DecodeMaskRuns(EncodeMaskRuns(mask), out);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_MaskRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
