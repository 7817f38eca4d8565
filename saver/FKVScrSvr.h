#pragma once
// The full-screen show of a built screensaver (also the creator's previews): the
// pictures of a creator project, still pictures (JPEG, BMP, GIF) and living
// pictures alike, changed after a fixed time in order or at random, with
// transitions, the pictures' sound effects and a list of music files. The first
// key that types a character, mouse button or mouse movement ends it.
//
// Frames come from a precise single-shot timer due 33 ms after the previous frame
// began; the process waits in the event loop in between. A close asked for during
// a frame or a transition is carried out right after it, so nothing is freed under
// a running step.
//
// "DirectX" has no counterpart here; with it on, the show renders at the display
// quality size (1024 x 768, 800 x 600 or 640 x 480) and scales that smoothly to the
// screen, as KVScr's player does.
#include "engine/uMouseGate.h"
#include "engine/uSoundSchedule.h"
#include "player/uShowWindow.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TPreparedPicture;
class TProjectPreload;
class TKVCProject;
class TMusicList;
class TProject;
class TSoundEffect;
class TWaveGenerator;
namespace kv {
class MusicDevice;
}

// The size a still picture of 'picture' size is shown at: with 'directX' the
// display-quality size (the picture's own size for a quality outside 0..2); else,
// stretched, the screen (keepAspect: the largest size of the picture's proportions,
// halves to even); else its own size.
QSize StillDisplaySize(QSize picture, QSize screen, bool directX, int quality, bool stretch, bool keepAspect);

// The music files of a creator project's MusicFile text (SplitMusicFiles); a bare
// file name is taken from 'dataFolder'.
QStringList SaverMusicList(const QString &musicFile, const QString &dataFolder);

class TKVfmScrSvr : public TShowWindow {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;

    // FormCreate: Speed 100, KeepAspect on; black and frameless.
    explicit TKVfmScrSvr(QWidget *parent = nullptr);
    ~TKVfmScrSvr() override;

    std::unique_ptr<TWaveGenerator> Generator;
    std::unique_ptr<TProject> Project;
    QStringList Playlist;
    int FrameWidth = 0;
    int FrameHeight = 0;
    bool DirectX = false;
    int DirectXQuality = 1;
    bool StillPicture = false;
    QImage StillBitmap;
    int ImageMode = 0;
    // The screen before and after a picture change, for the transition.
    QImage OldBitmap;
    QImage NewBitmap;
    TSoundSchedule Sounds;
    std::unique_ptr<TSoundEffect> Effects;
    QStringList TransitionList;
    int TransitionTime = 0;
    bool KeepAspect = true;
    bool Stretch = false;
    bool ChangePictures = false;
    int Duration = 0;
    int Speed = 100;
    bool TransitionOn = false;
    bool SoundOn = false;
    QString NextFile;
    bool MusicOn = false;
    int MusicMode = 0;
    std::unique_ptr<kv::MusicDevice> MediaPlayer;
    std::unique_ptr<TMusicList> Music; // MusicList and MusicIndex
    int PlaylistIndex = -1;
    TKVCProject *CreatorProject = nullptr; // not owned
    QString CurrentFile;
    // Where bare music names and sound files are looked for.
    QString DataFolder;
    TMouseGate Mouse;
    qint64 LastChangeTick = 0;
    qint64 LastFrameTick = 0;
    int F1Presses = 0;

    // Shows the window full screen and runs FormShow; the frames then come from the
    // event loop. The first picture is chosen, and starts loading, before the
    // window is shown.
    void Start();
    // The set-up: ChoosePictures, then SetUp.
    void FormShow();
    // The settings, the playlist and the first picture (NextFile), whose project
    // is then read on a thread of its own.
    void ChoosePictures();
    // The window's bounds, the music, and the first picture loaded and prepared;
    // starts the frames.
    void SetUp();
    void LoadTransitionList();
    void NextPictureIndex();
    int NextMusicIndex();
    // Loads NextFile; false (nothing changed) when it cannot be shown.
    bool LoadPicture();
    // One frame; nothing while another step runs.
    void AppIdle();
    void DrawFrame();
    void PaintGraphic(int x, int y, const QImage &bitmap);
    void PlayTransition(int durationMs);
    void ResetSounds();
    void LoadSounds();
    void PlayDueSounds();
    // Where a sound slot's stored file name is found: as it stands, in the data
    // folder, in the shared sounds folder, in "sounds" beside the program; "" when
    // nowhere.
    QString FindSoundFile(const QString &stored) const;

