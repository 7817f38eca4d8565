// Writing videos: 60 frames of a sample project's animation, resampled, many times
// over (1200 frames at 800x600, as many pixels at the smaller sizes) at 320x240,
// 640x480 and 800x600, against ffmpeg encoding the same
// frames from a raw file in the same run. ffmpeg's figures include starting the
// program; its "startup_share" counter is the part of its time that a one-frame run
// takes (the fastest of three, each into a new file), which that many frames keep
// under a tenth. Each of ffmpeg's timed runs writes a new file, as ours do.
//   OurRaw/FfmpegRaw       uncompressed ('DIB ' / -c:v rawvideo); OurRaw's "vs_disk"
//                          is its time over dd writing the same number of bytes, a
//                          MiB a write, with one sync in the same run (goal: at most
//                          1.1); both write a new file, and dd's start-up is left out;
//                          "dd_s" is dd's own time
//   OurMjpeg/FfmpegMjpeg   Motion JPEG, both 4:2:0 as Motion JPEG players expect (ours
//                          at JPEG quality 90 / -c:v mjpeg -pix_fmt yuvj420p -q:v 3);
//                          counters: bytes per frame and PSNR of ffmpeg's decoding;
//                          OurMjpeg's "size_vs_ffmpeg" is our size over ffmpeg's at
//                          the same PSNR (ffmpeg's sizes at -q:v 2..10, interpolated;
//                          goal: at most 1.05)
//   ExportStep             one step of the export at 800x600 Motion JPEG (next frame,
//                          resample, write; goal: 30 frames/s or more)
// Goals: ours no slower than ffmpeg per codec. Needs the built samples
// (<build>/samples/Files), ffmpeg and dd on the path.
#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "bench/BenchSupport.h"
#include "platform/media/AviWriter.h"
#include "platform/media/VideoEncoder.h"
#include "studio/AVICompression.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int kFrames = 60;
// Frames written per run: the sample's frames this many times over, more for the
// smaller sizes (about 580 million pixels in all).
int roundsFor(int w, int h)
{
    return std::max(20, 800 * 600 * 20 / (w * h));
}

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

// The frames decoded from 'file' against 'fs' (the first kFrames frames of the file).
double filePsnr(const QString &file, const std::vector<QImage> &fs)
{
    const QByteArray expected = bgr(fs);
    return psnr(decode(file).left(expected.size()), expected);
}

void report(benchmark::State &state, const QString &file, const std::vector<QImage> &fs, bool withPsnr)
{
    const int frameCount = kFrames * roundsFor(fs.front().width(), fs.front().height());
    state.SetItemsProcessed(state.iterations() * frameCount);
    state.counters["bytes_per_frame"] = double(QFileInfo(file).size()) / frameCount;
    if (withPsnr)
        state.counters["psnr_db"] = filePsnr(file, fs);
}

