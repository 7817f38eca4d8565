#pragma once
// Small living pictures for the player's tests: a picture whose lower part is one
// water area, saved as a project file.
#include "engine/uKVProject.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace kvtest {

struct ProjectShape {
    int width = 320;
    int height = 240;
    int waterTop = 160;      // first row of the water area
    int weatherKind = 0;     // 0 none, 1 snow, 2 rain
    int speed = 30;
};

// The picture: a blue-to-orange sky with vertical stripes (so rippled rows differ
// from the still picture) above the water line, green-ish water with stripes below.
inline QImage testPicture(int w, int h, int waterTop)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const bool stripe = (x / 7 + y / 5) % 2 == 0;
            if (y < waterTop)
                row[x] = qRgb(40 + 150 * y / qMax(1, waterTop), 80, stripe ? 200 : 120) & 0xFFFFFF;
            else
                row[x] = qRgb(stripe ? 240 : 20, (x * 3) % 256, stripe ? 30 : 220) & 0xFFFFFF;
        }
    }
    return img;
}

inline void fillTestProject(TProject &p, const ProjectShape &s)
{
    p.Picture = testPicture(s.width, s.height, s.waterTop);
    p.Mask = QImage(s.width, s.height, QImage::Format_RGB32);
    p.Mask.fill(0x00FFFFFF);
    {
        QPainter mp(&p.Mask);
        mp.fillRect(0, s.waterTop, s.width, s.height - s.waterTop, QColor(0, 0, 255));
    }
    p.WaveParams = {};
    TWaveParam &w = p.WaveParams[0];
    w.Amplitude = 6;
    w.Frequency = 12;
    w.Speed = s.speed;
    w.Direction = 0;
    w.Horizontal = 1;
    w.Vertical = 1;
    w.Ripple = 360;
    w.Distortion = 0;
    for (auto &wp : p.WaveParams)
        if (wp.Ripple == 0)
            wp.Ripple = 360;
    p.Weather = {};
    if (s.weatherKind > 0) {
        p.Weather.Kind = s.weatherKind;
        p.Weather.Count = 400;
        p.Weather.Speed = 10;
        p.Weather.Wind = 10;
        p.Weather.Length = 50;
    }
    p.Title = QStringLiteral("Test picture");
    p.Loaded = true;
}

// Writes a project file and returns its path.
inline QString writeTestProject(const QString &path, const ProjectShape &s = {})
{
    TProject p;
    fillTestProject(p, s);
    p.SaveToFile(path);
    return path;
}

} // namespace kvtest
