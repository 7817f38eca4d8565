/*
 * Decides on each pass which of a picture's sounds are due and starts them through the effects
 * object. LoadSounds must come first: it pairs slot i of the project with player i and starts the
 * clocks that ScheduleSounds compares with. StopSounds leaves the slot states alone, but nothing
 * plays until sounds are loaded again, because the effects object has no names left.
 */
#include "engine/uSoundSchedule.h"

#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uSoundEffect.h"
#include "platform/core/Clock.h"

#include <QFile>
#include <algorithm>

int RandomRange(int a, int b)
{
    if (a == b)
        return a;
    // The span between two ints can be wider than an int holds.
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    // RandomRange(3, 7) and RandomRange(7, 3) both add 0..3 to 3, giving 3..6. The widest span,
    // 2^32 - 1, still fits the unsigned argument.
    return static_cast<int>(lo + RandomBelow(static_cast<uint32_t>(hi - lo)));
}

namespace {

int64_t nextInterval(const TSoundRecord &rec)
{
    const int64_t v = rec.Mode == 1 ? RandomRange(rec.MinDelay, rec.MaxDelay) : rec.MinDelay;
    return std::max<int64_t>(v, TSoundSchedule::kMinIntervalSeconds);
}

} // namespace

void TSoundSchedule::LoadSounds(TSoundEffect &effects, const TProject &project)
{
    // Clearing comes first because Add ignores new sounds once eight names are held.
    effects.Clear();
    SoundStates = {};
    const int64_t now = kv::clock().tickMs();
    const int used = project.GetSoundCount();
    for (int i = 0; i < used; ++i) {
        const TSoundRecord &rec = project.Sounds[size_t(i)];
        TSoundState &st = SoundStates[size_t(i)];
        st.StartTick = now;
        const QString stored = SoundFileName(rec);
        const QString path = ResolveSoundPath ? ResolveSoundPath(stored) : TProject::GetSoundPath(stored);
        try {
            // Every used slot is added, also one whose file is missing: the player
            // then holds no sound for it, and later slots keep their own players.
            effects.Add(path);
            st.Enabled = QFile::exists(path);
        } catch (...) {
            st.Enabled = false;
        }
        if (st.Enabled && (rec.Mode == 1 || rec.Mode == 2))
            st.Interval = nextInterval(rec);
    }
}

void TSoundSchedule::ScheduleSounds(TSoundEffect &effects, const TProject &project)
{
    try {
        const int64_t now = kv::clock().tickMs();
        const int used = project.GetSoundCount();
        for (int i = 0; i < used; ++i) {
            TSoundState &st = SoundStates[size_t(i)];
            if (!st.Enabled)
                continue;
            const TSoundRecord &rec = project.Sounds[size_t(i)];
            // Whole seconds, rounded down: at 1999 ms this is 1, so an interval of 2 is due from
            // 2000 ms.
            const int64_t elapsed = (now - st.StartTick) / 1000;
            switch (rec.Mode) {
            case 0:
                if (!st.Started) {
                    st.Started = true;
                    effects.Play(i, true);
                }
                break;
            case 1:
            case 2:
                if (elapsed >= st.Interval) {
                    // The next interval is set before Play, so a player that throws waits it out
                    // instead of being retried every frame. It counts from now: a 5-second sound
                    // reached only after 12 seconds plays once, then is due at 17.
                    st.StartTick = now;
                    st.Interval = nextInterval(rec);
                    effects.Play(i, false);
                }
                break;
            default:
                break;
            }
        }
    } catch (...) {
        // a failing player ends this pass; the next frame tries again
    }
}

void TSoundSchedule::StopSounds(TSoundEffect &effects)
{
    effects.StopAll();
    effects.Clear();
}
