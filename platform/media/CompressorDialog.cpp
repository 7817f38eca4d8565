/*
 * Lets the user pick a codec and a quality, with a replaceable function standing between the
 * callers and the dialog. chooseCompressor() calls the function held in one process-wide slot, or
 * falls back to showCompressorDialog() when the slot is empty. Quality goes in and comes out on a
 * 0 to 10000 scale but is edited as whole percent.
 */
#include "platform/media/CompressorDialog.h"

#include "platform/media/VideoEncoder.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace kv {

namespace {

CompressorChooser &chooserSlot()
{
    // Built on the first call, so it is ready even when another static initialiser installs a
    // chooser.
    static CompressorChooser chooser;
    return chooser;
}

} // namespace

std::optional<CompressorChoice> showCompressorDialog(QWidget *parent, uint32_t preselected, int quality)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlgVideoCompression"));
    dlg.setWindowTitle(QStringLiteral("Video Compression"));
    auto *form = new QFormLayout;
    auto *codec = new QComboBox(&dlg);
    codec->setObjectName(QStringLiteral("cbCompressor"));
    int chosen = -1, mjpeg = 0;
    const auto &codecs = videoCodecs();
    for (size_t i = 0; i < codecs.size(); ++i) {
        codec->addItem(codecs[i].name, QVariant::fromValue(codecs[i].fourcc));
        if (codecs[i].fourcc == preselected)
            chosen = int(i);
        if (codecs[i].fourcc == kFourccMjpg)
            mjpeg = int(i);
    }
    // mjpeg starts at 0, so a list without Motion JPEG preselects its first codec.
    codec->setCurrentIndex(chosen >= 0 ? chosen : mjpeg);
    form->addRow(QStringLiteral("Compressor:"), codec);
    auto *q = new QSpinBox(&dlg);
    q->setObjectName(QStringLiteral("spQuality"));
    q->setRange(0, 100);
    q->setSuffix(QStringLiteral(" %"));
    // The division drops the fraction: 7550 shows as 75 and, accepted unchanged, comes back as
    // 7500; 12000 is clamped to 10000 first and shows as 100.
    q->setValue(std::clamp(quality, 0, 10000) / 100);
    form->addRow(QStringLiteral("Compression Quality:"), q);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *col = new QVBoxLayout(&dlg);
    col->addLayout(form);
    col->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return CompressorChoice{codec->currentData().value<uint32_t>(), q->value() * 100};
}

std::optional<CompressorChoice> chooseCompressor(QWidget *parent, uint32_t preselected, int quality)
{
    if (chooserSlot())
        return chooserSlot()(parent, preselected, quality);
    return showCompressorDialog(parent, preselected, quality);
}

void setCompressorChooser(CompressorChooser chooser)
{
    chooserSlot() = std::move(chooser);
}

} // namespace kv
