// Speed of the thumbnail grid: making the thumbnails of a folder of large photos
// (against decoding the same photos at full size on one thread in the same run; the
// goal is at most 0.4 of that time per core, reported as "vs_full_decode": the
// processor time of the whole process, all its decoding threads together, over the
// processor time of the full decode; "wall_vs_full_decode" is the same in elapsed
// time, which the grid's helper threads shorten) and repainting the visible page of
// a long list (goal: 8 ms at 800 x 600).
#include "saver/uKVThumbnail2.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int kPhotos = 60;

QByteArray photoJpeg(int w, int h)
{
    const QImage img = kvbench::gradientPhoto(w, h);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 90);
    return bytes;
}

struct Folder {
    QTemporaryDir dir;
    QStringList photos; // 60 photos of 1920 x 1080
    QStringList page;   // 1000 entries over a few small pictures
    Folder()
    {
        const QByteArray big = photoJpeg(1920, 1080);
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(big);
            photos.append(path);
        }
        QStringList small;
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(QStringLiteral("small%1.jpg").arg(i));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(photoJpeg(160 + i, 120));
            small.append(path);
        }
        for (int i = 0; i < 1000; ++i)
            page.append(small.at(i % small.size()));
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// Processor time of the whole process (every thread) in seconds.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Decodes every photo at full size on this thread; 'cpu' gets the processor time.
double fullDecodeSeconds(double *cpu = nullptr)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = processCpuSeconds();
    for (const QString &path : folder().photos) {
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read().constBits());
    }
    if (cpu)
        *cpu = processCpuSeconds() - cpu0;
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_DecodeFullSize(benchmark::State &state)
{
    for (auto _ : state)
        fullDecodeSeconds();
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_DecodeFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadThumbnails(benchmark::State &state)
{
    TKVThumbnail2 grid;
    grid.SetFiles(&folder().photos);
    double thumbnails = 0, thumbnailsCpu = 0;
    double full = 0, fullCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuSeconds();
        grid.LoadThumbnails();
        thumbnailsCpu += processCpuSeconds() - cpu0;
        thumbnails += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        double cpu = 0;
        full += fullDecodeSeconds(&cpu);
        fullCpu += cpu;
        state.ResumeTiming();
    }
    state.counters["vs_full_decode"] = thumbnailsCpu / fullCpu;
    state.counters["wall_vs_full_decode"] = thumbnails / full;
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_LoadThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintVisiblePage(benchmark::State &state)
{
    TKVThumbnail2 grid;
    grid.setShowCheckBox(true);
    grid.setShowTitle(true);
    grid.setBounds(0, 0, 800, 600);
    grid.SetFiles(&folder().page);
    for (int i = 0; i < 1000; i += 3)
        grid.SetChecked(i, true);
    grid.SelectItem(500);
    QImage page(grid.clientSize(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&page);
        grid.paintCells(p, page.rect());
        p.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_RepaintVisiblePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
