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
#include "player/uTransitionRun.h"

#include <QCoreApplication>

std::function<std::unique_ptr<TSoundEffect>()> TfmScrSvr::MakeEffects = [] {
    return std::make_unique<TSoundEffect>();
};
std::function<std::unique_ptr<kv::MusicDevice>()> TfmScrSvr::MakeMusicPlayer = [] {
    return std::make_unique<kv::MusicPlayer>();
};

// The players are made when first needed: a show without sounds or music starts
// without setting up the audio output and the media libraries behind it.
TSoundEffect &TfmScrSvr::effects()
{
    if (!Effects) {
        Effects = MakeEffects();
        if (m_soundVolume)
            Effects->SetVolume(*m_soundVolume);
    }
    return *Effects;
}

void TfmScrSvr::createPlayers()
{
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
    RunTransition(
        old, next, TransitionList, durationMs,
        [this](const QImage &stage) {
            // A stage on the screen is a frame of the show.
            presentScreen(stage);
            frameShown();
        },
        [this] {
            // Keep the window alive; input meanwhile is ignored through Busy.
            QCoreApplication::processEvents();
            return Tag != kTagClosed;
        });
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
    m_soundVolume = volume;
    if (Effects)
        Effects->SetVolume(volume);
}

void TfmScrSvr::LoadSounds()
{
    // A picture without sounds needs no players (those of an earlier picture are
    // cleared all the same).
    if (Project && (Effects || Project->GetSoundCount() > 0))
        Sounds.LoadSounds(effects(), *Project);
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
