#pragma once
// SylvarnStudio's main window: one project at a time on the worksheet, the file
// commands, the recent-files list, the drawing tools, zoom and the navigator.
//
// The window owns the studio's one project object and ripple generator for the
// whole run; opening a file loads into a scratch project and moves its content
// into that object only when the load succeeded, so a file that cannot be read
// leaves what is shown untouched.
#include "engine/uKVProject.h"
#include "engine/uWaveGenerator.h"
#include "studio/FWorkSheet.h"
#include "studio/uWaveSettingManager.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <array>

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QSlider;
class QToolButton;
class TEffectsPanel;

// A blue underlined text that runs an action when clicked.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);
    // Shows 'text', ending in an ellipsis where it is wider than the link (also
    // after the link is resized).
    void SetElidedText(const QString &text);
    QString FullText() const { return m_fullText; }
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void elide();
    bool m_elides = false;
    QString m_fullText;
};

// The navigator's picture with the view rectangle on it; presses and drags move the
// rectangle (and so the worksheet's view).
inline constexpr int kNavigatorMinSide = 16; // its narrow side, however wide or tall the picture
class TNavigatorImage : public QWidget {
    Q_OBJECT
public:
    explicit TNavigatorImage(QWidget *parent = nullptr);
    QImage Picture;
    QRect Area; // the view rectangle (shpArea), in this widget's coordinates
    std::function<void(QMouseEvent *)> OnPress, OnMove, OnRelease;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

class TfmStudio : public QMainWindow {
    Q_OBJECT
public:
    // 'arguments' are the program's command-line arguments without the program.
    explicit TfmStudio(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TfmStudio() override;

    // Opens the window maximised. Without a window manager nothing maximises it, so it
    // first takes the whole available area of its screen.
    void ShowMaximized();

    TProject Project;
    TWaveGenerator Generator;
    TWaveSettingManager Presets; // WaveSetting.ini in the studio's folder
    bool Modified = false;
    int Zoom = 100;
    bool StopRequested = false;
    std::array<TLinkLabel *, 5> RecentLinks{};
    // The studio's help page, beside the program.
    QString HelpPagePath;
    // Initial folder of the open and save dialogs.
    QString DialogFolder;

    TfmWorksheet *Worksheet = nullptr;
    QWidget *pnlLeft = nullptr;
    QWidget *pnlWelcome = nullptr;
    QWidget *pnlRecent = nullptr;
    QWidget *pnlHelp = nullptr;
    QLabel *pnlPenPreview = nullptr;
    QTimer tmrPenPreview;
    QLabel *lblStatus = nullptr;

    // Menus and their items.
    QMenu *mnuFile = nullptr, *mnuRecent = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *mnuFullPreview = nullptr,
          *mnuBuild = nullptr, *mnuHelp = nullptr, *mnuKelvara = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Close1 = nullptr,
            *Properties1 = nullptr, *Exit1 = nullptr;
    QAction *Undo1 = nullptr, *Redo1 = nullptr, *SelectPenTool = nullptr, *SelectFillTool = nullptr,
            *ClearAll1 = nullptr;
    std::array<QAction *, 4> SelectMask{};
    QAction *ZoomIn1 = nullptr, *ZoomOut1 = nullptr, *ActualSize1 = nullptr, *AutoPreview1 = nullptr,
            *InvertMaskColor1 = nullptr;
    std::array<QAction *, 3> FullPreviewModes{}; // the View menu's F4, F5, F6
    QAction *BuildScr1 = nullptr, *BuildExe1 = nullptr, *BuildVideo1 = nullptr, *BuildGif1 = nullptr;
    QAction *HelpContents1 = nullptr, *ShareWithFriends1 = nullptr, *HomePage1 = nullptr, *About1 = nullptr;
    QAction *Catalog1 = nullptr, *AddtoCatalog1 = nullptr;
    // Toolbar buttons.
    QAction *tbNew = nullptr, *tbOpen = nullptr, *tbSave = nullptr, *tbUndo = nullptr, *tbRedo = nullptr,
            *tbBuildScr = nullptr, *tbBuildExe = nullptr, *tbBuildVideo = nullptr, *tbBuildGif = nullptr,
            *tbAuto = nullptr;
    QToolButton *tbPreview = nullptr;
    std::array<QAction *, 3> PreviewModes{}; // the Preview button's list
    // The left panel's controls, from here to the navigator and the Effects panel,
    // are made when a project is first shown (EnsureLeftPanel); null before.
    // Drawing tool and water mask panels.
    QToolButton *btnPen = nullptr, *btnFill = nullptr;
    QSlider *tbPenSize = nullptr;
    std::array<QToolButton *, 4> btnMask{};
    // Navigator.
    QFrame *shpNav = nullptr;
    QWidget *pnlNav = nullptr;
    TNavigatorImage *imgNav = nullptr;

    // Commands (each reports its own failures).
    void New1Click();
    void Open1Click();
    void RecentClick(const QString &path);
    void OpenSampleProject(const QString &path);
    void DropFiles(const QStringList &paths);
    bool Save1Click();
    void SaveAsClick();
    void btnSCRClick();
    void btnExeClick();
    void btnAVIClick();
    void CreateAnimatedGIF1Click();
    void Close1Click();
    void Properties1Click();
    void AddtoCatalog1Click();
    // Adds the project's file to the screensaver playlist; a failure is reported.
    bool AddProjectToPlaylist();
    void Catalog1Click();
    void About1Click();
    void HelpContents1Click();
    void ShareWithFriends1Click();
    void HomePage1Click();
    void FullPreview1Click();
    // The View menu's "Full Screen Preview" items: Tag 1 stretch, 2 keep aspect, 3 original size.
    void TBXItem8Click(int tag);
    void cbPreviewClick();
    void Undo1Click();
    void Redo1Click();
    void UpdateUndoRedo();
    void btnPenClick();
    void btnFillClick();
    void tbPenSize1Change(int position);
    void btnMaskClick(int tag);
    void ClearAll1Click();
    void InvertMaskColor1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ActualSize1Click();

    void ShowProject();
    void EnableProjectCommands(bool on);
    void AddRecentFile(const QString &path);
    void FillRecentFiles();
    void StopAutoView();
    void SetAutoView(bool on);
    void MaskChanged();
    void MaskErased();
    bool ProjectShown() const { return m_projectShown; }

    // The Effects panel: wave, weather and sound pages with the preset menu.
    TEffectsPanel *Effects = nullptr;
    // Makes the left panel's controls and the Effects panel if they are not made
    // yet: the panel stays hidden until a project is shown, so the first window
    // is painted without them.
    void EnsureLeftPanel();
    // Auto View: the animation runs on this timer, one frame per tick, in the
    // event loop (no loop of its own), until StopRequested.
    QTimer tmrAutoView;
    static constexpr int kAutoViewFrameMs = 32;
    void RunAutoView();
    void TBXItem7Click(); // View > Auto Preview (F9)
    void AutoViewStep();
    bool AutoViewRunning() const { return tmrAutoView.isActive(); }

    void ShowNavigatorPicture();
    void UpdateNavigatorRect();
    void MoveNavigatorRect(int x, int y);

    // The sample links of the welcome page: caption and file under GetCommonDir().
    static QList<QPair<QString, QString>> SampleProjects();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildLeftPanel();
    void buildWelcome();
    void placeWelcome();
    void SaveAs1Click(const QString &filter);
    bool ExportPreamble();
    bool ConfirmDiscard();
    bool LoadProject(const QString &path);
    bool OpenProjectFile(const QString &path, bool addToRecent);
    void NewProjectFromPicture(const QString &pictureFile);
    void RunFullPreview(int mode);
    void NotAvailableYet();
    QAction *command(QMenu *menu, const QString &text, const QKeySequence &key, void (TfmStudio::*slot)());

    bool m_projectShown = false;
    bool m_navDragging = false;
    QPoint m_navDragRect;
    QPoint m_navDragPress;
};
