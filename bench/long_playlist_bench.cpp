// KVScr's settings window on a playlist of 100,000 entries, half of whose files are
// missing (a disk that is not plugged in): opening it (from FormShow to the filled
// grid; goal under 2 s) and "OK" (the list written back to Kelvara.ini; goal under
// 1 s). Also the playlist file: loading a .kpl of as many entries into [CATALOG] and
// saving it again. The projects that exist are hard links of one small project, so
// the run costs little disk; their headers are read from the page cache, as those of
// a playlist opened a second time are.
#include "bench/BenchSupport.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/UiSeam.h"
#include "player/uPlaylistFile.h"
#include "player/uScrConfig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

QString g_root;

// A 320x240 project with a title, a description and a thumbnail.
void writeProject(const QString &path)
{
    kvbench::saveLake(path, kvbench::gradientPhoto(320, 240), 160);
}

QString entryPath(int i)
{
    return g_root + QStringLiteral("/pictures/%1/picture %2.kvp").arg(i / 1000).arg(i);
}

// The playlist: every even entry exists, every odd one is missing; a third of the
// entries are disabled. Returns the "path=value" lines.
QStringList preparePlaylist(int count)
{
    static int prepared = 0;
    const QString first = g_root + QStringLiteral("/original.kvp");
    if (!QFile::exists(first))
        writeProject(first);
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = entryPath(i);
        if (i % 2 == 0 && i >= prepared) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) != 0 &&
                !QFile::exists(path))
                return {};
        }
        entries << path + (i % 3 == 0 ? QStringLiteral("=0") : QStringLiteral("=1"));
    }
    prepared = std::max(prepared, count);
    return entries;
}

void writeCatalog(const QStringList &entries)
{
    TConfig config;
    RebuildCatalog(config, entries);
    config.UpdateFile();
}

void BM_SettingsWindowLongPlaylist(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QStringList entries = preparePlaylist(count);
    if (entries.size() != count) {
        state.SkipWithError("the projects could not be linked");
        return;
    }
    kv::ScriptedUi ui; // no message may stop the run
    kv::setUi(&ui);
    double openSeconds = 0, okSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeCatalog(entries);
        state.ResumeTiming();
        TfmScrConfig w;
        QElapsedTimer t;
        t.start();
        w.FormShow();
        const qint64 open = t.nsecsElapsed();
        // The missing half is dropped from the list, or listed as missing.
        if (w.Rows.Count() != count / 2 && w.Rows.Count() != count)
            state.SkipWithError("the grid is not complete");
        t.restart();
        w.Button1Click();
        const qint64 ok = t.nsecsElapsed();
        if (w.isVisible() || w.result() != QDialog::Accepted)
            state.SkipWithError("OK did not write the list");
        openSeconds += double(open) / 1e9;
        okSeconds += double(ok) / 1e9;
        state.SetIterationTime(double(open + ok) / 1e9);
    }
    kv::setUi(nullptr);
    if (!ui.shown.empty())
        state.SkipWithError(qPrintable(QStringLiteral("a message was shown: ") + ui.shown.front().text));
    state.counters["open_s"] = benchmark::Counter(openSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ok_s"] = benchmark::Counter(okSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsWindowLongPlaylist)
    ->Arg(100000)
    ->ArgName("entries")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// "Load Playlist" and "Save Playlist" without the window: the file read into
// [CATALOG] (missing entries stay listed) and the list written out again.
void BM_PlaylistFileLongPlaylist(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QStringList entries = preparePlaylist(count);
    if (entries.size() != count) {
        state.SkipWithError("the projects could not be linked");
        return;
    }
    const QString kpl = g_root + QStringLiteral("/long.kpl");
    SavePlaylistFile(kpl, entries);
    TConfig config(g_root + QStringLiteral("/kpl-settings.ini"));
    for (auto _ : state) {
        RebuildCatalog(config, LoadPlaylistFile(kpl));
        QStringList kept;
        config.GetCatalog(kept);
        SavePlaylistFile(g_root + QStringLiteral("/saved.kpl"), kept);
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(BM_PlaylistFileLongPlaylist)->Arg(100000)->ArgName("entries")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, g_root);
}
