// The start of each of the suite's programs against a bare Qt window, on an X
// display (make bench runs it under a private 1920 x 1080 Xvfb). The bare window
// holds one label with a line of text in the application's font: every program's
// first window shows text, so both sides pay the fonts' set-up (fontconfig,
// FreeType) — a fair pairing, not a shortcut. Each iteration
// starts the bare window (bench/bare_window, shown the same way as the program's
// first window: full screen, maximized or as a plain window) and then the program,
// each as a process of its own, and times each from the process start to its
// first window being on the screen; program_ms and bare_ms are the medians of the
// iterations and ratio is program_ms over bare_ms.
//
// The first window of each program, and the line that says it is on the screen
// (KV_REPORT_PAINT=1 makes a program write "first paint" after its first window is
// painted; KV_REPORT_FRAMES=1 makes a show write "first frame" once its first
// frame is presented):
//   KVScr/settings   "KVScr /c": the settings window "Screensaver Settings", on a
//                    playlist of one living picture; first paint.
//   KVScr/show       "KVScr /s": the show of that living picture (1920 x 1080, one
//                    water area), full screen; first frame.
//   SylvarnStudio    the studio without a project, maximized; first paint.
//   KVCreatorPro     the wizard's first step; first paint.
//   KVCSaver/show    "x.scr /s" of a screensaver built (KVCSaver as its engine)
//                    from that living picture, without music; first frame (its
//                    data unpacked first).
//   GuiForge         the designer without a skin; first paint.
//   SoloScr/show     "x.scr /s" of the living picture exported as a standalone
//                    screensaver; first frame.
#include "creator/project/uCreatorProject.h"
#include "creator/publish/uBuildSaver.h"
#include "engine/uKVProject.h"
#include "engine/uProjectExport.h"
#include "skins/uKVForms.h"
#include "bench/BenchSupport.h"
#include "bench/ShowProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace kvbench;

// How a program's first window is shown, which the bare window copies.
enum class Shown { Window, Maximized, FullScreen };

struct Program {
    const char *name;  // the benchmark's name
    QString (*path)(); // the program to start
    QStringList args;
    Shown shown;
    const char *line; // the line that says the first window is on the screen
};

// Everything the programs start with, made once: the suite's folders with a
// playlist of one living picture, and the two kinds of screensaver built from it.
struct Fixture {
    SuiteFolders folders;
    QString project, builtSaver, soloSaver;
    QString error;

