// KVScr's settings window opening on a playlist of 300 projects of 1920x1080
// pictures: from FormShow to the filled grid (goal: within 1 s). Only each
// project's header is read for the list; the selected picture is loaded fully
// for the preview, and that is included.
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "player/uScrConfig.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

QString g_root;

// A 1920x1080 project with a picture that compresses like a photograph.
void writeProject(const QString &path)
{
    QImage picture(1920, 1080, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < 1080; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(picture.scanLine(y));
        for (int x = 0; x < 1920; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int n = int(seed >> 27);
            row[x] = qRgb((x / 8 + n) & 255, (y / 5 + n) & 255, ((x + y) / 11) & 255) & 0xFFFFFF;
        }
    }
    kvbench::saveLake(path, picture, 700);
}

void prepare(int count)
{
    const QString files = g_root + QStringLiteral("/pictures/");
    QDir().mkpath(files);
    const QString first = files + QStringLiteral("picture 0.kvp");
    if (!QFile::exists(first))
        writeProject(first);
    TConfig config;
    config.ClearCatalog();
    for (int i = 0; i < count; ++i) {
        const QString path = files + QStringLiteral("picture %1.kvp").arg(i);
        if (!QFile::exists(path))
            QFile::copy(first, path);
        config.SetCatalogValue(path, i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    }
    config.UpdateFile();
}

void BM_SettingsWindowOpens(benchmark::State &state)
{
    const int count = int(state.range(0));
    prepare(count);
    for (auto _ : state) {
        TfmScrConfig w;
        QElapsedTimer t;
        t.start();
        w.FormShow();
        const qint64 ns = t.nsecsElapsed();
        if (w.Rows.Count() != count)
            state.SkipWithError("the grid is not complete");
        state.SetIterationTime(double(ns) / 1e9);
    }
}
BENCHMARK(BM_SettingsWindowOpens)->Arg(300)->ArgName("projects")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, g_root);
}
