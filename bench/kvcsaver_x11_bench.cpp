// A built screensaver (KVCSaver as the engine, made by BuildSaver from a creator
// project) on an X display (make bench runs it under a private 1920 x 1080 Xvfb).
// The screensaver carries about 30 MB: ten 1920 x 1080 JPEG pictures, a living
// picture of that size and a music file.
//
// BM_KVCSaverUnpack: unpacking the program's data (ExtractScreensaverData) and, in
// the same run, a plain copy of the same bytes (the container behind the engine
// read and written in 1 MB pieces); copy_ratio is unpack over copy, each the
// median of the rounds.
// BM_KVCSaverShowFirstFrame: "x.scr /s" as a process; first_frame_ms is from the
// process start to the first image of the show on the screen (the time a user
// waits), unpacked_ms the part of it up to the data being unpacked and loaded, and
// show_ms the rest (window, first picture and frame).
// BM_KVCSaverConfigWindow: ShowSkinWindow on a "MainWindow" with a thumbnail grid
// of 20 pictures (1920 x 1080 JPEGs), timed from the call to the grid's first
// paint having been done.
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "engine/uKVProject.h"
#include "saver/FKVConfigWindow.h"
#include "saver/uKVCSaverData.h"
#include "saver/uKVThumbnail2.h"
#include "skins/uKVForms.h"
#include "bench/BenchSupport.h"
#include "bench/ShowProcess.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

QString enginePath()
{
    return kvbench::builtProgram(QStringLiteral("KVCSaver"));
}

using kvbench::writeFile;

// A 1920 x 1080 photograph-like picture: gradients with fine noise, so the JPEG
// keeps a realistic size (about 2 MB at quality 92).
QByteArray pictureJpeg(int seed, int quality)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(48));
            row[x] = qRgb((x / 8 + seed * 40 + n) & 0xFF, (y / 5 + n) & 0xFF, (x + y) / 12 % 200 + n);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A living picture of 1920 x 1080 with one water area.
void writeLivingPicture(const QString &path)
{
    TProject p;
    kvbench::fillSea(p, false, false);
    p.SaveToFile(path);
}

// A 16-bit stereo 44.1 kHz WAV of 'bytes' sample bytes: a quiet tone.
QByteArray musicWav(qint64 bytes)
{
    bytes &= ~qint64(3);
    QByteArray wav = kvbench::wavHeader(44100, 2, quint32(bytes));
    const qsizetype header = wav.size();
    wav.resize(header + bytes);
    auto *s = reinterpret_cast<qint16 *>(wav.data() + header);
    for (qint64 i = 0; i < bytes / 2; ++i)
        s[i] = qint16(((i / 2) % 100 - 50) * 20);
    return wav;
}

QString gridWindowText()
{
    return QStringLiteral("object MainWindow: TfmForm\r\n  Caption = '<ScreensaverName>'\r\n"
                          "  ClientHeight = 640\r\n  ClientWidth = 820\r\n"
                          "  object KVThumbnail21: TKVThumbnail2\r\n    Tag = 1\r\n    Left = 10\r\n    Top = 10\r\n"
                          "    Width = 800\r\n    Height = 620\r\n    PictureWidth = 140\r\n"
                          "    PictureHeight = 105\r\n    ShowCheckBox = True\r\n    ShowTitle = True\r\n"
                          "    MultiRows = True\r\n  end\r\n"
                          "  object KVPreview1: TKVPreview\r\n    Tag = 1\r\n    Left = 10\r\n    Top = 10\r\n"
                          "    Width = 160\r\n    Height = 90\r\n    Visible = False\r\n  end\r\nend\r\n");
}

// The screensavers every benchmark uses, built once.
struct Fixture {
    QTemporaryDir dir;
    QString big;         // the 30 MB screensaver
    QString grid;        // 20 pictures for the thumbnail grid
    qint64 engineSize = 0;
    QString error;

