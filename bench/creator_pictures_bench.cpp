// Speed of the creator's pictures page: AddFile of 50 JPEG photos and of 50 living
// pictures, all 1920 x 1080. Goal: at most 10 ms per picture on average, reported
// as "per_picture".
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/FFileList.h"
#include "engine/uKVProject.h"
#include "platform/core/UiSeam.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A shared Folder holds the 50 photos and 50 project files, and main fills it before the
// benchmarks start, so writing them is not timed. Both benchmarks hand one of its lists to addAll,
// which times making a page and adding every file to it.
constexpr int kFiles = 50;

using kvbench::gradientPhoto;

struct Folder {
    QTemporaryDir dir;
    QStringList jpegs;
    QStringList projects;
    Folder()
    {
        // The picture is encoded once as a JPEG and once as a project, and those bytes are written
        // to each file: all files of a kind have equal contents.
        const QImage big = gradientPhoto(1920, 1080);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "JPEG", 90);
        TProject p;
        p.Picture = big;
        p.Mask = QImage(big.size(), QImage::Format_RGB32);
        p.Mask.fill(0xFFFFFFFFu);
        p.Title = QStringLiteral("Lake");
        const QString first = dir.filePath(QStringLiteral("lake0.kvp"));
        p.SaveToFile(first);
        QFile source(first);
        source.open(QIODevice::ReadOnly);
        // The project is held in memory before the loop, which writes over lake0.kvp, its source,
        // at i = 0.
        const QByteArray project = source.readAll();
        for (int i = 0; i < kFiles; ++i) {
            const QString jpg = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QFile f(jpg);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            jpegs << jpg;
            const QString kvp = dir.filePath(QStringLiteral("lake%1.kvp").arg(i));
            QFile k(kvp);
            k.open(QIODevice::WriteOnly);
            k.write(project);
            projects << kvp;
        }
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// The counter divides the time by iterations times files: 10 iterations of 50 files in 2.25 s give
// 2.25 / 500 = 4.5 ms.
void addAll(benchmark::State &state, const QStringList &files)
{
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    TKVCFileList list;
    for (auto _ : state) {
        // A new page for each iteration; making and destroying it is part of the measured time.
        TfmFileList page;
        page.SetFileList(&list);
        for (const QString &path : files)
            page.AddFile(path);
        benchmark::DoNotOptimize(page.Count());
    }
    // The ScriptedUi is local to this function, so it is unset before it goes out of scope.
    kv::setUi(nullptr);
    // Seconds per picture (printed with its unit, e.g. "4.5ms").
    state.counters["per_picture"] = benchmark::Counter(double(state.iterations()) * files.size(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AddJpegs(benchmark::State &state)
{
    addAll(state, folder().jpegs);
}
BENCHMARK(BM_AddJpegs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddProjects(benchmark::State &state)
{
    addAll(state, folder().projects);
}
BENCHMARK(BM_AddProjects)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    folder();
    return kvbench::runBenchmarks(argc, argv);
}
