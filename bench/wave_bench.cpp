// Frame rendering of the ripple generator against a plain memcpy of one frame
// (the baseline the figures are read against), at 1920x1080 and 3840x2160:
//   A: one area over the lower half, no distortion;
//   B: four areas with distortion 10, perspective and reflection;
//   C: A with 1000 snow flakes;
//   D: the lower half in runs of 24 columns with gaps of 8 (a speckled water
//      area, as sunlit water is often painted), distortion 4;
//   E: A as the samples' lakes are set: distortion 4, perspective;
//   APlain: A rendered by the plain per-pixel renderer;
//   Sample/NAME: a built sample (<build>/samples) on the shows' path;
//   *Shown: the same scenes on the path the shows run (KVScr, KVCSaver): a frame
//     budget of 32 ms, so frames render on the calling thread while they fit.
// Every frame case gives vs_copy: its median frame over the median copy of the
// frame's bytes, a copy timed right after each frame (copy_ms); the shows' goal
// is at most 1.3.
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

enum class Scene { A, B, C, D, E };

std::unique_ptr<TProject> makeProject(int w, int h, Scene scene)
{
    auto p = std::make_unique<TProject>();
    p->Picture = QImage(w, h, QImage::Format_RGB32);
    p->Mask = QImage(w, h, QImage::Format_RGB32);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
        auto *pic = reinterpret_cast<uint32_t *>(p->Picture.scanLine(y));
        auto *mask = reinterpret_cast<uint32_t *>(p->Mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            pic[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
            int area = 0;
            if (y >= h / 2)
                area = scene == Scene::B ? 1 + x * 4 / w : 1;
            if (scene == Scene::D && x % 32 >= 24)
                area = 0;
            mask[x] = 0xFF000000u | (area ? MaskColors[static_cast<size_t>(area - 1)] : 0u);
        }
    }
    for (TWaveParam &wp : p->WaveParams) {
        wp.Amplitude = 10;
        wp.Frequency = 12;
        wp.Speed = 5;
        wp.Direction = 0;
        wp.Vertical = 1;
        wp.Horizontal = 1;
        wp.Ripple = 360;
        if (scene == Scene::B) {
            wp.Distortion = 10;
            wp.Perspective = 1;
            wp.Reflection = 1;
        }
    }
    if (scene == Scene::D)
        p->WaveParams[0].Distortion = 4;
    if (scene == Scene::E) {
        p->WaveParams[0].Distortion = 4;
        p->WaveParams[0].Perspective = 1;
    }
    if (scene == Scene::C)
        p->Weather = TWeatherParam{1, 1000, 2, 70, 10, 0};
    return p;
}

void BM_MemcpyFrame(benchmark::State &state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1)) * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Renders the benchmark's frames and sets its counters: bands, and vs_copy, the
// median frame's time over the median time of a copy of the frame's bytes
// (copy_ms). A copy is timed right after each frame, outside the benchmark's own
// time: the machine's memory speed moves by half from one moment to the next, and
// so paired, the frame and its copy meet the same.
void renderFrames(benchmark::State &state, TWaveGenerator &gen)
{
    gen.NextFrame();
    QImage copy(gen.GetOutput().size(), gen.GetOutput().format());
    copy.fill(0); // its pages are there before the first copy is timed
    std::vector<double> frameMs, copyMs;
    for (auto _ : state) {
        const double t0 = kvbench::nowMs();
        gen.NextFrame();
        benchmark::DoNotOptimize(gen.GetOutput().constBits());
        frameMs.push_back(kvbench::nowMs() - t0);
        state.PauseTiming();
        const double c0 = kvbench::nowMs();
        const QImage &output = gen.GetOutput();
        std::memcpy(copy.bits(), output.constBits(), size_t(output.sizeInBytes()));
        benchmark::ClobberMemory();
        copyMs.push_back(kvbench::nowMs() - c0);
        state.ResumeTiming();
    }
    state.counters["bands"] = gen.LastRenderBands();
    const double copyMedian = kvbench::median(copyMs);
    state.counters["copy_ms"] = copyMedian;
    state.counters["vs_copy"] = copyMedian > 0 ? kvbench::median(frameMs) / copyMedian : 0;
}

void runFrames(benchmark::State &state, Scene scene, bool plain, int budgetMs = 0)
{
    auto project = makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), scene);
    TWaveGenerator gen;
    gen.UseReferenceRenderer = plain;
    gen.FrameBudgetMs = budgetMs;
    gen.SetProject(project.get());
    gen.Prepare();
    gen.SetWeather(project->Weather.Kind > 0);
    renderFrames(state, gen);
}

void BM_NextFrameA(benchmark::State &state) { runFrames(state, Scene::A, false); }
void BM_NextFrameB(benchmark::State &state) { runFrames(state, Scene::B, false); }
void BM_NextFrameC(benchmark::State &state) { runFrames(state, Scene::C, false); }
void BM_NextFrameD(benchmark::State &state) { runFrames(state, Scene::D, false); }
void BM_NextFrameAPlain(benchmark::State &state) { runFrames(state, Scene::A, true); }
void BM_NextFrameAShown(benchmark::State &state) { runFrames(state, Scene::A, false, 32); }
void BM_NextFrameBShown(benchmark::State &state) { runFrames(state, Scene::B, false, 32); }
void BM_NextFrameCShown(benchmark::State &state) { runFrames(state, Scene::C, false, 32); }
void BM_NextFrameDShown(benchmark::State &state) { runFrames(state, Scene::D, false, 32); }
void BM_NextFrameEShown(benchmark::State &state) { runFrames(state, Scene::E, false, 32); }

// A built sample's frames as KVScr renders them (its own size, frame budget 32 ms).
void BM_Sample(benchmark::State &state, const char *name)
{
    const QString path = kvbench::sampleProject(QString::fromLatin1(name));
    TProject project;
    if (!QFile::exists(path) || !project.LoadFromFile(path)) {
        state.SkipWithError("the samples are not built (<build>/samples)");
        return;
    }
    TWaveGenerator gen;
    gen.FrameBudgetMs = 32;
    gen.SetProject(&project);
    gen.Prepare();
    gen.SetWeather(project.Weather.Kind > 0);
    renderFrames(state, gen);
    state.counters["pixels"] = double(project.Picture.width()) * project.Picture.height();
}

#define KV_FRAME_SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK(BM_MemcpyFrame) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameA) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameB) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameC) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameD) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameAPlain) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameAShown) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameBShown) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameCShown) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameDShown) KV_FRAME_SIZES;
BENCHMARK(BM_NextFrameEShown) KV_FRAME_SIZES;

#define KV_SAMPLE(name) BENCHMARK_CAPTURE(BM_Sample, name, #name)->Unit(benchmark::kMillisecond)->UseRealTime()
KV_EACH_SAMPLE(KV_SAMPLE);
#undef KV_SAMPLE

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the samples' folder is found from the program's
    return kvbench::runBenchmarks(argc, argv);
}
