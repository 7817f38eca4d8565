// KVScr's show on an X display (make bench runs it under a private
// 1920 x 1080 Xvfb): time from the process start to the first presented frame,
// processor use of the running show (fraction of one core over 10 s) and peak
// memory, for a 1920 x 1080 picture with one water area, without and with snow,
// drawn at its size on the window and through the scaled display.
//
// BM_KVScrSample runs each built sample (<build>/samples) laid out as the setup
// does, with its sounds and the music on a private PulseAudio null sink too, and
// reports processor use per thread: cpu_main renders and presents the frames
// (render_ms and present_ms: milliseconds per frame) and feeds the sound
// effects; the music is decoded and played on threads of its own. Its
// "transitions" run changes between two samples on every frame, so the show is
// always in a transition.
#include "engine/uKVProject.h"

#include "platform/core/IniFile.h"
#include "bench/BenchSupport.h"
#include "bench/ShowProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <unistd.h>

namespace {

using namespace kvbench;

QString kvscrPath()
{
    return builtProgram(QStringLiteral("KVScr"));
}

void BM_KVScrShow(benchmark::State &state)
{
    const bool snow = state.range(0) != 0;
    const bool scaledDisplay = state.range(1) != 0;
    if (!hasDisplay(state))
        return;
    SuiteFolders folders;
    const QString project = folders.filePath("sea.kvp");
    {
        TProject p;
        fillSea(p, snow);
        p.SaveToFile(project);
    }
    QFile ini(folders.filePath("Windows/Kelvara.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(("[CATALOG]\r\n" + project + "=\r\n[CONFIG]\r\nRANDOM=0\r\nSTRETCH=1\r\nPROPORTIONAL=1\r\n"
               "TRANSITION EFFECT=0\r\nMUSIC=0\r\nSOUND=0\r\nIMAGEQUALITY=0\r\nDIRECTX=" +
               QString::number(scaledDisplay) + "\r\n")
                  .toUtf8());
    ini.close();

    QProcessEnvironment env = folders.environment();
    env.insert("KV_REPORT_FRAMES", "1");

    ShowFigures figures;
    for (auto _ : state)
        if (!measureShow(state, kvscrPath(), env, 20, "KVScr did not start", figures))
            return;
    reportShow(state, figures);
}

// A shuffled playlist of many entries: time from the process start to the first
// frame. One small project file; the other entries are symbolic links to it, so
// every listed file exists.
void BM_KVScrBigPlaylist(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    if (!hasDisplay(state))
        return;
    SuiteFolders folders;
    QDir().mkpath(folders.filePath("pics"));
    const QString original = folders.filePath("pics/pond.kvp");
    {
        TProject p;
        p.Picture = QImage(320, 200, QImage::Format_RGB32);
        p.Picture.fill(qRgb(40, 90, 160));
        p.Mask = QImage(320, 200, QImage::Format_RGB32);
        p.Mask.fill(0x00FFFFFF);
        QPainter(&p.Mask).fillRect(0, 120, 320, 80, QColor(0, 0, 255));
        for (auto &wp : p.WaveParams)
            wp.Ripple = 360;
        p.WaveParams[0].Amplitude = 4;
        p.WaveParams[0].Frequency = 20;
        p.WaveParams[0].Speed = 30;
        p.SaveToFile(original);
    }
    QByteArray ini = "[CATALOG]\r\n" + original.toUtf8() + "=\r\n";
    for (int i = 1; i < entries; ++i) {
        const QString link = folders.filePath(QStringLiteral("pics/pond%1.kvp").arg(i));
        if (!QFile::link(original, link)) {
            state.SkipWithError("cannot make the linked project files");
            return;
        }
        ini += link.toUtf8() + "=\r\n";
    }
    ini += "[CONFIG]\r\nRANDOM=1\r\nSEQUENTIAL=0\r\nSTRETCH=0\r\nTRANSITION EFFECT=0\r\nMUSIC=0\r\n"
           "SOUND=0\r\nDIRECTX=0\r\n";
    QFile file(folders.filePath("Windows/Kelvara.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    file.close();

    QProcessEnvironment env = folders.environment();
    env.insert("KV_REPORT_FRAMES", "1");

    double firstMs = 0;
    for (auto _ : state) {
        QProcess show;
        QElapsedTimer t;
        if (!startShow(show, kvscrPath(), {QStringLiteral("/s")}, env, t)) {
            state.SkipWithError("KVScr did not start");
            return;
        }
        const bool shown = waitFirstFrame(show, t, 60000, 5, firstMs);
        state.SetIterationTime(firstMs / 1000.0);
        stopShow(show);
        if (!shown) {
            state.SkipWithError("no first frame");
            return;
        }
    }
    state.counters["first_frame_ms"] = firstMs;
}

} // namespace

// Processor ticks (user and system) of every thread of a process, by thread id,
// with the thread names.
struct ThreadTicks {
    QString name;
    long long ticks = 0;
};

std::map<qint64, ThreadTicks> threadTicks(qint64 pid)
{
    std::map<qint64, ThreadTicks> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        out[tid.toLongLong()] = {QString::fromLocal8Bit(comm.readAll().trimmed()), kvbench::statTicks(stat.readAll())};
    }
    return out;
}

// A counter name for a thread name: letters, digits and underscores.
std::string counterName(const QString &thread)
{
    QString n;
    for (const QChar c : thread)
        n += c.isLetterOrNumber() ? c : QChar(u'_');
    while (n.contains(QStringLiteral("__")))
        n.replace(QStringLiteral("__"), QStringLiteral("_"));
    while (n.endsWith(u'_'))
        n.chop(1);
    return ("cpu_" + n).toStdString();
}

// Copies a file unless the copy exists.
bool copyFile(const QString &from, const QString &to)
{
    return QFile::exists(to) || QFile::copy(from, to);
}

// sample: the sample's name; transitions: change between it and the next sample
// on every frame, each change a transition of TransitionTime (2 s).
void BM_KVScrSample(benchmark::State &state, const char *sample, bool transitions)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        state.SkipWithError("needs an X display and an audio server (make bench, or tests/support/with-servers.sh "
                            "both ...)");
        return;
    }
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../samples");
    if (!QFile::exists(built + QStringLiteral("/music.mp3"))) {
        state.SkipWithError("the samples are not built (<build>/samples)");
        return;
    }
    // The suite as its setup lays it out: the samples, their sounds and the music
    // in the maker's common folder, the settings seeded by KVScr /INSTALL.
    kvbench::SuiteFolders folders;
    const QString common = folders.filePath("Program Files") + QStringLiteral("/Quorvel/Common");
    QDir().mkpath(common + QStringLiteral("/Files"));
    QDir().mkpath(common + QStringLiteral("/Sounds"));
    bool copied = copyFile(built + QStringLiteral("/music.mp3"), common + QStringLiteral("/music.mp3"));
    for (const QString &sub : {QStringLiteral("Files"), QStringLiteral("Sounds")}) {
        const QDir from(built + u'/' + sub);
        for (const QString &f : from.entryList(QDir::Files))
            copied = copyFile(from.filePath(f), common + u'/' + sub + u'/' + f) && copied;
    }
    if (!copied) {
        state.SkipWithError("cannot lay the samples out");
        return;
    }
    QProcessEnvironment env = folders.environment();
    {
        QProcess install;
        install.setProcessEnvironment(env);
        install.start(kvscrPath(), {QStringLiteral("/INSTALL")});
        if (!install.waitForFinished(30000) || install.exitCode() != 0) {
            state.SkipWithError("KVScr /INSTALL failed");
            return;
        }
    }
    const QString first = common + QStringLiteral("/Files/") + QLatin1String(sample) + QStringLiteral(".kvp");
    kv::IniFile ini(folders.filePath("Windows/Kelvara.ini"));
    const QString config = QStringLiteral("CONFIG");
    if (transitions) {
        // The sample and the one after it, changing on every frame.
        const QStringList catalog = ini.readSection(QStringLiteral("CATALOG"));
        const qsizetype at = catalog.indexOf(first);
        ini.eraseSection(QStringLiteral("CATALOG"));
        ini.writeString(QStringLiteral("CATALOG"), first, QString());
        ini.writeString(QStringLiteral("CATALOG"), catalog.value((at + 1) % catalog.size()), QString());
        ini.writeBool(config, QStringLiteral("RANDOM"), true);
        ini.writeBool(config, QStringLiteral("SEQUENTIAL"), true);
        ini.writeInteger(config, QStringLiteral("DURATION"), 0);
        ini.writeBool(config, QStringLiteral("TRANSITION EFFECT"), true);
    } else {
        ini.writeBool(config, QStringLiteral("RANDOM"), false);
        ini.writeString(config, QStringLiteral("RUN"), first);
    }
    ini.writeBool(config, QStringLiteral("MUSIC"), true);
    ini.writeBool(config, QStringLiteral("SOUND"), true);
    ini.updateFile();
    env.insert("KV_REPORT_FRAMES", "1");

    const long hz = sysconf(_SC_CLK_TCK);
    std::map<std::string, double> perThread;
    double total = 0, fps = 0, peakMb = 0, renderMs = 0, presentMs = 0;
    for (auto _ : state) {
        QProcess show;
        QElapsedTimer t;
        if (!kvbench::startShow(show, kvscrPath(), {QStringLiteral("/s")}, env, t)) {
            state.SkipWithError("KVScr did not start");
            return;
        }
        double firstMs = 0;
        if (!kvbench::waitFirstFrame(show, t, 20000, 20, firstMs)) {
            state.SkipWithError("no first frame");
            kvbench::killShow(show);
            return;
        }
        // Two seconds for the music and the sounds to settle, then 10 s measured.
        QElapsedTimer span;
        span.start();
        kvbench::FrameCounts frames;
        std::map<qint64, ThreadTicks> before;
        double measuredFrom = 0;
        renderMs = presentMs = 0;
        int timeReports = 0;
        while (span.elapsed() < 12000) {
            show.waitForReadyRead(50);
            if (before.empty() && span.elapsed() >= 2000) {
                before = threadTicks(show.processId());
                measuredFrom = double(span.nsecsElapsed()) / 1e9;
            }
            while (show.canReadLine()) {
                const QByteArray line = show.readLine();
                if (before.empty())
                    continue;
                if (line.startsWith("frame times ")) {
                    // Milliseconds per frame to render and to present.
                    const QList<QByteArray> ms = line.mid(12).trimmed().split(' ');
                    renderMs += ms.value(0).toDouble();
                    presentMs += ms.value(1).toDouble();
                    ++timeReports;
                    continue;
                }
                frames.take(line, double(span.nsecsElapsed()) / 1e9);
            }
        }
        const std::map<qint64, ThreadTicks> after = threadTicks(show.processId());
        const double seconds = double(span.nsecsElapsed()) / 1e9 - measuredFrom;
        perThread.clear();
        total = 0;
        for (const auto &[tid, now] : after) {
            const auto was = before.find(tid);
            const long long ticks = now.ticks - (was == before.end() ? 0 : was->second.ticks);
            const double share = double(ticks) / double(hz) / seconds;
            perThread[tid == show.processId() ? std::string("cpu_main") : counterName(now.name)] += share;
            total += share;
        }
        fps = frames.perSecond();
        peakMb = double(kvbench::peakKb(show.processId())) / 1024.0;
        if (timeReports > 0) {
            renderMs /= timeReports;
            presentMs /= timeReports;
        }
        state.SetIterationTime(seconds);
        kvbench::stopShow(show);
    }
    state.counters["cpu_of_one_core"] = total;
    for (const auto &[name, share] : perThread)
        state.counters[name] = share;
    state.counters["frames_per_s"] = fps;
    state.counters["render_ms"] = renderMs;
    state.counters["present_ms"] = presentMs;
    state.counters["peak_MB"] = peakMb;
}

// snow, scaled display (rendering at 1024 x 768 and scaling to the screen)
BENCHMARK(BM_KVScrShow)->Args({0, 0})->Args({1, 0})->Args({0, 1})->ArgNames({"snow", "scaled"})->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);

// entries in [CATALOG]
BENCHMARK(BM_KVScrBigPlaylist)->Arg(1)->Arg(20000)->ArgName("entries")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each sample with its sounds and the music; then always in a transition.
#define KV_SAMPLE(name)                                                                                         \
    BENCHMARK_CAPTURE(BM_KVScrSample, name, #name, false)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kSecond)
KV_EACH_SAMPLE(KV_SAMPLE);
#undef KV_SAMPLE
BENCHMARK_CAPTURE(BM_KVScrSample, transitions, "sunsetlake", true)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return kvbench::runBenchmarks(argc, argv);
}
