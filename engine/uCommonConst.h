#pragma once
// Value types that travel with a living picture, stored raw in project files, and
// the two constant tables every program shares.
#include <array>
#include <cstdint>
#include <cstring>

// Parameters of one water area: a 32-byte little-endian record.
struct TWaveParam {
    int32_t Amplitude = 0;  // peak displacement of a row in pixels
    int32_t Frequency = 0;  // ripple periods over the picture's full height
    int32_t Speed = 0;      // phase step per frame in degrees at 100 %
    int32_t Direction = 0;  // 0: phase decreases (waves move up); else increases
    uint8_t Horizontal = 0; // rows shifted sideways
    uint8_t Vertical = 0;   // rows shifted up and down
    uint8_t Perspective = 0;
    uint8_t Pad19 = 0;      // padding, kept as read
    int32_t Ripple = 0;     // period of the vertical cosine in degrees, never 0
    int32_t Distortion = 0; // range of the per-column random row offset
    uint8_t Reserved = 0;   // carried through files
    uint8_t Reflection = 0; // the area mirrors the picture above it
    uint8_t Pad30[2] = {0, 0};
};
static_assert(sizeof(TWaveParam) == 32, "TWaveParam is stored raw as 32 bytes");

// Weather overlay: six little-endian 32-bit integers.
struct TWeatherParam {
    int32_t Kind = 0;  // 0 none, 1 snow, 2 rain
    int32_t Count = 0; // particles (the overlays use at most 1000)
    int32_t Speed = 0; // index 0..20 into SpeedTable
    int32_t Wind = 0;  // rain falls at 180 - Wind degrees
    int32_t Length = 0; // rain streak length in tenths
    int32_t Reserved = 0;
};
static_assert(sizeof(TWeatherParam) == 24, "TWeatherParam is stored raw as 24 bytes");

// One sound slot: 268 bytes in a project file.
struct TSoundRecord {
    uint8_t NameLength = 0;      // 0 marks an unused slot
    char NameChars[255] = {};    // 8-bit characters, the first NameLength count
    int32_t Mode = 0;            // 0 looped, 1 random interval, 2 every MinDelay s
    int32_t MinDelay = 0;        // seconds
    int32_t MaxDelay = 0;        // seconds
};
static_assert(sizeof(TSoundRecord) == 268, "TSoundRecord is stored raw as 268 bytes");

inline constexpr int kSpeedCount = 21;
inline constexpr std::array<int32_t, kSpeedCount> SpeedTable = {
    10, 20, 30, 45, 50, 60, 70, 75, 80, 90, 100, 120, 140, 160, 180, 200, 220, 240, 360, 480, 500};

// Mask pixel value (0x00RRGGBB) of water areas 1..4 (index 0..3).
inline constexpr std::array<uint32_t, 4> MaskColors = {0x000000FFu, 0x00FF00FFu, 0x00FF0000u, 0x00FFFF00u};

inline constexpr int kAreaCount = 4;
inline constexpr int kSoundSlots = 8;
