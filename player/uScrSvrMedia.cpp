// Transitions, music and the sound schedule of the player window.
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/media/MusicPlayer.h"
#include "platform/effects/Transitions.h"
#include "player/uMusicList.h"
#include "player/uScrSvr.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstring>

std::function<std::unique_ptr<TSoundEffect>()> TfmScrSvr::MakeEffects = [] {
    return std::make_unique<TSoundEffect>();
};
std::function<std::unique_ptr<kv::MusicDevice>()> TfmScrSvr::MakeMusicPlayer = [] {
    return std::make_unique<kv::MusicPlayer>();
};

void TfmScrSvr::createPlayers()
{
    if (!Effects)
        Effects = MakeEffects();
    if (!MediaPlayer)
        MediaPlayer = MakeMusicPlayer();
    if (!Music)
        Music = std::make_unique<TMusicList>(*MediaPlayer, [this] { return !Config || Config->GetMusicRandom(); });
}

void TfmScrSvr::LoadTransitionSettings()
{
    if (!Config)
        return;
    TransitionTime = qBound(0, Config->GetTransitionTime(), kMaxTransitionMs);
    TransitionList.clear();
    for (int n : kv::parseTransitionList(Config->GetTransitionEffects()))
        TransitionList << QString::number(n);
}

namespace {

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

void TfmScrSvr::PlayTransition(int durationMs)
{
    struct BusyScope {
        bool &flag;
        explicit BusyScope(bool &f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } busy(Busy);

    const QImage old = m_transitionOld.isNull() ? composeScreen(QImage()) : m_transitionOld;
    m_transitionOld = QImage();
    Generator->NextFrame();
    const QImage next = composeScreen(Generator->GetOutput());
    const int W = next.width(), H = next.height();
    const int64_t t0 = kv::clock().tickMs();

    // The effect: one of the list, read as a number (unusable entries mean effect 1).
    const QStringList &list = TransitionList.isEmpty() ? QStringList{QStringLiteral("1")} : TransitionList;
    bool ok = false;
    int n = list.at(Random(int(list.size()))).trimmed().toInt(&ok);
    if (!ok || n < 1 || n > kv::kTransitionCount)
        n = 1;
    // The random effects keep one pattern for the whole run.
    const uint32_t seed = QRandomGenerator::global()->generate();

    QImage display = old.copy();
    int X = 0, Y = 0;
    kv::transitionExtents(W, H, 0, X, Y);
    kv::drawTransition(n, display, next, W, H, X, Y, 0, seed);
    presentScreen(display);

    const int steps = kv::transitionStepCount(durationMs, kv::clock().tickMs() - t0);
    for (int k = 1; k <= steps && Tag != kTagClosed; ++k) {
        // The old picture again, into the same display bitmap (a fresh one per
        // stage costs as much as the copy, for the new pages).
        restoreOld(display, old);
        const int P = kv::transitionStageProgress(k, steps);
        kv::transitionExtents(W, H, P, X, Y);
        kv::drawTransition(n, display, next, W, H, X, Y, P, seed);
        presentScreen(display);
        // Keep the window alive; input meanwhile is ignored through Busy.
        QCoreApplication::processEvents();
    }
}

void TfmScrSvr::StartMusic()
{
    createPlayers();
    QStringList files;
    if (Config)
        Config->GetMusicList(files);
    Music->Start(files);
}

void TfmScrSvr::PauseOrResumeMusic()
{
    if (Music)
        Music->PauseOrResume();
}

void TfmScrSvr::SkipMusic()
{
    if (Music)
        Music->SkipTrack();
}

void TfmScrSvr::SetSoundVolume(int volume)
{
    createPlayers();
    Effects->SetVolume(volume);
}

void TfmScrSvr::LoadSounds()
{
    if (Effects && Project)
        Sounds.LoadSounds(*Effects, *Project);
}

void TfmScrSvr::ScheduleSounds()
{
    if (Effects && Project)
        Sounds.ScheduleSounds(*Effects, *Project);
}

void TfmScrSvr::StopSounds()
{
    if (Effects)
        Sounds.StopSounds(*Effects);
}
