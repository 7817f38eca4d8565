#pragma once
// "Build Video": a live preview of the animation and the export of a video of a
// chosen size, length, frame rate and water speed, with or without a codec.
//
// The preview and the export run step by step from timers (no nested message
// loop). During an export the preview pauses and the settings are disabled; the
// length and frame rate are taken when "Create" is pressed. The generator's
// weather and speed percent are put back as they were when the dialog opened
// after every export and when the dialog closes. Closing the dialog (or the
// progress window) during an export cancels it.
#include "studio/AVICompression.h"
#include "studio/uExportDialog.h"

#include <QImage>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class TWaveGenerator;

// Water speed factors of the track bar positions 0..12 (6 is 1.0).
extern const std::array<double, 13> AVISpeedFactors;

class TfmCreateAVI : public TExportDialog {
    Q_OBJECT
public:
    // 'generator' is prepared by the caller and not owned.
    TfmCreateAVI(TWaveGenerator &generator, QWidget *parent = nullptr);
    ~TfmCreateAVI() override;

    // The generator's speed percent for a frame rate and a water speed position:
    // round(30 / fps x 100 x factor), so the water moves as fast per second at every
    // frame rate.
    static int SpeedPercent(int fps, int position);

    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr; // RadioButton4: "Custom"
    QSpinBox *spLength = nullptr;
    QCheckBox *CheckBox2 = nullptr; // "Disable Weather Effect"
    QScrollArea *sbPreview = nullptr;
    QLabel *lblImgSize = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Use Video Compressor"
    QCheckBox *cbView = nullptr;
    QPushButton *Button4 = nullptr; // "Create"

    int VideoWidth = 0;
    int VideoHeight = 0;
    QString Codec; // the codec chosen at the previous export of this dialog

    bool Exporting() const override { return m_writer != nullptr; }
    int FramesWritten() const { return m_count; }
    int FramesToWrite() const { return m_total; }

    void FormShow() override;
    void Button4Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void CheckBox1Click();
    void SetVideoSize(int width, int height);
    void RunPreview() override;
    void PreviewStep() override;
    void ExportStep() override;

protected:
    void applySize(int width, int height) override { SetVideoSize(width, height); }
    void enableSettings(bool on) override;
    void restoreGenerator() override;
    void endExport(Outcome outcome) override { finishExport(outcome); }

private:
    void finishExport(Outcome outcome, int32_t code = 0);

    bool m_savedWeather = false;
    int m_savedSpeed = 100;
    std::unique_ptr<TAVICompressor> m_writer;
    int m_count = 0;
    int m_total = 0;
    int m_fps = 30;
};
