/*
 * Runs the show window for the screensaver, the settings preview and the studio preview. FormShow
 * takes over the settings and playlist, loads the first picture and starts the frame timer; each
 * tick then changes the picture when it is due, renders a frame and passes it through DrawFrame
 * and PresentBitmap to paintEvent. Tag tells the three uses apart and decides whether Config and
 * Project are owned or borrowed; kTagClosed stops all further work. A close asked for while a step
 * runs is held back through m_inStep and carried out by afterStep.
 */
#include "player/uScrSvr.h"

#include "engine/uConfig.h"
#include "engine/uGraphicUtil.h"
#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uRandom.h"
#include "engine/uResizer.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UiSeam.h"
#include "platform/media/MusicPlayer.h"
#include "player/uMusicList.h"
#include "player/uPlaylist.h"
#include "engine/uScrLayout.h"
#include "player/uSpeedFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QThread>

namespace {

const QString kAppTitle = QStringLiteral("Kelvara Screensaver");
const QString kCannotStart =
    QStringLiteral("Unable to start screensaver.\r\nPlease run Kelvara Player to configure!");
const QString kCorrupted = QStringLiteral("Some of the files are corrupted. Please reinstall the screensaver.");

// How long a note stays over the show.
constexpr qint64 kNoteMs = 8000;

qint64 now()
{
    return kv::clock().tickMs();
}

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

// The show's playlist from the catalog, shuffled or not as the settings say.
QStringList buildShowPlaylist(TConfig &config)
{
    Randomize();
    QStringList catalog;
    config.GetCatalog(catalog);
    return ::BuildPlaylist(catalog, config.GetRandom(), config.GetSequential(), [](int n) { return Random(n); });
}

// Rethrows the stored exception to sort it by type. The pointer must not be null, since
// std::rethrow_exception has no defined behaviour for that.
QString exceptionText(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const kv::Error &err) {
        return err.message();
    } catch (const std::exception &err) {
        return QString::fromLocal8Bit(err.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Free helpers

void WriteErrorLog(const QString &path, const QString &line, bool rewrite)
{
    try {
        // Logging is best effort: if the folder cannot be made or the file cannot be opened, the
        // line is dropped quietly and the caller carries on.
        kv::ensureFolder(kv::extractFilePath(path));
    } catch (...) {
        return;
    }
    QFile f(path);
    const bool fresh = rewrite || !f.exists();
    if (!f.open(fresh ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append)))
        return;
    f.write(kv::to8Bit(line + QStringLiteral("\r\n")));
    f.close();
}

QString CannotBeFoundMessage(const QStringList &paths)
{
    constexpr int kListed = 5;
    // Seven paths give the first five followed by "and 2 more"; with five or fewer, mid returns
    // them all and nothing is appended.
    QStringList shown = paths.mid(0, kListed);
    if (paths.size() > kListed)
        shown.append(QStringLiteral("and %1 more").arg(paths.size() - kListed));
    return QStringLiteral("The pictures of the playlist cannot be found: ") + shown.join(QStringLiteral(", "));
}

// 'current' goes in as the first candidate and comes out as the loaded path on success. Each
// failure moves it on, the last one included: with two attempts, A and B failing leaves the
// untried C in it and returns false. It is kNoFile when next() ran out of pictures.
bool LoadWithRetries(QString &current, int attempts, const std::function<TLoadOutcome(const QString &)> &load,
                     const std::function<void(const QString &)> &drop,
                     const std::function<void(const QString &, const TLoadOutcome &)> &skip,
                     const std::function<QString()> &next)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const TLoadOutcome outcome = load(current);
        if (outcome.ok())
            return true;
        // Some failures cost the picture its catalog entry, which lasts beyond this run; the
        // others only pass it over and keep the reason.
        if (DropsCatalogEntry(outcome.result))
            drop(current);
        else
            skip(current, outcome);
        current = next();
        if (current == kNoFile)
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The start

TShowStart::TShowStart() = default;
// Defaulted here, where TConfig and TProjectPreload are complete types, as the unique_ptr members
// need in order to delete them.
TShowStart::~TShowStart() = default;

// Gathers what the first picture needs without touching the window. An unreadable or empty catalog
// is not reported here: the object comes back partly filled, and FormShow reads Listed and
// Playlist to decide whether the start failed.
std::unique_ptr<TShowStart> TShowStart::Make()
{
    auto start = std::make_unique<TShowStart>();
    start->Config = std::make_unique<TConfig>();
    TConfig &config = *start->Config;
    try {
        start->Playlist = buildShowPlaylist(config);
        start->Listed = true;
    } catch (...) {
        return start;
    }
    if (start->Playlist.isEmpty())
        return start;
    // With the playlist the show begins at its start; otherwise with the picture
    // the settings name, while it exists.
    QString &first = start->FirstFile;
    // GetRandom chooses between playlist and single picture. When it is on, the kNoFile test below
    // relies on FirstFile starting out as kNoFile. A named picture that is gone falls back to the
    // playlist too.
    if (!config.GetRandom()) {
        first = config.GetRunFile();
        if (first.isEmpty() || !fileExists(first))
            first = kNoFile;
    }
    if (first == kNoFile)
        first = ::NextPictureFile(start->Playlist, start->PlaylistIndex, fileExists);
    // loadProject takes the picture from here when it is asked for this same path; any other path
    // is read from its file.
    if (first != kNoFile)
        start->Preload = std::make_unique<TProjectPreload>(first);
    return start;
}

// ---------------------------------------------------------------------------
// Set-up and tear-down

TfmScrSvr::TfmScrSvr(QWidget *parent) : TShowWindow(parent, QStringLiteral("TfmScrSvr"), kAppTitle, "TfmScrSvr")
{
    Speed = 100;
    KeepAspect = true;
}

// Covers a window destroyed without a close event; after a normal close m_closedDone is set and
// nothing is torn down twice.
TfmScrSvr::~TfmScrSvr()
{
    if (!m_closedDone)
        FormClose();
}

bool TfmScrSvr::Start()
{
    showOverScreen();
    bool ok = false;
    // FormShow may open message boxes, and a close arriving meanwhile must not tear down what it
    // is still using. The flag defers that close until afterStep, which is why the result below
    // also looks at Tag: the window may be closed by then even though FormShow succeeded.
    m_inStep = true;
    const bool noThrow = kv::guarded("TfmScrSvr.FormShow", [&] { ok = FormShow(); });
    m_inStep = false;
    if (!noThrow) {
        // A failure while preparing the first picture: the loop never starts.
        m_failed = true;
        m_frameTimer.stop();
        // m_inStep is already false here, so this closes at once instead of leaving a pending
        // request.
        RequestClose();
        return false;
    }
    afterStep();
    return ok && Tag != kTagClosed;
}

bool TfmScrSvr::FormShow()
{
    TransitionList.clear();
    Playlist.clear();
    Busy = false;
    HelpOn = false;
    SkipRequested = false;
    Mouse.Reset();

    if (Tag == kTagScreensaver) {
        if (!m_start)
            m_start = TShowStart::Make();
        // The screensaver owns its settings, while the settings preview uses the object its caller
        // set. Only Config leaves m_start here; the playlist and the preloaded picture are still
        // read from it further down.
        m_ownConfig = std::move(m_start->Config);
        Config = m_ownConfig.get();
    }
    DirectX = Tag == kTagStudioPreview || !Config ? false : Config->GetDirectX();
    m_imageQuality = Config ? Config->GetImageQuality() : 1;
    setGeometry(QRect(QPoint(0, 0), ScreenSize()));

    if (Tag == kTagScreensaver) {
        Playlist = m_start->Playlist;
        PlaylistIndex = m_start->PlaylistIndex;
        if (!m_start->Listed || Playlist.isEmpty()) {
            startFailed();
            return false;
        }
        Stretch = Config->GetStretch();
        UsePlaylist = Config->GetRandom();
        // A setting below kMinDuration is raised to it. AppIdle compares this value with whole
        // seconds.
        Duration = qMax(kMinDuration, Config->GetDuration());
        Speed = Config->GetSpeed();
        TransitionOn = Config->GetTransitionEffect();
        SoundOn = Config->GetSound();
        SetSoundVolume(Config->GetSoundVolume());
        CurrentFile = m_start->FirstFile;
        if (CurrentFile == kNoFile) {
            startFailed();
            return false;
        }
        KeepAspect = Config->GetProportional();
    }
    if (Tag == kTagStudioPreview) {
        SoundOn = true;
        Speed = 100;
        UsePlaylist = false;
    }
    if (Tag == kTagSettingsPreview && MusicOn) {
        if (Config)
            SetSoundVolume(Config->GetSoundVolume());
        StartMusic();
    }

    // The studio preview shows the project its caller assigned, so only the other two modes create
    // one and own it.
    if (Tag != kTagStudioPreview) {
        m_ownProject = std::make_unique<TProject>();
        Project = m_ownProject.get();
    }
    Generator = std::make_unique<TWaveGenerator>();
    // Frames render on this thread while they fit the frame period there.
    Generator->FrameBudgetMs = kFrameMs;
    const bool loaded = LoadPicture();
    // Released only after LoadPicture, because loadProject may take the preloaded picture out of
    // it. From now on each picture is read from its file.
    m_start.reset();
    if (!loaded)
        return false;
    // Taken after loading, so a slow first load does not shorten the time the picture stays up.
    LastChangeTick = now();

    if (Tag == kTagScreensaver) {
        if (Config->GetMusic())
            StartMusic();
        LoadTransitionSettings();
        setCursor(Qt::BlankCursor);
        m_cursorHidden = true;
    }
    LastFrameTick = now();
    m_frameTimer.start(0);
    return true;
}

void TfmScrSvr::startFailed()
{
    kv::ui().message(this, kCannotStart, kAppTitle, kv::MsgKind::Error);
    m_failed = true;
    RequestClose();
}

void TfmScrSvr::BuildPlaylist()
{
    Playlist = buildShowPlaylist(*Config);
    PlaylistIndex = -1;
}

QString TfmScrSvr::NextPictureFile()
{
    return ::NextPictureFile(Playlist, PlaylistIndex, fileExists);
}

void TfmScrSvr::UseStart(std::unique_ptr<TShowStart> start)
{
    m_start = std::move(start);
}

TLoadOutcome TfmScrSvr::loadProject(const QString &path)
{
    if (m_start && m_start->Preload && m_start->Preload->Holds(path))
        return m_start->Preload->TakeInto(*Project);
    return Project->TryLoadFromFile(path);
}

// Failures are swallowed: the entry may then stay in the catalog, but LoadWithRetries still moves
// on to the next picture.
void TfmScrSvr::dropFromCatalog(const QString &path)
{
    // Take changes other programs made meanwhile before removing the entry.
    try {
        Config->Reload();
        Config->RemoveFromCatalog(path);
        Config->UpdateFile();
    } catch (...) {
    }
}

void TfmScrSvr::logError(const QString &file, const QString &message)
{
    // The last argument rewrites the file, so it holds just the latest failure. The line starts
    // with Stage, which tells how far LoadPicture had got: "4" means the project was sized but not
    // yet handed to the generator.
    WriteErrorLog(GetCommonDir() + QStringLiteral("error.txt"), Stage + u' ' + file + u' ' + message, true);
}

void TfmScrSvr::skipForThisRun(const QString &path, const TLoadOutcome &why)
{
    logError(path, why.message);
    SkipForThisRun(Playlist, PlaylistIndex, path);
}

// Makes CurrentFile the picture on show: load, apply the speed, fit to the screen, hand over to
// the generator, then start the sounds. The order matters, as the generator must be given the
// project at its final size. On false the user has already been told and a close requested, so
// callers just return. The studio preview skips the load and uses the project as it stands.
bool TfmScrSvr::LoadPicture()
{
    Stage = QStringLiteral("1");
    if (Tag != kTagStudioPreview) {
        if (Tag == kTagScreensaver) {
            bool anyDamaged = false;
            QStringList outOfReach;
            const bool loaded = LoadWithRetries(
                CurrentFile, kLoadAttempts, [this](const QString &p) { return loadProject(p); },
                [this, &anyDamaged](const QString &p) {
                    anyDamaged = true;
                    dropFromCatalog(p);
                },
                [this, &outOfReach](const QString &p, const TLoadOutcome &why) {
                    if (why.result == TLoadResult::Missing || why.result == TLoadResult::Unreadable)
                        outOfReach.append(p);
                    skipForThisRun(p, why);
                },
                [this] { return NextPictureFile(); });
            if (!loaded) {
                // Pictures that are only out of reach (an unplugged disk, a path typed
                // by hand) are no reason to reinstall anything.
                const QString text = !anyDamaged && !outOfReach.isEmpty() ? CannotBeFoundMessage(outOfReach)
                                                                          : kCorrupted;
                kv::ui().message(this, text, kAppTitle, kv::MsgKind::Information);
                m_failed = true;
                // Ends the whole application once the window has closed, not just the window. A
                // failed settings preview leaves this unset, so the program that opened it keeps
                // running.
                m_quitPending = true;
                RequestClose();
                return false;
            }
        } else {
            const TLoadOutcome outcome = Project->TryLoadFromFile(CurrentFile);
            if (!outcome.ok()) {
                const QString why = DropsCatalogEntry(outcome.result)
                                        ? QStringLiteral("its file is missing or damaged.")
                                        : outcome.message;
                kv::ui().message(this, QStringLiteral("The picture \"%1\" cannot be shown: %2").arg(CurrentFile, why),
                                 kAppTitle, kv::MsgKind::Error);
                m_failed = true;
                RequestClose();
                return false;
            }
        }
    }
    Project->SetSpeed(Speed);
    Stage = QStringLiteral("2");
    FrameWidth = Project->Picture.width();
    FrameHeight = Project->Picture.height();
    const QSize screen = ScreenSize();
    const std::optional<QSize> target = PictureTargetSize(DirectX, Stretch, m_imageQuality, screen);
    // With DirectX the frame counts as screen sized, since any further scaling happens while
    // painting. Otherwise the picture is drawn pixel for pixel, so its size is read back after the
    // resize, which need not match the target exactly.
    if (DirectX) {
        FrameWidth = screen.width();
        FrameHeight = screen.height();
        if (target)
            ResizeProject(KeepAspect, *Project, target->width(), target->height());
    } else if (target) {
        ResizeProject(KeepAspect, *Project, target->width(), target->height());
        FrameWidth = Project->Picture.width();
        FrameHeight = Project->Picture.height();
    }
    Stage = QStringLiteral("4");
    Generator->SetProject(Project);
    Stage = QStringLiteral("5");
    // The generator is reused from picture to picture. Switching weather off first keeps the
    // previous picture's snow or rain from carrying over to one whose Kind is 0.
    Generator->SetWeather(false);
    Generator->Prepare();
    if (Project->Weather.Kind > 0)
        Generator->SetWeather(true);
    m_fullNext = true; // a new picture goes to the screen whole
    if (SoundOn) {
        StopSounds();
        LoadSounds();
        ScheduleSounds();
    }
    return true;
}

// Releases everything once, whether called from closeEvent or the destructor. The order counts:
// the wallpaper needs Config and Project, the generator must let go of the project before it is
// deleted, and Tag may change only after the tests that depend on the mode.
void TfmScrSvr::FormClose()
{
    if (m_closedDone)
        return;
    m_closedDone = true;
    if (Tag == kTagScreensaver && Config && Config->GetAutoWallpaper() && Project && Project->Loaded &&
        !Project->Picture.isNull()) {
        // The wallpaper is a courtesy: its failure must not stop the tear-down.
        try {
            kv::ensureFolder(GetCommonDir());
            SetWallpaper(Project->Picture, GetCommonDir() + QStringLiteral("KVWallpaper.bmp"));
        } catch (...) {
        }
    }
    // The generator was given a plain pointer to the project, so it is detached before the project
    // below goes away.
    if (Generator)
        Generator->SetProject(nullptr);
    if (Tag != kTagStudioPreview) {
        m_ownProject.reset();
        Project = nullptr;
    }
    if (m_cursorHidden) {
        unsetCursor();
        m_cursorHidden = false;
    }
    m_ownConfig.reset();
    // Here Config pointed into the settings just deleted. In the previews it belongs to the caller
    // and is left alone.
    if (Tag == kTagScreensaver)
        Config = nullptr;
    // From here on the timer, AppIdle and the key handlers return at once.
    Tag = kTagClosed;
    m_frameTimer.stop();
    Generator.reset();
    Playlist.clear();
    if (Music)
        Music->Stop();
    StopSounds();
    Effects.reset();
    TransitionList.clear();
}

// ---------------------------------------------------------------------------
// The frame loop

void TfmScrSvr::runStep(const char *where, const std::function<void()> &body)
{
    m_inStep = true;
    try {
        body();
    } catch (...) {
        logError(CurrentFile, exceptionText(std::current_exception()));
        Q_UNUSED(where);
    }
    m_inStep = false;
}

void TfmScrSvr::afterStep()
{
    // The flag is cleared before close(), and m_inStep is false by now, so closeEvent goes through
    // instead of deferring again. It handles m_quitPending itself; the test below catches a quit
    // still waiting after the window was closed.
    if (m_closePending) {
        m_closePending = false;
        close();
    }
    if (m_quitPending && Tag == kTagClosed) {
        m_quitPending = false;
        endApplication();
    }
}

void TfmScrSvr::endApplication()
{
    // Only a running event loop can be ended; a failed start is reported by Start().
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);
}

void TfmScrSvr::onFrameTimer()
{
    if (Tag == kTagClosed)
        return;
    LastFrameTick = now();
    AppIdle();
    afterStep();
    // Tested again because AppIdle or afterStep may have closed the window, and the timer must
    // then stay stopped.
    if (Tag == kTagClosed)
        return;
    // The wait is what the step left of the frame period: if kFrameMs were 40, a 15 ms step would
    // wait 25 ms and a 60 ms step none, without trying to catch up on lost frames.
    const qint64 wait = LastFrameTick + kFrameMs - now();
    m_frameTimer.start(int(qMax<qint64>(0, wait)));
}

void TfmScrSvr::AppIdle()
{
    if (Tag == kTagClosed)
        return;
    runStep("AppIdle", [this] {
        if (SoundOn)
            ScheduleSounds();
        // Whole seconds are compared: with Duration 10, 9,999 ms gives 9 and the picture stays,
        // while 10,000 ms gives 10 and it changes. A skip request has no effect unless the
        // playlist is in use.
        if (UsePlaylist && ((now() - LastChangeTick) / 1000 >= Duration || SkipRequested)) {
            SkipRequested = false;
            CurrentFile = NextPictureFile();
            // The old screen is captured before LoadPicture, which puts a new project into the
            // same generator.
            if (TransitionOn)
                m_transitionOld = composeScreen(Generator->GetOutput());
            if (!LoadPicture())
                return;
            if (TransitionOn)
                PlayTransition(TransitionTime);
            else
                fillBlack();
            // Set after the transition, so neither loading nor the effect takes time from the new
            // picture.
            LastChangeTick = now();
        }
        QElapsedTimer spent;
        spent.start();
        Generator->NextFrame();
        const qint64 rendered = spent.nsecsElapsed();
        m_renderNs += rendered;
        DrawFrame();
        m_presentNs += spent.nsecsElapsed() - rendered;
    });
}

// The overlays have to be painted into the image that gets presented, and with weather on that is
// the separate WeatherOutput.
QImage &TfmScrSvr::outputImage()
{
    return Generator->WeatherOn ? Generator->WeatherOutput : Generator->Output;
}

void TfmScrSvr::DrawFrame()
{
    const QPoint pos = FramePosition(Stretch, KeepAspect, ScreenSize(), QSize(FrameWidth, FrameHeight));
    if (!Note.isEmpty()) {
        if (now() < NoteUntil) {
            DrawNoteOverlay(outputImage(), Note);
        } else {
            Note.clear(); // the picture comes back without it
            // The note was painted into the generator's own pixels, and the ripple rewrites just
            // its water areas, so elsewhere the text would stay without this reset.
            Generator->Reset();
            m_fullNext = true;
        }
    }
    if (HelpOn && Tag < kTagStudioPreview)
        DrawHelpOverlay(outputImage(), Tag);
    PresentBitmap(pos.x(), pos.y(), Generator->GetOutput());
    frameShown();
}

void TfmScrSvr::frameShown()
{
    ++m_framesShown;
    if (OnFrame)
        OnFrame(m_framesShown);
}

QRegion TfmScrSvr::changedRegion(const QImage &bitmap) const
{
    // The ripple rewrites only the pixels of its water areas, each inside its
    // rows and columns; snow and rain, the help overlay and any other bitmap (a
    // transition stage) may change everything.
    const QRect all(0, 0, bitmap.width(), bitmap.height());
    // Compares addresses, not contents: the smaller region is valid only for the very image the
    // generator is writing to.
    if (!Generator || &bitmap != &Generator->GetOutput() || Generator->WeatherOn || HelpOn || !Note.isEmpty())
        return all;
    QRegion region;
    for (const QRect &r : rippleRects(*Generator, all))
        region += r;
    return region;
}

void TfmScrSvr::PresentBitmap(int x, int y, const QImage &bitmap)
{
    if (bitmap.isNull() || !isVisible())
        return;
    bool scaled = false;
    QRect target = frameTarget(bitmap, &scaled);
    if (!DirectX)
        target = QRect(QPoint(x, y), bitmap.size());
    QRegion dirty;
    // Any change of place, scaling or size repaints the whole window, because the old frame may
    // have left pixels outside the new rectangle. Otherwise only the changed parts are painted.
    if (m_fullNext || target != m_shownRect || scaled != m_shownScaled || bitmap.size() != m_shownSize) {
        dirty = rect();
    } else {
        const QRegion changed = changedRegion(bitmap);
        if (changed.isEmpty())
            return;
        for (const QRect &r : changed)
            dirty += screenBand(r, target, bitmap.height(), scaled);
    }
    m_fullNext = false;
    m_shownRect = target;
    m_shownScaled = scaled;
    m_shownSize = bitmap.size();
    // The pointer is valid only during repaint(), which paints before it returns. A delayed
    // update() would reach paintEvent after the pointer had been cleared.
    m_paintSource = &bitmap;
    repaint(dirty.intersected(rect()));
    m_paintSource = nullptr;
}

// Scaling while painting happens only with DirectX, and then only if the image quality names a
// size; in other cases the frame keeps its own pixel size.
QRect TfmScrSvr::frameTarget(const QImage &bitmap, bool *scaled) const
{
    *scaled = false;
    if (DirectX) {
        *scaled = ImageQualitySize(m_imageQuality).has_value();
        return DisplayTargetRect(bitmap.size(), ScreenSize(), *scaled, KeepAspect);
    }
    const QPoint pos = FramePosition(Stretch, KeepAspect, ScreenSize(), bitmap.size());
    return QRect(pos, bitmap.size());
}

QImage TfmScrSvr::composeScreen(const QImage &bitmap) const
{
    bool scaled = false;
    const QRect target = bitmap.isNull() ? QRect() : frameTarget(bitmap, &scaled);
    return composeOnScreen(bitmap, target, scaled);
}

void TfmScrSvr::presentScreen(const QImage &screen)
{
    if (!isVisible())
        return;
    m_fullNext = true;
    m_shownRect = QRect(QPoint(0, 0), screen.size());
    m_shownScaled = false;
    m_shownSize = screen.size();
    m_paintSource = &screen;
    repaint();
    m_paintSource = nullptr;
    // An invalid size also stops an expose between two stages from painting the generator's output
    // into the full-screen rectangle; paintEvent falls back to black.
    m_shownSize = QSize(); // the next frame goes to the screen whole
    m_fullNext = true;
}

void TfmScrSvr::fillBlack()
{
    m_fullNext = true;
    // Without this flag paintEvent would find no m_paintSource and could draw the generator's last
    // frame instead of black.
    m_black = true;
    repaint();
    m_black = false;
}

void TfmScrSvr::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Between frames (an expose) the generator's output still holds the last frame.
    const QImage *source = m_paintSource;
    // The size test matters after a picture change: m_shownRect still describes the last frame
    // presented, so an output of another size must not be drawn into it.
    if (!source && !m_black && Generator && Tag != kTagClosed && m_shownSize.isValid() &&
        Generator->GetOutput().size() == m_shownSize)
        source = &Generator->GetOutput();
    if (!source || source->isNull()) {
        p.fillRect(event->rect(), Qt::black);
        return;
    }
    const QRegion outside = event->region().subtracted(m_shownRect);
    for (const QRect &r : outside)
        p.fillRect(r, Qt::black);
    if (m_shownScaled) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(m_shownRect, *source);
        return;
    }
    // One rectangle at a time: under a clip of one rectangle a 32-bit frame goes
    // to the window as plain row copies, while a clip of several takes the
    // painter's slower general path.
    const QRegion inside = event->region().intersected(m_shownRect);
    if (inside.rectCount() == 1) {
        p.drawImage(m_shownRect.topLeft(), *source);
        return;
    }
    for (const QRect &r : inside) {
        p.setClipRect(r);
        // The source rectangle is the part relative to the picture's corner: with m_shownRect at
        // (100, 50), a piece at (110, 70) is read from (10, 20).
        p.drawImage(r.topLeft(), *source, r.translated(-m_shownRect.topLeft()));
    }
}

