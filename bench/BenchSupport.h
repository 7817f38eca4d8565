#pragma once
// What the benchmark programs share: running the registered benchmarks, the checks
// and folders they start with, the built programs and samples they use, and the
// pictures and sounds they make.
#include "engine/uKVProject.h"
#include "tests/support/WaveFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

// The built samples, for benchmarks that run each: KV_EACH_SAMPLE(X) expands X(name)
// for every sample's name.
#define KV_EACH_SAMPLE(X)                                                                                     \
    X(snowymountainlake);                                                                                     \
    X(sunsetlake);                                                                                            \
    X(cascadingwaterfall);                                                                                    \
    X(whitesandybeach);                                                                                       \
    X(waterfallpond);                                                                                         \
    X(winterlake);                                                                                            \
    X(tranquilgarden)

namespace kvbench {

// Runs the benchmarks the command line selects; main's answer.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// False, the benchmark skipped, when there is no X display.
inline bool hasDisplay(benchmark::State &state)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    state.SkipWithError("needs an X display (make bench, or tests/support/with-servers.sh x11 ...)");
    return false;
}

// A program of the build (<build>/bin), next to this benchmark's folder.
inline QString builtProgram(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + name;
}

// A built sample project (<build>/samples/Files/<name>.kvp); KV_BINARY_DIR names
// the build when the benchmark runs from elsewhere.
inline QString sampleProject(const QString &name)
{
    QString dir = qEnvironmentVariable("KV_BINARY_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    return dir + QStringLiteral("/samples/Files/") + name + QStringLiteral(".kvp");
}

// Milliseconds on the steady clock.
inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median of v (of the two middle values, their mean); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Milliseconds of one copy of a frame's pixels into another frame of the same
// size: the median of a few.
inline double frameCopyMs(const QImage &from)
{
    QImage to(from.size(), from.format());
    std::vector<double> t;
    for (int i = 0; i < 15; ++i) {
        const double t0 = nowMs();
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::ClobberMemory();
        t.push_back(nowMs() - t0);
    }
    return median(t);
}

// A temporary folder for the whole run.
inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Runs the event loop for 'ms' milliseconds.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The suite's folders (Windows, Program Files, the temporary folder and the
// registry file) inside a temporary folder of the run.
struct SuiteFolders {
    QTemporaryDir dir;

    SuiteFolders()
    {
        QDir().mkpath(dir.filePath("Windows"));
        QDir().mkpath(dir.filePath("tmp"));
    }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    // The environment of a suite program started with these folders.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_WINDOWS_DIR", filePath("Windows"));
        env.insert("KV_PROGRAM_FILES_DIR", filePath("Program Files"));
        env.insert("KV_TEMP_DIR", filePath("tmp"));
        env.insert("KV_REGISTRY_FILE", filePath("registry.ini"));
        return env;
    }
    // These folders for the suite's code running in this process.
    void use() const
    {
        qputenv("KV_WINDOWS_DIR", QFile::encodeName(filePath("Windows")));
        qputenv("KV_PROGRAM_FILES_DIR", QFile::encodeName(filePath("Program Files")));
        qputenv("KV_TEMP_DIR", QFile::encodeName(filePath("tmp")));
        qputenv("KV_REGISTRY_FILE", QFile::encodeName(filePath("registry.ini")));
    }
};

// main() of a benchmark of windows on Qt's offscreen platform, with the suite's
// folders in a temporary folder ('root' names it while the benchmarks run).
inline int runWindowBenchmarks(int argc, char **argv, QString &root)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SuiteFolders folders;
    folders.use();
    root = folders.dir.path();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

// Writes 'bytes' to 'path', making its folder; false when that failed.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// False, the benchmark skipped, when the sample's frames could not be made.
inline bool haveFrames(benchmark::State &state, const std::vector<QImage> &frames)
{
    if (!frames.empty())
        return true;
    state.SkipWithError("no sample project: build the samples first");
    return false;
}

