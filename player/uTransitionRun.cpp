#include "player/uTransitionRun.h"

#include "engine/uRandom.h"
#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"

#include <QRandomGenerator>

int PickTransitionEffect(const QStringList &effects)
{
    if (effects.isEmpty())
        return 1;
    bool ok = false;
    const int n = effects.at(Random(int(effects.size()))).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= kv::kTransitionCount ? n : 1;
}

TTransitionStages::TTransitionStages(const QImage &old, const QImage &next, int effect, uint32_t seed)
    : m_old(old), m_next(next), m_effect(effect), m_seed(seed)
{
    m_displays[0].image = old.copy();
}

const QImage &TTransitionStages::Draw(int P)
{
    // Two displays: a viewer may keep the stage it was shown until the next one,
    // and a stage drawn into pixels it still shares would first copy them all.
    // The display shown last is drawn again unless its viewer still holds it.
    size_t use = m_last;
    if (m_started && !m_displays[m_last].image.isDetached())
        use = 1 - m_last;
    Display &d = m_displays[use];
    if (d.image.isNull())
        d.image = m_old.copy();
    const int W = m_next.width(), H = m_next.height();
    int X = 0, Y = 0;
    kv::transitionExtents(W, H, P, X, Y);
    kv::drawTransitionStage(m_effect, d.image, m_old, m_next, W, H, X, Y, P, m_seed, d.changed);
    m_last = use;
    m_started = true;
    return d.image;
}

void RunTransition(const QImage &old, const QImage &next, const QStringList &effects, int durationMs,
                   const std::function<void(const QImage &stage)> &present,
                   const std::function<bool()> &betweenStages)
{
    const int64_t t0 = kv::clock().tickMs();
    const int n = PickTransitionEffect(effects);
    // The random effects keep one pattern for the whole run.
    const uint32_t seed = QRandomGenerator::global()->generate();

    TTransitionStages stages(old, next, n, seed);
    present(stages.Draw(0));

    const int steps = kv::transitionStepCount(durationMs, kv::clock().tickMs() - t0);
    for (int k = 1; k <= steps; ++k) {
        present(stages.Draw(kv::transitionStageProgress(k, steps)));
        if (!betweenStages())
            break;
    }
}
