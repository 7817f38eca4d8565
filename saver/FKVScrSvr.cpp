/*
 * Runs the show: a window over the screen that plays ripple pictures and stills, with transitions,
 * sounds and music, until input closes it. runShow creates the window, calls Start and waits in a
 * local event loop for closed(). Start chooses the pictures, shows the window and sets up music
 * and generator; after that a timer drives AppIdle, which changes pictures when due and draws
 * through present and paintEvent. Events are also processed in the middle of a step, so m_inStep
 * marks a running step, and a close requested meanwhile waits in m_closePending until afterStep.
 */
#include "saver/FKVScrSvr.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uPreparedPicture.h"
#include "engine/uProjectPreload.h"
#include "engine/uRandom.h"
#include "engine/uResample.h"
#include "engine/uResizer.h"
#include "engine/uScrLayout.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"
#include "platform/effects/Transitions.h"
#include "platform/media/MusicPlayer.h"
#include "player/uMusicList.h"
#include "player/uTransitionRun.h"
#include "saver/uSaverSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>
#include <QPainter>
#include <cmath>

namespace {

const QString kTitle = QStringLiteral("fmKVScrSvr");
const QString kNoImage = QStringLiteral("No image found in Images List.");
const QString kConfigure = QStringLiteral("Unable to run screensaver.\r\nPlease configure!");

qint64 now()
{
    return kv::clock().tickMs();
}

bool isStillFile(const QString &path)
{
    // The extension alone decides, in either letter case. LoadPicture treats a file with another
    // extension as a project.
    const QString ext = kv::extractFileExt(path).toUpper();
    return ext == QLatin1String(".JPG") || ext == QLatin1String(".BMP") || ext == QLatin1String(".GIF");
}

std::unique_ptr<TProjectPreload> &offeredFirstPicture()
{
    // Holds the preload between OfferFirstPicture and ChoosePictures, which moves it out, so an
    // offer serves one show at most.
    static std::unique_ptr<TProjectPreload> offered;
    return offered;
}

// A still picture as a 32-bit image; null when it cannot be read.
QImage readStill(const QString &path)
{
    QImageReader reader(path);
    // The pixels are taken as stored; an orientation noted in the file is not applied.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        // A file whose content is of another format than its extension says.
        reader.setFileName(path);
        reader.setFormat(QByteArray());
        reader.setDecideFormatFromContent(true);
        image = reader.read();
    }
    // A null image is passed on unconverted, which is how LoadPicture recognizes a failure.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

bool hasFolderPart(const QString &path)
{
    // Both separators count, because a stored Windows path keeps its backslashes on other systems
    // too.
    return path.contains(u'/') || path.contains(u'\\');
}

} // namespace

QSize StillDisplaySize(QSize picture, QSize screen, bool directX, int quality, bool stretch, bool keepAspect)
{
    // In this mode the screen and the stretch options play no part in the bitmap's size; target()
    // does the fitting to the screen at painting time.
    if (directX)
        return ImageQualitySize(quality).value_or(picture);
    // An empty picture leaves here too, which keeps its height out of the divisions below.
    if (!stretch || picture.isEmpty())
        return picture;
    if (!keepAspect)
        return screen;
    const int SW = screen.width(), SH = screen.height();
    const double r = double(picture.width()) / picture.height();
    // Tests whether the picture is wider in shape than the screen. On 1024x768 a picture of
    // 1600x900 gives 1200, less than 1600, so the width is filled: 1024x576. One of 600x800 gives
    // 1066, so the height is filled: 576x768. The product is formed in 64 bits so that it cannot
    // overflow, and qMax keeps a very thin picture at least one pixel wide or high.
    if (qint64(SW) * picture.height() / SH < picture.width())
        return QSize(SW, qMax(1, kv::roundHalfEven(SW / r)));
    return QSize(qMax(1, kv::roundHalfEven(r * SH)), SH);
}

