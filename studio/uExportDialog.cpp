/*
 * Holds the common working of an export dialog: the size fields, a preview and an export, both
 * driven by timers so the window keeps responding between steps. startExport opens the progress
 * window and starts the timer, exportGoesOn tells a step whether to carry on, and stopExport ends
 * both. Closing goes through FormClose, which halts all this before it restores the generator. The
 * edit fields, check box and buttons must exist before createSizeFields and connectShared use
 * them.
 */
#include "studio/uExportDialog.h"

#include "engine/uWaveGenerator.h"
#include "platform/core/FilePaths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

// The caption's UTF-8 bytes are kept in a member because showEvent passes them on as a plain
// character pointer.
TExportDialog::TExportDialog(TWaveGenerator &generator, const QString &caption, const char *exportWhere,
                             QWidget *parent)
    : QDialog(parent), m_generator(generator), m_caption(caption), m_captionWhere(caption.toUtf8()),
      m_exportWhere(exportWhere)
{
    setWindowTitle(caption);
    // CustomizeWindowHint with the title hint alone leaves a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Timer1.setInterval(100);
    Timer1.setSingleShot(true);
    // An interval of 0 fires whenever the event queue has been worked off, so export steps follow
    // each other closely while clicks still get through.
    m_exportTimer.setInterval(0);
}

QLabel *TExportDialog::label(const QString &text, QWidget *parent, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

void TExportDialog::createSizeFields(TVideoSizeLimits limits)
{
    SizeFields = new TVideoSizeFields(Edit1, Edit2, cbProportional, this, std::move(limits));
    SizeFields->Caption = m_caption;
    SizeFields->OnApply = [this](int w, int h) { applySize(w, h); };
}

void TExportDialog::connectShared()
{
    connect(RadioButton4, &QRadioButton::clicked, this, [this] { run("Custom", [this] { RadioButton4Click(); }); });
    connect(cbProportional, &QCheckBox::clicked, this, [this] { run("Proportional", [this] { cbProportionalClick(); }); });
    // textChanged also fires when code sets the text, unlike the clicked signals above, so these
    // handlers run for such changes too.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { run("Width", [this] { Edit1Change(); }); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { run("Height", [this] { Edit2Change(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { run("Close", [this] { Button2Click(); }); });
    connect(&Timer1, &QTimer::timeout, this, [this] { run("Preview", [this] { Timer1Timer(); }); });
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        // A preview that fails stops; the dialog stays usable for the export.
        if (!kv::guarded("Preview", [this] { PreviewStep(); }))
            previewFailed();
    });
    connect(&m_exportTimer, &QTimer::timeout, this, [this] { run(m_exportWhere, [this] { ExportStep(); }); });
}

QSize TExportDialog::pictureSize() const
{
    if (m_generator.Picture && !m_generator.Picture->isNull())
        return m_generator.Picture->size();
    return QSize(m_generator.Width, m_generator.Height);
}

void TExportDialog::message(const QString &text, kv::MsgKind kind)
{
    kv::ui().message(this, text, m_caption, kind);
}

// ---------------------------------------------------------------------------
// Showing and closing

void TExportDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog can be shown more than once; FormShow runs just for the first time.
    if (!m_shown) {
        m_shown = true;
        run(m_captionWhere.constData(), [this] { FormShow(); });
    }
}

bool TExportDialog::FormCloseQuery()
{
    StopFlag = true;
    return true;
}

void TExportDialog::FormClose()
{
    // QDialog's closeEvent calls reject on a visible dialog, so one close can arrive here twice;
    // the second pass does nothing.
    if (m_closed)
        return;
    m_closed = true;
    StopFlag = true;
    Timer1.stop();
    stopPreview();
    // The export ends before the generator is restored, so no step works on it afterwards.
    if (Exporting())
        endExport(Outcome::Abandoned);
    restoreGenerator();
    PreviewBitmap = QImage();
}

void TExportDialog::closeEvent(QCloseEvent *e)
{
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    kv::guarded("Close", [this] { FormClose(); });
    QDialog::closeEvent(e);
}

void TExportDialog::reject()
{
    kv::guarded("Close", [this] { FormCloseQuery(), FormClose(); });
    QDialog::reject();
}

void TExportDialog::Button2Click()
{
    StopFlag = true;
    close();
}

