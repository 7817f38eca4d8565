// Writing animated GIFs: the frames of one turn of a sample's water (water speed 20:
// 18 frames) at 240x180, 640x480 and 1024x768, against ffmpeg making a GIF of the
// same frames from a raw file in the same run with its palettegen and paletteuse
// filters at their defaults (the ffmpeg figures are wall time, starting the program
// included):
//   FfmpegGif  ffmpeg -i raw -filter_complex split, palettegen, paletteuse
//   OurGif     palette, mapping, cropping, transparency and writing (GifAnimation)
// Counters: psnr_db, both files decoded the same way (giflib, composited) against
// the source frames; bytes of the file. FfmpegGif runs first, so OurGif also shows
// the comparison with it in the same run: bytes_vs_ffmpeg and time_vs_ffmpeg (ours
// over ffmpeg's, its median so far) and psnr_vs_ffmpeg_db (ours minus ffmpeg's).
// Goals at every size: bytes_vs_ffmpeg at most 1, psnr_vs_ffmpeg_db at least 2,
// time_vs_ffmpeg at most 0.5. Needs the built samples (<build>/samples/Files) and
// ffmpeg on the path.
#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "bench/BenchSupport.h"
#include "platform/media/GifWriter.h"
#include "tests/support/GifFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>

namespace {

using kvbench::scratch;

QString samplePath()
{
    return kvbench::sampleProject(QStringLiteral("waterfallpond"));
}

// One turn at water speed 20 as the studio's export makes it (every area one degree
// per frame at 100 %, the speed percent 2000), each frame resampled to w x h.
const std::vector<QImage> &frames(int w, int h)
{
    static std::map<std::pair<int, int>, std::vector<QImage>> cache;
    auto &out = cache[{w, h}];
    if (!out.empty())
        return out;
    TProject project;
    if (!project.TryLoadFromFile(samplePath()).ok())
        return out;
    for (TWaveParam &wp : project.WaveParams)
        wp.Speed = 1;
    TWaveGenerator g;
    g.SetProject(&project);
    g.SetSpeed(2000);
    g.Prepare();
    g.NextFrame();
    const auto grab = [&] {
        QImage f(w, h, QImage::Format_RGB32);
        ResampleBitmap(g.GetOutput(), f);
        out.push_back(f);
    };
    for (;;) {
        grab();
        const int before = g.PhaseAngle;
        g.NextFrame();
        if (g.PhaseAngle < before)
            break;
    }
    grab();
    g.SetProject(nullptr);
    return out;
}

struct Outcome {
    double bytes = 0;
    double psnr = 0; // 0: the file could not be read back
};

Outcome report(benchmark::State &state, const QString &file, const std::vector<QImage> &fs)
{
    Outcome out;
    out.bytes = double(QFileInfo(file).size());
    state.counters["bytes"] = out.bytes;
    const kvtest::GifRead gif = kvtest::readGif(file);
    if (!gif.ok || gif.frames.size() != fs.size()) {
        state.counters["frames_read"] = double(gif.frames.size());
        return out;
    }
    double sum = 0;
    for (size_t i = 0; i < fs.size(); ++i)
        sum += kvtest::psnr(fs[i], gif.frames[i].shown);
    out.psnr = sum / double(fs.size());
    state.counters["psnr_db"] = out.psnr;
    return out;
}

// ffmpeg's figures at each size in this run: its outcome and the seconds of each
// of its runs.
struct FfmpegRun {
    Outcome outcome;
    std::vector<double> seconds;
};
std::map<std::pair<int, int>, FfmpegRun> &ffmpegRuns()
{
    static std::map<std::pair<int, int>, FfmpegRun> runs;
    return runs;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FfmpegGif(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString raw = scratch().filePath(QStringLiteral("frames.bgra"));
    kvbench::writeFile(raw, kvbench::rawFrames(fs, 4));
    const QString file = scratch().filePath(QStringLiteral("ffmpeg.gif"));
    const QStringList args =
        kvbench::ffmpegRawInput(QStringLiteral("bgra"), w, h, 10, raw) +
        QStringList{"-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", file};
    const auto start = std::chrono::steady_clock::now();
    if (!kvbench::timeFfmpeg(state, args))
        return;
    FfmpegRun &run = ffmpegRuns()[{w, h}];
    run.seconds.push_back(secondsSince(start) / double(state.iterations()));
    run.outcome = report(state, file, fs);
}

void BM_OurGif(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString file = scratch().filePath(QStringLiteral("ours.gif"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        kv::GifAnimation gif(file, w, h);
        // Every frame plain (a closing transparent frame would not compare with
        // the source frames one for one).
        for (const QImage &img : fs)
            gif.addFrame(img, 10, false);
        gif.commit();
    }
    const double seconds = secondsSince(start) / double(state.iterations());
    const Outcome ours = report(state, file, fs);
    const auto it = ffmpegRuns().find({w, h});
    if (it == ffmpegRuns().end() || it->second.outcome.bytes <= 0)
        return; // ffmpeg did not run at this size
    const FfmpegRun &ffmpeg = it->second;
    std::vector<double> times = ffmpeg.seconds;
    std::nth_element(times.begin(), times.begin() + ptrdiff_t(times.size() / 2), times.end());
    state.counters["bytes_vs_ffmpeg"] = ours.bytes / ffmpeg.outcome.bytes;
    state.counters["time_vs_ffmpeg"] = seconds / times[times.size() / 2];
    if (ours.psnr > 0 && ffmpeg.outcome.psnr > 0)
        state.counters["psnr_vs_ffmpeg_db"] = ours.psnr - ffmpeg.outcome.psnr;
}

#define SIZES Args({240, 180})->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_FfmpegGif)->SIZES;
BENCHMARK(BM_OurGif)->SIZES;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
