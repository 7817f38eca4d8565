#pragma once
// Sound synthesis for the sample content: effects as 16-bit PCM WAV files and the
// default music (written as WAV and encoded by the build).
#include <QString>
#include <vector>

namespace samplegen {

inline constexpr int kRate = 44100;

struct Audio {
    int channels = 1;
    std::vector<float> samples; // interleaved, -1..1
};

// Names of the effects (without ".wav") that makeEffect knows.
std::vector<QString> effectNames();
// Throws std::invalid_argument for an unknown name.
Audio makeEffect(const QString &name);
// About 80 seconds of calm music in stereo.
Audio makeMusic();
// 16-bit PCM WAV; throws kv::Error when the file cannot be written.
void writeWav(const QString &path, const Audio &audio);

} // namespace samplegen
