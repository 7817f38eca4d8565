#pragma once
// What the studio's two export dialogs ("Build Video" and "Create GIF") share: a
// live preview of the generator and an export, both run step by step from timers
// (no nested message loop); the width and height fields with "Custom" and
// "Proportional"; the progress window; asking for the target file; and the way
// the dialog closes (closing it, or its progress window, during an export cancels
// the export and gives the generator back).
//
// Each dialog builds its own widgets, then calls connectShared(); what it does
// differently it gives through the virtual functions below.
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "studio/FAVIProgress.h"
#include "studio/uVideoSize.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class TWaveGenerator;

class TExportDialog : public QDialog {
    Q_OBJECT
public:
    QRadioButton *RadioButton4 = nullptr; // "Custom"
    QCheckBox *cbProportional = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QSlider *tbSpeed = nullptr;
    QSpinBox *spFPS = nullptr;
    QLabel *imgPreview = nullptr;
    QPushButton *Button2 = nullptr; // "Close"
    QTimer Timer1;                  // starts the preview a moment after showing
    TfmAVIProgress *Progress = nullptr;
    TVideoSizeFields *SizeFields = nullptr;

    QImage PreviewBitmap;
    bool StopFlag = false;

    virtual bool Exporting() const = 0;

    virtual void FormShow() = 0;
    void FormClose();
    bool FormCloseQuery();
    void Timer1Timer();
    void Button2Click();
    virtual void RadioButton4Click();
    void Edit1Change();
    void Edit2Change();
    bool Edit1KeyPress(QChar key) const;
    void cbProportionalClick();
    virtual void RunPreview() = 0;
    virtual void PreviewStep() = 0;
    virtual void ExportStep() = 0;

protected:
    enum class Outcome { Done, Cancelled, Failed, Abandoned };

    // 'caption' is the dialog's title and the caption of its messages; 'exportWhere'
    // names the export's steps in failure reports. 'generator' is not owned.
    TExportDialog(TWaveGenerator &generator, const QString &caption, const char *exportWhere, QWidget *parent);

    // The generator's picture size (its own size when it has no picture).
    QSize pictureSize() const;
    // Creates SizeFields for Edit1, Edit2 and cbProportional; applied sizes go to applySize().
    void createSizeFields(TVideoSizeLimits limits = {});
    // Connects the widgets and timers every export dialog has; call once they exist.
    void connectShared();
    // Fits the picture into 'box' and applies it; the custom size fields are disabled.
    void fitTo(QSize box);
    void enableSizeFields(bool on);

    // A black PreviewBitmap of the preview's size.
    void blankPreview();
    // Draws the generator's frame into the preview and moves the generator on.
    void drawPreviewFrame();

    // Asks for the target file ("Save As" with 'filter'); 'ext' is added when the
    // name has none, and an existing file is replaced only when the user agrees.
    // Empty when the user gave up.
    QString askExportPath(const QString &filter, const QString &ext);
    // Shows the progress window for 'path', disables the settings and starts the export's steps.
    void startExport(const QString &title, const QString &path, int maximum, int position);
    // False (and the export ended) when no step is to be made: none runs, or it was cancelled.
    bool exportGoesOn();
    // Stops the export's steps and hides the progress window.
    void stopExport();
    void message(const QString &text, kv::MsgKind kind);

    // What differs between the dialogs.
    virtual void applySize(int width, int height) = 0;
    virtual void enableSettings(bool on) = 0;
    virtual void restoreGenerator() = 0;
    virtual void endExport(Outcome outcome) = 0;
    virtual void stopPreview();
    // A preview step failed (and was reported).
    virtual void previewFailed();

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

    // Runs a handler's body, reporting a failure.
    template <typename F>
    static void run(const char *where, F &&body)
    {
        kv::guarded(where, std::forward<F>(body));
    }
    static QLabel *label(const QString &text, QWidget *parent, QRect geometry);

    TWaveGenerator &m_generator;
    const QString m_caption;
    bool m_shown = false;
    bool m_closed = false;
    QTimer m_previewTimer;
    QTimer m_exportTimer;
    QImage m_frame;
    QString m_path;

private:
    const QByteArray m_captionWhere;
    const char *m_exportWhere;
};
