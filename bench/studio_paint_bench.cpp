// The studio worksheet's painting on a 1920x1080 project in a 1920x1080 worksheet
// (offscreen), against a plain memcpy of the mask (the baseline to read them by):
//   PenMove/zoom     one mouse move of a pen stroke, to the end of its repaint
//                    (a 60 Hz frame is 16 ms); 200 segments per stroke
//   FillWhole        a fill of the whole picture with the full redraw (goal 50 ms)
//   StrokeRelease    the release ending a stroke: the undo snapshot and the
//                    main window's notification (goal 16 ms)
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "studio/FWorkSheet.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

// Counts the repaints that reach the worksheet, so a figure can show it measured them.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

struct Scene {
    TProject project;
    TWaveGenerator generator;
    TfmWorksheet sheet;
    PaintCounter counter;
    int changes = 0;

    explicit Scene(int zoom)
    {
        project.Picture = QImage(kW, kH, QImage::Format_RGB32);
        std::mt19937 rng(7);
        for (int y = 0; y < kH; ++y) {
            auto *line = reinterpret_cast<uint32_t *>(project.Picture.scanLine(y));
            for (int x = 0; x < kW; ++x)
                line[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
        }
        project.Mask = QImage(kW, kH, QImage::Format_RGB32);
        project.Mask.fill(Qt::black);
        project.Loaded = true;
        generator.SetProject(&project);
        sheet.resize(kW, kH);
        sheet.show();
        sheet.SetTool(TfmWorksheet::ToolPen, 12);
        sheet.OnMaskChanged = [this] { ++changes; };
        sheet.OnErased = [this] { generator.Reset(); };
        sheet.SetProject(&project);
        sheet.SetZoom(zoom);
        sheet.installEventFilter(&counter);
        QApplication::processEvents();
    }
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(pos), sheet.mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &e);
    }
    // Point i of a wavy path across the view.
    QPoint pathPoint(int i) const
    {
        const double t = double(i % 200) / 200.0;
        return {40 + int(t * (kW - 80)), kH / 2 + int(std::sin(t * 12.0) * kH / 3)};
    }
};

void PenMove(benchmark::State &state)
{
    Scene s(int(state.range(0)));
    int i = 0;
    const int paintsBefore = s.counter.paints;
    s.mouse(QEvent::MouseButtonPress, s.pathPoint(0), Qt::LeftButton, Qt::LeftButton);
    for (auto _ : state) {
        ++i;
        if (i % 200 == 0) {
            state.PauseTiming();
            s.mouse(QEvent::MouseButtonRelease, s.pathPoint(i - 1), Qt::LeftButton, Qt::NoButton);
            s.mouse(QEvent::MouseButtonPress, s.pathPoint(i), Qt::LeftButton, Qt::LeftButton);
            QApplication::processEvents();
            state.ResumeTiming();
            continue;
        }
        s.mouse(QEvent::MouseMove, s.pathPoint(i), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents(); // the repaint
    }
    s.mouse(QEvent::MouseButtonRelease, s.pathPoint(i), Qt::LeftButton, Qt::NoButton);
    state.counters["repaints/move"] = double(s.counter.paints - paintsBefore) / double(std::max(1, i));
    state.SetLabel("zoom " + std::to_string(state.range(0)) + "%");
}
BENCHMARK(PenMove)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void FillWhole(benchmark::State &state)
{
    Scene s(100);
    s.sheet.SetTool(TfmWorksheet::ToolFill, 12);
    int n = 0;
    for (auto _ : state) {
        // Alternately fill the whole (black) mask with area 1 and erase it again.
        const bool erase = n++ % 2 == 1;
        const Qt::MouseButton b = erase ? Qt::RightButton : Qt::LeftButton;
        s.mouse(QEvent::MouseButtonPress, QPoint(kW / 2, kH / 2), b, b);
        QApplication::processEvents();
        state.PauseTiming();
        s.mouse(QEvent::MouseButtonRelease, QPoint(kW / 2, kH / 2), b, Qt::NoButton);
        state.ResumeTiming();
    }
}
BENCHMARK(FillWhole)->Unit(benchmark::kMillisecond);

void StrokeRelease(benchmark::State &state)
{
    Scene s(100);
    const Qt::MouseButton b = state.range(0) ? Qt::RightButton : Qt::LeftButton;
    for (auto _ : state) {
        state.PauseTiming();
        s.mouse(QEvent::MouseButtonPress, QPoint(300, 300), b, b);
        s.mouse(QEvent::MouseMove, QPoint(500, 320), Qt::NoButton, b);
        QApplication::processEvents();
        state.ResumeTiming();
        s.mouse(QEvent::MouseButtonRelease, QPoint(500, 320), b, Qt::NoButton);
    }
    state.SetLabel(state.range(0) ? "erase (right button)" : "paint (left button)");
}
BENCHMARK(StrokeRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MemcpyMask(benchmark::State &state)
{
    std::vector<uint32_t> a(size_t(kW) * kH, 0xFF0000FFu), b(size_t(kW) * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyMask)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
