#pragma once
// Finding and loading the audio module (platform/media/AudioModule.h): once per
// process, when the first sound-effect player is made or the first music file is
// opened. The module file is looked for, in this order:
//   - KV_MEDIA_AUDIO_MODULE: when set, the module file itself and nothing else;
//   - the running program's own folder;
//   - the build's program folder (<build>/bin, fixed when the suite is built);
//   - the Windows folder (kv::windowsDir()), where the local setup lays the module
//     out beside the screensaver, so that screensavers copied anywhere find it.
// When no file loads, the players behave as on a machine without an audio output.
#include "platform/media/AudioModule.h"

#include <QString>
#include <QStringList>

namespace kv {

inline constexpr char kAudioModuleFile[] = "libkv_media_audio.so";

struct AudioModuleLoad {
    audio::Module *module = nullptr; // null when none was loaded
    QString path;                    // the file loaded
    QString error;                   // why none was loaded
};

// The files looked for, in order.
QStringList audioModuleCandidates();

// Loads the first of the files that exists, loads and serves this interface.
// A file once loaded stays loaded. Never throws.
AudioModuleLoad loadAudioModule(const QStringList &candidates);

// The process's module: looked for at the first call (which also quiets the media
// backend, see useMediaBackend()), the same answer afterwards.
const AudioModuleLoad &audioModule();

// "there is no audio output", with the module's failure when that is the reason.
QString noAudioOutputReason();

} // namespace kv
