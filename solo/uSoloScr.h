#pragma once
// The player of an exported standalone screensaver: the one project it carries,
// full screen as a screensaver, or in an ordinary window of the picture's size
// when the program's name ends in ".EXE".
//
// Frames are paced by a precise single-shot timer: each frame step (next frame,
// due sounds, painting) is followed by a wait until 32 ms after the end of the
// previous one, the event loop sleeping in between; a slower frame is followed by
// no wait. A failing step is ignored and still waits out its time.
#include "engine/uMouseGate.h"
#include "engine/uSoundSchedule.h"
#include "solo/uSoloSettings.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class TProject;
class TProjectPreload;
class TSoloScratch;
class TSoundEffect;
class TWaveGenerator;

// The player's data taken out of the program file before its window exists
// (SoloScr does it before the application object is made), with the project
// already being read on a thread of its own.
struct TSoloStart {
    std::unique_ptr<TSoloScratch> Scratch;
    int EntryCount = 0;
    QString Why; // what failed, empty when the data was taken out
    std::unique_ptr<TProjectPreload> Preload; // of the extracted project
    TSoloStart();
    ~TSoloStart();
    static std::unique_ptr<TSoloStart> Make(const QString &ownFile);
};

class TfmSoloScr : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 32;
    static constexpr int kTagClosed = -1;

    // FormCreate. 'ownFile' is the program file carrying the data; 'windowed' the
    // ".EXE" form.
    TfmSoloScr(const QString &ownFile, bool windowed, QWidget *parent = nullptr);
    ~TfmSoloScr() override;

    // The set-up (settings, extraction, project, sounds, generator, bounds). False
    // when the program file carries no usable data: 'why' then tells what failed,
    // the extracted files are gone and the window stays hidden.
    bool FormShow(QString &why);
    // FormShow takes its data from 'start' instead of extracting it itself.
    void UseStart(std::unique_ptr<TSoloStart> start);
    // FormShow, then shows the window and starts the frame loop; the generator is
    // prepared while the window is shown.
    bool Start(QString &why);

    // One frame step: next frame, due sounds, painting. Errors are ignored.
    void AppIdle();
    // What the frame timer runs: AppIdle, then the next step is due 32 ms after
    // the end of the previous one (at once after a slower frame). Returns the wait
    // until that step in ms, -1 once the window has closed.
    int FrameStep();
    void PaintFrame();
    void StartSounds();
    void ScheduleSounds();

    // Input of the screensaver; the windowed player ignores it.
    void FormKeyDown();
    void FormMouseDown();
    void FormMouseMove(int x, int y);
    // Closing is always allowed (only a Windows 9x password could refuse it).
    bool FormCloseQuery();
    // Stops the sounds, removes the extracted files, shows the cursor again.
    void FormClose();

    // Where the generator's output goes in the window: (screen - output) / 2,
    // truncating (negative when the output is larger), when Stretch is off or both
    // Stretch and Proportional are on; else (0, 0). Always (0, 0) when windowed.
    QPoint FrameOffset() const;
    // The screen the screensaver covers.
    QSize ScreenSize() const;

    int Tag = 0;
    bool Windowed = false;
    TSoloSettings Settings;
    int EntryCount = 0;
    std::unique_ptr<TWaveGenerator> Generator;
    std::unique_ptr<TProject> Project;
    std::unique_ptr<TSoundEffect> Effects;
    TSoundSchedule Sounds;
    TMouseGate Mouse;
    qint64 LastFrameTick = 0; // when the previous frame step (with its wait) ended

    bool Running() const { return Tag != kTagClosed && m_frameTimer.isActive(); }
    qint64 FramesShown() const { return m_framesShown; }
    // The extracted files' folder ("" once removed).
    QString ScratchFolder() const;

    // Called after each painted frame with the number of frames so far.
    std::function<void(qint64 frames)> OnFrame;
    // How the sound players are made; tests install fakes.
    static std::function<std::unique_ptr<TSoundEffect>()> MakeEffects;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // FormShow's set-up before and after the generator is prepared.
    bool setUp(QString &why);
    void setUpAfterPrepare();
    // The rows of the output that the last frame changed, in output coordinates.
    QRect changedRows() const;

    QString m_ownFile;
    std::unique_ptr<TSoloScratch> m_scratch;
    std::unique_ptr<TSoloStart> m_start;
    QTimer m_frameTimer;
    bool m_closedDone = false;
    bool m_fullNext = true;
    bool m_cursorHidden = false;
    bool m_preparing = false; // the generator is being prepared on another thread
    qint64 m_framesShown = 0;
};
