#pragma once
// The mask code: mapping between mask pixels and water-area codes, and the
// run-length form in which project files store the mask.
//
// A stored mask is a sequence of 32-bit entries: width, height, then run tokens.
// Pixels are taken row by row from the top, left to right, runs continuing across
// row ends. A run is a maximal sequence of pixels with the same value; its token is
// code + 10 * length, code being the area code of the run's value (0 for no area).
#include <QImage>
#include <cstdint>
#include <vector>

// Mask pixel (low 24 bits compared) to area code 1..4, anything else 0.
int MaskColorToArea(uint32_t pixel);
// Area code 1..4 to its mask value (0x00RRGGBB); anything else gives black (0).
uint32_t AreaToMaskColor(int area);

// The longest run one token can hold (code + 10 * length must fit in 32 bits).
inline constexpr int32_t kMaxMaskRunLength = 214748364;

int32_t PackMaskRun(int code, int32_t length);
// code = token mod 10, length = token div 10 (both truncating toward zero).
void UnpackMaskRun(int32_t token, int &code, int32_t &length);

// The entry array of a mask. Pixels compare by their low 24 bits. A run longer
// than kMaxMaskRunLength is written as several tokens of the same code.
std::vector<int32_t> EncodeMaskRuns(const QImage &mask);

// Rebuilds a mask (QImage::Format_RGB32) from its entries. Pixels that no token
// reaches stay white (0x00FFFFFF, no area). Throws kv::Error when the entries are
// invalid: fewer than two, a width or height below 1, a token that is negative or
// whose code is outside 0..4, or tokens running past the last pixel.
void DecodeMaskRuns(const std::vector<int32_t> &entries, QImage &mask);

// The same checks as DecodeMaskRuns without building the bitmap; returns an empty
// string when the entries are valid, else the reason.
QString CheckMaskRuns(const std::vector<int32_t> &entries);