// RGB32 frames as ffmpeg's raw video: "bgr24" with 3 bytes a pixel, "bgra" with 4.
inline QByteArray rawFrames(const std::vector<QImage> &frames, int bytesPerPixel)
{
    QByteArray out;
    for (const QImage &img : frames)
        for (int y = 0; y < img.height(); ++y) {
            const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
            if (bytesPerPixel == 4) {
                out.append(reinterpret_cast<const char *>(line), qsizetype(img.width()) * 4);
                continue;
            }
            for (int x = 0; x < img.width(); ++x)
                out.append(char(line[x])).append(char(line[x] >> 8)).append(char(line[x] >> 16));
        }
    return out;
}

// ffmpeg's first arguments: quiet, overwriting, reading the raw video 'raw' of w x h
// frames in 'pixelFormat' at 'rate' frames a second.
inline QStringList ffmpegRawInput(const QString &pixelFormat, int w, int h, int rate, const QString &raw)
{
    return {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-s", QStringLiteral("%1x%2").arg(w).arg(h),
            "-r", QString::number(rate), "-i", raw};
}

// Runs ffmpeg with 'args' once an iteration; false, the benchmark skipped, when it fails.
inline bool timeFfmpeg(benchmark::State &state, const QStringList &args)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return false;
        }
    }
    return true;
}

using kvtest::wavHeader;

// A w x h picture of smooth gradients with a fine pattern, as the picture lists'
// benchmarks use for photographs.
inline QImage gradientPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / w, (y * 255) / h, ((x ^ y) * 7) & 255);
    }
    return img;
}

// The sea picture of the screen benchmarks: 1920 x 1080, sky above 'waterTop',
// below it water, which the mask's first area colour covers ('maskBackground'
// elsewhere).
constexpr int kSeaWidth = 1920, kSeaHeight = 1080, kSeaWaterTop = 700;

inline void paintSea(TProject &p, int waterTop = kSeaWaterTop, uint32_t maskBackground = 0x00FFFFFF)
{
    const int w = kSeaWidth, h = kSeaHeight;
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(p.Picture.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = y < waterTop ? qRgb(30 + 180 * y / waterTop, 90 + (x / 40) % 40, 200 - y / 8) & 0xFFFFFF
                                  : qRgb(20 + (x * 7 + y) % 60, 60 + (y - waterTop) / 4, 150) & 0xFFFFFF;
    }
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(maskBackground);
    QPainter(&p.Mask).fillRect(0, waterTop, w, h - waterTop, QColor(0, 0, 255));
}

// The sea with its water moving (the first area: amplitude 8, frequency 20, speed
// 30, both directions, with perspective unless told), with or without snow.
inline void fillSea(TProject &p, bool snow, bool perspective = true, uint32_t maskBackground = 0x00FFFFFF)
{
    paintSea(p, kSeaWaterTop, maskBackground);
    for (auto &wp : p.WaveParams)
        wp.Ripple = 360;
    TWaveParam &a = p.WaveParams[0];
    a.Amplitude = 8;
    a.Frequency = 20;
    a.Speed = 30;
    a.Horizontal = 1;
    a.Vertical = 1;
    if (perspective)
        a.Perspective = 1;
    if (snow) {
        p.Weather.Kind = 1;
        p.Weather.Count = 600;
        p.Weather.Speed = 10;
    }
}

// Saves a lake at dusk with 'picture': the water below 'waterTop' moving (amplitude
// 6, frequency 12, speed 30), a title and a description, as the settings window's
// benchmarks list them.
inline void saveLake(const QString &path, const QImage &picture, int waterTop)
{
    TProject p;
    p.Picture = picture;
    p.Mask = QImage(picture.size(), QImage::Format_RGB32);
    p.Mask.fill(0x00FFFFFF);
    QPainter(&p.Mask).fillRect(0, waterTop, picture.width(), picture.height() - waterTop, QColor(0, 0, 255));
    for (auto &w : p.WaveParams)
        w.Ripple = 360;
    p.WaveParams[0].Amplitude = 6;
    p.WaveParams[0].Frequency = 12;
    p.WaveParams[0].Speed = 30;
    p.Title = QStringLiteral("Lake");
    p.Description = QStringLiteral("A lake at dusk, with ripples on the water.");
    p.Loaded = true;
    p.SaveToFile(path);
}

} // namespace kvbench
