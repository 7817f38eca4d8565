#pragma once
// The "Settings" dialog of a built screensaver: display mode, play mode and the
// general switches, stored in the screensaver's own settings file
// (saver/uSaverSettings.h).
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class TKVCProject;
class TSaverSettingsFile;
struct TSaverSettingValues;

class TfmSettingWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinDuration = 1;
    static constexpr int kMaxDuration = 999;

    explicit TfmSettingWindow(QWidget *owner = nullptr);

    QGroupBox *GroupDisplay = nullptr;
    QCheckBox *cbDirectX = nullptr;
    QLabel *lblImgQuality = nullptr;
    QComboBox *cbImageQuality = nullptr;
    QLabel *Label5 = nullptr;
    QComboBox *cbImageSize = nullptr;
    QGroupBox *GroupPlay = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *cbShowImageMode = nullptr;
    QLabel *lblDuration = nullptr;
    QLineEdit *txtDuration = nullptr;
    QSpinBox *UpDown1 = nullptr; // the arrows beside txtDuration
    QLabel *lblSec = nullptr;
    QLabel *Label8 = nullptr;
    QSlider *tbSpeed = nullptr;
    QLabel *Label3 = nullptr;
    QGroupBox *GroupGeneral = nullptr;
    QCheckBox *cbMusic = nullptr;
    QCheckBox *cbSound = nullptr;
    QCheckBox *cbTransition = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // "Reset": the speed back to 100 %.
    void Label3Click();

    // The controls from values, and back. Values() fails (false) for a duration
    // that is no whole number from 1 to 999.
    void Fill(const TSaverSettingValues &values);
    bool Values(TSaverSettingValues &values) const;

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDuration(int seconds);
};

// The configuration window's "Open setting": a settings dialog owned by 'owner'
// (freed with it), filled from the project and the settings file, OK enabled only
// when the file may be used; on OK the nine values are written. A file that cannot
// be written is reported. Returns the dialog.
TfmSettingWindow *OpenSetting(QWidget *owner, const TKVCProject &project, const TSaverSettingsFile &file);
