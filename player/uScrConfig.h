#pragma once
// KVScr's settings window "Screensaver Settings": it edits Kelvara.ini through one
// TConfig held in memory (nothing reaches the file before "OK", "Apply" or "Add").
// The "Pictures List" page shows the playlist in a grid that paints its own cells:
// a mark for enabled entries, the thumbnail, title, description and row number.
// "Settings", "Music List" and "Transition Effects" edit [CONFIG] and [MUSICLIST];
// beside the pages a small animated preview of the selected picture, a preview of
// single transition effects on the same image, and the full-screen preview.
#include "player/uCatalogRows.h"
#include "player/uEffectPicker.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTableWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class TConfig;
class TProject;
class TProjectPreload;
class TSoundEffect;
class TWaveGenerator;
class TCatalogModel;

namespace kv {
class WindowClassRegistration;
}

// The pictures grid's layout.
inline constexpr int kMarkColumnWidth = 19;
inline constexpr int kEntryColumnWidth = 371;
inline constexpr int kCatalogRowHeight = 70;
// The settings window's preview image beside the pages.
inline constexpr int kConfigPreviewWidth = 191;
inline constexpr int kConfigPreviewHeight = 143;

class TfmScrConfig : public QDialog {
    Q_OBJECT
    // The transition page's lists and effect preview; first, as the preview's names
    // below refer to it.
    TEffectPicker m_picker;

public:
    // FormCreate: reads the settings file. Once painted, the window registers the
    // window class "TfmScrConfig" so the package installer can ask for a reload.
    explicit TfmScrConfig(QWidget *parent = nullptr);
    // 'firstPreview' is a read begun before the window (BeginSettingsPreview); the
    // window takes it when it shows that file first, and otherwise reads its own.
    TfmScrConfig(QWidget *parent, std::unique_ptr<TProjectPreload> firstPreview);
    // FormDestroy.
    ~TfmScrConfig() override;

    // ---- state ----
    std::unique_ptr<TProject> PreviewProject;     // the still preview's project
    std::unique_ptr<TWaveGenerator> PreviewGenerator;
    std::unique_ptr<TConfig> Config;              // Kelvara.ini in memory
    TCatalogRows Rows;                            // one per grid row, in playlist order
    // The sound players of the test sound, made on first use (by the player
    // window's maker, so tests fake both at once).
    TSoundEffect &Effects();
    // The effect preview: which sample picture is the old one in the next run,
    // and the effect the 200 ms timer will show.
    bool &TransitionFlip = m_picker.Flip;
    int &TransitionEffect = m_picker.Effect;
    // Whether an effect preview runs, and whether its stop was asked for.
    bool TransitionBusy() const;
    bool TransitionStop() const;
    // Tick count at the end of the last small-preview frame.
    qint64 LastPreviewTick = 0;

    // ---- controls ----
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsPictures = nullptr;   // "Pictures List"
    QWidget *tsSettings = nullptr;   // "Settings"
    QWidget *tsMusic = nullptr;      // "Music List"
    QWidget *tsTransition = nullptr; // "Transition Effects"
    QFrame *pnlPreview = nullptr;
    QLabel *imgPreview = nullptr; // kConfigPreviewWidth x kConfigPreviewHeight, white
    QPushButton *Button1 = nullptr;  // "OK"
    QPushButton *btnApply = nullptr; // "Apply"
    QPushButton *Button3 = nullptr;  // "Close"
    QLabel *Label4 = nullptr;        // "Get more pictures from our gallery"
    QLabel *Label6 = nullptr;        // "Website"
    QToolButton *SpeedButton11 = nullptr; // "Help"
    QCheckBox *cbAutoPreview = nullptr;   // "Auto Preview"
    QToolButton *SpeedButton3 = nullptr;  // the full-screen preview
    QTimer *tmrAnim = nullptr;            // the small animation, single shot, re-armed per frame

    // "Settings" page
    QRadioButton *rbPlaylist = nullptr;  // "Use Playlist"
    QRadioButton *rbSingle = nullptr;    // "Use Selected Image (Single Image)"
    QLabel *lblDuration = nullptr;       // "Image Duration"
    QSpinBox *txtDuration = nullptr;
    QLabel *lblSeconds = nullptr;        // "seconds"
    QCheckBox *cbShuffle = nullptr;      // "Shuffle Playlist"
    QSlider *tbSpeed = nullptr;          // 0..20, a position of SpeedTable
    QToolButton *SpeedButton6 = nullptr; // "Reset"
    QCheckBox *cbSound = nullptr;        // "Enable Sound Effects"
    QSlider *tbSoundLevel = nullptr;     // "Volume" 0..100
    QToolButton *SpeedButton10 = nullptr; // the test sound
    QCheckBox *cbMusic = nullptr;        // "Enable Music"
    QCheckBox *cbAutoWallpaper = nullptr; // "Auto Wallpaper"
    QCheckBox *cbDirectX = nullptr;      // "Use DirectX (Faster Animation)"
    QLabel *lblImageQuality = nullptr;
    QComboBox *cbImageQuality = nullptr; // index = IMAGEQUALITY
    QRadioButton *rbFullScreen = nullptr; // "Full Screen"
    QRadioButton *rbActualSize = nullptr; // "Actual Size"
    QCheckBox *cbProportional = nullptr; // "Keep Aspect Ratio"

