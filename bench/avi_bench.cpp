// Writing videos: 60 frames of a sample project (its animation, resampled) at
// 320x240, 640x480 and 800x600, against ffmpeg encoding the same frames from a raw
// file in the same run (the ffmpeg figures include starting the program):
//   OurRaw/FfmpegRaw       uncompressed ('DIB ' / -c:v rawvideo)
//   OurMjpeg/FfmpegMjpeg   Motion JPEG (ours at JPEG quality 90 / -c:v mjpeg -q:v 3);
//                          counters: bytes per frame and PSNR of ffmpeg's decoding
//   ExportStep             one step of the export at 800x600 Motion JPEG (next frame,
//                          resample, write; goal: 30 frames/s or more)
// Goals: ours no slower than ffmpeg per codec. Needs the built samples
// (<build>/samples/Files) and ffmpeg on the path.
#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "bench/BenchSupport.h"
#include "platform/media/AviWriter.h"
#include "platform/media/VideoEncoder.h"
#include "studio/AVICompression.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {

constexpr int kFrames = 60;

using kvbench::scratch;

QString samplePath()
{
    return kvbench::sampleProject(QStringLiteral("waterfallpond"));
}

struct Sample {
    TProject project;
    TWaveGenerator generator;
    bool ok = false;
    Sample()
    {
        ok = project.TryLoadFromFile(samplePath()).ok();
        if (ok) {
            generator.SetProject(&project);
            generator.Prepare();
        }
    }
};

Sample &sample()
{
    static Sample s;
    return s;
}

// The sample's frames at one size (made once per size).
const std::vector<QImage> &frames(int w, int h)
{
    static std::map<std::pair<int, int>, std::vector<QImage>> cache;
    auto &out = cache[{w, h}];
    if (out.empty() && sample().ok) {
        for (int i = 0; i < kFrames; ++i) {
            QImage f(w, h, QImage::Format_RGB32);
            ResampleBitmap(sample().generator.GetOutput(), f);
            sample().generator.NextFrame();
            out.push_back(f);
        }
    }
    return out;
}

QByteArray bgr(const std::vector<QImage> &fs)
{
    return kvbench::rawFrames(fs, 3);
}

QByteArray decode(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

double psnr(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / std::max(sum, 1e-9));
}

void report(benchmark::State &state, const QString &file, const std::vector<QImage> &fs, bool withPsnr)
{
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["bytes_per_frame"] = double(QFileInfo(file).size()) / kFrames;
    if (withPsnr)
        state.counters["psnr_db"] = psnr(decode(file), bgr(fs));
}

void ours(benchmark::State &state, uint32_t codec)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString file = scratch().filePath(QStringLiteral("ours.avi"));
    auto enc = kv::makeVideoEncoder(codec, 9000);
    QByteArray data;
    for (auto _ : state) {
        kv::AviWriter writer;
        kv::AviStreamFormat f;
        f.width = w;
        f.height = h;
        f.rate = 30;
        f.handler = enc->handler();
        f.compression = enc->compression();
        f.compressed = enc->compressed();
        writer.open(file, f);
        for (const QImage &img : fs) {
            enc->encode(img, data);
            writer.writeFrame(data);
        }
        writer.commit();
    }
    report(state, file, fs, codec == kv::kFourccMjpg);
}

void viaFfmpeg(benchmark::State &state, const QStringList &codecArgs, bool withPsnr)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString raw = scratch().filePath(QStringLiteral("frames.bgr"));
    kvbench::writeFile(raw, bgr(fs));
    const QString file = scratch().filePath(QStringLiteral("ffmpeg.avi"));
    const QStringList args =
        kvbench::ffmpegRawInput(QStringLiteral("bgr24"), w, h, 30, raw) + codecArgs + QStringList{file};
    if (!kvbench::timeFfmpeg(state, args))
        return;
    report(state, file, fs, withPsnr);
}

void BM_OurRaw(benchmark::State &state)
{
    ours(state, kv::kFourccDib);
}
void BM_FfmpegRaw(benchmark::State &state)
{
    viaFfmpeg(state, {"-c:v", "rawvideo"}, false);
}
void BM_OurMjpeg(benchmark::State &state)
{
    ours(state, kv::kFourccMjpg);
}
void BM_FfmpegMjpeg(benchmark::State &state)
{
    viaFfmpeg(state, {"-c:v", "mjpeg", "-q:v", "3"}, true);
}

#define SIZES Args({320, 240})->Args({640, 480})->Args({800, 600})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_OurRaw)->SIZES;
BENCHMARK(BM_FfmpegRaw)->SIZES;
BENCHMARK(BM_OurMjpeg)->SIZES;
BENCHMARK(BM_FfmpegMjpeg)->SIZES;

void BM_ExportStep(benchmark::State &state)
{
    if (!sample().ok) {
        state.SkipWithError("no sample project: build the samples first");
        return;
    }
    TWaveGenerator &gen = sample().generator;
    const QString file = scratch().filePath(QStringLiteral("export.avi"));
    TAVIOptions o;
    SetDefaultAVIOptions(o);
    o.Width = 800;
    o.Height = 600;
    o.Rate = 30;
    o.Quality = 100000;
    o.Codec = QStringLiteral("MJPG");
    o.ShowCompressorDialog = false;
    TAVICompressor writer;
    writer.Open(file, o);
    QImage frame(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        ResampleBitmap(gen.GetOutput(), frame);
        gen.NextFrame();
        writer.WriteFrame(frame);
    }
    writer.Close();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
