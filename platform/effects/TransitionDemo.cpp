/*
 * Plays a transition as a chain of single-shot timer ticks: Start draws stage 0 and arms the
 * timer, then a tick either draws one more stage and re-arms it or ends the run through finish().
 * m_busy marks a live run. An exception while drawing also leads to finish(), so the run does not
 * hang.
 */
#include "platform/effects/TransitionDemo.h"

#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

namespace kv {

namespace {

// One size and one 32-bit format for both pictures spare drawTransition a conversion; a larger
// picture is cropped.
QImage onBlack(const QSize &size, const QImage &picture)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter p(&out);
        p.drawImage(0, 0, picture);
    }
    return out;
}

} // namespace

TTransitionDemo::TTransitionDemo()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.callOnTimeout([this] { onTimer(); });
}

TTransitionDemo::~TTransitionDemo()
{
    m_timer.stop();
}

void TTransitionDemo::Start(const QSize &size, const QImage &oldPicture, const QImage &newPicture, int effect,
                            int durationMs)
{
    Cancel();
    m_busy = true;
    m_stop = false;
    m_effect = effect;
    m_duration = durationMs;
    m_k = 0;
    m_steps = -1;
    m_shown = 0;
    m_lastP = -1;
    // The random effects keep one pattern for the whole run.
    m_seed = QRandomGenerator::global()->generate();
    try {
        m_old = onBlack(size, oldPicture);
        m_new = onBlack(size, newPicture);
        // Taken after the pictures are prepared, so their cost does not count as stage time.
        m_t0 = clock().tickMs();
        stage(0);
    } catch (...) {
        finish();
        return;
    }
    m_timer.start(std::max(0, StagePauseMs));
}

void TTransitionDemo::Cancel()
{
    m_timer.stop();
    m_busy = false;
    m_stop = false;
}

// Draws over a fresh copy of the old picture, so nothing of an earlier stage shows through.
void TTransitionDemo::stage(int progress)
{
    const int W = m_old.width(), H = m_old.height();
    m_display = m_old.copy();
    int X = 0, Y = 0;
    transitionExtents(W, H, progress, X, Y);
    drawTransition(m_effect, m_display, m_new, W, H, X, Y, progress, m_seed);
    ++m_shown;
    m_lastP = progress;
    if (OnShow)
        OnShow(m_display);
}

void TTransitionDemo::onTimer()
{
    // A Cancel made inside OnShow is still followed by the timer start below; that tick stops
    // here.
    if (!m_busy)
        return;
    try {
        if (m_steps < 0) {
            // The first stage's time, its pause included, is the time of every stage.
            const int64_t stepTime = std::max<int64_t>(clock().tickMs() - m_t0, 1);
            // 1000 ms at 40 ms per stage gives 25 steps of 4 percent; a duration shorter than one
            // stage gives 0, which ends the run on this tick.
            m_steps = m_duration <= 0 ? 0 : int(m_duration / stepTime);
        } else if (m_stop) {
            finish();
            return;
        }
        if (m_k >= m_steps) {
            finish();
            return;
        }
        ++m_k;
        stage(transitionStageProgress(m_k, m_steps));
        m_timer.start(std::max(0, StagePauseMs));
    } catch (...) {
        finish();
    }
}

void TTransitionDemo::finish()
{
    // Idle before the callbacks run, so a Start made from OnEnd keeps its timer and flags.
    m_timer.stop();
    m_busy = false;
    m_stop = false;
    try {
        if (OnShow)
            OnShow(m_new);
        if (OnEnd)
            OnEnd();
    } catch (...) {
        // The callers report their own failures; a run ends all the same.
    }
}

} // namespace kv