// Runs 'program' with 'args' to its end: seconds, or -1 when it failed.
double runSeconds(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

// Drops 'file' (written and synced) from the page cache: the next writer finds as
// much free memory as this one did.
void dropFromCache(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Removes 'file' and has the file system finish with it: its freed blocks (with
// their discards) go to the disk now, not into the next timed sync.
void removeAndSettle(const QString &file)
{
    QFile::remove(file);
    const int dir = ::open(QFile::encodeName(scratch().path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::syncfs(dir);
        ::close(dir);
    }
}

// dd writing exactly 'bytes' bytes, a MiB a write, into a new file with one sync at
// the end: seconds, without dd's start-up (a run that copies nothing). It starts
// as our writer does: its last file removed and settled, the other side's file
// on the disk but not in the cache.
double diskWriteSeconds(qint64 bytes)
{
    const QString file = scratch().filePath(QStringLiteral("dd.bin"));
    const double startup =
        runSeconds(QStringLiteral("dd"), {"if=/dev/zero", "of=/dev/null", "count=0", "status=none"});
    removeAndSettle(file);
    const double seconds =
        runSeconds(QStringLiteral("dd"), {"if=/dev/zero", "of=" + file, "bs=1M", "iflag=count_bytes",
                                          "count=" + QString::number(bytes), "conv=fsync", "status=none"});
    dropFromCache(file);
    return startup < 0 || seconds < 0 ? -1 : seconds - startup;
}

// The raw frames of one size as ffmpeg's input file (written once per size).
QString rawInput(int w, int h, const std::vector<QImage> &fs)
{
    const QString raw = scratch().filePath(QStringLiteral("frames%1x%2.bgr").arg(w).arg(h));
    if (!QFile::exists(raw))
        kvbench::writeFile(raw, bgr(fs));
    return raw;
}

// ffmpeg's arguments reading the raw frames into 'file': roundsFor(w, h) times over, or
// only the first frame.
QStringList ffmpegArgs(int w, int h, const QString &raw, const QStringList &codecArgs, const QString &file,
                       bool allRounds = true)
{
    QStringList args = kvbench::ffmpegRawInput(QStringLiteral("bgr24"), w, h, 30, raw);
    const qsizetype input = args.indexOf(QStringLiteral("-i"));
    if (allRounds) {
        args.insert(input, QStringLiteral("-stream_loop"));
        args.insert(input + 1, QString::number(roundsFor(w, h) - 1));
    } else {
        args << QStringLiteral("-frames:v") << QStringLiteral("1");
    }
    return args + codecArgs + QStringList{file};
}

const QStringList kFfmpegMjpeg = {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"};

// Bytes of ffmpeg's Motion JPEG at the PSNR 'target', interpolated between the
// two -q:v settings around it (linearly in the logarithm of the size); 0 when
// 'target' lies outside what -q:v 2..10 reach.
double ffmpegMjpegBytesAt(double target, int w, int h, const std::vector<QImage> &fs)
{
    const QString raw = rawInput(w, h, fs);
    const QString file = scratch().filePath(QStringLiteral("ffmpeg-q.avi"));
    std::vector<std::pair<double, double>> curve; // PSNR, bytes; PSNR falls as q grows
    for (int q = 2; q <= 10; ++q) {
        QStringList args = kvbench::ffmpegRawInput(QStringLiteral("bgr24"), w, h, 30, raw) + kFfmpegMjpeg;
        args << QStringLiteral("-q:v") << QString::number(q) << file;
        if (runSeconds(QStringLiteral("ffmpeg"), args) < 0)
            return 0;
        curve.emplace_back(filePsnr(file, fs), double(QFileInfo(file).size()));
    }
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const auto [p0, b0] = curve[i];
        const auto [p1, b1] = curve[i + 1];
        if (target <= p0 && target >= p1 && p0 > p1) {
            const double t = (p0 - target) / (p0 - p1);
            return std::exp(std::log(b0) + t * (std::log(b1) - std::log(b0)));
        }
    }
    return 0;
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
    double oursSeconds = 0, diskSeconds = 0;
    for (auto _ : state) {
        // Both sides write a new file onto a settled file system, with neither
        // side's file in the cache: replacing the last run's file would free its
        // blocks and cached pages inside the time, and memory still holding a file
        // makes the next writer wait for room.
        state.PauseTiming();
        removeAndSettle(file);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        kv::AviWriter writer;
        kv::AviStreamFormat f;
        f.width = w;
        f.height = h;
        f.rate = 30;
        f.handler = enc->handler();
        f.compression = enc->compression();
        f.compressed = enc->compressed();
        bool ok = writer.open(file, f) == kv::AviWriter::Status::Ok;
        for (int round = roundsFor(w, h); ok && round > 0; --round)
            for (const QImage &img : fs) {
                enc->encode(img, data);
                writer.writeFrame(data);
            }
        ok = ok && writer.commit() == kv::AviWriter::Status::Ok;
        oursSeconds += double(t.nsecsElapsed()) / 1e9;
        if (!ok) {
            state.SkipWithError(writer.errorString().toStdString().c_str());
            return;
        }
        if (codec == kv::kFourccDib) {
            state.PauseTiming();
            dropFromCache(file);
            const double disk = diskWriteSeconds(QFileInfo(file).size());
            state.ResumeTiming();
            if (disk < 0) {
                state.SkipWithError("dd failed");
                return;
            }
            diskSeconds += disk;
        }
    }
    report(state, file, fs, codec == kv::kFourccMjpg);
    if (codec == kv::kFourccDib && diskSeconds > 0) {
        state.counters["vs_disk"] = oursSeconds / diskSeconds;
        state.counters["dd_s"] = diskSeconds / double(state.iterations());
    }
    if (codec == kv::kFourccMjpg) {
        const double theirs = ffmpegMjpegBytesAt(state.counters["psnr_db"], w, h, fs);
        if (theirs > 0)
            state.counters["size_vs_ffmpeg"] = double(QFileInfo(file).size()) / roundsFor(w, h) / theirs;
    }
}

void viaFfmpeg(benchmark::State &state, const QStringList &codecArgs, bool withPsnr)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto &fs = frames(w, h);
    if (!kvbench::haveFrames(state, fs))
        return;
    const QString raw = rawInput(w, h, fs);
    const QString file = scratch().filePath(QStringLiteral("ffmpeg.avi"));
    // The one-frame run writes a new file of its own, as every timed run does: replacing
    // a large file from an earlier run would time the freeing of its blocks as start-up.
    // The fastest of three is the start-up: one run can catch the disk busy.
    const QString once = scratch().filePath(QStringLiteral("ffmpeg-once.avi"));
    double startup = -1;
    for (int i = 0; i < 3; ++i) {
        removeAndSettle(once);
        const double s = runSeconds(QStringLiteral("ffmpeg"), ffmpegArgs(w, h, raw, codecArgs, once, false));
        if (s >= 0 && (startup < 0 || s < startup))
            startup = s;
    }
    QFile::remove(once);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeAndSettle(file);
        state.ResumeTiming();
        const double seconds = runSeconds(QStringLiteral("ffmpeg"), ffmpegArgs(w, h, raw, codecArgs, file));
        if (seconds < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        total += seconds;
    }
    report(state, file, fs, withPsnr);
    if (startup > 0 && total > 0)
        state.counters["startup_share"] = startup * double(state.iterations()) / total;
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
    viaFfmpeg(state, kFfmpegMjpeg + QStringList{"-q:v", "3"}, true);
}

#define SIZES Args({320, 240})->Args({640, 480})->Args({800, 600})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)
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
