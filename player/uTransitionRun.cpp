#include "player/uTransitionRun.h"

#include "engine/uRandom.h"
#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"

#include <QRandomGenerator>
#include <array>

int PickTransitionEffect(const QStringList &effects)
{
    if (effects.isEmpty())
        return 1;
    bool ok = false;
    const int n = effects.at(Random(int(effects.size()))).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= kv::kTransitionCount ? n : 1;
}

void RunTransition(const QImage &old, const QImage &next, const QStringList &effects, int durationMs,
                   const std::function<void(const QImage &stage)> &present,
                   const std::function<bool()> &betweenStages)
{
    const int W = next.width(), H = next.height();
    const int64_t t0 = kv::clock().tickMs();
    const int n = PickTransitionEffect(effects);
    // The random effects keep one pattern for the whole run.
    const uint32_t seed = QRandomGenerator::global()->generate();

    // Two displays, each with the part that differs from the old picture: a viewer
    // may keep the stage it was shown until the next one, and a stage drawn into
    // pixels it still shares would first copy them all.
    struct Display {
        QImage image;
        QRect changed;
    };
    std::array<Display, 2> displays{Display{old.copy(), QRect()}, Display{}};
    const auto drawStage = [&](Display &d, int P) {
        if (d.image.isNull())
            d.image = old.copy();
        int X = 0, Y = 0;
        kv::transitionExtents(W, H, P, X, Y);
        kv::drawTransitionStage(n, d.image, old, next, W, H, X, Y, P, seed, d.changed);
        present(d.image);
    };
    drawStage(displays[0], 0);

    const int steps = kv::transitionStepCount(durationMs, kv::clock().tickMs() - t0);
    size_t last = 0;
    for (int k = 1; k <= steps; ++k) {
        // The display shown last again, unless its viewer still holds it.
        const size_t use = displays[last].image.isDetached() ? last : 1 - last;
        drawStage(displays[use], kv::transitionStageProgress(k, steps));
        last = use;
        if (!betweenStages())
            break;
    }
}