QStringList SaverMusicList(const QString &musicFile, const QString &dataFolder)
{
    QStringList out;
    // A name without a folder is looked for in the data folder; one with a folder stays as
    // written. The order is kept, and whether the files exist is not checked here.
    for (const QString &piece : SplitMusicFiles(musicFile))
        out << (hasFolderPart(piece) ? piece : kv::includeTrailingSeparator(dataFolder) + piece);
    return out;
}

// Sound and music devices come from these two replaceable functions, so a test can put in its own
// without changing the window.
std::function<std::unique_ptr<TSoundEffect>()> TKVfmScrSvr::MakeEffects = [] {
    return std::make_unique<TSoundEffect>();
};
std::function<std::unique_ptr<kv::MusicDevice>()> TKVfmScrSvr::MakeMusicPlayer = [] {
    return std::make_unique<kv::MusicPlayer>();
};

// ---------------------------------------------------------------------------
// Set-up and tear-down

TKVfmScrSvr::TKVfmScrSvr(QWidget *parent)
    : TShowWindow(parent, QStringLiteral("KVfmScrSvr"), kTitle, "TKVfmScrSvr")
{
    Speed = 100;
    KeepAspect = true;
}

TKVfmScrSvr::~TKVfmScrSvr()
{
    // Covers a window destroyed without a close event.
    if (!m_closed)
        FormClose();
}

QSize TKVfmScrSvr::ScreenSize() const
{
    return ScreenOverride.isEmpty() ? TShowWindow::ScreenSize() : ScreenOverride;
}

void TKVfmScrSvr::Start()
{
    // Showing the window and setting up can deliver events. With the flag set, a close request
    // waits and AppIdle does nothing until the set-up is complete.
    m_inStep = true;
    const bool chosen = kv::guarded("TKVfmScrSvr.FormShow", [this] { ChoosePictures(); });
    // Started before the window is shown, so that preparing the picture overlaps with the time the
    // window needs to appear.
    if (chosen)
        prepareFirstPicture();
    showOverScreen();
    if (chosen)
        kv::guarded("TKVfmScrSvr.FormShow", [this] { SetUp(); });
    // Has to be cleared first, since afterStep carries out a waiting close only outside a step.
    m_inStep = false;
    afterStep();
}

void TKVfmScrSvr::FormShow()
{
    // The same stages as in Start, but without showing the window or preparing ahead; LoadPicture
    // then does the whole work itself.
    ChoosePictures();
    SetUp();
}

void TKVfmScrSvr::ChoosePictures()
{
    m_shown = true;
    Randomize();
    Mouse.Reset();
    F1Presses = 0;
    Sounds.ResolveSoundPath = [this](const QString &stored) { return FindSoundFile(stored); };

    const TKVCSetting &s = CreatorProject->Setting;
    const TKVCFileList &list = CreatorProject->FileList;
    Playlist.clear();
    // Enabled runs parallel to Files. A file counts only if its entry is exactly "TRUE", so files
    // beyond the end of a shorter Enabled list are left out.
    for (qsizetype i = 0; i < list.Files.size(); ++i)
        if (i < list.Enabled.size() && list.Enabled.at(i) == QLatin1String("TRUE"))
            Playlist << list.Files.at(i);

    // The scaled display of this system always starts.
    DirectX = s.DirectX;
    DirectXQuality = s.DirectXQuality;

    // With nothing to play, these settings keep their earlier values, and SetUp shows the request
    // to configure.
    if (!Playlist.isEmpty()) {
        Stretch = s.Stretch;
        // The Random setting decides whether pictures change at all; their order comes from
        // ImageMode.
        ChangePictures = s.Random;
        // A picture stays at least a second (0 would change it on every frame).
        Duration = qMax(1, s.Duration);
        Speed = s.Speed;
        ImageMode = s.ShowImageMode;
        TransitionOn = s.Transition;
        SoundOn = s.Sound;
        if (SoundOn && !Effects)
            Effects = MakeEffects();
        LoadTransitionList();
        // -1 stands for no current picture: the random choice may then take any entry, and the
        // sequence starts at 0.
        PlaylistIndex = -1;
        NextPictureIndex();
        NextFile = Playlist.at(PlaylistIndex);
        KeepAspect = s.Proportional;
        // Taken out even when the first picture is a still, so an unused offer is dropped at the
        // end of this block instead of reaching a later show.
        std::unique_ptr<TProjectPreload> offered = std::move(offeredFirstPicture());
        if (!isStillFile(NextFile))
            m_preload = offered && offered->Holds(NextFile) ? std::move(offered)
                                                             : std::make_unique<TProjectPreload>(NextFile);
    }
}

