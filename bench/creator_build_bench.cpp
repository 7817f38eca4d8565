// The creator's build of a distributable screensaver: 20 pictures at 1920 x 1080
// (10 JPEG, 10 living pictures with two sounds each), a 1920 x 1080 JPEG preview, a
// 16 MB engine template and a small skin. The baseline, CopyInputsOnce, is the least
// any build must do: read every input once and write it into one output file, with
// one sync at the end; build_vs_copy (on BuildScreensaver) is the build's time over it.
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uKVProject.h"
#include "platform/core/AtomicSave.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// One Inputs object, made on first use, writes the input files and the project that names them,
// and both benchmarks share it. BuildScreensaver times BuildSaver on that project and, with the
// benchmark's clock paused, runs copyInputsOnce after each build, so the two times in its ratio
// come from the same stretch of the run. CopyInputsOnce reports the same copy on its own. A
// failure in writeFile or copyInputsOnce aborts the program, as figures from incomplete inputs
// would mean nothing.
QImage scene(int seed)
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    // The seed fixes the noise, so a picture has the same pixels in every run and the times stay
    // comparable.
    QRandomGenerator rng{quint32(seed)};
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Noise of 0 to 23 keeps the JPEGs from shrinking as smooth gradients would. With seed
            // 1, x = 80 and n = 5, red is 10 + 20 + 5 = 35.
            const int n = int(rng.bounded(24));
            row[x] = qRgb((x / 8 + seed * 20 + n) & 0xFF, (y / 5 + n) & 0xFF, ((x + y) / 12 + 2 * n) & 0xFF);
        }
    }
    return img;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    if (!kvbench::writeFile(path, bytes))
        std::abort();
}

// Whatever is written as an input must also be added to files, or the baseline copies less than
// the build is given. The list ends with 43 entries: the engine, 10 JPEGs, 20 sounds, 10 living
// pictures, the preview and the skin.
struct Inputs {
    QTemporaryDir dir;
    QStringList files; // every input, for the baseline
    TKVCProject project;
    QString skin, output;

    Inputs()
    {
        const QString root = dir.path() + u'/';
        // These three variables and the creator's folder are set before the first build, and all
        // point below the temporary folder.
        qputenv("KV_PROGRAM_FILES_DIR", (root + "programs").toUtf8());
        qputenv("KV_REGISTRY_FILE", (root + "registry.ini").toUtf8());
        qputenv("KV_WINDOWS_DIR", (root + "windows").toUtf8());
        QDir().mkpath(root + "creator/GUI");
        QDir().mkpath(root + "in");
        QDir().mkpath(root + "out");
        SetCreatorDir(root + "creator");

        QByteArray engine(16 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < engine.size(); ++i)
            engine[i] = char((i * 7 + i / 4093) & 0xFF);
        writeFile(EngineTemplatePath(), engine);
        files << EngineTemplatePath();

        for (int i = 0; i < 10; ++i) {
            const QString path = root + QStringLiteral("in/picture%1.jpg").arg(i);
            QImageWriter(path, "jpeg").write(scene(i));
            files << path;
            project.FileList.Files << path;
            project.FileList.Enabled << QStringLiteral("TRUE");
        }
        for (int i = 0; i < 10; ++i) {
            TProject p;
            // Seeds from 100 up, and 999 for the preview, give pictures different from the photos'
            // 0 to 9.
            p.Picture = scene(100 + i);
            p.Mask = QImage(p.Picture.size(), QImage::Format_RGB32);
            p.Mask.fill(0u);
            for (int s = 0; s < 2; ++s) {
                const QString sound = root + QStringLiteral("in/sound%1_%2.wav").arg(i).arg(s);
                // Only the first four bytes look like a WAV; the rest is one repeated letter,
                // 204804 bytes in all, enough for data that is carried but not played here.
                writeFile(sound, "RIFF" + QByteArray(200 * 1024, char('a' + s)));
                SetSoundFileName(p.Sounds[size_t(s)], sound);
                // The sounds go into files but not into project.FileList: the project reaches them
                // through the living picture's Sounds.
                files << sound;
            }
            const QString path = root + QStringLiteral("in/living%1.kvp").arg(i);
            p.SaveToFile(path);
            files << path;
            project.FileList.Files << path;
            project.FileList.Enabled << QStringLiteral("TRUE");
        }
        const QString preview = root + "in/preview.jpg";
        QImageWriter(preview, "jpeg").write(scene(999));
        files << preview;
        project.Setting.PreviewFile = preview;

        skin = root + "creator/GUI/Blue.kui";
        writeFile(skin, "object MainWindow: TKVForm\r\n" + QByteArray(2000, ' ') + "\r\nend\r\n");
        files << skin;
        project.UI.UIFile = QStringLiteral("Blue.kui");
        output = root + "out/Sunset.scr";
    }
};

Inputs &inputs()
{
    // Built at the first call, which both benchmarks make ahead of their loops, and kept until the
    // program ends.
    static Inputs in;
    return in;
}

// Every input read once and written into one file, synced once: seconds.
double copyInputsOnce(const Inputs &in)
{
    QElapsedTimer t;
    t.start();
    // The copy lies in the same temporary folder as the build's output, so both normally write to
    // the same disk.
    QFile out(in.dir.path() + QStringLiteral("/copy"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    for (const QString &file : in.files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || out.write(f.readAll()) < 0)
            std::abort();
    }
    // The flush must come first: fsync covers only what has reached the system, not bytes still in
    // QFile's buffer.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        std::abort();
    out.close();
    return double(t.nsecsElapsed()) / 1e9;
}

void BuildScreensaver(benchmark::State &state)
{
    Inputs &in = inputs();
    // Sums over all iterations, so the counter is a ratio of totals: builds of 0.9 and 1.1 s over
    // copies of 0.4 and 0.6 s give 2.
    double build = 0, copy = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QStringList warnings = BuildSaver(nullptr, in.output, QString(), in.project, in.skin);
        build += double(t.nsecsElapsed()) / 1e9;
        if (!warnings.isEmpty())
            state.SkipWithError("the build warned");
        // Without the pause the copy would count towards the build's reported time.
        state.PauseTiming();
        copy += copyInputsOnce(in);
        state.ResumeTiming();
    }
    state.counters["build_vs_copy"] = build / copy;
}
// Real time, because waiting for the disk hardly shows in CPU time.
BENCHMARK(BuildScreensaver)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyInputsOnce(benchmark::State &state)
{
    Inputs &in = inputs();
    for (auto _ : state)
        copyInputsOnce(in);
}
BENCHMARK(CopyInputsOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
