#include "solo/uSoloApp.h"

#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "platform/core/EndSignals.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/SessionBus.h"
#include "platform/core/StillPreview.h"
#include "platform/core/UiSeam.h"
#include "platform/core/XDisplay.h"
#include "solo/uSoloCommandLine.h"
#include "solo/uSoloConfig.h"
#include "solo/uSoloData.h"
#include "solo/uSoloScr.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <future>
#include <optional>

namespace {

QString g_ownFileOverride;

QString programName(const QString &ownFile)
{
    const QString name = QFileInfo(ownFile).fileName();
    return name.isEmpty() ? QStringLiteral("SoloScr") : name;
}

void complain(const QString &ownFile, const QString &text)
{
    QTextStream(stderr) << programName(ownFile) << ": " << text << "\n";
}

// Switch P: entry 1 drawn once, stretched, into the given window. The guard is
// not held while the preview waits for its window; it is taken once the window
// is shown, and when another instance holds it by then, nothing is drawn.
int runPreview(const QString &ownFile, const QString &windowArg, TInstanceLock *lock)
{
    quint32 id = 0;
    if (!ParseWindowId(windowArg, id)) {
        complain(ownFile, QStringLiteral("'%1' is not a valid window id.").arg(windowArg));
        return 2;
    }
    QImage picture;
    try {
        TSoloScratch scratch;
        int count = 0;
        if (ExtractSoloData(ownFile, scratch, false, count) == TSoloExtract::NoContainer) {
            complain(ownFile, QStringLiteral("data file corrupted (no data is appended to the program file)."));
            return 1;
        }
        TProject project;
        const TLoadOutcome outcome = project.TryLoadFromFile(scratch.ProjectPath());
        if (!outcome.ok()) {
            complain(ownFile, QStringLiteral("data file corrupted (%1).").arg(outcome.message));
            return 1;
        }
        picture = project.Picture;
    } catch (const kv::Error &e) {
        complain(ownFile, QStringLiteral("data file corrupted (%1).").arg(e.message()));
        return 1;
    }
    TPreviewWait wait;
    wait.KeepWaiting = [] { return !kv::endRequested(); };
    wait.WhenShown = [lock] { return !lock || lock->TryAcquire() != TInstanceLock::Result::HeldElsewhere; };
    switch (DrawStillPreview(id, picture, wait)) {
    case TPreviewResult::Drawn:
    case TPreviewResult::WindowGone:
    case TPreviewResult::Declined:
        return 0;
    case TPreviewResult::NotShown:
        complain(ownFile, QStringLiteral("the preview window %1 was not shown within %2 seconds.")
                              .arg(windowArg)
                              .arg(kPreviewWaitMs / 1000));
        return 1;
    case TPreviewResult::NoDisplay:
        complain(ownFile, QStringLiteral("no X display for the preview."));
        return 1;
    case TPreviewResult::Unsupported:
        complain(ownFile, QStringLiteral("the preview window's pixel format is not supported."));
        return 1;
    }
    return 1;
}

int runPlayer(const QString &ownFile, bool windowed, std::future<std::unique_ptr<TSoloStart>> start)
{
    TfmSoloScr w(ownFile, windowed);
    if (start.valid())
        w.UseStart(start.get());
    // Measurements ask to hear when the first frame is on the screen, and then
    // after every 100 frames.
    if (qEnvironmentVariableIntValue("KV_REPORT_FRAMES") == 1)
        w.OnFrame = [](qint64 frames) {
            if (frames == 1)
                QTextStream(stdout) << "first frame" << Qt::endl;
            else if (frames % 100 == 0)
                QTextStream(stdout) << "frames " << frames << Qt::endl;
        };
    QString why;
    if (!w.Start(why)) {
        if (windowed) {
            kv::ui().message(nullptr, QStringLiteral("Data file corrupted."), kSoloTitle, kv::MsgKind::Error);
        } else {
            complain(ownFile, QStringLiteral("data file corrupted (%1).").arg(why));
        }
        return 1;
    }
    return QApplication::exec();
}

int runConfig(const QString &ownFile)
{
    TfmCOnfig dialog(ownFile);
    if (!dialog.FormShow())
        return 1;
    dialog.exec();
    return 0;
}

} // namespace

QString SoloOwnFile()
{
    if (!g_ownFileOverride.isEmpty())
        return g_ownFileOverride;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application exists: what it will report, the running executable.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe;
}

void SetSoloOwnFile(const QString &path)
{
    g_ownFileOverride = path;
}

QString SoloInstanceLockPath()
{
    return kv::tempDir() + QStringLiteral("KVSoloScreenSaverSemaphore.lock");
}

int RunSoloScr(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString own = SoloOwnFile();
    const TSoloDispatch d = DispatchSoloCommandLine(args, own);

    switch (d.Mode) {
    case TSoloMode::Help:
        QTextStream(stdout) << SoloUsageText(programName(own));
        return 0;
    case TSoloMode::ChangePassword:
        // The screensaver password exists only on Windows 9x: nothing to change here.
        return 0;
    default:
        break;
    }

    // The single-instance guard: a second start ends at once, silently.
    std::optional<TInstanceLock> lock;
    try {
        lock.emplace(SoloInstanceLockPath());
        // A preview only looks: it takes the guard once its window is shown.
        const bool preview = d.Mode == TSoloMode::Preview;
        if ((preview ? lock->Probe() : lock->TryAcquire()) == TInstanceLock::Result::HeldElsewhere)
            return 0;
    } catch (...) {
        // No private temporary folder: the start goes on unguarded.
    }
    if (d.Mode == TSoloMode::Nothing)
        return 0;

    // Every mode from here on opens windows: without a display Qt would abort.
    QString why;
    if (XDisplayUnreachable(argc, argv, why)) {
        complain(own, QStringLiteral("no X display (%1).").arg(why));
        return 1;
    }

    // A preview draws into another program's window, without widgets of its own.
    std::optional<TSessionBusAhead> bus;
    if (d.Mode != TSoloMode::Preview)
        bus.emplace(argc, argv);
    // The player's data is taken out, and its project read, on a thread of its own
    // while the application and the window are set up; a failure is met again, and
    // reported, by the player.
    std::future<std::unique_ptr<TSoloStart>> soloStart;
    if (d.Mode == TSoloMode::Player) {
        TProjectPreload::ClaimMainThread();
        soloStart = std::async(std::launch::async, [own]() -> std::unique_ptr<TSoloStart> {
            try {
                return TSoloStart::Make(own);
            } catch (...) {
                return nullptr;
            }
        });
    }

    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    // The title of the program's boxes; window titles stay as they are set.
    QApplication::setApplicationName(kSoloTitle);
    kv::installEndSignals();

    if (d.Mode == TSoloMode::Preview)
        return runPreview(own, d.SecondArg, lock ? &*lock : nullptr);
    int rc = 1;
    if (d.Mode == TSoloMode::Player) {
        if (!kv::guarded("SoloScr", [&] { rc = runPlayer(own, d.Windowed, std::move(soloStart)); }))
            rc = 1;
    } else if (d.Mode == TSoloMode::Config) {
        if (!kv::guarded("SoloScr", [&] { rc = runConfig(own); }))
            rc = 1;
    }
    return rc;
}