    Fixture()
    {
        const QString creator = dir.filePath("creator/");
        QDir().mkpath(creator + "GUI");
        QDir().mkpath(dir.filePath("Windows"));
        QDir().mkpath(dir.filePath("tmp"));
        if (!QFile::copy(enginePath(), creator + kEngineTemplateName)) {
            error = "the KVCSaver program is not built";
            return;
        }
        engineSize = QFileInfo(enginePath()).size();
        SetCreatorDir(creator);

        TKVForms skin;
        skin.AddForm(gridWindowText(), QString());
        const QString skinPath = creator + "GUI/Grid.kui";
        skin.SaveToFile(skinPath);

        try {
            TKVCProject project;
            project.Setting.ProductName = "Bench Sea";
            project.Setting.Random = false;
            project.Setting.Duration = 600;
            project.Setting.Sound = false;
            project.Setting.Music = !qEnvironmentVariableIsEmpty("PULSE_SERVER");
            const QString living = dir.filePath("pics/sea.kvp");
            QDir().mkpath(dir.filePath("pics"));
            writeLivingPicture(living);
            project.FileList.Files << living;
            project.FileList.Enabled << "TRUE";
            qint64 total = QFileInfo(living).size();
            for (int i = 0; i < 10; ++i) {
                const QString path = dir.filePath(QStringLiteral("pics/photo%1.jpg").arg(i));
                const QByteArray jpeg = pictureJpeg(i, 92);
                writeFile(path, jpeg);
                total += jpeg.size();
                project.FileList.Files << path;
                project.FileList.Enabled << "TRUE";
            }
            // The music fills the rest up to 30 MB (at least 1 MB of it).
            const QString music = dir.filePath("music/theme.wav");
            writeFile(music, musicWav(qMax<qint64>(1 << 20, 30ll * 1024 * 1024 - total)));
            project.Setting.MusicFile = music + ";";
            project.Setting.PreviewFile = project.FileList.Files.value(1);
            big = dir.filePath("Windows/x.scr");
            BuildSaver(nullptr, big, QString(), project, skinPath);

            TKVCProject twenty;
            twenty.Setting.ProductName = "Bench Grid";
            twenty.Setting.Music = false;
            twenty.Setting.Sound = false;
            for (int i = 0; i < 20; ++i) {
                const QString path = dir.filePath(QStringLiteral("grid/g%1.jpg").arg(i));
                writeFile(path, pictureJpeg(i + 20, 85));
                twenty.FileList.Files << path;
                twenty.FileList.Enabled << "TRUE";
            }
            grid = dir.filePath("Windows/grid.scr");
            BuildSaver(nullptr, grid, QString(), twenty, skinPath);
        } catch (const std::exception &e) {
            error = QStringLiteral("building the screensavers failed: ") + QString::fromLocal8Bit(e.what());
        }
        SetCreatorDir(QString());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

bool ready(benchmark::State &state)
{
    if (!kvbench::hasDisplay(state))
        return false;
    if (!fixture().error.isEmpty()) {
        state.SkipWithError(fixture().error.toStdString().c_str());
        return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The container's bytes (after the engine) copied to 'to' in 1 MB pieces.
bool plainCopy(const QString &from, qint64 offset, const QString &to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(offset) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(piece.constData(), n) != n)
            return false;
    }
}

void BM_KVCSaverUnpack(benchmark::State &state)
{
    if (!ready(state))
        return;
    Fixture &f = fixture();
    const QString work = f.dir.filePath("work");
    const QString copy = f.dir.filePath("copy.bin");
    std::vector<double> unpackMs, copyMs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!plainCopy(f.big, f.engineSize, copy)) {
            state.SkipWithError("the plain copy failed");
            return;
        }
        copyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QFile::remove(copy);

        TSaverDataFolder folder(work);
        TKVCProject project;
        t.restart();
        ExtractScreensaverData(project, f.big, folder.Path());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        unpackMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    const double u = median(unpackMs), c = median(copyMs);
    state.counters["unpack_ms"] = u;
    state.counters["copy_ms"] = c;
    state.counters["copy_ratio"] = c > 0 ? u / c : 0;
    state.counters["MB"] = double(QFileInfo(f.big).size() - f.engineSize) / (1024.0 * 1024.0);
}

void BM_KVCSaverShowFirstFrame(benchmark::State &state)
{
    if (!ready(state))
        return;
    Fixture &f = fixture();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_REPORT_FRAMES", "1");
    std::vector<double> firstMs, unpackedMs, showMs;
    for (auto _ : state) {
        QProcess show;
        QElapsedTimer t;
        if (!kvbench::startShow(show, f.big, {QStringLiteral("/s")}, env, t)) {
            state.SkipWithError("the screensaver did not start");
            return;
        }
        double unpackedAt = -1, firstAt = -1;
        while (firstAt < 0 && t.elapsed() < 30000 && show.state() == QProcess::Running) {
            show.waitForReadyRead(2);
            while (show.canReadLine()) {
                const QByteArray line = show.readLine().trimmed();
                const double at = double(t.nsecsElapsed()) / 1e6;
                if (line == "unpacked")
                    unpackedAt = at;
                else if (line == "first frame")
                    firstAt = at;
            }
        }
        kvbench::stopShow(show);
        if (unpackedAt < 0 || firstAt < 0) {
            state.SkipWithError(("no first frame reported: " + show.readAllStandardError().toStdString()).c_str());
            return;
        }
        firstMs.push_back(firstAt);
        unpackedMs.push_back(unpackedAt);
        showMs.push_back(firstAt - unpackedAt);
        state.SetIterationTime(firstAt / 1000.0);
    }
    state.counters["first_frame_ms"] = median(firstMs);
    state.counters["unpacked_ms"] = median(unpackedMs);
    state.counters["show_ms"] = median(showMs);
}

// Ends the configuration window once its thumbnail grid has been painted, noting
// when.
class GridPainted : public QObject {
public:
    QElapsedTimer clock;
    double paintedMs = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || paintedMs >= 0 || armed)
            return false;
        for (QObject *o = watched; o; o = o->parent()) {
            if (qobject_cast<TKVThumbnail2 *>(o)) {
                armed = true;
                auto *window = qobject_cast<QWidget *>(o)->window();
                // Runs after the paint event has been handled.
                QTimer::singleShot(0, window, [this, window] {
                    paintedMs = double(clock.nsecsElapsed()) / 1e6;
                    window->close();
                });
                break;
            }
        }
        return false;
    }
    bool armed = false;
};

