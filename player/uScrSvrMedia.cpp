// Transitions, music and the sound schedule of the player window. Until they are
// built a picture change fills the window black and no music or sound plays; the
// settings they need are already read here.
#include "engine/uConfig.h"
#include "player/uScrSvr.h"

void TfmScrSvr::LoadTransitionSettings()
{
    if (!Config)
        return;
    TransitionTime = Config->GetTransitionTime();
    TransitionList = Config->GetTransitionEffects().split(u',', Qt::SkipEmptyParts);
    if (TransitionList.isEmpty())
        TransitionList = {QStringLiteral("1")};
}

void TfmScrSvr::PlayTransition(int)
{
    fillBlack();
}

void TfmScrSvr::StartMusic() {}
void TfmScrSvr::PauseOrResumeMusic() {}
void TfmScrSvr::SkipMusic() {}
void TfmScrSvr::SetSoundVolume(int) {}
void TfmScrSvr::LoadSounds() {}
void TfmScrSvr::ScheduleSounds() {}
void TfmScrSvr::StopSounds() {}
