#include "player/uTransitionRun.h"

#include "engine/uRandom.h"
#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"

#include <QRandomGenerator>
#include <cstring>

namespace {

// The old picture again, into the same display bitmap (a fresh one per stage
// costs as much as the copy, for the new pages).
void restoreOld(QImage &display, const QImage &old)
{
    if (display.size() != old.size() || display.format() != old.format() || !display.isDetached()) {
        display = old.copy();
        return;
    }
    const size_t rowBytes = size_t(old.bytesPerLine());
    for (int y = 0; y < old.height(); ++y)
        std::memcpy(display.scanLine(y), old.constScanLine(y), rowBytes);
}

} // namespace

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

    QImage display = old.copy();
    int X = 0, Y = 0;
    kv::transitionExtents(W, H, 0, X, Y);
    kv::drawTransition(n, display, next, W, H, X, Y, 0, seed);
    present(display);

    const int steps = kv::transitionStepCount(durationMs, kv::clock().tickMs() - t0);
    for (int k = 1; k <= steps; ++k) {
        restoreOld(display, old);
        const int P = kv::transitionStageProgress(k, steps);
        kv::transitionExtents(W, H, P, X, Y);
        kv::drawTransition(n, display, next, W, H, X, Y, P, seed);
        present(display);
        if (!betweenStages())
            break;
    }
}