TKVfmScrSvr::TFit TKVfmScrSvr::currentFit() const
{
    // Gathers the values a prepared picture depends on, so that LoadPicture can compare them with
    // those in force later. An empty Target means that the picture keeps its own size.
    TFit fit{std::nullopt, KeepAspect, Speed};
    if (DirectX)
        fit.Target = ImageQualitySize(DirectXQuality);
    else if (Stretch)
        fit.Target = ScreenSize();
    return fit;
}

void TKVfmScrSvr::prepareFirstPicture()
{
    // Music draws random numbers when it starts, before the picture is prepared.
    const TKVCSetting &s = CreatorProject->Setting;
    // Stills have no preload and leave here as well. LoadPicture then loads the picture in the
    // ordinary way.
    if (!m_preload || !m_preload->Holds(NextFile) || (s.Music && !s.MusicFile.isEmpty()))
        return;
    const TFit fit = currentFit();
    m_preparedFit = fit;
    // The fit is captured by value, so the resizing work reads no members of this window while the
    // window is being shown.
    m_prepared = std::make_unique<TPreparedPicture>(
        *m_preload, fit.Speed,
        [fit](TProject &project) {
            if (fit.Target)
                ResizeProject(fit.KeepAspect, project, fit.Target->width(), fit.Target->height());
        },
        [](TWaveGenerator &generator) { generator.FrameBudgetMs = kFrameMs; });
}

void TKVfmScrSvr::SetUp()
{
    const TKVCSetting &s = CreatorProject->Setting;
    setGeometry(QRect(QPoint(0, 0), ScreenSize()));
    if (Playlist.isEmpty())
        kv::ui().message(this, kConfigure, kTitle, kv::MsgKind::Error);

    MusicOn = s.Music && !s.MusicFile.isEmpty();
    if (MusicOn) {
        MusicMode = s.MusicMode;
        // A player that is already there is kept, so the factory is asked at most once per window.
        if (!MediaPlayer)
            MediaPlayer = MakeMusicPlayer();
        // The function reads MusicMode when it is called, so a later change of the mode takes
        // effect without a new list.
        Music = std::make_unique<TMusicList>(*MediaPlayer, [this] { return MusicMode == 0; });
        Music->Start(SaverMusicList(s.MusicFile, DataFolder));
    }

    if (!Playlist.isEmpty()) {
        Project = std::make_unique<TProject>();
        Generator = std::make_unique<TWaveGenerator>();
        // Frames render on this thread while they fit the frame period there.
        Generator->FrameBudgetMs = kFrameMs;
        // The result is not needed here. After a failure CurrentFile stays empty, AppIdle draws
        // nothing, and the next change tries another load.
        LoadPicture();
        // Released before the preload, because the prepared picture works on it.
        m_prepared.reset();
        m_preload.reset();
        LastChangeTick = now();
        setCursor(Qt::BlankCursor);
    }
    LastFrameTick = now();
    m_wholeNext = true;
    // The first frame comes as soon as the event loop runs; onFrameTimer sets the spacing after
    // that.
    m_frameTimer.start(0);
}

void TKVfmScrSvr::LoadTransitionList()
{
    TransitionTime = CreatorProject->Setting.TransitionTime;
    TransitionList.clear();
    for (int n : kv::parseTransitionList(CreatorProject->Setting.TransitionEffects))
        TransitionList << QString::number(n);
}

