#pragma once
// The compressor chooser shown before a compressed video is written: the codecs of
// videoCodecs(), the preselected one (Motion JPEG when the asked-for one is not
// offered), a quality, OK and Cancel. Tests install a chooser of their own.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace kv {

struct CompressorChoice {
    uint32_t fourcc = 0;
    int quality = 0; // 0..10000
};

// The chooser: parent, preselected FourCC (0 or unknown: Motion JPEG), starting
// quality (0..10000). nullopt when cancelled.
using CompressorChooser =
    std::function<std::optional<CompressorChoice>(QWidget *parent, uint32_t preselected, int quality)>;

// Shows the chooser in use (the real dialog unless a test installed another).
std::optional<CompressorChoice> chooseCompressor(QWidget *parent, uint32_t preselected, int quality);
// Installs 'chooser'; an empty one restores the real dialog.
void setCompressorChooser(CompressorChooser chooser);

// The real dialog, modal over 'parent'.
std::optional<CompressorChoice> showCompressorDialog(QWidget *parent, uint32_t preselected, int quality);

} // namespace kv