    Fixture()
    {
        QDir().mkpath(folders.filePath("pics"));
        project = folders.filePath("pics/sea.kvp");
        {
            TProject p;
            fillSea(p, false);
            p.Title = QStringLiteral("Bench sea");
            p.SaveToFile(project);
        }
        writeFile(folders.filePath("Windows/Kelvara.ini"),
                  ("[CATALOG]\r\n" + project + "=\r\n[CONFIG]\r\nRANDOM=0\r\nSTRETCH=1\r\nPROPORTIONAL=1\r\n"
                   "TRANSITION EFFECT=0\r\nMUSIC=0\r\nSOUND=0\r\n")
                      .toUtf8());

        soloSaver = folders.filePath("solo.scr");
        try {
            TProject p;
            p.LoadFromFile(project);
            SetSoloEngineTemplatePath(builtProgram(QStringLiteral("SoloScr")));
            p.BuildExecutable(soloSaver, false);
            SetSoloEngineTemplatePath(QString());
        } catch (const std::exception &e) {
            error = QStringLiteral("exporting the standalone screensaver failed: ") + QString::fromLocal8Bit(e.what());
            return;
        }

        const QString creator = folders.filePath("creator/");
        QDir().mkpath(creator + "GUI");
        if (!QFile::copy(builtProgram(QStringLiteral("KVCSaver")), creator + kEngineTemplateName)) {
            error = QStringLiteral("the KVCSaver program is not built");
            return;
        }
        SetCreatorDir(creator);
        TKVForms skin;
        skin.AddForm(QStringLiteral("object MainWindow: TfmForm\r\n  Caption = '<ScreensaverName>'\r\n"
                                    "  ClientHeight = 300\r\n  ClientWidth = 400\r\nend\r\n"),
                     QString());
        const QString skinPath = creator + "GUI/Plain.kui";
        skin.SaveToFile(skinPath);
        try {
            TKVCProject saver;
            saver.Setting.ProductName = "Bench Sea";
            saver.Setting.Random = false;
            saver.Setting.Duration = 600;
            saver.Setting.Sound = false;
            saver.Setting.Music = false;
            saver.FileList.Files << project;
            saver.FileList.Enabled << "TRUE";
            builtSaver = folders.filePath("Windows/x.scr");
            BuildSaver(nullptr, builtSaver, QString(), saver, skinPath);
        } catch (const std::exception &e) {
            error = QStringLiteral("building the screensaver failed: ") + QString::fromLocal8Bit(e.what());
        }
        SetCreatorDir(QString());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Starts 'program' with 'args' and waits up to 20 s for the line 'line' (any
// other lines are passed over); the milliseconds from the start to that line, or
// -1 when it did not come ('why' then says what the program wrote on standard
// error).
double timeToLine(const QString &program, const QStringList &args, const char *line, std::string &why)
{
    QProcessEnvironment env = fixture().folders.environment();
    env.insert("KV_REPORT_PAINT", "1");
    env.insert("KV_REPORT_FRAMES", "1");
    QProcess p;
    QElapsedTimer t;
    if (!startShow(p, program, args, env, t)) {
        why = "did not start: " + program.toStdString();
        return -1;
    }
    double at = -1;
    while (at < 0 && t.elapsed() < 20000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(5);
        while (p.canReadLine())
            if (p.readLine().trimmed() == line) {
                at = double(t.nsecsElapsed()) / 1e6;
                break;
            }
    }
    stopShow(p);
    if (at < 0)
        why = "no \"" + std::string(line) + "\" from " + program.toStdString() + ": " +
              p.readAllStandardError().toStdString();
    return at;
}

QString bareWindow()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window");
}

QString bareMode(Shown shown)
{
    switch (shown) {
    case Shown::FullScreen:
        return QStringLiteral("full-screen");
    case Shown::Maximized:
        return QStringLiteral("maximized");
    case Shown::Window:
        break;
    }
    return QStringLiteral("800x600");
}

void BM_Startup(benchmark::State &state, const Program &program)
{
    if (!hasDisplay(state))
        return;
    if (!fixture().error.isEmpty()) {
        state.SkipWithError(fixture().error.toStdString().c_str());
        return;
    }
    std::vector<double> programMs, bareMs;
    std::string why;
    for (auto _ : state) {
        const double bare = timeToLine(bareWindow(), {bareMode(program.shown)}, "first paint", why);
        const double own = bare < 0 ? -1 : timeToLine(program.path(), program.args, program.line, why);
        if (own < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        bareMs.push_back(bare);
        programMs.push_back(own);
        state.SetIterationTime(own / 1000.0);
    }
    const double p = median(programMs), b = median(bareMs);
    state.counters["program_ms"] = p;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = b > 0 ? p / b : 0;
}

QString kvscr()
{
    return builtProgram(QStringLiteral("KVScr"));
}

const Program kPrograms[] = {
    {"KVScr/settings", kvscr, {QStringLiteral("/c")}, Shown::Window, "first paint"},
    {"KVScr/show", kvscr, {QStringLiteral("/s")}, Shown::FullScreen, "first frame"},
    {"SylvarnStudio", [] { return builtProgram(QStringLiteral("SylvarnStudio")); }, {}, Shown::Maximized,
     "first paint"},
    {"KVCreatorPro", [] { return builtProgram(QStringLiteral("KVCreatorPro")); }, {}, Shown::Window, "first paint"},
    {"KVCSaver/show", [] { return fixture().builtSaver; }, {QStringLiteral("/s")}, Shown::FullScreen, "first frame"},
    {"GuiForge", [] { return builtProgram(QStringLiteral("GuiForge")); }, {}, Shown::Window, "first paint"},
    {"SoloScr/show", [] { return fixture().soloSaver; }, {QStringLiteral("/s")}, Shown::FullScreen, "first frame"},
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const Program &p : kPrograms)
        benchmark::RegisterBenchmark((std::string("BM_Startup/") + p.name).c_str(),
                                     [&p](benchmark::State &state) { BM_Startup(state, p); })
            // A start moves by several milliseconds from one to the next on a
            // shared machine: fifteen pairs of starts keep the ratio's median steady
            // from run to run (five let it move by a tenth).
            ->Iterations(15)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return kvbench::runBenchmarks(argc, argv);
}
