// Writing animated GIFs: the frames of one turn of a sample's water (water speed 20:
// 18 frames) at 240x180, 640x480 and 1024x768, against ffmpeg making a GIF of the
// same frames from a raw file in the same run with its palettegen and paletteuse
// filters at their defaults (the ffmpeg figures are wall time, starting the program
// included):
//   OurGif     palette, mapping, cropping and writing (GifAnimation)
//   FfmpegGif  ffmpeg -i raw -filter_complex split, palettegen, paletteuse
// Counters: psnr_db, both files decoded the same way (giflib, composited) against
// the source frames; bytes of the file. Goals: our PSNR no lower than ffmpeg's, our
// time no longer than ffmpeg's. Needs the built samples (<build>/samples/Files) and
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
#include <benchmark/benchmark.h>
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

void report(benchmark::State &state, const QString &file, const std::vector<QImage> &fs)
{
    state.counters["bytes"] = double(QFileInfo(file).size());
    const kvtest::GifRead gif = kvtest::readGif(file);
    if (!gif.ok || gif.frames.size() != fs.size()) {
        state.counters["frames_read"] = double(gif.frames.size());
        return;
    }
    double sum = 0;
    for (size_t i = 0; i < fs.size(); ++i)
        sum += kvtest::psnr(fs[i], gif.frames[i].shown);
    state.counters["psnr_db"] = sum / double(fs.size());
}

void BM_OurGif(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString file = scratch().filePath(QStringLiteral("ours.gif"));
    for (auto _ : state) {
        kv::GifAnimation gif(file, w, h);
        // Every frame plain (a closing transparent frame would not compare with
        // the source frames one for one).
        for (const QImage &img : fs)
            gif.addFrame(img, 10, false);
        gif.commit();
    }
    report(state, file, fs);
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
    if (!kvbench::timeFfmpeg(state, args))
        return;
    report(state, file, fs);
}

#define SIZES Args({240, 180})->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_OurGif)->SIZES;
BENCHMARK(BM_FfmpegGif)->SIZES;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
