#pragma once
// The installer dialog: the setup's names, shortcuts, background colours, wizard
// pictures, readme and licence. "Build" writes the script for the installer
// compiler and starts it; "Test Run" starts the setup it made. The values are kept
// per project in the installer settings file (creator/publish/uInstaller.h).
#include "creator/publish/uInstaller.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TGradientBar;

// The toolbar of one text editor.
struct TRichEditBar {
    QTextEdit *Editor = nullptr;
    QToolButton *Open = nullptr;
    QComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QToolButton *Bold = nullptr;      // tag 0
    QToolButton *Italic = nullptr;    // tag 1
    QToolButton *Underline = nullptr; // tag 2
    QButtonGroup *Align = nullptr;    // left 0, center 1, right 2
    QToolButton *AlignLeft = nullptr;
    QToolButton *AlignCenter = nullptr;
    QToolButton *AlignRight = nullptr;
    QToolButton *Bullets = nullptr;
};

class TfmBuildInstaller : public QDialog {
    Q_OBJECT
public:
    explicit TfmBuildInstaller(QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsAppearance = nullptr;
    QWidget *tsShortcuts = nullptr;
    QWidget *tsReadme = nullptr;
    QWidget *tsEULA = nullptr;

    // General
    QLineEdit *edtProgName = nullptr;
    QLineEdit *edtProgVer = nullptr;
    QCheckBox *cbShortcut = nullptr;
    QLineEdit *EdtProgramGroup = nullptr;
    QCheckBox *cbShowEULA = nullptr;
    QCheckBox *cbShowNotes = nullptr;
    QCheckBox *cbSetDefault = nullptr;
    QLineEdit *edtSaverFile = nullptr;
    QLineEdit *edtSetupFile = nullptr;

    // Appearance
    QCheckBox *cbFullScreen = nullptr;
    QWidget *pnlPreview = nullptr;
    TGradientBar *GradientBck = nullptr;
    QLabel *imgDesktop = nullptr;
    QLabel *lblProgName1 = nullptr; // the shadow of the "Program Name " caption
    QLabel *lblProgName2 = nullptr;
    QLabel *ImgSmall = nullptr;
    QLabel *ImgLeft = nullptr;
    QPushButton *btnTopColor = nullptr;
    QPushButton *btnBottomColor = nullptr;
    QLabel *lblPresetCol = nullptr;
    QComboBox *cbPresetCol = nullptr;
    QLabel *lblImage = nullptr;
    QLineEdit *edtImage = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *lblSmallImage = nullptr;
    QLineEdit *edtSmallImage = nullptr;
    QToolButton *SpeedButton2 = nullptr;

    // Shortcuts
    QCheckBox *cbRunSaver = nullptr;
    QLineEdit *edtRunSaver = nullptr;
    QCheckBox *cbConfigure = nullptr;
    QLineEdit *edtConfigure = nullptr;
    QCheckBox *cbWebsite = nullptr;
    QLineEdit *edtWebsite = nullptr;
    QLineEdit *edtWebURL = nullptr;
    QCheckBox *cbUninstall = nullptr;
    QLineEdit *edtUninstall = nullptr;

    // Readme (bar 1) and EULA (bar 2)
    QTextEdit *edtReadme = nullptr;
    QTextEdit *EdtEULA = nullptr;
    TRichEditBar Bar1;
    TRichEditBar Bar2;
    QMenu *PopupMenu1 = nullptr;
    QAction *Cut1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;

    QPushButton *Button1 = nullptr; // "Build"
    QPushButton *Button2 = nullptr; // "Test Run"
    QPushButton *Button3 = nullptr; // "Close"
    QLabel *lblEngine = nullptr;    // names the installer compiler

    TInstallerValues Values() const;
    // Sets every control; check boxes run their click handlers, and the program
    // name sets the group before the group's own value is applied.
    void SetValues(const TInstallerValues &values);

    // Reads the settings file into the dialog. A file that is damaged or short
    // leaves the defaults for what it lacks, and a message says so.
    void LoadSettings(const QString &path);
    // Writes the dialog into the settings file, atomically; throws kv::Error.
    void SaveSettings(const QString &path) const;
    // Writes the script (and the licence and readme when they are shown) to the
    // private temporary folder and starts the installer compiler on it, not
    // waiting. Returns whether the compiler started; a refused text, a missing
    // compiler or a failed start is told in a message. The setup at 'setupPath' is
    // deleted once the compiler has started.
    bool BuildSetup(const QString &setupPath);

    void FormShow();
    void edtProgNameChange();
    void cbFullScreenClick();
    void btnTopColorClick();
    void btnBottomColorClick();
    void cbPresetColChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void edtImageMouseMove();
    void edtSmallImageMouseMove();
    void OpenTextClick(TRichEditBar &bar);
    void FontNameChange(TRichEditBar &bar);
    void FontSizeChange(TRichEditBar &bar);
    void FontStyle(TRichEditBar &bar, int tag);
    void FontAlign(TRichEditBar &bar, int tag);
    void BulletsClick(TRichEditBar &bar);
    void SelectionChange(TRichEditBar &bar);
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Button1Click();
    void Button2Click();

    // The colour dialog; tests install their own. Returns nullopt when cancelled.
    using TColorChooser = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;
    static void SetColorChooser(TColorChooser chooser);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeGeneralPage();
    QWidget *makeAppearancePage();
    QWidget *makeShortcutsPage();
    QWidget *makeTextPage(TRichEditBar &bar, QTextEdit *&editor);
    QTextEdit *shownEditor() const;
};
