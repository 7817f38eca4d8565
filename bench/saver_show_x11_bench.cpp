// The built screensaver's show on an X display (make bench runs it under a private
// 1920 x 1080 Xvfb), in this process: two 1920 x 1080 JPEG pictures and one
// 1920 x 1080 living picture with one water area, stretched to the screen, with the
// scaled display ("DirectX") off and on. Reported: the time from RunScreensaver to
// the first presented frame, processor use of this process over 10 s of the
// living picture (fraction of one core), frames per second and peak memory.
#include "creator/project/uCreatorProject.h"
#include "engine/uKVProject.h"
#include "platform/media/MediaBackend.h"
#include "saver/FKVScrSvr.h"
#include "saver/uSaverSettings.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessStats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

void writeLiving(const QString &path)
{
    TProject p;
    kvbench::fillSea(p, false, false);
    p.SaveToFile(path);
}

void writeJpeg(const QString &path, int seed)
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = qRgb((x + seed * 50) % 256, (y * 3) % 256, (x ^ y) % 256);
    }
    img.save(path, "JPEG", 90);
}

using kvbench::cpuSeconds;

double peakMb()
{
    return double(kvbench::peakKb(QStringLiteral("self"))) / 1024.0;
}

TKVfmScrSvr *openShow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TKVfmScrSvr *>(top); s && s->isVisible())
            return s;
    return nullptr;
}

void BM_SaverShow(benchmark::State &state)
{
    const bool directX = state.range(0) != 0;
    if (!kvbench::hasDisplay(state))
        return;
    QTemporaryDir dir;
    qputenv("KV_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
    SetSaverProgram(dir.filePath("Sea.scr"), QString());
    writeLiving(dir.filePath("pond.kvp"));
    writeJpeg(dir.filePath("a.jpg"), 1);
    writeJpeg(dir.filePath("b.jpg"), 2);

    double firstMs = 0, cpu = 0, fps = 0;
    for (auto _ : state) {
        TKVCProject project;
        // The living picture first, shown for the whole measurement.
        project.FileList.Files = {dir.filePath("pond.kvp"), dir.filePath("a.jpg"), dir.filePath("b.jpg")};
        project.Setting.Stretch = true;
        project.Setting.Proportional = true;
        project.Setting.Random = true;
        project.Setting.ShowImageMode = 1;
        project.Setting.Duration = 60;
        project.Setting.Sound = false;
        project.Setting.Music = false;
        project.Setting.DirectX = directX;
        project.Setting.DirectXQuality = 1;

        QElapsedTimer t;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TKVfmScrSvr *s = openShow();
            if (!s || s->FramesShown() == 0)
                return;
            firstMs = double(t.nsecsElapsed()) / 1e6;
            poll.stop();
            QTimer::singleShot(0, [&, s] {
                const double c0 = cpuSeconds();
                const qint64 f0 = s->FramesShown();
                QElapsedTimer span;
                span.start();
                kvbench::runEventsFor(10000);
                const double secs = double(span.nsecsElapsed()) / 1e9;
                cpu = (cpuSeconds() - c0) / secs;
                fps = double(s->FramesShown() - f0) / secs;
                s->close();
            });
        });
        poll.start(1);
        t.start();
        RunScreensaver(project, dir.path());
        state.SetIterationTime(firstMs / 1000.0);
    }
    SetSaverProgram(QString(), QString());
    state.counters["first_frame_ms"] = firstMs;
    state.counters["cpu_of_one_core"] = cpu;
    state.counters["frames_per_s"] = fps;
    state.counters["peak_MB"] = peakMb();
}

} // namespace

BENCHMARK(BM_SaverShow)->Arg(0)->Arg(1)->ArgName("directx")->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    kv::initMediaBackend();
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
