#pragma once
// Step 5 of the creator, "Preview": three previews of the screensaver being built,
// run on a copy of the current project so that none of them changes it: the
// display-properties picture (TfmDPPreview), the configuration window of the
// project's skin, and the running show.
#include "creator/workspace/uCreatorPage.h"

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class TKVCProject;
class TKVForms;

// The preview picture area of the mock-up and where it lies.
inline constexpr int kDPPreviewImageLeft = 123;
inline constexpr int kDPPreviewImageTop = 61;
inline constexpr int kDPPreviewImageWidth = 152;
inline constexpr int kDPPreviewImageHeight = 112;

// A still mock-up of a display-settings dialog showing the screensaver's preview
// picture on its monitor, at its own size, cut to the monitor's screen from its top
// left corner. Either of its two buttons, and the window's close button, close it.
class TfmDPPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfmDPPreview(QWidget *parent = nullptr);

    // Shows the picture at 'path'. Throws kv::Error when it cannot be read.
    void LoadPicture(const QString &path);

    QLabel *imgBackground = nullptr;
    QLabel *ImgPreview = nullptr;
    // The two transparent labels over the drawn buttons.
    QLabel *lblClose1 = nullptr;
    QLabel *lblClose2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The drawn dialog behind the mock-up, 398 x 422.
QImage DisplayPropertiesPicture();

class TfmPreview : public QWidget, public ICreatorPage {
    Q_OBJECT
public:
    explicit TfmPreview(QWidget *parent = nullptr);

    // Set by the main window; read, never changed.
    TKVCProject *Project = nullptr;

    // Nothing of the project is edited here.
    void LoadFromProject() override {}
    void SaveToProject() override {}

    // "Preview Display Properties", "Preview Screensaver Settings", "Preview Run
    // Screensaver".
    void JetButton1Click();
    void JetButton2Click();
    void JetButton3Click();

    // The skin file the project names (a bare name lies in the creator's GUI folder)
    // when it exists; otherwise the reason is shown and "" returned.
    QString CheckSkin();

    QPushButton *JetButton1 = nullptr;
    QPushButton *JetButton2 = nullptr;
    QPushButton *JetButton3 = nullptr;

    // How the previews run; tests install recording ones. The defaults show the
    // mock-up modally, show the skin's "MainWindow" as the configuration window, and
    // run the show.
    static std::function<void(TfmDPPreview &dialog)> ExecDisplayPreview;
    static std::function<void(TKVForms &skin, TKVCProject &project)> ShowSkinPreview;
    static std::function<void(TKVCProject &project)> RunShow;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
