#pragma once
// The text editor dialog: a multi-line text (a label's caption, a hint, a memo's
// text) edited in a memo, with OK and Cancel.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfmTextEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmTextEditor(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1;
    QPushButton *OKButton;
    QPushButton *CancelButton;
    // The memo's lines joined with CR LF.
    QString MemoText() const;
    void SetMemoText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows the text editor with 'text'; returns the edited text after OK, 'text' itself
// after Cancel or closing the window.
QString EditText(const QString &text);
