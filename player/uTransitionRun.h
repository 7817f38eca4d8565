#pragma once
// One transition from the picture on the screen to the next, as every show window
// runs it: an effect drawn at random from the list, the first stage timed, and as
// many further stages as fit the requested time when each costs what the first
// did. The last stage shows the new picture whole.
#include <QImage>
#include <QRect>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

// The stages of one run of effect 'effect' from 'old' to 'next' (both the same
// size, 32 bits per pixel, kept by the caller for the whole run), drawn as
// RunTransition draws them: each over the previous stage, with only what that
// stage changed put back where the effect needs it. Stages come in order of
// non-decreasing progress.
class TTransitionStages {
public:
    TTransitionStages(const QImage &old, const QImage &next, int effect, uint32_t seed);
    ~TTransitionStages();
    TTransitionStages(const TTransitionStages &) = delete;
    TTransitionStages &operator=(const TTransitionStages &) = delete;
    // Draws stage P (0..100) and returns the bitmap that shows it. A viewer may
    // keep that bitmap until the next stage is drawn.
    const QImage &Draw(int P);

private:
    struct Display {
        QImage image;
        QRect changed; // the part that may differ from the old picture
    };
    const QImage &m_old;
    const QImage &m_next;
    int m_effect;
    uint32_t m_seed;
    std::array<Display, 2> m_displays;
    size_t m_last = 0;
    bool m_started = false;
};

// The effect of a run: a random entry of 'effects' read as a number; an entry that
// is no effect number, or an empty list, gives effect 1.
int PickTransitionEffect(const QStringList &effects);

// Runs the transition from 'old' to 'next' (both the same size, 32 bits per pixel).
// 'present' puts each stage on the screen; 'betweenStages' runs after every stage
// but the first (the window keeps its events going there) and ends the run early
// when it returns false.
void RunTransition(const QImage &old, const QImage &next, const QStringList &effects, int durationMs,
                   const std::function<void(const QImage &stage)> &present,
                   const std::function<bool()> &betweenStages);