void BM_KVCSaverConfigWindow(benchmark::State &state)
{
    if (!ready(state))
        return;
    Fixture &f = fixture();
    TSaverDataFolder folder(f.dir.filePath("gridwork"));
    TKVCProject project;
    TKVForms skin;
    LoadScreensaverData(project, skin, f.grid, folder.Path());
    SetSkinWindowProgram(f.grid, QStringLiteral("/c"));
    CurrentDataFolder = folder.Path();
    std::vector<double> ms;
    for (auto _ : state) {
        GridPainted watch;
        qApp->installEventFilter(&watch);
        // Closes a window that never paints its grid.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        guard.start(20000);
        watch.clock.start();
        ShowSkinWindow(skin, project, QStringLiteral("MainWindow"));
        qApp->removeEventFilter(&watch);
        if (watch.paintedMs < 0) {
            state.SkipWithError("the thumbnail grid was not painted");
            break;
        }
        ms.push_back(watch.paintedMs);
        state.SetIterationTime(watch.paintedMs / 1000.0);
        QApplication::processEvents();
    }
    CurrentSkin = nullptr;
    CurrentProject = nullptr;
    CurrentDataFolder.clear();
    SetSkinWindowProgram(QString(), QString());
    state.counters["painted_ms"] = median(ms);
    state.counters["pictures"] = double(project.FileList.Files.size());
}

} // namespace

BENCHMARK(BM_KVCSaverUnpack)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KVCSaverShowFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KVCSaverConfigWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
