#pragma once
// Step 4 of the creator: the skin (.kui) that becomes the built screensaver's
// configuration window. The page lists the skins of the creator's GUI folder, the
// windows of the chosen skin with a small live picture of the selected one, opens a
// window as the real configuration window, and starts the skin designer (GuiForge,
// shipped as "KVCreator.dat" beside the creator) to edit the skin or draw a new one.
//
// A skin named without a folder (a bare name) is a file of the GUI folder. The page
// shows a skin of that folder by its bare name and any other by its full path;
// folders compare exactly (file names are case-sensitive here), as canonical paths.
//
// The designer runs as a separate process. The page waits for it with a 100 ms
// timer, never with a blocking call or a nested event loop: the wait ends once no
// window of the designer's class answers on the window-class channel and the started
// process has ended; then the skin folder is listed and the skin read again (after
// "New", the skin the designer saved into the skin folder is listed and selected). While the creator is the active
// application, each tick asks the designer's window to come to the front.
#include "creator/workspace/uCreatorPage.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class TKVCFileList;
class TKVCProject;
class TKVForms;
class TUISetting;

inline constexpr char kDesignerProgram[] = "KVCreator.dat";
inline constexpr char kDesignerWindowClass[] = "TfmKVUIDesigner";
inline constexpr char kDesignerProjectCopy[] = "~KUI.kvc";
inline constexpr char kDefaultSkinFile[] = "ViziDudo.kui";

// The creator's skin folder, ending in '/': CreatorDir() + "GUI/".
QString SkinFolder();
// 'name' with a bare name expanded to the skin folder; empty stays empty.
QString ExpandSkinName(const QString &name);

// The small preview's panel for a window whose client area is width x height: 180
// high when the window is at most four thirds as wide as high, else 240 wide; the
// other side in proportion, rounded with halves to the even neighbour.
QSize SmallPreviewPanelSize(int clientWidth, int clientHeight);

class TfmUserInterface : public QWidget, public ICreatorPage {
    Q_OBJECT
public:
    explicit TfmUserInterface(QWidget *parent = nullptr);
    ~TfmUserInterface() override;

    // Keeps the project (not owned) with its picture list and skin setting.
    void SetProject(TKVCProject *project);
    TKVCProject *Project = nullptr;
    TKVCFileList *FileList = nullptr;
    TUISetting *UI = nullptr;

    void LoadFromProject() override;
    void SaveToProject() override;

    // The drop-down := the .kui files of the skin folder, in name order.
    void FillSkinList();
    // Reads the skin 'name' (a bare name meaning the skin folder) and lists its
    // windows, the first selected; a skin that does not exist empties the list and
    // the shown name.
    void SelectSkin(const QString &name);
    // The skin file the shown name means; empty when none is shown.
    QString SkinPath() const;
    // The name of the selected window; empty when none is selected.
    QString SelectedWindow() const;
    const TKVForms &Skin() const { return *m_skin; }

    // tmrShowSmallPreview fires: the selected window captured into ImgPreview.
    void ShowSmallPreview();
    void BrowseClick();
    // "Edit", "Preview" and "New".
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Starts the designer with 'arguments' and waits for it (see above).
    void RunDesigner(const QStringList &arguments);
    // tmrAppRunning fires.
    void AppRunningTick();
    bool WaitingForDesigner() const { return m_waiting; }

    QComboBox *txtUIFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QListWidget *txtWindows = nullptr;
    QWidget *Panel1 = nullptr;
    QFrame *pnlPreviewBevel = nullptr;
    QWidget *pnlPreview = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *ImgPreview = nullptr;
    QPushButton *Button3 = nullptr; // New
    QPushButton *Button1 = nullptr; // Edit
    QPushButton *Button2 = nullptr; // Preview
    QTimer *tmrShowSmallPreview = nullptr;
    QTimer *tmrAppRunning = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The project the skin windows are built for: a copy, since building a window
    // puts the stored display settings into the project.
    TKVCProject &projectCopy();
    // Writes the project to the work folder's copy for the designer; its path.
    QString writeProjectCopy();
    void setShownName(const QString &name);
    void endDesignerWait();
    void updateButtons();

    // The skins of the skin folder with their times, taken when "New" starts the
    // designer: the skin it saved there is the one added or changed since.
    QHash<QString, QDateTime> m_skinsBeforeNew;
    bool m_designingNew = false;
    std::unique_ptr<TKVForms> m_skin;
    std::unique_ptr<TKVCProject> m_shownProject;
    QImage m_picture;
    qint64 m_designerPid = 0;
    bool m_waiting = false;
    bool m_previewRunning = false;
    bool m_shown = false;
};
