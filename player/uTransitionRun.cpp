#include "player/uTransitionRun.h"

#include "engine/uRandom.h"
#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"

#include <QRandomGenerator>

#include <mutex>
#include <utility>

int PickTransitionEffect(const QStringList &effects)
{
    if (effects.isEmpty())
        return 1;
    bool ok = false;
    const int n = effects.at(Random(int(effects.size()))).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= kv::kTransitionCount ? n : 1;
}

namespace {

// The displays of the last run, for the next one: the shows run transition
// after transition at one size, and a 4K display is 33 MB that new memory would
// first have to be cleared and mapped for. Only displays nobody else holds any
// more are taken again (a window may keep the last stage it showed for a while).
class SpareDisplays {
public:
    // A display that was old's size and format, or a null image.
    QImage take(const QImage &old)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (QImage &spare : m_spares)
            if (spare.size() == old.size() && spare.format() == old.format() && spare.isDetached())
                return std::exchange(spare, QImage());
        return QImage();
    }

    void keep(QImage &&display)
    {
        // Large pictures are not kept: two displays of 100 megapixels would hold
        // 800 MB after the show.
        if (display.isNull() || int64_t(display.width()) * display.height() > kMostPixels)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (QImage &spare : m_spares)
            if (spare.isNull() || spare.size() != display.size() || spare.format() != display.format()) {
                spare = std::move(display);
                return;
            }
        m_spares[m_next] = std::move(display);
        m_next = 1 - m_next;
    }

private:
    static constexpr int64_t kMostPixels = int64_t(4096) * 4096;
    std::mutex m_mutex;
    std::array<QImage, 2> m_spares;
    size_t m_next = 0;
};

SpareDisplays &spareDisplays()
{
    static SpareDisplays *spares = new SpareDisplays; // never destroyed: runs may end at exit
    return *spares;
}

} // namespace

TTransitionStages::TTransitionStages(const QImage &old, const QImage &next, int effect, uint32_t seed)
    : m_old(old), m_next(next), m_effect(effect), m_seed(seed)
{
    m_displays[0].image = spareDisplays().take(old);
    kv::copyTransitionPicture(m_displays[0].image, old);
}

TTransitionStages::~TTransitionStages()
{
    for (Display &d : m_displays)
        spareDisplays().keep(std::move(d.image));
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
    if (d.image.isNull()) {
        d.image = spareDisplays().take(m_old);
        kv::copyTransitionPicture(d.image, m_old);
    }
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
