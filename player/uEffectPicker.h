#pragma once
// The transition-effect picker of the settings pages (KVScr's settings window and
// the creator's settings page): the list of every effect, the list of the selected
// ones with the four moves between them (">>", ">", "<", "<<"), and the live demo
// of a clicked effect on a small image.
//
// The demo is timer driven (kv::TTransitionDemo): a click asks a running demo to
// stop after its stage and arms a 200 ms one-shot timer; when it fires the clicked
// effect starts, or, while the old run is still ending, starts as soon as it has
// ended. Nothing waits inside a handler, so the owning page may go at any time.
// The page makes the lists and the time box, connects its controls and shows the
// frames; the picker keeps the rest.
#include "platform/effects/TransitionDemo.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QListWidget;
class QSpinBox;

class TEffectPicker {
public:
    static constexpr int kClickDelayMs = 200;

    // 'where' names the timer's handler in failure reports; 'size' is the demo
    // image's; 'show' gets every stage and the final picture of a run.
    TEffectPicker(const char *where, QSize size, std::function<void(const QImage &frame)> show);
    ~TEffectPicker();
    TEffectPicker(const TEffectPicker &) = delete;
    TEffectPicker &operator=(const TEffectPicker &) = delete;

    // The page's controls (not owned): the available list gets every effect's name,
    // both lists allow several rows to be selected; 'time' gives a clicked effect's
    // duration in ms.
    void Bind(QListWidget *available, QListWidget *selected, QSpinBox *time);

    // Called after each of the four moves (whether or not it changed the list).
    std::function<void()> OnChange;
    // Whether a click on the selected list plays only when its current item is
    // also selected.
    bool ClickNeedsSelection = false;

    // ---- the selected list ----
    QStringList SelectedNames() const;
    // Shows a stored selection ("21,36,3"): each usable number's name, each name once.
    void ShowEffects(const QString &text);
    // The stored selection for the listed names; none for an empty list (the stored
    // text then stays as it was).
    std::optional<QString> EffectsText() const;
    void AddAll();         // ">>": every name once
    void AddSelected();    // ">": the chosen names not listed yet (any letter case)
    void RemoveSelected(); // "<"
    void RemoveAll();      // "<<"

    // ---- the demo ----
    // A click on the available list's row, or on the selected list's current item
    // (the highest number of its name): that effect plays after the timer.
    void AvailableClick(int row);
    void SelectedClick();
    void TimerFired();
    // Plays 'effect' over 'durationMs'; the two pictures swap roles from one run
    // to the next.
    void Play(int effect, int durationMs);
    // Timer off, nothing pending, the run ended at once (the page goes or another
    // preview takes over).
    void Stop();
    bool Busy() const { return m_demo.Busy(); }
    bool StopRequested() const { return m_demo.StopRequested(); }
    kv::TTransitionDemo &Demo() { return m_demo; }
    QTimer *Timer() { return &m_timer; }

    // The effect the next demo plays (1..169).
    int Effect = 1;
    // Flips at every demo; the first one goes from First to Second.
    bool Flip = false;
    // The two demo pictures.
    QImage First;
    QImage Second;

private:
    void request(int effect);

    const char *m_where;
    QSize m_size;
    QListWidget *m_available = nullptr;
    QListWidget *m_selected = nullptr;
    QSpinBox *m_time = nullptr;
    kv::TTransitionDemo m_demo;
    QTimer m_timer;
    bool m_pending = false; // the timer fired during a run: start once it has ended
};