// ---------------------------------------------------------------------------
// Closing

void TfmScrSvr::RequestClose()
{
    // Closing right away would delete the generator and project while the running step still uses
    // them.
    if (m_inStep) {
        m_closePending = true;
        return;
    }
    close();
}

bool TfmScrSvr::FormCloseQuery()
{
    Mouse.CloseRequested();
    // Only the Windows 9x screensaver password could refuse; elsewhere a close is
    // always allowed.
    return true;
}

void TfmScrSvr::closeEvent(QCloseEvent *event)
{
    // This catches closes that do not come through RequestClose, such as one from the window
    // system while a message box is open. It is refused now and repeated by afterStep.
    if (m_inStep) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (m_closedDone) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The guard keeps a failed tear-down from skipping the lines below: closed() must still be
    // emitted, because runModal's loop waits for it.
    kv::guarded("TfmScrSvr.FormClose", [this] { FormClose(); });
    event->accept();
    emit closed();
    if (m_quitPending) {
        m_quitPending = false;
        endApplication();
    }
}

// ---------------------------------------------------------------------------
// Input

void TfmScrSvr::FormKeyPress(QChar key)
{
    // Project is null until FormShow creates it and again after FormClose, except in the studio
    // preview, where the caller supplies it.
    if (Tag == kTagClosed || !Project)
        return;
    switch (KeyCommandFor(key, Tag)) {
    case TKeyCommand::None:
        break;
    case TKeyCommand::SpeedUp:
        RaiseSpeeds(Project->WaveParams, Project->LoadedSpeeds);
        break;
    case TKeyCommand::SpeedDown:
        LowerSpeeds(Project->WaveParams);
        break;
    case TKeyCommand::SaveSpeeds:
        if (!Project->FileName.isEmpty())
            SaveSpeeds();
        break;
    case TKeyCommand::ToggleSound:
        if (SoundOn) {
            SoundOn = false;
            StopSounds();
        } else {
            SoundOn = true;
            // LoadPicture loads no sounds while SoundOn is false, so those of the current picture
            // have to be loaded here.
            LoadSounds();
            ScheduleSounds();
        }
        break;
    case TKeyCommand::ToggleMusic:
        PauseOrResumeMusic();
        break;
    case TKeyCommand::NextTrack:
        SkipMusic();
        break;
    case TKeyCommand::Skip:
        // Only noted here; AppIdle changes the picture on its next run, so loading happens inside
        // a guarded step.
        SkipRequested = true;
        break;
    case TKeyCommand::Close:
        RequestClose();
        break;
    }
}

