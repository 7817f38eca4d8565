#pragma once
// The creator's main window: a six-step wizard (general information, pictures,
// default settings, configuration-window skin, previews, build) around one creator
// project, with the project commands of its File menu, help, home page and About.
//
// The window owns exactly one TKVCProject for its whole life; New clears it in
// place and Open or a template load into a fresh project that it then takes, so the
// pages keep their references to its parts.
#include "creator/workspace/FGeneral.h"
#include "creator/workspace/FPreview.h"
#include "creator/workspace/FScrSetting.h"
#include "creator/workspace/FUserInterface.h"
#include "creator/workspace/uCreatorPage.h"

#include <QDialog>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TKVCProject;
class TfmBuild;
class TfmFileList;

inline constexpr char kCreatorTitle[] = "Kelvara Screensaver Creator Professional";
inline constexpr char kCreatorCaptionPrefix[] = "Kelvara Screensaver Creator - ";
inline constexpr char kDefaultSkinName[] = "GUI/ViziDudo.kui";
inline constexpr int kCreatorClientWidth = 658;
inline constexpr int kCreatorClientHeight = 508;
inline constexpr int kStepCount = 6;

class TfmKVCreator : public QWidget {
    Q_OBJECT
public:
    explicit TfmKVCreator(QWidget *parent = nullptr);
    ~TfmKVCreator() override;

    // Created at the first show (FormShow).
    std::unique_ptr<TKVCProject> Project;
    // The path of the open project file; empty for an unsaved or template project.
    QString FileName;
    QWidget *CurrentPage = nullptr;
    int CurrentStep = 1;

    // The pages. The first step's (fmGeneral) is created at the first show, the
    // others right after the window's first paint, or before that by any command
    // below that needs them (see PagesBuilt).
    TfmFileList *fmFileList = nullptr;
    TfmScrSetting *fmScrSetting = nullptr;
    TfmGeneral *fmGeneral = nullptr;
    TfmUserInterface *fmUserInterface = nullptr;
    TfmPreview *fmPreview = nullptr;
    TfmBuild *fmBuild = nullptr;

    QWidget *pnlTop = nullptr;
    QLabel *imgLogo = nullptr;
    QToolButton *btnFile = nullptr;
    QToolButton *btnHelp = nullptr;
    QToolButton *SpeedButton1 = nullptr; // About
    QToolButton *btnHome = nullptr;
    QWidget *pnlNav = nullptr;
    std::array<QLabel *, kStepCount> NumberLabels{}; // lbl1 .. lbl6
    std::array<QLabel *, kStepCount> NameLabels{};   // lblGeneral .. lblBuildScr
    QWidget *shpHighlight = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *Button1 = nullptr; // Close
    QWidget *pnlWork = nullptr;

    QMenu *PopupFile = nullptr;
    QMenu *mnuTemplates = nullptr; // New Project From Template
    QMenu *mnuRecent = nullptr;    // Open Recent Files

    // The page of a step (1..6); asking for another step's page than the first
    // creates the pages that are not there yet.
    QWidget *StepPage(int step);
    // Whether every page exists.
    bool PagesBuilt() const;

    void FormShow();
    // Asked when the window closes: with changes since the project was last new,
    // opened or saved, "Yes" saves (a cancelled or failed save keeps the window),
    // "No" discards and "Cancel" keeps the window. Returns whether it may close.
    bool ConfirmClose();
    // Whether the pages hold changes since the project was last new, opened or saved.
    bool Modified();
    void FormClose();
    void NewProjectClick();
    // Reads the project at 'path'; a missing or foreign file is reported and changes
    // nothing. Returns whether it was opened.
    bool OpenProject(const QString &path);
    // Stores the pages and writes the project at 'path'. Throws kv::Error when the
    // file cannot be written; the file name, caption and recent files then stay.
    void SaveProject(const QString &path);
    void OpenProjectClick();
    void SaveProjectClick();
    void SaveProjectAsClick();
    void CollectPages();
    void RefreshPages();
    void ShowPage(QWidget *page);
    void NavClick(int step);
    void btnNextClick();
    void btnBackClick();
    void StyleStepLabel(bool on, int step);
    void HoverStepLabel(bool entering, int step);
    void btnFileMouseUp();
    void btnHelpClick();
    void btnHomeClick();
    void SpeedButton1Click();
    void RefillRecentMenu();
    void RefillTemplateMenu();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ICreatorPage *pageOf(QWidget *form) const;
    void setFileName(const QString &path);
    void captionForFileName();
    void wirePages();
    // What New does to the project, the file name and the caption.
    void clearProject();
    // Creates the pages after the first step's, loads them from the project and
    // completes the unchanged state with them; nothing when they exist.
    void ensurePages();
    void showStep(int step);
    void showPage(QWidget *page);
    void collectPages(bool withFirstStep);
    // The project as its pages would store it now becomes the unchanged state.
    void markUnchanged();
    // The same from the pages that exist, with or without the first step's.
    void takeUnchanged(bool withFirstStep);

    std::unique_ptr<ICreatorPage> m_buildPage;
    std::unique_ptr<TKVCProject> m_unchanged;
    bool m_shown = false;
    bool m_pagesQueued = false;
};

// A project file name as the dialogs return it: a name without an extension gets
// ".kvc".
QString WithProjectExtension(const QString &path);

namespace creator {

// The creator's About window: borderless, 384 x 150, the creator's blue.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);
    QLabel *lblProduct = nullptr;
    QLabel *lblVersion = nullptr;
    QPushButton *btnClose = nullptr;
};

// "Version " + major.minor of the build's version.
QString VersionText();

} // namespace creator
