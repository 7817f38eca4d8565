#pragma once
// The package installer: KVScr started with a ".kvi" package copies the package's
// project into a folder and adds it to the playlist, then tells a running settings
// window to reload its list.
#include "engine/uConfig.h" // the reload message

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;


// The folder chooser: folders only, starting at 'start'; "" when cancelled.
QString BrowseForFolder(QWidget *owner, const QString &title, const QString &start);

class TfmProjectInstall : public QDialog {
    Q_OBJECT
public:
    explicit TfmProjectInstall(const QString &packagePath, QWidget *parent = nullptr);

    QLineEdit *txtFileName = nullptr;
    QLineEdit *txtFolder = nullptr;
    QCheckBox *chkAddToPlaylist = nullptr; // "&Add to Playlist"
    QPushButton *Button1 = nullptr;        // "OK"
    QPushButton *Button2 = nullptr;        // "Cancel"
    QPushButton *Button3 = nullptr;        // "&Change"

    // Reads the package and proposes its file name and the shared projects folder.
    // A package that is refused is reported (naming the file) and false returned;
    // the window then closes. Runs once: on the first show unless called before.
    bool FormShow();
    // "OK": copies the project, adds it to the playlist when "&Add to Playlist" is
    // checked, tells the settings window, reports success and closes. Any step that
    // fails is reported and leaves the window open.
    void Button1Click();
    // "Cancel": closes; nothing is installed.
    void Button2Click();
    // "&Change": a chosen folder replaces the folder text.
    void Button3Click();

    // True once a project has been installed.
    bool Installed() const { return m_installed; }
    const QString &PackagePath() const { return m_package; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void install();

    QString m_package;
    bool m_shown = false;
    bool m_accepted = false; // the package was read and may be installed
    bool m_installed = false;
};

// The ".kvi" mode of KVScr: the installer window as the program's main window.
// Returns the exit code: 0 when the project was installed, 1 otherwise.
int RunPackageInstaller(int &argc, char **argv, const QString &packagePath);