void TfmScrSvr::SaveSpeeds()
{
    std::array<int32_t, kAreaCount> speeds{};
    for (int i = 0; i < kAreaCount; ++i)
        speeds[size_t(i)] = Project->WaveParams[size_t(i)].Speed;
    try {
        WriteAreaSpeeds(Project->FileName, speeds);
    } catch (...) {
        // A message box would stand over the full-screen show, and the input that
        // ends the show would only close the box: the failure goes to the error log
        // and is noted on the frames while the show goes on.
        const QString message = exceptionText(std::current_exception());
        logError(Project->FileName, message);
        Note = QStringLiteral("The speeds could not be saved: ") + message;
        NoteUntil = now() + kNoteMs;
        m_fullNext = true;
    }
}

void TfmScrSvr::FormKeyDown(int key)
{
    if (key != Qt::Key_F1 || Tag == kTagClosed)
        return;
    HelpOn = !HelpOn;
    if (!HelpOn && Generator)
        Generator->Reset();
    // With the help gone, changedRegion would again report just the water areas and leave the text
    // standing elsewhere on the screen.
    m_fullNext = true;
}

void TfmScrSvr::FormMouseMove(int x, int y)
{
    if (Mouse.Move(x, y))
        RequestClose();
}

void TfmScrSvr::FormMouseDown()
{
    RequestClose();
}

