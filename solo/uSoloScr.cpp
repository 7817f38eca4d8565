/*
 * Plays the project as a full screen show or in a window. setUp reads the settings, takes the
 * extracted project and sizes the window; the generator is then prepared, and setUpAfterPrepare
 * adds weather and sounds. FormShow does this in one go, while Start prepares on a second thread
 * and then sets off the frame timer. Each FrameStep makes a frame, schedules sounds, repaints the
 * changed rows and arms the timer again. FormClose releases everything once and sets Tag, which
 * stops later steps and paints.
 */
#include "solo/uSoloScr.h"

#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uRandom.h"
#include "engine/uResizer.h"
#include "engine/uScrLayout.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "solo/uSoloData.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <climits>
#include <future>

std::function<std::unique_ptr<TSoundEffect>()> TfmSoloScr::MakeEffects = [] {
    return std::make_unique<TSoundEffect>();
};

namespace {

qint64 now()
{
    return kv::clock().tickMs();
}

} // namespace

TfmSoloScr::TfmSoloScr(const QString &ownFile, bool windowed, QWidget *parent)
    : QWidget(parent, windowed ? Qt::Window
                               : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Windowed(windowed), m_ownFile(ownFile)
{
    setObjectName(QStringLiteral("TfmSoloScr"));
    // Qt no longer clears the background before painting, so paintEvent has to cover every
    // requested pixel itself, with black where there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Without tracking, Qt reports moves only while a button is held, and moving the mouse alone
    // could not end the show.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { FrameStep(); });
}

TfmSoloScr::~TfmSoloScr()
{
    FormClose();
}

QSize TfmSoloScr::ScreenSize() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(800, 600);
}

QString TfmSoloScr::ScratchFolder() const
{
    return m_scratch ? m_scratch->Folder() : QString();
}

TSoloStart::TSoloStart() = default;
TSoloStart::~TSoloStart() = default;

// A kv::Error does not leave this function: its text ends up in Why. Preload is set only when Why
// stays empty, so Why must be checked before Preload is used.
std::unique_ptr<TSoloStart> TSoloStart::Make(const QString &ownFile)
{
    auto start = std::make_unique<TSoloStart>();
    try {
        start->Scratch = std::make_unique<TSoloScratch>();
        if (ExtractSoloData(ownFile, *start->Scratch, true, start->EntryCount) == TSoloExtract::NoContainer)
            start->Why = QStringLiteral("no data is appended to the program file");
        else
            start->Preload = std::make_unique<TProjectPreload>(start->Scratch->ProjectPath());
    } catch (const kv::Error &e) {
        start->Why = e.message();
    }
    return start;
}

void TfmSoloScr::UseStart(std::unique_ptr<TSoloStart> start)
{
    // Kept for the next setUp, which uses it up; without one, setUp extracts the data itself.
    m_start = std::move(start);
}

bool TfmSoloScr::FormShow(QString &why)
{
    if (!setUp(why))
        return false;
    Generator->Prepare();
    setUpAfterPrepare();
    return true;
}

bool TfmSoloScr::setUp(QString &why)
{
    Randomize();
    Settings = ReadSoloSettings(SoloSettingsPath(m_ownFile));
    const std::unique_ptr<TSoloStart> start = m_start ? std::move(m_start) : TSoloStart::Make(m_ownFile);
    why = start->Why;
    EntryCount = start->EntryCount;
    if (why.isEmpty()) {
        Project = std::make_unique<TProject>();
        // Reached only with an empty Why, which guarantees that Preload exists.
        const TLoadOutcome outcome = start->Preload->TakeInto(*Project);
        if (!outcome.ok())
            why = QStringLiteral("the project cannot be loaded: ") + outcome.message;
    }
    // The folder is taken over even after a failure, so that the branch below removes it. On
    // success it stays for the sound files until FormClose.
    m_scratch = std::move(start->Scratch);
    if (!why.isEmpty()) {
        Project.reset();
        m_scratch.reset();
        return false;
    }
    AssignSlotFiles(*Project, *m_scratch, EntryCount);
    Generator = std::make_unique<TWaveGenerator>();

    const QSize picture = Project->Picture.size();
    const QSize screen = ScreenSize();
    // A window ignores the stretch setting. A 640 x 480 picture on a 1920 x 1080 screen lands at
    // 640, 300.
    if (Windowed) {
        // The client area holds the picture 1:1, centred on the screen.
        setGeometry(QRect(QPoint((screen.width() - picture.width()) / 2, (screen.height() - picture.height()) / 2),
                          picture));
    } else {
        setGeometry(QRect(QPoint(0, 0), screen));
        // Stretching alters the loaded project itself, so it must be finished before the generator
        // is given the project. A failure undoes the whole set-up and reports through 'why'.
        if (Settings.Stretch) {
            try {
                ResizeProject(Settings.Proportional, *Project, screen.width(), screen.height());
            } catch (const kv::Error &e) {
                why = e.message();
                Generator.reset();
                Project.reset();
                m_scratch.reset();
                return false;
            }
        }
    }
    Project->SetSpeed(Settings.Speed);
    Generator->SetProject(Project.get());
    Mouse.Reset();
    LastFrameTick = 0;
    if (!Windowed) {
        setCursor(Qt::BlankCursor);
        // Remembered so that FormClose restores the cursor only if it was hidden here.
        m_cursorHidden = true;
    }
    setWindowTitle(Project->Title);
    return true;
}

