#pragma once
// "Create GIF": a live preview of the water at the chosen size and speed, and the
// export of one full turn of the water movement as a GIF that loops forever.
//
// While the dialog is open every water area moves one degree per frame at 100 %
// (their Speed is 1) and the water speed track bar sets the speed percent, so a
// turn takes 360 / water speed frames. The areas' speeds, the speed percent and
// the weather are given back when the dialog closes, also after a failure.
// Weather is never part of the preview or of a GIF.
//
// The preview and the export run step by step from timers (no nested message
// loop); during an export the preview pauses, "Create" and the settings are
// disabled, and closing the dialog (or the progress window) cancels it. The GIF is
// written to a temporary file beside the target, which replaces the target only
// when the whole animation was written.
#include "studio/uExportDialog.h"

#include <QImage>
#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TWaveGenerator;

namespace kv {
class GifAnimation;
}

class TfmCreateGIF : public TExportDialog {
    Q_OBJECT
public:
    // 'generator' is attached to the studio's project and not owned.
    TfmCreateGIF(TWaveGenerator &generator, QWidget *parent = nullptr);
    ~TfmCreateGIF() override;

    // A frame's delay in hundredths of a second at 'fps' frames per second.
    static int DelayCs(int fps);

    QRadioButton *RadioButton2 = nullptr; // "Small (Fit to 100x75)"
    QRadioButton *RadioButton3 = nullptr; // "Medium (Fit to 180x135)"
    QRadioButton *RadioButton5 = nullptr; // "Large (Fit to 240x180)"
    QScrollArea *pnlPreview = nullptr;
    QLabel *lbl2 = nullptr;         // "Why?"
    QPushButton *Button1 = nullptr; // "Create"

    bool Exporting() const override { return m_gif != nullptr; }
    bool Previewing() const { return m_previewTimer.isActive(); }
    // Frames added to the GIF in the running (or the last) export.
    int FramesAdded() const { return m_added; }

    void FormShow() override;
    void Button1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton5Click();
    void RadioButton4Click() override;
    void lbl2Click();
    void SetPreviewSize(int width, int height);
    void RunPreview() override;
    void PreviewStep() override;
    void ExportStep() override;
    // Adds 'bitmap' to 'gif' with its delay in milliseconds; a transparent frame
    // shows the frame before wherever it has the colour of its bottom-left pixel.
    static void AddFrame(kv::GifAnimation &gif, const QImage &bitmap, int delayMs, bool transparent);

protected:
    void applySize(int width, int height) override { SetPreviewSize(width, height); }
    void enableSettings(bool on) override;
    void restoreGenerator() override;
    void endExport(Outcome outcome) override { finishExport(outcome); }
    void stopPreview() override;
    void previewFailed() override { stopPreview(); } // the weather comes back

private:
    void finishExport(Outcome outcome, const QString &reason = {});

    // What the dialog changes in the generator and the project, given back on close.
    bool m_saved = false;
    int m_savedSpeed = 100;
    std::array<int32_t, 4> m_savedAreaSpeeds{};
    bool m_savedWeather = false;
    bool m_previewWeather = false; // the weather when the running preview started
    std::unique_ptr<kv::GifAnimation> m_gif;
    int m_delayMs = 100;
    int m_added = 0;
    int m_position = 0;
};
