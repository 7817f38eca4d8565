// The studio's full-screen preview on an X display (make bench runs it under a
// private 1920 x 1080 Xvfb): time from the preview command (F4) to the first frame
// the player window presents, for a 1920 x 1080 picture with one water area,
// without and with snow (goal: 400 ms, the screensaver's own first-frame goal);
// and the two scratch-file steps the preview takes first, the save and the load.
//
// The player window is made here as the studio's preview makes it (studio mode,
// the project handed in, the mode's two flags), so the moment of its first frame
// can be seen.
#include "engine/uKVProject.h"
#include "platform/media/MediaBackend.h"
#include "player/uScrSvr.h"
#include "studio/FStudio.h"
#include "studio/uStudioPreview.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void fillProject(TProject &p, bool snow)
{
    kvbench::fillSea(p, snow, true, 0u);
    p.Title = QStringLiteral("Sea");
}

// The suite's folders inside a temporary folder for the run.
struct Folders : kvbench::SuiteFolders {
    Folders() { use(); }
};

void BM_StudioPreviewFirstFrame(benchmark::State &state)
{
    const bool snow = state.range(0) != 0;
    if (!kvbench::hasDisplay(state))
        return;
    Folders folders;
    const QString file = folders.dir.filePath("sea.kvp");
    {
        TProject p;
        fillProject(p, snow);
        p.SaveToFile(file);
    }
    TfmStudio studio({file});
    studio.resize(1000, 760);
    studio.show();
    QApplication::processEvents();

    QElapsedTimer t;
    double firstMs = 0, scratchMs = 0;
    bool presented = false;
    SetProjectPreviewer([&](TProject &project, bool stretch, bool keepAspect) {
        scratchMs = double(t.nsecsElapsed()) / 1e6;
        TfmScrSvr w;
        w.Tag = kTagStudioPreview;
        w.Project = &project;
        w.Stretch = stretch;
        w.KeepAspect = keepAspect;
        QEventLoop loop;
        w.OnFrame = [&](qint64 frames) {
            if (frames == 1) {
                firstMs = double(t.nsecsElapsed()) / 1e6;
                presented = true;
                loop.quit();
            }
        };
        if (w.Start())
            loop.exec();
        w.close();
    });
    for (auto _ : state) {
        presented = false;
        t.start();
        studio.FullPreviewModes[0]->trigger();
        if (!presented) {
            state.SkipWithError("no frame was presented");
            break;
        }
        state.SetIterationTime(firstMs / 1000.0);
    }
    SetProjectPreviewer(nullptr);
    state.counters["first_frame_ms"] = firstMs;
    state.counters["save_and_load_ms"] = scratchMs;
}

// The scratch file of a preview: writing the studio's project and reading it back.
void BM_StudioPreviewScratchFile(benchmark::State &state)
{
    const bool snow = state.range(0) != 0;
    Folders folders;
    TProject project;
    fillProject(project, snow);
    // The studio's project as it is after opening a file: its picture's JPEG bytes kept.
    const QString file = folders.dir.filePath("sea.kvp");
    project.SaveToFile(file);
    project.LoadFromFile(file);
    const QString scratch = folders.dir.filePath("tmp/~KVPreview.KVP");
    double saveMs = 0, loadMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        project.SaveToFile(scratch);
        saveMs = double(t.nsecsElapsed()) / 1e6;
        TProject copy;
        t.restart();
        if (!copy.LoadFromFile(scratch)) {
            state.SkipWithError("the scratch file does not load");
            break;
        }
        loadMs = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime((saveMs + loadMs) / 1000.0);
    }
    state.counters["save_ms"] = saveMs;
    state.counters["load_ms"] = loadMs;
}

} // namespace

BENCHMARK(BM_StudioPreviewFirstFrame)->Arg(0)->Arg(1)->ArgName("snow")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioPreviewScratchFile)->Arg(0)->Arg(1)->ArgName("snow")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    kv::initMediaBackend();
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