void TKVfmScrSvr::NextPictureIndex()
{
    const int n = int(Playlist.size());
    // Modes 0 and 2 choose at random; other values go through the list in order.
    if (ImageMode == 0 || ImageMode == 2) {
        if (n < 2) {
            PlaylistIndex = 0;
            return;
        }
        int pick = PlaylistIndex;
        // Draws again until the entry differs from the current one, so no picture follows itself.
        // This needs at least two entries, which the test above ensures; with one entry the loop
        // would not end.
        while (pick == PlaylistIndex)
            pick = Random(n);
        PlaylistIndex = pick;
        return;
    }
    // With three pictures the index runs 0, 1, 2, 0. The test of n avoids a division by zero on an
    // empty list.
    PlaylistIndex = n > 0 ? (PlaylistIndex + 1) % n : 0;
    if (PlaylistIndex < 0)
        PlaylistIndex = 0;
}

int TKVfmScrSvr::NextMusicIndex()
{
    if (!Music)
        return -1;
    Music->NextMusicFile();
    return Music->MusicIndex;
}

void TKVfmScrSvr::FormClose()
{
    if (m_closed)
        return;
    // Set first, so that a second call and a late timer tick find the window closed and return.
    m_closed = true;
    m_frameTimer.stop();
    unsetCursor();
    // The generator was given a plain pointer to the project, so it has to let go before the
    // project is freed.
    if (Generator)
        Generator->SetProject(nullptr);
    Project.reset();
    Generator.reset();
    Playlist.clear();
    StillBitmap = QImage();
    if (Music)
        Music->Stop();
    Music.reset();
    OldBitmap = QImage();
    NewBitmap = QImage();
    m_lastScreen = QImage();
    if (Effects)
        ResetSounds();
    TransitionList.clear();
}

// ---------------------------------------------------------------------------
// Pictures

bool TKVfmScrSvr::LoadPicture()
{
    // The returns of false below come before the picture on show is touched. AppIdle can therefore
    // carry on with the old picture when a file is missing or damaged.
    const QSize screen = ScreenSize();
    if (isStillFile(NextFile)) {
        const QImage picture = readStill(NextFile);
        if (picture.isNull())
            return false;
        const QSize size = StillDisplaySize(picture.size(), screen, DirectX, DirectXQuality, Stretch, KeepAspect);
        QImage still;
        // A picture that already has the right size is used as it is, without a resampling pass.
        if (size == picture.size()) {
            still = picture;
        } else {
            still = QImage(size, QImage::Format_RGB32);
            still.fill(Qt::black);
            ResampleBitmap(picture, still);
        }
        StillBitmap = still;
        StillPicture = true;
        // With DirectX the frame stands for the whole screen, since target() scales the bitmap;
        // otherwise it is the bitmap's own size, from which framePosition works out the place.
        FrameWidth = DirectX ? screen.width() : size.width();
        FrameHeight = DirectX ? screen.height() : size.height();
        // A still brings no sounds of its own, so those of the picture before it are stopped.
        ResetSounds();
    } else {
        // Loaded aside, so that a file that fails leaves the picture on show.
        TProject loaded;
        if (!QFileInfo(NextFile).isFile())
            return false;
        // A first picture prepared while the window was shown is fitted and
        // prepared already. It is taken or dropped (waiting for its thread) before
        // the preload it works on is looked at.
        std::unique_ptr<TWaveGenerator> adopted;
        // Screen size, speed or aspect may have changed since the preparation began. A result for
        // another file or another fit is discarded, and the file is loaded below.
        if (const std::unique_ptr<TPreparedPicture> prepared = std::move(m_prepared);
            prepared && prepared->Path() == NextFile && m_preparedFit == currentFit()) {
            TLoadOutcome outcome;
            adopted = prepared->TakeInto(loaded, outcome);
        }
        if (!adopted) {
            // The preload saves reading the file again, but it serves only the file it was made
            // for; other pictures are read from disk.
            const bool preloaded = m_preload && m_preload->Holds(NextFile);
            if (!(preloaded ? m_preload->TakeInto(loaded) : loaded.TryLoadFromFile(NextFile)).ok())
                return false;
            loaded.SetSpeed(Speed);
            try {
                if (DirectX) {
                    if (const auto q = ImageQualitySize(DirectXQuality))
                        ResizeProject(KeepAspect, loaded, q->width(), q->height());
                } else if (Stretch) {
                    ResizeProject(KeepAspect, loaded, screen.width(), screen.height());
                }
            } catch (...) {
                return false;
            }
        }
        // Detached first, because the next line replaces the content the generator is working on.
        Generator->SetProject(nullptr);
        Project->TakeContentFrom(loaded);
        Project->SetSpeed(Speed);
        StillPicture = false;
        StillBitmap = QImage();
        FrameWidth = DirectX ? screen.width() : Project->Picture.width();
        FrameHeight = DirectX ? screen.height() : Project->Picture.height();
        const bool prepared = adopted != nullptr;
        // The adopted generator comes with its preparation done, so Prepare is skipped for it
        // below.
        if (prepared)
            Generator = std::move(adopted);
        // The adopted generator was prepared apart from this window's project. It has to be
        // pointed at the member, because the local project ends with this method.
        Generator->SetProject(Project.get());
        if (!prepared) {
            // Weather left on by the previous picture is switched off for the preparation; it
            // comes back below only if the new project has some.
            Generator->SetWeather(false);
            Generator->Prepare();
        }
        if (Project->Weather.Kind > 0)
            Generator->SetWeather(true);
        if (SoundOn) {
            // Sounds of the old picture are stopped before the new ones are loaded, so the two
            // sets do not play together.
            ResetSounds();
            LoadSounds();
            PlayDueSounds();
        }
    }
    // Reached after success only. A CurrentFile that is not empty tells AppIdle and paintEvent
    // that there is a picture to draw.
    CurrentFile = NextFile;
    m_wholeNext = true;
    return true;
}

