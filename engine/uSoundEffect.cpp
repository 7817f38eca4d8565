#include "engine/uSoundEffect.h"

#include "platform/core/Error.h"

TSoundEffect::TSoundEffect()
{
    createDevices(kv::systemSoundFactory());
}

TSoundEffect::TSoundEffect(kv::SoundDeviceFactory &factory)
{
    createDevices(factory);
}

void TSoundEffect::createDevices(kv::SoundDeviceFactory &factory)
{
    // The first player that cannot be set up ends the set-up: it is dropped, no
    // further player is made, and the object works in the fallback mode. The
    // players made before it are kept (the first one serves the fallback).
    for (auto &device : Devices) {
        try {
            device = factory.createDevice();
            if (!device || !device->initialised())
                throw kv::Error(QStringLiteral("No audio output"));
        } catch (...) {
            device.reset();
            State = StateFallback;
            return;
        }
    }
    State = StatePlayers;
}

TSoundEffect::~TSoundEffect()
{
    try {
        StopAll();
    } catch (...) {
    }
    for (int i = kDeviceCount - 1; i >= 0; --i)
        Devices[size_t(i)].reset();
}

kv::SoundDevice *TSoundEffect::Device(int index) const
{
    if (index < 0 || index >= kDeviceCount)
        return nullptr;
    return Devices[size_t(index)].get();
}

void TSoundEffect::Add(const QString &fileName)
{
    if (Names.size() >= kDeviceCount)
        return;
    const int index = int(Names.size());
    Names.append(fileName);
    if (State == StatePlayers)
        Devices[size_t(index)]->load(fileName);
}

void TSoundEffect::Play(int index, bool loop)
{
    if (index < 0 || index >= Names.size() || index >= kDeviceCount)
        return;
    if (State == StatePlayers) {
        kv::SoundDevice &device = *Devices[size_t(index)];
        device.setVolume(BufferVolume(Volume));
        device.play(loop);
        return;
    }
    // Fallback: only the first sound, at full volume, and only when the first
    // player exists; a file that cannot be played stays silent.
    if (index != 0 || !Devices[0])
        return;
    try {
        Devices[0]->load(Names[0]);
        Devices[0]->setVolume(kv::kSoundVolumeMax);
        Devices[0]->play(loop);
    } catch (const kv::Error &) {
    }
}

void TSoundEffect::PlayTest(const QString &fileName)
{
    if (State != StatePlayers)
        return;
    kv::SoundDevice &device = *Devices[0];
    device.load(fileName);
    device.setVolume(BufferVolume(Volume));
    device.play(false);
}

void TSoundEffect::Clear()
{
    Names.clear();
}

void TSoundEffect::SetVolume(int volume)
{
    Volume = std::clamp(volume, 0, 100);
}

void TSoundEffect::StopAll()
{
    for (auto &device : Devices)
        if (device)
            device->stop();
}
