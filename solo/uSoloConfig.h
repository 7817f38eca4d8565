#pragma once
// The configuration dialog of an exported standalone screensaver ("Configuration"):
// the project's picture, title and description, the animation speed, stretching,
// proportions and sound, and an animated preview ("Auto Preview") that, with
// "Sound" ticked, also plays the project's own sounds on their schedule. Only OK
// writes the settings file beside the program.
#include "engine/uSoundSchedule.h"
#include "solo/uSoloSettings.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class TProject;
class TSoloScratch;
class TSoundEffect;
class TWaveGenerator;

// The preview image: shows a picture scaled to its whole size.
class TSoloPreviewImage : public QWidget {
public:
    using QWidget::QWidget;
    // Draws 'picture' stretched over the whole image.
    void Draw(const QImage &picture);
    const QImage &Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

class TfmCOnfig : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 32;

    // 'ownFile' is the program file carrying the data.
    explicit TfmCOnfig(const QString &ownFile, QWidget *parent = nullptr);
    ~TfmCOnfig() override;

    // Reads the settings, extracts and loads the project, shows it. False after an
    // error box ("Unable to extract datafile." or "Data file corrupted."): the
    // program is to end without showing the dialog.
    bool FormShow();

    void tbSpeedChange();
    void SpeedButton6Click();
    void cbStretchClick();
    void cbSoundClick();
    void CheckBox1Click();
    void SetAutoPreview(bool on);
    void tmrAnimTimer();
    void MyButton21Click();
    void btnCancelClick();
    void FormClose();

    // The choices as they stand in the dialog.
    TSoloSettings Choices() const;
    QString SettingsPath() const { return m_settingsPath; }

    TSoloPreviewImage *imgPreview = nullptr;
    QFrame *pnlPreview = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblDesc = nullptr;
    QLabel *lblSpeed = nullptr;
    QSlider *tbSpeed = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QCheckBox *cbStretch = nullptr;
    QCheckBox *cbProportional = nullptr;
    QCheckBox *cbSound = nullptr;
    QFrame *Bevel1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *OK = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer tmrAnim;

    std::unique_ptr<TProject> Project;
    std::unique_ptr<TWaveGenerator> Generator;
    std::unique_ptr<TSoundEffect> Effects;
    TSoundSchedule Sounds;
    int EntryCount = 0;
    qint64 LastFrameTick = 0;

    // How the sound players are made; tests install fakes.
    static std::function<std::unique_ptr<TSoundEffect>()> MakeEffects;

protected:
    // Every way of closing (OK, Cancel, the window's close button) ends in FormClose.
    void done(int result) override;

private:
    void startPreviewSounds();
    void stopPreviewSounds();

    QString m_ownFile;
    QString m_settingsPath;
    std::unique_ptr<TSoloScratch> m_scratch;
    bool m_closedDone = false;
};
