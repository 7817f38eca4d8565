#pragma once
// The full-screen player window. One class serves three callers, told apart by
// Tag: the screensaver itself (0), the settings window's full-screen preview of
// one project (1) and the studio's preview of the project being edited (2).
//
// Frames are paced by a precise single-shot timer: each frame is rendered, shown,
// and the next one is due 32 ms after the previous one began; the process sleeps
// in the event loop in between.
#include "engine/uCommonConst.h"
#include "engine/uLoadResult.h"
#include "player/uPlaylist.h"
#include "player/uScrInput.h"
#include "player/uShowWindow.h"
#include "engine/uSoundSchedule.h"

#include <QImage>
#include <QRegion>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class TConfig;
class TMusicList;
class TProject;
class TProjectPreload;
class TSoundEffect;
class TWaveGenerator;
namespace kv {
class MusicDevice;
}

// The screensaver's settings, its playlist and its first picture, chosen before
// its window exists (KVScr does it before the application object is made), with
// that picture already being read on a thread of its own.
struct TShowStart {
    std::unique_ptr<TConfig> Config;
    QStringList Playlist;
    int PlaylistIndex = -1;
    bool Listed = false;         // the catalog could be read into the playlist
    QString FirstFile = kNoFile; // what the show starts with
    std::unique_ptr<TProjectPreload> Preload; // of FirstFile
    TShowStart();
    ~TShowStart();
    // Reads the settings file, builds the playlist and chooses the first picture
    // as the show does; throws when the settings file cannot be had.
    static std::unique_ptr<TShowStart> Make();
};

class TfmScrSvr : public TShowWindow {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 32;
    static constexpr int kLoadAttempts = 10;
    // Input is ignored while a transition runs, so the settings may never make the
    // show deaf for long: a picture stays at least one second (a shorter DURATION
    // would run transitions back to back) and a transition takes at most six.
    static constexpr int kMinDuration = 1;
    static constexpr int kMaxTransitionMs = 6000;

    // FormCreate: Speed 100, KeepAspect on.
    explicit TfmScrSvr(QWidget *parent = nullptr);
    ~TfmScrSvr() override;

    int Tag = kTagScreensaver;

    std::unique_ptr<TWaveGenerator> Generator;
    TProject *Project = nullptr; // owned in Tags 0 and 1 (m_ownProject), the studio's in Tag 2
    TConfig *Config = nullptr;   // owned in Tag 0 (m_ownConfig), the settings window's in Tag 1
    QStringList Playlist;
    int FrameWidth = 0;
    int FrameHeight = 0;
    // The music: the list of files and the position in it (MusicList, MusicIndex)
    // live in Music, which plays through MediaPlayer.
    std::unique_ptr<kv::MusicDevice> MediaPlayer;
    std::unique_ptr<TMusicList> Music;
    // The eight sound-effect players and the per-slot schedule (SoundStates).
    std::unique_ptr<TSoundEffect> Effects;
    TSoundSchedule Sounds;
    int PlaylistIndex = -1;
    QStringList TransitionList;
    bool KeepAspect = true;
    bool Stretch = false;
    bool UsePlaylist = false;
    int Duration = 0;
    int Speed = 100;
    bool TransitionOn = false;
    bool SoundOn = false;
    bool MusicOn = false;
    bool DirectX = false;
    QString CurrentFile;
    bool Busy = false;
    int TransitionTime = 0;

    bool HelpOn = false;
    // A failure the show went on after (a speed save that failed), drawn over the
    // frames until NoteUntil (ticks) instead of a message box that would stop it.
    QString Note;
    qint64 NoteUntil = 0;
    bool SkipRequested = false;
    qint64 LastChangeTick = 0;
    qint64 LastFrameTick = 0;
    QString Stage;
    TMouseGate Mouse;

    // Shows the window full screen and runs the set-up; the frame loop then runs
    // from the event loop. False when the set-up failed and the window closed.
    bool Start();
    // The screensaver (Tag 0) starts with 'start' instead of making its own.
    void UseStart(std::unique_ptr<TShowStart> start);
    // The set-up; false when it closed the window.
    bool FormShow();
    void BuildPlaylist();
    QString NextPictureFile();
    // Loads CurrentFile and prepares it; false when nothing could be loaded (the
    // window is then closing, or in Tag 0 the application ends).
    bool LoadPicture();
    // One frame of the loop.
    void AppIdle();
    void DrawFrame();
    void PresentBitmap(int x, int y, const QImage &bitmap);
    void FormClose();
    bool FormCloseQuery();

    void FormKeyPress(QChar key) override;
    // "S": writes the four areas' speeds into the project's file.
    void SaveSpeeds();
    void FormKeyDown(int key) override;
    void FormMouseMove(int x, int y) override;
    void FormMouseDown() override;

    // Asks the window to close; a request during the set-up or a frame is carried
    // out right after it.
    void RequestClose();

