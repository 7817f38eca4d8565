#include "engine/uWaveUtil.h"

#include "engine/uCommonConst.h"

int MaskColorToArea(uint32_t pixel)
{
    const uint32_t rgb = pixel & 0x00FFFFFFu;
    for (int i = 0; i < kAreaCount; ++i)
        if (MaskColors[i] == rgb)
            return i + 1;
    return 0;
}

uint32_t AreaToMaskColor(int area)
{
    return (area >= 1 && area <= kAreaCount) ? MaskColors[area - 1] : 0u;
}