// ---------------------------------------------------------------------------
// Other callers

namespace {

void runModal(TfmScrSvr &w)
{
    QEventLoop loop;
    QObject::connect(&w, &TfmScrSvr::closed, &loop, &QEventLoop::quit);
    // A failed start has normally closed the window already, and its closed() came before the loop
    // ran. Entering the loop then would wait for a signal that does not come again.
    if (w.Start() || w.isVisible())
        loop.exec();
    // The loop can also end because the application is quitting, with the window still open.
    if (w.isVisible())
        w.close();
}

} // namespace

// Blocks until the preview is closed. 'settings' stays the caller's and must live that long; the
// fields are set before runModal because FormShow reads them during Start().
void ShowScreenSaverPreview(const QString &path, TConfig *settings, int speedPercent, bool musicOn, bool soundOn,
                            bool fullScreen, bool keepAspect)
{
    TfmScrSvr w(QApplication::activeWindow());
    w.Tag = kTagSettingsPreview;
    w.Speed = speedPercent;
    w.Stretch = fullScreen;
    w.CurrentFile = path;
    w.KeepAspect = keepAspect;
    w.SoundOn = soundOn;
    w.MusicOn = musicOn;
    w.Config = settings;
    w.setWindowModality(Qt::ApplicationModal);
    runModal(w);
}

// Shows the caller's own object, not a copy: LoadPicture sets its speed and may resize it to fit
// the screen. No settings are assigned, and in this mode FormShow turns DirectX off whatever they
// say.
void ShowStudioPreview(TProject *project, bool stretch, bool keepAspect)
{
    TfmScrSvr w(QApplication::activeWindow());
    w.Tag = kTagStudioPreview;
    w.Project = project;
    w.Stretch = stretch;
    w.KeepAspect = keepAspect;
    w.setWindowModality(Qt::ApplicationModal);
    runModal(w);
}
