// The studio's Auto View on an X display (make bench runs it under a private
// 1920 x 1080 Xvfb): the main window covering the screen with a 1920 x 1080
// picture whose lower part is water, shown at 100 % and 400 %, animated for 10 s
// without and with snow. Reported: frames per second (the show runs at 31),
// processor use of the whole studio (fraction of one core; goal below 0.5) and the
// wait before a slider change posted from outside is handled (goal 50 ms; mean and
// worst of one change every 100 ms).
#include "engine/uKVProject.h"
#include "studio/FEffectsPanel.h"
#include "studio/FStudio.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kW = kvbench::kSeaWidth, kH = kvbench::kSeaHeight, kWaterTop = 640;

void writeProject(const QString &path, bool snow)
{
    TProject p;
    kvbench::paintSea(p, kWaterTop, QColor(Qt::black).rgb());
    for (auto &wp : p.WaveParams) {
        TWaveSettingManager::SetDefaults(wp);
        wp.Amplitude = 8;
        wp.Horizontal = 1;
    }
    if (snow)
        p.Weather = {1, 600, 10, 0, 0, 0};
    p.SaveToFile(path);
}

using kvbench::cpuSeconds;

using kvbench::runEventsFor;

void BM_StudioAutoView(benchmark::State &state)
{
    const int zoom = int(state.range(0));
    const bool snow = state.range(1) != 0;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display (make bench, or tests/support/with-servers.sh x11 ...)");
        return;
    }
    kvbench::SuiteFolders folders;
    folders.use();
    const QString project = folders.filePath("lake.kvp");
    writeProject(project, snow);

    double fps = 0, cpu = 0, meanWaitMs = 0, worstWaitMs = 0;
    for (auto _ : state) {
        TfmStudio studio(QStringList{project});
        studio.setGeometry(0, 0, kW, kH); // no window manager to maximise it
        studio.show();
        runEventsFor(500);
        while (studio.Zoom < zoom)
            studio.ZoomIn1Click();
        // The water in view.
        studio.Worksheet->ScrollTo(kW / 3, kWaterTop);
        int frames = 0;
        QObject::connect(&studio.tmrAutoView, &QTimer::timeout, &studio, [&] { ++frames; });
        studio.tbAuto->trigger();
        runEventsFor(300);

        // A slider change posted every 100 ms from another thread, as input arrives.
        std::mutex m;
        std::vector<double> waits;
        std::atomic<bool> stop{false};
        QSlider *speed = studio.Effects->tbSpeed;
        std::thread poster([&] {
            int value = 30;
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto posted = std::chrono::steady_clock::now();
                value = value == 30 ? 31 : 30;
                QMetaObject::invokeMethod(
                    speed,
                    [&, posted, value] {
                        speed->setValue(value);
                        const double ms =
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count();
                        std::lock_guard<std::mutex> lock(m);
                        waits.push_back(ms);
                    },
                    Qt::QueuedConnection);
            }
        });
        const int f0 = frames;
        const double c0 = cpuSeconds();
        QElapsedTimer span;
        span.start();
        runEventsFor(10000);
        const double seconds = double(span.nsecsElapsed()) / 1e9;
        cpu = (cpuSeconds() - c0) / seconds;
        fps = double(frames - f0) / seconds;
        stop = true;
        poster.join();
        runEventsFor(50); // the last posted change
        {
            std::lock_guard<std::mutex> lock(m);
            double sum = 0;
            worstWaitMs = 0;
            for (double w : waits) {
                sum += w;
                worstWaitMs = std::max(worstWaitMs, w);
            }
            meanWaitMs = waits.empty() ? 0 : sum / double(waits.size());
        }
        studio.tbAuto->trigger();
        studio.Modified = false;
        state.SetIterationTime(seconds);
    }
    state.counters["frames_per_s"] = fps;
    state.counters["cpu_of_one_core"] = cpu;
    state.counters["slider_wait_mean_ms"] = meanWaitMs;
    state.counters["slider_wait_worst_ms"] = worstWaitMs;
    state.SetLabel(QStringLiteral("zoom %1 %2").arg(zoom).arg(snow ? "snow" : "no weather").toStdString());
}
BENCHMARK(BM_StudioAutoView)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
