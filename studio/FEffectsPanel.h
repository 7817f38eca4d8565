#pragma once
// The main window's Effects panel: the Water page (the current area's wave
// parameters and the preset menu), the Weather page (none, snow or rain) and the
// Sound page (the project's up to eight sound slots), stacked over a tab bar.
// Every change goes straight into the studio's project and marks it modified.
#include "engine/uCommonConst.h"

#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TfmAddEditSound;
class TfmStudio;

// Two small arrow buttons beside a slider: right +1, left -1.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(int tag, QWidget *parent = nullptr);
    int Tag;
    QToolButton *btnDown = nullptr;
    QToolButton *btnUp = nullptr;
signals:
    void stepped(int tag, int delta);
};

class TEffectsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TEffectsPanel(TfmStudio &studio, QWidget *parent = nullptr);
    ~TEffectsPanel() override;

    QTabBar *tabEffect = nullptr; // "Water", "Weather", "Sound" (Tags 0..2)
    QStackedWidget *pages = nullptr;
    QWidget *pgWater = nullptr, *pgWeather = nullptr, *pgSound = nullptr;

    // Water page.
    QSlider *tbAmplitude = nullptr, *tbFrequency = nullptr, *tbRipple = nullptr, *tbDistortion = nullptr,
            *tbSpeed = nullptr;
    std::array<TUpDown *, 5> UpDown{}; // UpDown1..UpDown5
    QRadioButton *rbUp = nullptr, *rbDown = nullptr;
    QCheckBox *cbVertical = nullptr, *cbHorizontal = nullptr, *cbPerspective = nullptr, *cbMirror = nullptr;
    QToolButton *btnSet = nullptr;
    QMenu *mnuWaveSetting = nullptr, *mnuLoad = nullptr, *mnuDelete = nullptr;
    QAction *Add1 = nullptr;

    // Weather page.
    QComboBox *cbWeatherType = nullptr;
    QLabel *lblParticleCount = nullptr, *lblSnowSpeed = nullptr, *lblWind = nullptr, *lblLength = nullptr;
    QSpinBox *txtParam1 = nullptr;
    QSlider *tbSnowSpeed = nullptr, *tbWeatherParam3 = nullptr, *tbWeatherParam4 = nullptr;

    // Sound page.
    QListWidget *lstSound = nullptr;
    QToolButton *ToolButton5 = nullptr, *ToolButton6 = nullptr, *ToolButton10 = nullptr; // Add, Edit, Delete
    TfmAddEditSound *fmAddEditSound = nullptr; // made by SoundDialog() when first wanted
    TfmAddEditSound &SoundDialog();
    // Shows the sound dialog modally and returns its result (tests answer it).
    std::function<int(TfmAddEditSound &)> ExecSoundDialog;

    void tabEffectTabSelected(int tag);

    // Shows an area's wave parameters. A value outside its control's range is
    // stored as the control holds it (clamped); the project counts as modified
    // only when that changed a field.
    void ShowWaveParam(TWaveParam &w);
    void tbAmplitudeChange(int position);
    void tbFrequencyChange(int position);
    void tbRippleChange(int position);
    void tbDistortionChange(int position);
    void tbSpeedChange(int position);
    void UpDownClick(int tag, int delta);
    void rbDirectionClick(int tag);
    void cbVerticalClick();
    void cbHorizontalClick();
    void cbPerspectiveClick();
    void cbMirrorClick();

    void btnSetClick();
    void FillPresetMenus();
    void Add1Click();
    void AddPreset(const QString &name);
    void LoadPresetClick(const QString &name);
    void DeletePresetClick(const QString &name);

    void cbWeatherTypeChange();
    void ShowWeather();
    void txtParam5Change(int value);
    void tbSnowSpeedChange(int position);
    void tbWeatherParam3Change(int position);
    void tbWeatherParam4Change(int position);

    void FillSoundList();
    void ToolButton5Click();  // Add
    void ToolButton6Click();  // Edit
    void ToolButton10Click(); // Delete

private:
    TWaveParam &area();
    void focusStatusBar();
    void showWeatherControls(int kind);
    void buildWaterPage();
    void buildWeatherPage();
    void buildSoundPage();
    bool autoViewChecked() const;

    TfmStudio &m_studio;
    bool m_showing = false; // controls are being set from the project: no handlers
};
