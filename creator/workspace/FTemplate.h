#pragma once
// The template dialog: Tag 0 saves the current project as a template (the name is
// typed or picked from the list), Tag 1 renames and deletes templates.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class TfmTemplate : public QDialog {
    Q_OBJECT
public:
    explicit TfmTemplate(QWidget *parent = nullptr);

    // 0 = save as template, 1 = manage templates; read when the dialog is shown.
    int Tag = 0;

    QWidget *pnlName = nullptr;
    QLabel *Label1 = nullptr; // "Template Name"
    QLineEdit *Edit1 = nullptr;
    QLabel *Label2 = nullptr; // "Available Templates"
    QListWidget *ListBox1 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClose = nullptr;

    // The name typed or picked for saving.
    QString TemplateName() const;

    void FormShow();
    // Lists the templates (the folder is created, with its parents, when missing).
    // Nothing is selected afterwards.
    void FillList();
    void ListBox1Click();
    void btnSaveClick();
    void btnRenameClick();
    void btnRemoveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();
};