// ---------------------------------------------------------------------------
// The frame loop

void TKVfmScrSvr::onFrameTimer()
{
    // A tick that arrives while a transition processes events ends here; the outer call restarts
    // the timer when its step is done.
    if (m_closed || m_inStep)
        return;
    LastFrameTick = now();
    AppIdle();
    if (m_closed)
        return;
    // The wait is what remains of the period. A step that took 12 ms shortens it by 12, and one
    // longer than the period gives 0, so the next frame follows at once and missed frames are not
    // made up.
    m_frameTimer.start(int(qMax<qint64>(0, LastFrameTick + kFrameMs - now())));
}

void TKVfmScrSvr::AppIdle()
{
    if (m_closed || m_inStep || !m_shown)
        return;
    m_inStep = true;
    try {
        if (!Playlist.isEmpty()) {
            if (SoundOn)
                PlayDueSounds();
            // The division drops the fraction of a second: with a Duration of 5, 4999 ms gives 4
            // and the picture stays, while 5000 ms gives 5 and it changes.
            if (ChangePictures && (now() - LastChangeTick) / 1000 >= Duration) {
                NextPictureIndex();
                NextFile = Playlist.at(PlaylistIndex);
                // A list with one picture gives the same file again. Nothing is loaded then, and
                // only the waiting time starts over.
                if (NextFile != CurrentFile) {
                    // The old screen has to be captured before LoadPicture, which replaces the
                    // image it is drawn from.
                    if (TransitionOn && !CurrentFile.isEmpty())
                        OldBitmap = composeScreen(*currentImage(), framePosition());
                    if (LoadPicture()) {
                        if (TransitionOn)
                            PlayTransition(TransitionTime);
                        else
                            m_wholeNext = true; // the new picture on black
                    }
                    OldBitmap = QImage();
                }
                // Taken after loading and transition, so their time does not shorten the picture's
                // stay. A file that failed also waits a full Duration before the next attempt.
                LastChangeTick = now();
            }
            // Nothing to animate or draw before a picture could be loaded.
            if (!CurrentFile.isEmpty()) {
                if (!StillPicture)
                    Generator->NextFrame();
                DrawFrame();
            }
        }
    } catch (...) {
        // a failing frame is passed over; the next one carries on
    }
    // Stands after the handler, so that a failing frame cannot leave the flag set and block later
    // frames and closing.
    m_inStep = false;
    afterStep();
}

QPoint TKVfmScrSvr::framePosition() const
{
    return FramePosition(Stretch, KeepAspect, ScreenSize(), QSize(FrameWidth, FrameHeight));
}