    // "Music List" page
    QToolButton *btnMusicAdd = nullptr;
    QToolButton *btnMusicRemove = nullptr;
    QCheckBox *cbMusicRandom = nullptr;  // "Play Randomly"
    QTableWidget *lvMusic = nullptr;     // one column "File"

    // "Transition Effects" page
    QCheckBox *cbTransition = nullptr;   // "Enable Transition Effect"
    QSpinBox *txtTransTime = nullptr;    // milliseconds
    QListWidget *lbTransitionEffect = nullptr; // "Available Effects"
    QListWidget *lbSelectedTrans = nullptr;    // "Selected Effects"
    QToolButton *SpeedButton5 = nullptr; // ">>"
    QToolButton *SpeedButton7 = nullptr; // ">"
    QToolButton *SpeedButton8 = nullptr; // "<"
    QToolButton *SpeedButton9 = nullptr; // "<<"
    QTimer *tmrTrans = nullptr;          // 200 ms, single shot
    QImage &imgSample1 = m_picker.First; // the effect preview's two pictures
    QImage &imgSample2 = m_picker.Second;

    QTableView *sgCatalogList = nullptr;
    QLineEdit *txtPath = nullptr;
    QToolButton *SpeedButton1 = nullptr; // up
    QToolButton *SpeedButton4 = nullptr; // down
    QToolButton *SpeedButton2 = nullptr; // "Move to position"
    QToolButton *tbPlaylist = nullptr;   // "Playlist"
    QToolButton *ToolButton1 = nullptr;  // "Add"
    QToolButton *ToolButton2 = nullptr;  // "Remove"
    QToolButton *ToolButton11 = nullptr; // "Edit"
    QToolButton *ToolButton10 = nullptr; // "Studio"
    QToolButton *ToolButton7 = nullptr;  // "Wallpaper"
    QMenu *pmPlaylist = nullptr;  // "Load Playlist", "Save Playlist"
    QMenu *pmWallpaper = nullptr; // "Stretch" (tag 2), "Proportional" (tag 1)
    QMenu *pmCatalog = nullptr;   // "Enable All", "Disable All", "Invert Selection"

    // ---- window ----
    // Runs once, on the first show unless called before.
    void FormShow();
    void Button1Click();  // "OK": save, write the file, close; a failed write keeps the window open
    void btnApplyClick(); // "Apply"
    void Button3Click();  // "Close": nothing is written
    void SpeedButton11Click(); // "Help"
    void Label4Click();
    void Label6Click();
    // A message from another program: 1123 with lParam 99 takes [CATALOG] afresh
    // from the file and reloads the list. Returns whether it was handled.
    bool AppMessage(quint32 message, qint64 wParam, qint64 lParam);
    void ReloadCatalog();
    // Moves the settings between Config and the controls (the catalog part here).
    void LoadSettings();
    void SaveSettings();
    // Stops the small animated preview of the preview panel ("Auto Preview" off).
    void AutoPreviewOff();

    // ---- settings page ----
    void rbChangeClick();
    void tbSpeedChange();
    void SpeedButton6Click(); // "Reset"
    void cbSoundClick();
    void EnableApply();
    void cbDirectXClick();
    void cbStretchClick();
    void tbSoundLevelChange();
    void txtDurationChange();
    void SpeedButton10Click(); // the test sound

    // ---- music page ----
    void LoadMusicList();
    void btnMusicAddClick();
    void btnMusicRemoveClick();
    void SaveMusicList();
    QStringList MusicRows() const;

    // ---- transition page ----
    void LoadSelectedEffects();
    void SaveSelectedEffects();
    void SpeedButton5Click(); // ">>"
    void SpeedButton7Click(); // ">"
    void SpeedButton8Click(); // "<"
    void SpeedButton9Click(); // "<<"
    void lbTransitionEffectClick(int row);
    void lbSelectedTransClick();
    void tmrTransTimer();
    void txtTransTimeChange();
    void PlayPreviewTransition(int effect, int durationMs);
    QStringList SelectedEffectNames() const;
    kv::TTransitionDemo &TransitionDemo() { return m_picker.Demo(); }

