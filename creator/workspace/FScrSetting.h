#pragma once
// Step 3 of the creator, "Settings": the default settings the built screensaver
// starts with, its transition effects with a live demonstration, the background
// music list with a small player, and the picture shown in the display-properties
// preview. The page edits the project's TKVCSetting; the main window sets Project
// and the page never owns it.
//
// The effect lists and their timer-driven demo are the effect picker the page shares
// with KVScr's settings window (TEffectPicker): nothing waits inside a handler, so
// the page may be hidden or destroyed at any time.
#include "creator/workspace/uCreatorPage.h"
#include "player/uEffectPicker.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QLineEdit;
class TKVCProject;

namespace kv {
class MusicDevice;
} // namespace kv

// The size of the demo image and of its two pictures.
inline constexpr int kDemoWidth = 191;
inline constexpr int kDemoHeight = 143;
// The picture on the monitor of the "Preview" tab.
inline constexpr int kPreviewImageWidth = 152;
inline constexpr int kPreviewImageHeight = 112;

// The parts of a stored music text: every path of "path;path;...", in order
// (SplitMusicFiles: a ";" inside a path is stored doubled).
QStringList MusicFilePaths(const QString &musicFile);
// Whether a dropped file may join the music list: its extension, in any letter case,
// is .mp3, .wma, .wav or .mid.
bool IsMusicFileName(const QString &path);

class TfmScrSetting : public QWidget, public ICreatorPage {
    Q_OBJECT
    // The effect lists and the demo; first, as the demo's names below refer to it.
    TEffectPicker m_picker;

public:
    explicit TfmScrSetting(QWidget *parent = nullptr);
    ~TfmScrSetting() override;

    // Set by the main window; its Setting is what the page edits.
    TKVCProject *Project = nullptr;

    void LoadFromProject() override;
    void SaveToProject() override;

    // Runs once, at the first show: draws the first demo picture and loads the page.
    void FormShow();

    // ---- transition effects ----
    // The selected list from TransitionEffects: each usable number's name, each name
    // once.
    void ShowEffects();
    // TransitionEffects from the selected list (each number once); an empty list
    // leaves the stored text as it was.
    void StoreEffects();
    void AddAllClick();        // ">>"
    void AddSelectedClick();   // ">"
    void RemoveSelectedClick(); // "<"
    void RemoveAllClick();     // "<<"
    // A click on the available list (its row) or on the selected list (its current
    // item): that effect is demonstrated after the 200 ms timer.
    void lbTransitionEffectClick(int row);
    void lbSelectedTransClick();
    void tmrTransTimer();
    // Plays effect 'effect' over 'timeMs' in the demo image, the two demo pictures
    // swapping roles from one demo to the next.
    void PlayTransitionDemo(int effect, int timeMs);
    QStringList SelectedEffectNames() const;
    bool DemoRunning() const;
    bool DemoStopRequested() const;
    kv::TTransitionDemo &TransitionDemo() { return m_picker.Demo(); }
    // The picture the demo image shows now.
    const QImage &DemoImage() const { return m_demoImage; }

    // The effect the next demo plays (1..169).
    int &DemoEffect = m_picker.Effect;
    // Flips at every demo; the first demo goes from imgTrans1 to imgTrans2.
    bool &DemoFlip = m_picker.Flip;
    // The two demo pictures, 191 x 143.
    QImage &imgTrans1 = m_picker.First;
    QImage &imgTrans2 = m_picker.Second;

    // ---- music ----
    // One row per path: the file name, with its folder (separator included) in the
    // row's second, hidden column.
    void AddMusicItem(const QString &path);
    QStringList MusicPaths() const;
    void btnAddMusicClick();
    void btnRemoveMusicClick();
    void btnClearMusicClick();
    // The dropped paths that name music files join the list.
    void DropMusicFiles(const QStringList &paths);
    // The chosen row becomes the player's file.
    void ListMusicSelectItem();
    // Play: opens and plays the chosen file; on the file playing now it pauses, on
    // the paused one it goes on.
    void btnPlayClick();
    void btnStopClick();
    void tmrPlayTimer();
    // The file Play opens; empty when no row was chosen.
    QString MediaFileName;
    kv::MusicDevice *MusicDevice() const { return m_music.get(); }
    // How the page makes its player; tests install a recording one.
    static std::function<std::unique_ptr<kv::MusicDevice>()> MakeMusicPlayer;

    // ---- preview picture ----
    void btnBrowsePreviewClick();
    // An existing file is loaded and shown; an empty text hides the picture; a text
    // naming a missing file changes nothing. A file that does not load is reported
    // and the picture hidden.
    void txtPreviewImageChange();

    // Controls.
    QTabWidget *PageControl = nullptr;
    QWidget *tsDefault = nullptr;
    QWidget *tsTransition = nullptr;
    QWidget *tsPreview = nullptr;
    QWidget *tsMusic = nullptr;

    QComboBox *cbImageSize = nullptr;
    QComboBox *cbShowImageMode = nullptr;
    QSpinBox *txtDuration = nullptr;
    QComboBox *cbMusicPlayMode = nullptr;
    QCheckBox *cbSound = nullptr;
    QCheckBox *cbMusic = nullptr;
    QCheckBox *cbDirectX = nullptr;
    QComboBox *cbDirectXQuality = nullptr;

    QCheckBox *cbTransition = nullptr;
    QSpinBox *txtTransTime = nullptr;
    QListWidget *lbTransitionEffect = nullptr;
    QListWidget *lbSelectedTrans = nullptr;
    QPushButton *btnAddAll = nullptr;
    QPushButton *btnAddSelected = nullptr;
    QPushButton *btnRemoveSelected = nullptr;
    QPushButton *btnRemoveAll = nullptr;
    QLabel *imgTransPreview = nullptr;
    QTimer *tmrTrans = nullptr;

    QLabel *imgMonitor = nullptr;
    QLabel *ImgPreview = nullptr;
    QLineEdit *txtPreviewImage = nullptr;
    QPushButton *btnBrowsePreview = nullptr;

    QTreeWidget *ListMusic = nullptr;
    QPushButton *btnAddMusic = nullptr;
    QPushButton *btnRemoveMusic = nullptr;
    QPushButton *btnClearMusic = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnStop = nullptr;
    QProgressBar *pbMusic = nullptr;
    QTimer *tmrPlay = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildDefaultTab();
    void buildTransitionTab();
    void buildPreviewTab();
    void buildMusicTab();
    void showDemoFrame(const QImage &frame);
    kv::MusicDevice &music();

    std::unique_ptr<kv::MusicDevice> m_music;
    QImage m_demoImage;
    bool m_shown = false;
};
