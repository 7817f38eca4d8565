#pragma once
// The seven sample living pictures: picture, water mask, wave parameters,
// weather, sounds, title and description.
#include "engine/uCommonConst.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace samplegen {

struct SoundSlot {
    QString file; // bare name of a file in the shared sounds folder
    int mode = 0; // 0 looped, 1 random interval, 2 every MinDelay seconds
    int minDelay = 0;
    int maxDelay = 0;
};

struct Sample {
    QString name; // file name stem
    QString title;
    QString description;
    QImage picture;
    QImage mask;
    std::array<TWaveParam, kAreaCount> waves{};
    TWeatherParam weather{};
    std::vector<SoundSlot> sounds;
};

// File name stems in the order the playlist is seeded.
QStringList sampleNames();
// Draws one sample; throws std::invalid_argument for an unknown name.
Sample makeSample(const QString &name);

} // namespace samplegen