// ---------------------------------------------------------------------------
// Size

void TExportDialog::enableSizeFields(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, Edit2, cbProportional})
        w->setEnabled(on);
}

void TExportDialog::fitTo(QSize box)
{
    const QSize s = FitVideoSize(pictureSize(), box);
    // The size comes from the box here, so the fields are locked; RadioButton4Click opens them
    // again.
    enableSizeFields(false);
    applySize(s.width(), s.height());
}

void TExportDialog::RadioButton4Click()
{
    enableSizeFields(true);
    SizeFields->Picture = pictureSize();
    SizeFields->ApplyFields();
}

void TExportDialog::Edit1Change()
{
    // The picture size is read afresh for each change, not remembered from the dialog's creation.
    SizeFields->Picture = pictureSize();
    SizeFields->WidthChanged();
}

void TExportDialog::Edit2Change()
{
    SizeFields->Picture = pictureSize();
    SizeFields->HeightChanged();
}

bool TExportDialog::Edit1KeyPress(QChar key) const
{
    return TVideoSizeFields::KeyAllowed(key);
}

void TExportDialog::cbProportionalClick()
{
    // Switching the box on lets the width lead, as if it had just been typed; switching it off
    // changes no size.
    if (cbProportional->isChecked())
        Edit1Change();
}

// ---------------------------------------------------------------------------
// Preview

void TExportDialog::Timer1Timer()
{
    Timer1.stop();
    RunPreview();
}

void TExportDialog::stopPreview()
{
    m_previewTimer.stop();
}

void TExportDialog::previewFailed()
{
    StopFlag = true;
}

void TExportDialog::blankPreview()
{
    PreviewBitmap = QImage(imgPreview->size(), QImage::Format_RGB32);
    PreviewBitmap.fill(Qt::black);
}

void TExportDialog::drawPreviewFrame()
{
    if (PreviewBitmap.size() != imgPreview->size())
        PreviewBitmap = QImage(imgPreview->size(), QImage::Format_RGB32);
    {
        // The block ends the painter before the bitmap is read. The frame is stretched over the
        // whole bitmap, whatever its proportions.
        QPainter p(&PreviewBitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(PreviewBitmap.rect(), m_generator.GetOutput());
    }
    imgPreview->setPixmap(QPixmap::fromImage(PreviewBitmap));
    // Advancing after the drawing means the generator's current frame is the first one shown.
    m_generator.NextFrame();
}

// ---------------------------------------------------------------------------
// Export

QString TExportDialog::askExportPath(const QString &filter, const QString &ext)
{
    // The chooser does not ask about an existing file: the question below does, once.
    QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), QString(), filter, kv::Overwrite::CallerAsks);
    if (path.isEmpty())
        return {};
    // The extension is added before the check below, so the question is about the final name. It
    // is appended as given and has to bring its own dot.
    if (kv::extractFileExt(path).isEmpty())
        path += ext;
    // Declining returns an empty path, just like cancelling the chooser.
    if (QFileInfo::exists(path) &&
        kv::ui().ask(this, QStringLiteral("File ") + path + QStringLiteral(" already exists.\r\nDo you want to overwrite it?"),
                     QStringLiteral("Confirm")) != kv::Answer::Yes)
        return {};
    return path;
}

void TExportDialog::startExport(const QString &title, const QString &path, int maximum, int position)
{
    // The progress window is created for the first export and reused later; as its parent, the
    // dialog deletes it.
    if (!Progress)
        Progress = new TfmAVIProgress(this);
    Progress->setWindowTitle(title);
    Progress->FileName = path;
    Progress->SetMaximum(maximum);
    Progress->SetPosition(position);
    Progress->Start();
    enableSettings(false);
    // Started last; the first step runs once control is back in the event loop.
    m_exportTimer.start();
}

bool TExportDialog::exportGoesOn()
{
    if (!Exporting()) {
        m_exportTimer.stop();
        return false;
    }
    // Cancelling is noticed between steps, so a step under way is finished first.
    if (Progress->Cancelled) {
        endExport(Outcome::Cancelled);
        return false;
    }
    return true;
}

void TExportDialog::stopExport()
{
    m_exportTimer.stop();
    if (Progress)
        Progress->Finish();
}
