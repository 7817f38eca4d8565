#pragma once
// One transition from the picture on the screen to the next, as every show window
// runs it: an effect drawn at random from the list, the first stage timed, and as
// many further stages as fit the requested time when each costs what the first
// did. The last stage shows the new picture whole.
#include <QImage>
#include <QStringList>
#include <functional>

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
