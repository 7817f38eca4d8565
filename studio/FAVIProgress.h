#pragma once
// The progress window of the studio's exports (video and animated GIF): the file
// being built, elapsed and estimated total time, a bar and Cancel.
//
// The export's dialog owns the window. The caller sets the caption and FileName,
// calls Start (shown without waiting), sets the bar's maximum and position as it
// goes, reads Cancelled between its steps, and calls Finish at the end. Closing the
// window is the same as Cancel.
#include <QDateTime>
#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class TfmAVIProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfmAVIProgress(QWidget *owner);

    QString FileName;
    bool Cancelled = false;
    QDateTime StartTime;

    QLabel *img1 = nullptr; // the video picture, shown for "Build AVI"
    QLabel *img2 = nullptr; // the animation picture, shown for any other caption
    QLabel *lblFile = nullptr;
    QLabel *lblElapsed = nullptr;
    QLabel *lblEstTime = nullptr;
    QProgressBar *Bar = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer tmr1;

    // Shows the window without waiting and runs FormShow.
    void Start();
    // Hides the window and stops its timer; Cancelled keeps its value.
    void Finish();
    void SetMaximum(int maximum);
    void SetPosition(int position);

    void FormShow();
    void tmr1Timer();
    void btnCancelClick();
    // Seconds as "hh:mm:ss" (hours beyond 99 keep all their digits).
    static QString FormatDuration(int64_t seconds);

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override; // Escape: Cancel

private:
    bool m_running = false;
};
