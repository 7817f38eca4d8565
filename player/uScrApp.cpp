#include "player/uScrApp.h"

#include "platform/core/EndSignals.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "engine/uProjectPreload.h"
#include "player/uAbout.h"
#include "player/uInstallSamples.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/SessionBus.h"
#include "player/uProjectInstall.h"
#include "player/uScrCommandLine.h"
#include "platform/core/XDisplay.h"
#include "platform/core/StillPreview.h"
#include "player/uScrConfig.h"
#include "player/uScrSvr.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"
#include "platform/core/UiSeam.h"

#include <QApplication>
#include <QTextStream>
#include <optional>

namespace {

const QString kAppTitle = QStringLiteral("Kelvara Screensaver");
const QString kInstallerTitle = QStringLiteral("Kelvara Screen Saver");

// The settings window (switch C, no argument, and after other modes under ".EXE").
int runSettingsWindow(std::unique_ptr<TProjectPreload> preview)
{
    return RunSettingsWindow(std::move(preview));
}

// "/INSTALL": seeds the shared settings without any window, regardless of the
// guard; a failure is reported on standard error and in the exit code.
int runInstallSamples()
{
    try {
        InstallSamples();
        return 0;
    } catch (const kv::Error &e) {
        QTextStream(stderr) << "KVScr: " << e.message() << "\n";
        return 1;
    }
}

// Switch P. The guard is not held while the preview waits for its window (a show
// may start meanwhile); it is taken once the window is shown, and when another
// instance holds it by then, the preview ends without drawing.
int runPreview(const QString &windowArg, TInstanceLock *lock)
{
    quint32 id = 0;
    if (!ParseWindowId(windowArg, id)) {
        QTextStream(stderr) << "KVScr: '" << windowArg << "' is not a valid window id.\n";
        return 2;
    }
    QImage picture;
    {
        TfmAbout about; // created only to take its preview picture, never shown
        picture = about.PreviewPicture();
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
        QTextStream(stderr) << "KVScr: the preview window " << windowArg << " was not shown within "
                            << kPreviewWaitMs / 1000 << " seconds.\n";
        return 1;
    case TPreviewResult::NoDisplay:
        QTextStream(stderr) << "KVScr: no X display for the preview.\n";
        return 1;
    case TPreviewResult::Unsupported:
        QTextStream(stderr) << "KVScr: the preview window's pixel format is not supported.\n";
        return 1;
    }
    return 1;
}

int runShow(std::unique_ptr<TShowStart> start)
{
    TfmScrSvr w;
    w.Tag = kTagScreensaver;
    w.UseStart(std::move(start));
    // Measurements ask to hear when the first frame is on the screen, and then
    // after every 100 frames, with the milliseconds a frame took on average to
    // render and to present since the last report.
    if (qEnvironmentVariableIntValue("KV_REPORT_FRAMES") == 1)
        w.OnFrame = [&w, renderNs = qint64(0), presentNs = qint64(0)](qint64 frames) mutable {
            if (frames == 1) {
                QTextStream(stdout) << "first frame" << Qt::endl;
            } else if (frames % 100 == 0) {
                QTextStream(stdout) << "frames " << frames << Qt::endl;
                QTextStream(stdout) << "frame times " << double(w.RenderNs() - renderNs) / 1e8 << ' '
                                    << double(w.PresentNs() - presentNs) / 1e8 << Qt::endl;
            }
            if (frames == 1 || frames % 100 == 0) {
                renderNs = w.RenderNs();
                presentNs = w.PresentNs();
            }
        };
    if (!w.Start() && !w.isVisible())
        return 1;
    const int rc = QApplication::exec();
    return w.Failed() ? qMax(rc, 1) : rc;
}

} // namespace

int RunKVScr(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString own = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    const TScrDispatch d = DispatchScrCommandLine(args, own);

    switch (d.Mode) {
    case TScrMode::Help:
        QTextStream(stdout) << ScrUsageText();
        return 0;
    case TScrMode::InstallSamples:
        return runInstallSamples();
    case TScrMode::InstallPackage:
        // Runs regardless of the single-instance guard, titled kInstallerTitle.
        return RunPackageInstaller(argc, argv, args.value(0));
    case TScrMode::ChangePassword:
        // The screensaver password exists only on Windows 9x: nothing to change here.
        return 0;
    default:
        break;
    }

    // The single-instance guard: a second start ends at once, silently.
    std::optional<TInstanceLock> lock;
    try {
        lock.emplace();
        // A preview only looks: it takes the guard once its window is shown.
        const bool preview = d.Mode == TScrMode::Preview;
        if ((preview ? lock->Probe() : lock->TryAcquire()) == TInstanceLock::Result::HeldElsewhere)
            return 0;
    } catch (...) {
        // No private temporary folder: the start goes on unguarded.
    }

    if (d.Mode == TScrMode::Nothing && !d.SettingsAfter)
        return 0;

    // Every mode from here on opens windows: without a display Qt would abort.
    QString why;
    if (XDisplayUnreachable(argc, argv, why)) {
        QTextStream(stderr) << "KVScr: no X display (" << why << ").\n";
        return 1;
    }

    // A preview draws into another program's window, without widgets of its own.
    std::optional<TSessionBusAhead> bus;
    if (d.Mode != TScrMode::Preview)
        bus.emplace(argc, argv);
    // The show's settings and first picture are read while the application and
    // the window are set up; a failure is met again, and reported, by the show.
    std::unique_ptr<TShowStart> showStart;
    if (d.Mode == TScrMode::Show) {
        try {
            showStart = TShowStart::Make();
        } catch (...) {
        }
    }

    QApplication app(argc, argv);
    // The project the settings window previews first is read while the rest of
    // the program and the window are set up. Not before the application object:
    // a read alongside Qt's own set-up slows that down more than it gains.
    std::unique_ptr<TProjectPreload> settingsPreview;
    if (d.Mode == TScrMode::Settings)
        settingsPreview = BeginSettingsPreview();
    kv::initUiFont();
    kv::installStartStyle();
    kv::setProgramTitle(kAppTitle);
    QApplication::setApplicationName(QStringLiteral("KVScr"));
    kv::installEndSignals();

    int rc = 0;
    if (d.Mode == TScrMode::Preview)
        return runPreview(args.value(1), lock ? &*lock : nullptr);
    if (d.Mode == TScrMode::Show) {
        if (!kv::guarded("KVScr", [&] { rc = runShow(std::move(showStart)); }))
            rc = 1;
    }
    // A program asked to end leaves out the settings window that follows the show.
    if (d.SettingsAfter && !kv::endRequested())
        rc = runSettingsWindow(std::move(settingsPreview));
    return rc;
}
