#pragma once
// A transition shown once on a small preview image, driven by a timer: the first
// stage is drawn, then after a pause the time it took (pause included) decides how
// many stages fill the requested time; each stage is followed by the same pause.
// Nothing waits inside an event handler, so the window stays responsive and a
// stop asked for meanwhile ends the run after the stage being shown.
#include <QImage>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace kv {

class TTransitionDemo {
public:
    static constexpr int kStagePauseMs = 30;

    TTransitionDemo();
    ~TTransitionDemo();
    TTransitionDemo(const TTransitionDemo &) = delete;
    TTransitionDemo &operator=(const TTransitionDemo &) = delete;

    // Called with each stage and, at the end of every run, with the new picture.
    std::function<void(const QImage &frame)> OnShow;
    // Called when a run has ended (not after Cancel).
    std::function<void()> OnEnd;
    // The pause after each stage.
    int StagePauseMs = kStagePauseMs;

    // Runs effect 'effect' (1..169) over about 'durationMs' on an image of 'size':
    // the two pictures are drawn at (0, 0) on black of that size, 32 bits per pixel.
    // A run still going is cancelled first.
    void Start(const QSize &size, const QImage &oldPicture, const QImage &newPicture, int effect, int durationMs);
    // Asks the run to end after the stage being shown (from the second stage on).
    void RequestStop() { m_stop = m_busy; }
    // Ends a run at once: nothing more is shown, OnEnd is not called.
    void Cancel();

    bool Busy() const { return m_busy; }
    bool StopRequested() const { return m_stop; }
    // Stages after the first one, -1 until the first one was measured.
    int Steps() const { return m_steps; }
    // Stages shown in the current or last run (the first one included) and the
    // progress of the last one.
    int StagesShown() const { return m_shown; }
    int LastProgress() const { return m_lastP; }

private:
    void onTimer();
    void stage(int progress);
    void finish();

    QTimer m_timer;
    QImage m_old, m_new, m_display;
    int m_effect = 1;
    int m_duration = 0;
    int64_t m_t0 = 0;
    int m_k = 0;
    int m_steps = -1;
    int m_shown = 0;
    int m_lastP = -1;
    uint32_t m_seed = 0;
    bool m_busy = false;
    bool m_stop = false;
};

} // namespace kv
