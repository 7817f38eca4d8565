#pragma once
// The mask code: mapping between mask pixels and water-area codes, and the
// run-length form in which project files store the mask.
#include <cstdint>

// Mask pixel (low 24 bits compared) to area code 1..4, anything else 0.
int MaskColorToArea(uint32_t pixel);
// Area code 1..4 to its mask value (0x00RRGGBB); anything else gives black (0).
uint32_t AreaToMaskColor(int area);
