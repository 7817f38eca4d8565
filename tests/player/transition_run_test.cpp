// A picture change as the show windows run it: every stage they are shown is the
// stage the effect draws over the old picture, also when the viewer keeps the
// stages it was shown.
#include "platform/core/Clock.h"
#include "platform/effects/Transitions.h"
#include "player/uTransitionRun.h"
#include "support/NoisePictures.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <vector>

namespace {

QImage noise(int w, int h, uint32_t seed)
{
    return kvtest::noisePicture(w, h, seed);
}

QImage reference(int n, const QImage &old, const QImage &next, int P, uint32_t seed)
{
    QImage display = old.copy();
    int X = 0, Y = 0;
    kv::transitionExtents(old.width(), old.height(), P, X, Y);
    kv::drawTransition(n, display, next, old.width(), old.height(), X, Y, P, seed);
    return display;
}

// A clock that moves 10 ms every time it is read.
class StepClock final : public kv::Clock {
public:
    int64_t tickMs() override { return m_now += 10; }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleepMs(int64_t ms) override { m_now += ms; }

private:
    int64_t m_now = 1000;
};

} // namespace

TEST(TransitionRun, StagesEqualTheEffectOverTheOldPictureWhetherOrNotTheViewerKeepsThem)
{
    const QImage old = noise(61, 37, 1), next = noise(61, 37, 2);
    // A building-up effect, a taking-back one (build up from right), the fade.
    for (const int n : {8, 19, 1, 150}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message() << "effect " << n << (keep ? ", stages kept" : ""));
            TTransitionStages stages(old, next, n, 99);
            std::vector<QImage> kept;
            std::vector<int> progress;
            for (const int P : {0, 10, 10, 35, 60, 61, 90, 100}) {
                const QImage &shown = stages.Draw(P);
                ASSERT_TRUE(shown == reference(n, old, next, P, 99)) << "at " << P;
                if (keep) {
                    kept.push_back(shown);
                    progress.push_back(P);
                }
            }
            // What the viewer kept was never drawn over.
            for (size_t i = 0; i < kept.size(); ++i)
                EXPECT_TRUE(kept[i] == reference(n, old, next, progress[i], 99)) << "kept " << progress[i];
        }
    }
}

TEST(TransitionRun, RunShowsEveryStageAndEndsOnTheNewPicture)
{
    StepClock clock;
    kv::setClock(&clock);
    const QImage old = noise(40, 30, 3), next = noise(40, 30, 4);
    std::vector<QImage> shown;
    RunTransition(
        old, next, {QStringLiteral("19")}, 100, [&](const QImage &stage) { shown.push_back(stage); },
        [] { return true; });
    kv::setClock(nullptr);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_TRUE(shown.back() == next);
    for (const QImage &s : shown)
        EXPECT_EQ(s.size(), old.size());
}

// Runs one after another: the displays of a finished run serve the next run of
// the same size, but never while a viewer still holds one (a window keeps the
// last stage it showed until it shows something else). Every stage is still the
// effect over the new run's old picture, with its resolution, and what a viewer
// holds is never drawn over.
TEST(TransitionRun, RunsAfterRunsShowTheirOwnPicturesAndLeaveHeldStagesAlone)
{
    struct Run {
        QSize size;
        int effect;
        bool holdLast; // the viewer keeps the run's last stage past its end
    };
    const Run runs[] = {{{61, 37}, 19, true},    {{61, 37}, 8, false},      {{61, 37}, 150, true},
                        {{40, 30}, 8, false},    {{61, 37}, 1, false},      {{2563, 1637}, 20, true},
                        {{2563, 1637}, 56, false}, {{2563, 1637}, 3, false}};
    std::vector<std::pair<QImage, QImage>> held; // what a viewer holds, and a copy of what it showed
    uint32_t seed = 10;
    for (const Run &run : runs) {
        SCOPED_TRACE(testing::Message() << "effect " << run.effect << " at " << run.size.width() << "x"
                                        << run.size.height());
        QImage old = noise(run.size.width(), run.size.height(), ++seed);
        old.setDevicePixelRatio(seed % 2 ? 2.0 : 1.0);
        const QImage next = noise(run.size.width(), run.size.height(), ++seed);
        QImage last;
        {
            TTransitionStages stages(old, next, run.effect, seed);
            for (const int P : {0, 20, 50, 80, 100}) {
                const QImage &shown = stages.Draw(P);
                ASSERT_TRUE(shown == reference(run.effect, old, next, P, seed)) << "at " << P;
                ASSERT_EQ(shown.devicePixelRatio(), old.devicePixelRatio());
                last = shown;
            }
        }
        if (run.holdLast)
            held.emplace_back(last, last.copy());
    }
    for (const auto &[image, copy] : held)
        EXPECT_TRUE(image == copy);
}
