#pragma once
// The creator's build page and the two small windows of a build: the progress
// window shown while the screensaver is written and the result window after it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TKVCProject;

// A borderless window 339 pixels wide with a blue frame around a light grey panel.
class TBuildFrameWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBuildFrameWindow(QWidget *parent, int height);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shown, not modal, while a build runs.
class TfmBuildProgress : public TBuildFrameWindow {
    Q_OBJECT
public:
    explicit TfmBuildProgress(QWidget *parent = nullptr);

    QLabel *lblInfo = nullptr; // bold, centred
    QProgressBar *Progress = nullptr;
};

// The outcome of a build, shown modally.
class TfmBuildDone : public TBuildFrameWindow {
    Q_OBJECT
public:
    explicit TfmBuildDone(QWidget *parent = nullptr);

    QLabel *lblInfo = nullptr; // centred, 305 x 44, line breaks kept
    QPushButton *btnOK = nullptr;
    QPushButton *btnWarnings = nullptr;

    // Set by the build page: the built file's name for the success text, or, when
    // Failed, lblInfo already holds the failure text.
    QString FileName;
    bool Failed = false;
    // The warnings the build returned; counted when "Warnings.txt" could not be
    // written, which the success text then tells on a line of its own.
    QStringList BuildWarnings;

    // "Warnings" shows exactly when "Warnings.txt" is beside the creator; after a
    // success lblInfo tells the file name and the number of lines of that file.
    void FormShow();
    // Opens "Warnings.txt" with the desktop's opener.
    void btnWarningsClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// Step 6 of the creator's wizard: the icon, the screensaver file and the setup
// file of the project, and the two build buttons.
class TfmBuild : public QWidget {
    Q_OBJECT
public:
    explicit TfmBuild(QWidget *parent = nullptr);

    // The creator's project (not owned) and the path it was last opened from or
    // saved to (empty for a new project); set by the main window.
    TKVCProject *Project = nullptr;
    QString ProjectFileName;

    QLabel *lblTitle = nullptr;
    QLabel *lblSubTitle = nullptr;
    QLineEdit *txtIco = nullptr;
    QLabel *ImgIco = nullptr; // 32 x 32
    QPushButton *btnIco = nullptr;
    QLineEdit *txtFileName = nullptr;
    QPushButton *btnFileName = nullptr;
    QLineEdit *txtInstall = nullptr;
    QPushButton *btnInstall = nullptr;
    QPushButton *JetButton1 = nullptr; // "Build Screensaver"
    QPushButton *btnBuild1 = nullptr;  // "Build Installer"

    void LoadFromProject();
    void SaveToProject();
    void FormShow();
    // The setup path follows the screensaver path: its folder + "setup/" + its
    // name without the last extension + ".exe".
    void txtFileNameChange();
    // Shows the icon when the file exists and loads.
    void txtIcoChange();
    void btnIcoClick();
    void btnFileNameClick();
    void btnInstallClick();
    // The build, with its three checks, the progress window and the result window.
    void JetButton1Click();
    void btnBuild1Click();
    // The installer dialog for the built screensaver (creator/publish/FInstaller.h):
    // defaults from the project's product name, publisher and website (or the
    // screensaver's name before its first "."), stored values from the project's
    // installer settings file over them; the settings are saved on every close.
    void CustomizedBuild1Click();

protected:
    void showEvent(QShowEvent *event) override;
};