    // ---- preview panel ----
    void AnimatePreview(bool on, int row);
    void tmrAnimTimer();
    void cbAutoPreviewClick();
    void SpeedButton3Click(); // the full-screen preview
    // What the preview image shows now.
    const QImage &PreviewImage() const { return m_preview; }
    // Whether the small animation runs.
    bool Animating() const;

    // ---- pictures page ----
    void LoadCatalog();
    // Reads the project's header into PreviewProject and the row's texts and
    // thumbnail; false (after the reader's own message) when it cannot.
    bool AddEntryInfo(const QString &path, TCatalogRow &row);
    void sgCatalogListDrawCell(QPainter &painter, int col, int row, const QRect &rect, bool selected);
    void sgCatalogListMouseDown(int col, int row);
    void sgCatalogListMouseMove(int col, int row);
    void sgCatalogListSelectCell(int row);
    void ShowEntryPicture(int row);
    void MoveEntry(int from, int to);
    void SpeedButton1Click(); // up
    void SpeedButton4Click(); // down
    void SpeedButton2Click(); // "Move to position"
    void ToolButton1Click();  // "Add"
    void ToolButton2Click();  // "Remove"
    void ToolButton11Click(); // "Edit"
    void ToolButton10Click(); // "Studio"
    void ToolButton7Click();  // "Wallpaper": its menu below the button
    void Center1Click(int tag); // 1 "Proportional", 2 "Stretch"
    void SelectFile(int tag);   // 1 enable all, 2 disable all, 3 invert
    void LoadPlaylist2Click();
    void SavePlaylist1Click();

    // The selected row, -1 when none.
    int SelectedRow() const;
    // Selects the row (clamped) as a click would; nothing for an empty list.
    void SelectRow(int row);
    // Whether the grid shows the hand (over a mark) now.
    bool HandCursor() const { return m_hand; }
    // True while LoadCatalog reads headers.
    bool Loading() const { return m_loading; }

    // Runs after each header LoadCatalog reads (tests and measurements).
    std::function<void(int done)> OnHeaderRead;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPicturesPage();
    void buildSettingsPage();
    void buildMusicPage();
    void buildTransitionPage();
    // The effect preview's two pictures, kept with the program.
    static std::array<QImage, 2> samplePictures();
    void showPreview(const QImage &image);
    void stopPreviews();
    // Runs one step of LoadSettings; a failure is reported and the next step runs.
    void loadStep(const char *where, const std::function<void()> &body);
    void refreshGrid(int select);
    void removeRow(int row);
    // Removes the entry of that path wherever its row is now.
    void removeEntry(const QString &path);
    void showCorrupted(const QString &path);
    // The header reader of the list: a damaged file gets the header reader's box.
    TLoadResult readEntryHeader(const QString &path, TCatalogRow &row);
    // Loads the row's project fully into 'project'. A damaged file is reported and
    // its entry removed; a file missing now leaves the row as it is. A row made while
    // its file was missing takes the project's texts and thumbnail once it loads.
    bool loadEntryProject(TProject &project, int row);
    // The paths of [CATALOG] as the file held them when the window last read or wrote it.
    void takeCatalogPaths();
    // Registers the window class "TfmScrConfig" (after the first paint), then
    // reloads the list when the file's changed since the window read it.
    void registerClass();
    // Starts reading the project the window will show first (the RUN entry, else
    // the first), with its still preview, while the window is built; takes
    // 'begun' instead when it reads that file.
    void startFirstPreview(std::unique_ptr<TProjectPreload> begun);
    void addFile(const QString &file);
    // Writes Config to the file; a failure is shown and false returned.
    bool updateFile();

    TCatalogModel *m_model = nullptr;
    std::unique_ptr<TSoundEffect> m_effects;
    std::unique_ptr<kv::WindowClassRegistration> m_class;
    bool m_classAsked = false;
    QImage m_preview;
    // The first shown entry, read meanwhile; used by the first show only.
    std::unique_ptr<TProjectPreload> m_firstPreview;
    bool m_shown = false;
    bool m_loading = false;
    bool m_settingRow = false; // a selection made by the window, not yet handled
    bool m_hand = false;
    bool m_reloadPending = false; // a reload asked for while the list was loading
    QSet<QString> m_taken;        // see takeCatalogPaths()
    QString m_reporting;          // the path whose corrupted message is open
};

// Begins reading the project the settings window shows first, with its still
// preview, on a thread of its own: KVScr begins it as soon as its application
// object is made. nullptr when the settings cannot be read or the catalog is empty.
std::unique_ptr<TProjectPreload> BeginSettingsPreview();

// The settings mode of KVScr: the window as the program's main window until it closes.
// 'preview' is what BeginSettingsPreview began, if anything. Returns the exit code.
int RunSettingsWindow(std::unique_ptr<TProjectPreload> preview);
