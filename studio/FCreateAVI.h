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
#include "studio/FAVIProgress.h"
#include "studio/uVideoSize.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class TWaveGenerator;

// Water speed factors of the track bar positions 0..12 (6 is 1.0).
extern const std::array<double, 13> AVISpeedFactors;

class TfmCreateAVI : public QDialog {
    Q_OBJECT
public:
    // 'generator' is prepared by the caller and not owned.
    TfmCreateAVI(TWaveGenerator &generator, QWidget *parent = nullptr);
    ~TfmCreateAVI() override;

    // The generator's speed percent for a frame rate and a water speed position:
    // round(30 / fps x 100 x factor), so the water moves as fast per second at every
    // frame rate.
    static int SpeedPercent(int fps, int position);

    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton4 = nullptr;
    QCheckBox *cbProportional = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QSlider *tbSpeed = nullptr;
    QSpinBox *spFPS = nullptr, *spLength = nullptr;
    QCheckBox *CheckBox2 = nullptr; // "Disable Weather Effect"
    QScrollArea *sbPreview = nullptr;
    QLabel *imgPreview = nullptr;
    QLabel *lblImgSize = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Use Video Compressor"
    QCheckBox *cbView = nullptr;
    QPushButton *Button4 = nullptr; // "Create"
    QPushButton *Button2 = nullptr; // "Close"
    QTimer Timer1;
    TfmAVIProgress *Progress = nullptr;
    TVideoSizeFields *SizeFields = nullptr;

    int VideoWidth = 0;
    int VideoHeight = 0;
    QString Codec; // the codec chosen at the previous export of this dialog
    QImage PreviewBitmap;
    bool StopFlag = false;

    bool Exporting() const { return m_writer != nullptr; }
    int FramesWritten() const { return m_count; }
    int FramesToWrite() const { return m_total; }

    void FormShow();
    void FormClose();
    bool FormCloseQuery();
    void Timer1Timer();
    void Button4Click();
    void Button2Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton4Click();
    void Edit1Change();
    void Edit2Change();
    bool Edit1KeyPress(QChar key) const;
    void cbProportionalClick();
    void CheckBox1Click();
    void SetVideoSize(int width, int height);
    void RunPreview();
    void PreviewStep();
    void ExportStep();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    enum class Outcome { Done, Cancelled, Failed, Abandoned };
    QSize pictureSize() const;
    void fitTo(QSize box);
    void finishExport(Outcome outcome, int32_t code = 0);
    void restoreGenerator();
    void enableSettings(bool on);

    TWaveGenerator &m_generator;
    bool m_savedWeather = false;
    int m_savedSpeed = 100;
    bool m_shown = false;
    bool m_closed = false;
    QTimer m_previewTimer;
    QTimer m_exportTimer;
    std::unique_ptr<TAVICompressor> m_writer;
    QImage m_frame;
    QString m_path;
    int m_count = 0;
    int m_total = 0;
    int m_fps = 30;
};
