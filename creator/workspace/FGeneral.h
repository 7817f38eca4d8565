#pragma once
// Step 1 of the creator, "General": the screensaver's name, the publisher and the
// web site. The built screensaver's configuration window shows them wherever its
// skin holds "<ScreensaverName>", "<CompanyName>" or "<Website>", and the installer
// dialog takes them as its defaults. The texts are stored exactly as typed.
#include "creator/workspace/uCreatorPage.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class TKVCProject;

class TfmGeneral : public QWidget, public ICreatorPage {
    Q_OBJECT
public:
    explicit TfmGeneral(QWidget *parent = nullptr);

    // Set by the main window; the page edits its Setting.
    TKVCProject *Project = nullptr;

    void LoadFromProject() override;
    void SaveToProject() override;

    QLineEdit *txtProductName = nullptr;
    QLineEdit *txtPublisher = nullptr;
    QLineEdit *txtWebsite = nullptr;
    // The blue placeholder labels beside the edits, in the same order.
    QLabel *lblProductNameRef = nullptr;
    QLabel *lblPublisherRef = nullptr;
    QLabel *lblWebsiteRef = nullptr;
    QLabel *lblNote = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