void TfmSoloScr::setUpAfterPrepare()
{
    // Weather is switched on after Prepare, in both ways of starting.
    if (Project->Weather.Kind > 0)
        Generator->SetWeather(true);
    if (EntryCount > 1 && Settings.Sound) {
        StartSounds();
        ScheduleSounds();
    }
}

bool TfmSoloScr::Start(QString &why)
{
    if (!setUp(why))
        return false;
    // The generator is prepared on a thread of its own while the window is being
    // shown. Nothing on this thread uses the generator, the project or the random
    // numbers meanwhile (a paint shows black), so the frames are those that
    // FormShow's set-up in one go gives.
    m_preparing = true;
    // The explicit launch policy matters: the default one may put the work off until wait and then
    // run it on this thread.
    std::future<void> prepared = std::async(std::launch::async, [this] { Generator->Prepare(); });
    if (Windowed) {
        show();
    } else {
        showFullScreen();
        raise();
        activateWindow();
    }
    // wait does not rethrow, so the flag is cleared even when preparing failed; only get below
    // passes the exception on.
    prepared.wait();
    m_preparing = false;
    prepared.get(); // a failure to prepare fails the start as it failed FormShow
    setUpAfterPrepare();
    // The window was painted black meanwhile, so the first frame must cover all of it and not just
    // the changed rows.
    m_fullNext = true;
    m_frameTimer.start(0);
    return true;
}

void TfmSoloScr::FormClose()
{
    if (m_closedDone)
        return;
    m_closedDone = true;
    m_frameTimer.stop();
    if (Effects)
        Sounds.StopSounds(*Effects);
    // The generator is detached and destroyed before the project it reads from.
    if (Generator)
        Generator->SetProject(nullptr);
    Tag = kTagClosed;
    Generator.reset();
    Project.reset();
    // The extracted project and sound files go with their folder.
    m_scratch.reset();
    if (m_cursorHidden) {
        unsetCursor();
        m_cursorHidden = false;
    }
    Effects.reset();
}

// ---------------------------------------------------------------------------
// The frame loop

int TfmSoloScr::FrameStep()
{
    if (Tag == kTagClosed)
        return -1;
    // The frame may call OnFrame, which can close the window, so Tag is checked again before the
    // timer is armed. A result of -1 means no further step follows.
    AppIdle();
    if (Tag == kTagClosed)
        return -1;
    // The next step comes 32 ms after the end of this one's predecessor, or at
    // once after a slower frame.
    const qint64 t = now();
    const qint64 due = qMax(LastFrameTick + kFrameMs, t);
    LastFrameTick = due;
    // With the last due time at 5000, a step ending at 5020 waits 12 ms and one ending at 5040
    // waits none.
    const int wait = int(qMin<qint64>(due - t, kFrameMs));
    m_frameTimer.start(wait);
    return wait;
}

void TfmSoloScr::AppIdle()
{
    if (Tag == kTagClosed || !Generator || !Project)
        return;
    try {
        Generator->NextFrame();
        ScheduleSounds();
        PaintFrame();
    } catch (...) {
        // the show goes on; the next step tries again
    }
}

QPoint TfmSoloScr::FrameOffset() const
{
    // The client area has the size of the picture, so the frame starts at its corner.
    if (Windowed || !Generator)
        return QPoint(0, 0);
    return FramePosition(Settings.Stretch, Settings.Proportional, ScreenSize(), Generator->GetOutput().size());
}

