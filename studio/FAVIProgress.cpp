/*
 * Shows the progress of an export that runs elsewhere and records the wish to cancel it. Start
 * marks the export as running and FormShow resets the start time and the flag; from then on a
 * one-second timer refreshes both times from the clock and the bar. Cancel, Escape and closing the
 * window merely set Cancelled, which the export has to poll. Clicks and timer ticks arrive only
 * while Qt events are processed, so the export must let that happen between its steps.
 */
#include "studio/FAVIProgress.h"

#include "platform/core/Clock.h"
#include "platform/core/Guard.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace {

// A strip of film: the video export's picture.
QPixmap filmPicture()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(4, 2, 24, 28, QColor(40, 40, 40));
    for (int y = 4; y < 30; y += 5) {
        p.fillRect(6, y, 3, 3, Qt::white);
        p.fillRect(23, y, 3, 3, Qt::white);
    }
    p.fillRect(11, 5, 10, 9, QColor(90, 160, 230));
    p.fillRect(11, 17, 10, 9, QColor(90, 160, 230));
    return QPixmap::fromImage(img);
}

// Three stacked frames: the animation export's picture.
QPixmap animationPicture()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(30, 30, 30));
    const QColor fills[] = {QColor(230, 200, 80), QColor(120, 200, 120), QColor(90, 160, 230)};
    // The squares start at 2, 7 and 12, each drawn over the one before; the last outline ends at
    // pixel 30, inside the 32-pixel image.
    for (int i = 0; i < 3; ++i) {
        const QRect r(2 + 5 * i, 2 + 5 * i, 18, 18);
        p.fillRect(r, fills[i]);
        p.drawRect(r);
    }
    return QPixmap::fromImage(img);
}

} // namespace

TfmAVIProgress::TfmAVIProgress(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmAVIProgress"));
    setWindowTitle(QStringLiteral("Build Video"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(390, 145);
    img1 = new QLabel(this);
    img1->setGeometry(12, 12, 32, 32);
    img1->setPixmap(filmPicture());
    img2 = new QLabel(this);
    img2->setGeometry(12, 12, 32, 32);
    // Both pictures occupy the same spot; FormShow makes one of them visible.
    img2->setPixmap(animationPicture());
    auto *building = new QLabel(QStringLiteral("Building:"), this);
    building->setGeometry(56, 10, 60, 16);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setGeometry(118, 10, 262, 16);
    auto *elapsed = new QLabel(QStringLiteral("Elapsed Time:"), this);
    elapsed->setGeometry(56, 32, 100, 16);
    lblElapsed = new QLabel(QStringLiteral("00:00"), this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    lblElapsed->setGeometry(160, 32, 120, 16);
    auto *est = new QLabel(QStringLiteral("Est. Finish Time:"), this);
    est->setGeometry(56, 52, 100, 16);
    lblEstTime = new QLabel(QStringLiteral("00:00"), this);
    lblEstTime->setObjectName(QStringLiteral("lblEstTime"));
    lblEstTime->setGeometry(160, 52, 120, 16);
    Bar = new QProgressBar(this);
    Bar->setGeometry(12, 78, 366, 18);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(158, 108, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, [this] { kv::guarded("Cancel", [this] { btnCancelClick(); }); });
    tmr1.setInterval(1000);
    connect(&tmr1, &QTimer::timeout, this, [this] { kv::guarded("Progress", [this] { tmr1Timer(); }); });
}

void TfmAVIProgress::Start()
{
    // Set before the window appears, so that a close request is taken as Cancel from the first
    // moment.
    m_running = true;
    if (parentWidget()) // centred on the owner
        move(parentWidget()->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    FormShow();
}

void TfmAVIProgress::FormShow()
{
    // The caption selects the picture, so the caller must set it, like FileName, before Start.
    const bool video = windowTitle() == QLatin1String("Build AVI");
    img1->setVisible(video);
    img2->setVisible(!video);
    lblFile->setText(FileName);
    StartTime = kv::clock().now();
    Cancelled = false;
    tmr1.start();
}

void TfmAVIProgress::Finish()
{
    m_running = false;
    tmr1.stop();
    hide();
}

void TfmAVIProgress::SetMaximum(int maximum)
{
    // Has to be set before positions above the old maximum are reported, as QProgressBar ignores
    // values outside its range.
    Bar->setMaximum(maximum);
}

void TfmAVIProgress::SetPosition(int position)
{
    Bar->setValue(position);
}

QString TfmAVIProgress::FormatDuration(int64_t seconds)
{
    // The clock can be set back during an export, which would make the elapsed time negative; it
    // is shown as zero then.
    seconds = std::max<int64_t>(0, seconds);
    const auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // 3725 seconds give "01:02:05".
    return two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}

void TfmAVIProgress::tmr1Timer()
{
    // Brings the window back if it was hidden while the export is still running.
    if (m_running && !isVisible())
        show();
    const int64_t elapsedMs = StartTime.msecsTo(kv::clock().now());
    lblElapsed->setText(FormatDuration(elapsedMs / 1000));
    // The estimate needs a first step to go by.
    const int position = Bar->value() - Bar->minimum();
    if (position > 0) {
        // Assumes steady progress and yields the whole duration, not the time left: 30 seconds at
        // position 50 of 200 give 120 seconds, shown as "00:02:00".
        const double total = double(elapsedMs) * double(Bar->maximum() - Bar->minimum()) / double(position);
        lblEstTime->setText(FormatDuration(int64_t(total / 1000.0)));
    }
}

void TfmAVIProgress::btnCancelClick()
{
    Cancelled = true;
}

void TfmAVIProgress::closeEvent(QCloseEvent *e)
{
    if (m_running) {
        Cancelled = true;
        e->ignore(); // the owner ends the export and hides the window
        return;
    }
    QDialog::closeEvent(e);
}

void TfmAVIProgress::reject()
{
    // Without the base call the dialog stays open until the export notices the flag and calls
    // Finish.
    if (m_running) {
        Cancelled = true;
        return;
    }
    QDialog::reject();
}