const QImage *TKVfmScrSvr::currentImage() const
{
    // The pointer leads into StillBitmap or the generator's output and must not be kept beyond a
    // change of picture or FormClose.
    if (StillPicture)
        return &StillBitmap;
    return &Generator->GetOutput();
}

void TKVfmScrSvr::DrawFrame()
{
    const QPoint pos = framePosition();
    PaintGraphic(pos.x(), pos.y(), *currentImage());
    ++m_framesShown;
}

QRect TKVfmScrSvr::target(const QImage &bitmap, QPoint pos, bool *scaled) const
{
    *scaled = false;
    // Here the position passed in is ignored and the rectangle comes from the screen size. Scaling
    // applies only when the quality setting names a size.
    if (DirectX) {
        *scaled = ImageQualitySize(DirectXQuality).has_value();
        return DisplayTargetRect(bitmap.size(), ScreenSize(), *scaled, KeepAspect);
    }
    return QRect(pos, bitmap.size());
}

void TKVfmScrSvr::PaintGraphic(int x, int y, const QImage &bitmap)
{
    bool scaled = false;
    const QRect to = target(bitmap, QPoint(x, y), &scaled);
    present(bitmap, to, scaled, false);
}

QRegion TKVfmScrSvr::changedRegion(const QImage &bitmap, const QRect &to, bool scaled) const
{
    // A still picture never changes between frames; the ripple rewrites only its
    // water areas' rows and columns, while snow and rain may touch any pixel.
    if (StillPicture)
        return QRegion();
    if (!Generator || Generator->WeatherOn)
        return to;
    QRegion region;
    // The ripple areas are in picture coordinates, and screenBand carries them over to the screen.
    // Empty areas are skipped.
    for (const QRect &r : rippleRects(*Generator, QRect(0, 0, bitmap.width(), bitmap.height())))
        if (!r.isEmpty())
            region += screenBand(r, to, bitmap.height(), scaled);
    return region;
}

void TKVfmScrSvr::present(const QImage &bitmap, const QRect &to, bool scaled, bool whole)
{
    if (bitmap.isNull())
        return;
    // Called before the visibility test, so a listener hears of frames even while the window is
    // hidden.
    if (OnPresent)
        OnPresent(bitmap);
    if (!isVisible())
        return;
    QRegion dirty;
    // A new position or scaling also uncovers parts of the old image, so the whole window is
    // drawn. Otherwise only the changed part is, which for a still is nothing.
    if (whole || m_wholeNext || to != m_shownRect || scaled != m_shownScaled)
        dirty = rect();
    else
        dirty = changedRegion(bitmap, to, scaled);
    // A transition stage covers the whole screen, so the first ordinary frame after it has to be
    // drawn whole as well.
    m_wholeNext = whole;
    m_shownRect = to;
    m_shownScaled = scaled;
    if (dirty.isEmpty())
        return;
    // repaint() paints before it returns, so the pointer is needed only during this call and
    // cannot outlive the caller's bitmap.
    m_paintSource = &bitmap;
    repaint(dirty.intersected(rect()));
    m_paintSource = nullptr;
}

QImage TKVfmScrSvr::composeScreen(const QImage &bitmap, QPoint pos) const
{
    bool scaled = false;
    // A null bitmap gets an empty rectangle; PlayTransition uses that for a starting screen
    // without a picture.
    const QRect to = bitmap.isNull() ? QRect() : target(bitmap, pos, &scaled);
    return composeOnScreen(bitmap, to, scaled);
}

void TKVfmScrSvr::PlayTransition(int durationMs)
{
    // Handles input that queued up while the picture was loading. Within AppIdle a close request
    // is only noted, so the images stay valid.
    QCoreApplication::processEvents();
    if (OldBitmap.isNull())
        OldBitmap = composeScreen(QImage(), QPoint());
    // A newly loaded ripple picture gets its first frame here, so that the closing screen of the
    // transition shows that frame.
    if (!StillPicture)
        Generator->NextFrame();
    NewBitmap = composeScreen(*currentImage(), framePosition());
    QCoreApplication::processEvents();
    RunTransition(
        OldBitmap, NewBitmap, TransitionList, durationMs,
        [this](const QImage &stage) {
            m_lastScreen = stage;
            present(m_lastScreen, rect(), false, true);
        },
        [this] {
            // Input meanwhile counts; a close it asks for follows the run.
            QCoreApplication::processEvents();
            return !m_closed;
        });
    m_lastScreen = QImage();
}