    // Whether the frame loop still runs.
    bool Running() const { return Tag != kTagClosed && m_frameTimer.isActive(); }
    // Frames shown so far (for tests and measurements).
    qint64 FramesShown() const { return m_framesShown; }
    // Time the frames so far took to render and to present, in nanoseconds
    // (for measurements).
    qint64 RenderNs() const { return m_renderNs; }
    qint64 PresentNs() const { return m_presentNs; }
    // The application should end with a failure code (the show could not run).
    bool Failed() const { return m_failed; }

    // Called after each presented frame with the number of frames so far.
    std::function<void(qint64 frames)> OnFrame;

    // How the window makes its players; tests install fakes. Defaults: the real
    // sound-effect players and music player.
    static std::function<std::unique_ptr<TSoundEffect>()> MakeEffects;
    static std::function<std::unique_ptr<kv::MusicDevice>()> MakeMusicPlayer;

    // Transitions, music and the sound schedule.
    void LoadTransitionSettings();
    void PlayTransition(int durationMs);
    void StartMusic();
    void PauseOrResumeMusic();
    void SkipMusic();
    void SetSoundVolume(int volume);
    void LoadSounds();
    void ScheduleSounds();
    void StopSounds();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Input is passed over while Busy.
    bool inputPaused() const override { return Busy; }
    int helpKeyCode() const override { return Qt::Key_F1; }

private:
    void onFrameTimer() override;
    void runStep(const char *where, const std::function<void()> &body);
    void afterStep();
    void endApplication();
    void startFailed();
    void fillBlack();
    // Where a frame goes on the screen, and whether it is scaled there.
    QRect frameTarget(const QImage &bitmap, bool *scaled) const;
    // The whole screen as it looks with 'bitmap' shown at its place.
    QImage composeScreen(const QImage &bitmap) const;
    // Puts a screen-sized image on the screen as it is.
    void presentScreen(const QImage &screen);
    // The music player, made by StartMusic.
    void createPlayers();
    // The sound-effect players, made when the first sounds load.
    TSoundEffect &effects();
    void dropFromCatalog(const QString &path);
    // A picture that stays in [CATALOG] but cannot play now: logged, left out of
    // this run's playlist.
    void skipForThisRun(const QString &path, const TLoadOutcome &why);
    void logError(const QString &file, const QString &message);
    QImage &outputImage();

    // Loads 'path' into Project: the first picture of a show from its start's
    // preload, when that read it.
    TLoadOutcome loadProject(const QString &path);

    std::unique_ptr<TShowStart> m_start; // until the first picture is loaded
    QImage m_transitionOld; // the screen before a picture change
    std::unique_ptr<TProject> m_ownProject;
    std::unique_ptr<TConfig> m_ownConfig;
    int m_imageQuality = 1;
    bool m_inStep = false;
    bool m_closePending = false;
    bool m_quitPending = false;
    bool m_closedDone = false;
    bool m_failed = false;
    bool m_cursorHidden = false;
    qint64 m_framesShown = 0;
    // Counts a frame put on the screen (a rippled picture or a transition stage).
    void frameShown();
    qint64 m_renderNs = 0;
    qint64 m_presentNs = 0;

    // Where the last frame went and whether it was scaled; black around it. Only
    // the parts that change (the water areas' rows and columns) are sent to the
    // screen again, unless m_fullNext.
    QRegion changedRegion(const QImage &bitmap) const;
    const QImage *m_paintSource = nullptr;
    QRect m_shownRect;
    QSize m_shownSize;
    bool m_shownScaled = false;
    bool m_fullNext = true;
    // The sound volume set before the sound-effect players were made.
    std::optional<int> m_soundVolume;
    bool m_black = false;
};

// The settings window's full-screen preview of one project (Tag 1): shown
// modally, freed afterwards.
void ShowScreenSaverPreview(const QString &path, TConfig *settings, int speedPercent, bool musicOn, bool soundOn,
                            bool fullScreen, bool keepAspect);

// The studio's full-screen preview (Tag 2) of a project it owns.
void ShowStudioPreview(TProject *project, bool stretch, bool keepAspect);

// Writes one line to a text file: a new file when 'rewrite' is set or the file
// does not exist, else appended. Every error is ignored.
void WriteErrorLog(const QString &path, const QString &line, bool rewrite);

// The message when no picture of the playlist could be shown because every one
// tried was missing or unreadable: the first few paths are named.
QString CannotBeFoundMessage(const QStringList &paths);

// Tries to load 'current' up to 'attempts' times. After each failure the file goes
// to 'drop' when DropsCatalogEntry says so for its result, else to 'skip' with the
// reason; then 'current' becomes 'next'(). Stops early when 'next' has nothing left
// (kNoFile). True when a load succeeded.
bool LoadWithRetries(QString &current, int attempts, const std::function<TLoadOutcome(const QString &)> &load,
                     const std::function<void(const QString &)> &drop,
                     const std::function<void(const QString &, const TLoadOutcome &)> &skip,
                     const std::function<QString()> &next);