QRect TfmSoloScr::changedRows() const
{
    const QImage &out = Generator->GetOutput();
    const QRect all(0, 0, out.width(), out.height());
    // Snow and rain may change every row; the ripple only those of its areas.
    if (Generator->WeatherOn)
        return all;
    // These start values mark "no rows yet". Areas whose first row lies after their last are
    // skipped; areas with rows 10 to 20 and 50 to 60 give a single band from 10 to 60, 51 rows
    // high.
    int first = INT_MAX, last = -1;
    for (int k = 0; k < kAreaCount; ++k)
        if (Generator->FirstRow[size_t(k)] <= Generator->LastRow[size_t(k)]) {
            first = qMin(first, Generator->FirstRow[size_t(k)]);
            last = qMax(last, Generator->LastRow[size_t(k)]);
        }
    if (last < 0)
        return {};
    // Clipping keeps row numbers beyond the picture out of the result.
    return QRect(0, first, out.width(), last - first + 1).intersected(all);
}

void TfmSoloScr::PaintFrame()
{
    if (!Generator || !isVisible())
        return;
    // repaint draws before it returns, so the frame is on the window before it is counted and
    // OnFrame is called.
    if (m_fullNext) {
        m_fullNext = false;
        repaint();
    } else {
        // The rows are in picture coordinates and must be shifted by the frame's offset to become
        // window coordinates. A frame without changes paints nothing but still counts.
        const QRect rows = changedRows();
        if (!rows.isEmpty())
            repaint(rows.translated(FrameOffset()).intersected(rect()));
    }
    ++m_framesShown;
    if (OnFrame)
        OnFrame(m_framesShown);
}

void TfmSoloScr::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // m_preparing is tested before GetOutput, so a paint during Start never reads the generator
    // while the other thread works on it.
    if (!Generator || m_preparing || Tag == kTagClosed || Generator->GetOutput().isNull()) {
        p.fillRect(event->rect(), Qt::black);
        return;
    }
    const QImage &out = Generator->GetOutput();
    const QRect target(FrameOffset(), out.size());
    // Fills only the parts outside the picture, so the picture area is not blackened first, which
    // could flicker.
    for (const QRect &r : event->region().subtracted(target))
        p.fillRect(r, Qt::black);
    // Copies just the requested part. With the picture at 100, 50, a paint starting at 110, 60
    // reads from 10, 10 in the frame.
    const QRect inside = event->rect().intersected(target);
    if (!inside.isEmpty())
        p.drawImage(inside.topLeft(), out, inside.translated(-target.topLeft()));
}

// ---------------------------------------------------------------------------
// Sounds

void TfmSoloScr::StartSounds()
{
    // The players are made for the first sounds: a project without sounds starts
    // without setting up the audio output and the media libraries behind it.
    if (!Project || (!Effects && Project->GetSoundCount() == 0))
        return;
    if (!Effects)
        Effects = MakeEffects();
    Sounds.LoadSounds(*Effects, *Project);
}

void TfmSoloScr::ScheduleSounds()
{
    // Without players there is nothing to schedule, which is the normal case for a silent show.
    if (Effects && Project)
        Sounds.ScheduleSounds(*Effects, *Project);
}

// ---------------------------------------------------------------------------
// Input and closing

void TfmSoloScr::FormKeyDown()
{
    if (!Windowed)
        close();
}

void TfmSoloScr::FormMouseDown()
{
    if (!Windowed)
        close();
}

void TfmSoloScr::FormMouseMove(int x, int y)
{
    // In a window the mouse is not followed at all: the first test fails and Move is not called.
    if (!Windowed && Mouse.Move(x, y))
        close();
}

bool TfmSoloScr::FormCloseQuery()
{
    // Closing is never refused; the mouse tracker is merely told about it.
    Mouse.CloseRequested();
    return true;
}

void TfmSoloScr::closeEvent(QCloseEvent *event)
{
    if (!m_closedDone && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Noted before FormClose sets the flag, so closed is emitted for the first close only, and
    // after the resources are released.
    const bool first = !m_closedDone;
    kv::guarded("TfmSoloScr.FormClose", [this] { FormClose(); });
    event->accept();
    if (first)
        emit closed();
}

void TfmSoloScr::keyPressEvent(QKeyEvent *)
{
    kv::guarded("TfmSoloScr.FormKeyDown", [this] { FormKeyDown(); });
}

void TfmSoloScr::mousePressEvent(QMouseEvent *)
{
    kv::guarded("TfmSoloScr.FormMouseDown", [this] { FormMouseDown(); });
}

void TfmSoloScr::mouseMoveEvent(QMouseEvent *event)
{
    // Qt gives the position in fractions of a pixel, while the tracker takes whole ones.
    kv::guarded("TfmSoloScr.FormMouseMove",
                [&] { FormMouseMove(qRound(event->position().x()), qRound(event->position().y())); });
}