void TKVfmScrSvr::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QImage *source = m_paintSource;
    // Generator is tested because currentImage dereferences it for ripple pictures, and a paint
    // event can arrive before SetUp has created it.
    if (!source && !m_closed && !CurrentFile.isEmpty() && Generator)
        source = currentImage(); // an expose between frames
    if (!source || source->isNull()) {
        p.fillRect(event->rect(), Qt::black);
        return;
    }
    // Black goes only where the picture does not reach, so no pixel under the picture is painted
    // twice.
    for (const QRect &r : event->region().subtracted(m_shownRect))
        p.fillRect(r, Qt::black);
    if (m_shownScaled)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(m_shownRect, *source);
}

// ---------------------------------------------------------------------------
// Sounds and music

QString TKVfmScrSvr::FindSoundFile(const QString &stored) const
{
    if (stored.isEmpty())
        return QString();
    if (QFileInfo(stored).isFile())
        return stored;
    // From here on only the file name counts, so a sound stored with a folder that does not exist
    // here can still be found.
    const QString bare = kv::safeFileName(stored);
    if (bare.isEmpty())
        return QString();
    // The first existing file wins, in this order: data folder, the project's sound folder, the
    // program's own folders. Both spellings of "sounds" are tried because some file systems tell
    // letter case apart.
    QStringList candidates;
    if (!DataFolder.isEmpty())
        candidates << kv::includeTrailingSeparator(DataFolder) + bare;
    candidates << TProject::GetSoundPath(bare);
    const QString programDir = QCoreApplication::applicationDirPath() + u'/';
    candidates << programDir + QStringLiteral("sounds/") + bare << programDir + QStringLiteral("Sounds/") + bare;
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

void TKVfmScrSvr::ResetSounds()
{
    if (Effects)
        Sounds.StopSounds(*Effects);
}

void TKVfmScrSvr::LoadSounds()
{
    if (Effects && Project)
        Sounds.LoadSounds(*Effects, *Project);
}

void TKVfmScrSvr::PlayDueSounds()
{
    // Project still holds the last ripple picture while a still is on show. Without the
    // StillPicture test its sounds would go on being scheduled.
    if (Effects && Project && !StillPicture)
        Sounds.ScheduleSounds(*Effects, *Project);
}

void TKVfmScrSvr::MediaPlayerNotify()
{
    if (Music)
        Music->MediaPlayerNotify();
}

// ---------------------------------------------------------------------------
// Input and closing

void TKVfmScrSvr::mouseReleaseEvent(QMouseEvent *)
{
    FormMouseUp();
}

void TKVfmScrSvr::FormKeyDown(int key)
{
    if (key != 112)
        return;
    // Every second press resets the ripples. The count goes up first, so presses during a still
    // also change which later press takes effect.
    if (++F1Presses % 2 == 0 && Generator && !StillPicture && !CurrentFile.isEmpty())
        Generator->Reset();
}

void TKVfmScrSvr::FormKeyPress(QChar)
{
    RequestClose();
}

void TKVfmScrSvr::FormMouseDown()
{
    RequestClose();
}

void TKVfmScrSvr::FormMouseMove(int x, int y)
{
    if (Mouse.Move(x, y))
        RequestClose();
}

bool TKVfmScrSvr::FormCloseQuery()
{
    // Every request, granted or not, ignores the next five moves again. Nothing
    // here can refuse a close.
    Mouse.CloseRequested();
    return true;
}

void TKVfmScrSvr::RequestClose()
{
    // Closing now would free the project and generator that the running step still uses, so the
    // wish is only noted. FormCloseQuery is called for its effect on the mouse count.
    if (m_inStep) {
        FormCloseQuery();
        m_closePending = true;
        return;
    }
    close();
}

void TKVfmScrSvr::afterStep()
{
    if (m_closePending && !m_inStep) {
        // Cleared before close(), so that one request leads to one close.
        m_closePending = false;
        close();
    }
}

void TKVfmScrSvr::closeEvent(QCloseEvent *event)
{
    // Closes that come from the window system are put off in the same way as those from
    // RequestClose.
    if (m_inStep) {
        FormCloseQuery();
        m_closePending = true;
        event->ignore();
        return;
    }
    if (!m_closed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The clean-up precedes closed(), so the show has released its pictures and sounds by the time
    // the caller's loop ends.
    kv::guarded("TKVfmScrSvr.FormClose", [this] { FormClose(); });
    event->accept();
    emit closed();
}

// ---------------------------------------------------------------------------
// Callers

namespace {

void runShow(TKVCProject &project, const QString &dataFolder, bool pictureChoice)
{
    if (project.FileList.Files.isEmpty()) {
        kv::ui().message(QApplication::activeWindow(), kNoImage, kTitle, kv::MsgKind::Information);
        return;
    }
    QStringList &enabled = project.FileList.Enabled;
    // The list starts with one "TRUE" for each file, so both lists have equal length when
    // ChoosePictures walks them. What the caller had in Enabled is overwritten.
    enabled.clear();
    for (qsizetype i = 0; i < project.FileList.Files.size(); ++i)
        enabled << QStringLiteral("TRUE");
    const QString settings = TSaverSettingsFile::Current().FileName();
    // A preview of one picture takes the display settings alone, since the user's choice of
    // pictures does not concern it.
    if (pictureChoice)
        ApplySaverSettings(project, settings);
    else
        ApplySaverDisplaySettings(project, settings);

    TKVfmScrSvr w;
    w.CreatorProject = &project;
    w.DataFolder = dataFolder;
    w.setWindowModality(Qt::ApplicationModal);
    // Measurements ask to hear when the first image is on the screen.
    if (qEnvironmentVariableIntValue("KV_REPORT_FRAMES") == 1)
        w.OnPresent = [reported = false](const QImage &) mutable {
            if (!reported)
                QTextStream(stdout) << "first frame" << Qt::endl;
            reported = true;
        };
    QEventLoop loop;
    QObject::connect(&w, &TKVfmScrSvr::closed, &loop, &QEventLoop::quit);
    w.Start();
    // Start may already have carried out a waiting close. The signal is then past, and entering
    // the loop would wait for it in vain.
    if (!w.Closed())
        loop.exec();
    // The loop can also end because the application quits; the window is then closed here, so that
    // FormClose runs while the project is still there.
    if (!w.Closed())
        w.close();
}

} // namespace

bool IsStillPictureFile(const QString &path)
{
    return isStillFile(path);
}

void OfferFirstPicture(std::unique_ptr<TProjectPreload> preload)
{
    // A new offer replaces an earlier one that was not taken up.
    offeredFirstPicture() = std::move(preload);
}

void RunScreensaver(TKVCProject &project, const QString &dataFolder)
{
    runShow(project, dataFolder, true);
}

void PreviewPictureFile(const TKVCProject &project, const QString &path, const QString &dataFolder)
{
    // The show runs on a project of its own with one file, so the caller's lists stay unchanged
    // even though runShow rewrites Enabled.
    TKVCProject one;
    one.FileList.Files = QStringList{path};
    one.FileList.Enabled = QStringList{QStringLiteral("TRUE")};
    one.Setting.Stretch = project.Setting.Stretch;
    one.Setting.Proportional = project.Setting.Proportional;
    one.Setting.Speed = project.Setting.Speed;
    // Sound is switched on and music off whatever the project says; only stretch, proportions and
    // speed are taken over from it.
    one.Setting.Sound = true;
    one.Setting.Music = false;
    // An empty data folder falls back to the work folder, so sounds stored by bare name still have
    // a place to be looked for.
    runShow(one, dataFolder.isEmpty() ? WorkFolder() : dataFolder, false);
}