    void FormKeyDown(int key) override;
    void FormKeyPress(QChar key) override;
    void FormMouseDown() override;
    void FormMouseMove(int x, int y) override;
    void FormMouseUp() {}
    bool FormCloseQuery();
    void FormClose();
    void MediaPlayerNotify();

    // Asks the window to close; during a step the close follows the step.
    void RequestClose();
    bool Closed() const { return m_closed; }

    QSize ScreenSize() const override;
    // Tests: the screen size the show lays out for (empty: the real screen).
    QSize ScreenOverride;
    // Stops the frame timer (tests step frames by hand with AppIdle).
    void PauseFrames() { m_frameTimer.stop(); }
    qint64 FramesShown() const { return m_framesShown; }
    // Called with every image put on the screen (frames and transition stages).
    std::function<void(const QImage &)> OnPresent;

    // How the window makes its players; tests install recording ones.
    static std::function<std::unique_ptr<TSoundEffect>()> MakeEffects;
    static std::function<std::unique_ptr<kv::MusicDevice>()> MakeMusicPlayer;

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // F1 comes to FormKeyDown as the virtual-key code 112.
    int helpKeyCode() const override { return 112; }

private:
    void onFrameTimer() override;
    void afterStep();
    // Where 'bitmap' goes on the screen and whether it is scaled there.
    QRect target(const QImage &bitmap, QPoint pos, bool *scaled) const;
    // The whole screen with 'bitmap' at its place.
    QImage composeScreen(const QImage &bitmap, QPoint pos) const;
    QPoint framePosition() const;
    const QImage *currentImage() const;
    // The screen rows (or rectangles) the last frame changed.
    QRegion changedRegion(const QImage &bitmap, const QRect &to, bool scaled) const;
    void present(const QImage &bitmap, const QRect &to, bool scaled, bool whole);

    std::unique_ptr<TProjectPreload> m_preload; // of the first picture, until it is loaded
    // The fit of a living picture to the show, and whether two fits give the same
    // picture.
    struct TFit {
        std::optional<QSize> Target;
        bool KeepAspect = true;
        int Speed = 100;
        bool operator==(const TFit &) const = default;
    };
    TFit currentFit() const;
    // The first picture made ready while the window is shown (it works on
    // m_preload, so it goes first), and the fit it was made for.
    void prepareFirstPicture();
    std::unique_ptr<TPreparedPicture> m_prepared;
    TFit m_preparedFit;
    bool m_inStep = false;
    bool m_closePending = false;
    bool m_closed = false;
    bool m_shown = false; // FormShow ran
    bool m_wholeNext = true;
    qint64 m_framesShown = 0;
    const QImage *m_paintSource = nullptr;
    QImage m_lastScreen; // a transition's last stage, between frames
    QRect m_shownRect;
    bool m_shownScaled = false;
};

// Whether the show takes 'path' for a still picture (by its extension) rather
// than for a living picture.
bool IsStillPictureFile(const QString &path);

// A read of the living picture that the next show most likely starts with, begun
// early (KVCSaver begins it while its application is set up). The next window to
// choose its first picture takes it when it chose that file, and otherwise reads
// its own; nullptr withdraws an offer nobody took.
void OfferFirstPicture(std::unique_ptr<TProjectPreload> preload);

// Shows the project's pictures full screen until input ends the show. An empty
// picture list says "No image found in Images List." and shows nothing. The
// per-screensaver settings file of the running program applies first.
void RunScreensaver(TKVCProject &project, const QString &dataFolder);

// Shows one file with the project's display settings (and those of the settings
// file, but not its choice of pictures), sound on and music off. The data folder
// defaults to this program's work folder.
void PreviewPictureFile(const TKVCProject &project, const QString &path, const QString &dataFolder = QString());
