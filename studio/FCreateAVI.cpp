/*
 * Runs the dialog that previews the water animation and writes it to an AVI file one frame per
 * timer step. Button4Click opens the writer and hands over to ExportStep, which copies the
 * generator's output, moves the generator on and writes the frame, until finishExport ends the run
 * whatever its outcome. Preview and export share one generator, so PreviewStep draws nothing while
 * m_writer is set. The weather and speed found at construction are put back by restoreGenerator
 * after each export and on destruction.
 */
#include "studio/FCreateAVI.h"

#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Desktop.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>

// Indexed by the slider position, so the number of entries and the range 0..12 given to tbSpeed
// must change together.
const std::array<double, 13> AVISpeedFactors = {0.3, 0.4, 0.5, 0.7, 0.8, 0.9, 1.0, 1.2, 1.5, 1.8, 2.0, 2.5, 3.0};

namespace {

const QString kCaption = QStringLiteral("Build Video");

} // namespace

TfmCreateAVI::TfmCreateAVI(TWaveGenerator &generator, QWidget *parent)
    : TExportDialog(generator, kCaption, "Build Video", parent)
{
    setObjectName(QStringLiteral("fmCreateAVI"));
    setFixedSize(473, 378);
    // Taken before the preview or an export changes the generator; restoreGenerator has no other
    // record of these values.
    m_savedWeather = generator.WeatherOn;
    m_savedSpeed = generator.Speed;

    auto *res = new QGroupBox(QStringLiteral(" Video Resolution "), this);
    res->setGeometry(8, 8, 200, 150);
    RadioButton1 = new QRadioButton(QStringLiteral("Fit to 320x240"), res);
    RadioButton1->setGeometry(12, 20, 180, 20);
    RadioButton2 = new QRadioButton(QStringLiteral("Fit to 640x480"), res);
    RadioButton2->setGeometry(12, 42, 180, 20);
    RadioButton4 = new QRadioButton(QStringLiteral("Custom"), res);
    RadioButton4->setGeometry(12, 64, 180, 20);
    RadioButton1->setChecked(true);
    cbProportional = new QCheckBox(QStringLiteral("Proportional"), res);
    cbProportional->setGeometry(30, 88, 160, 20);
    cbProportional->setChecked(true);
    Edit1 = new QLineEdit(QStringLiteral("320"), res);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(30, 114, 60, 22);
    label(QStringLiteral("x"), res, QRect(96, 116, 10, 18));
    Edit2 = new QLineEdit(QStringLiteral("240"), res);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(110, 114, 60, 22);
    createSizeFields();

    label(QStringLiteral("Water Speed"), this, QRect(12, 166, 90, 18));
    tbSpeed = new QSlider(Qt::Horizontal, this);
    tbSpeed->setObjectName(QStringLiteral("tbSpeed"));
    tbSpeed->setGeometry(100, 164, 108, 22);
    tbSpeed->setRange(0, 12);
    tbSpeed->setValue(6);
    label(QStringLiteral("Frame/Sec"), this, QRect(12, 194, 90, 18));
    spFPS = new QSpinBox(this);
    spFPS->setObjectName(QStringLiteral("spFPS"));
    spFPS->setGeometry(100, 192, 60, 22);
    spFPS->setRange(1, 30);
    spFPS->setValue(30);
    label(QStringLiteral("AVI Length"), this, QRect(12, 222, 90, 18));
    spLength = new QSpinBox(this);
    spLength->setObjectName(QStringLiteral("spLength"));
    spLength->setGeometry(100, 220, 70, 22);
    spLength->setRange(1, 99999);
    spLength->setValue(10);
    label(QStringLiteral("seconds"), this, QRect(174, 222, 50, 18));
    CheckBox2 = new QCheckBox(QStringLiteral("Disable Weather Effect"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setGeometry(12, 248, 196, 20);

    sbPreview = new QScrollArea(this);
    sbPreview->setGeometry(218, 12, 247, 185);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    imgPreview = new QLabel;
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(243, 181);
    imgPreview->setScaledContents(true);
    sbPreview->setWidget(imgPreview);
    lblImgSize = new QLabel(this);
    lblImgSize->setObjectName(QStringLiteral("lblImgSize"));
    lblImgSize->setGeometry(218, 200, 247, 16);
    lblImgSize->setAlignment(Qt::AlignCenter);

    auto *comp = new QGroupBox(QStringLiteral(" Video Compressor "), this);
    comp->setGeometry(218, 222, 247, 100);
    CheckBox1 = new QCheckBox(QStringLiteral("Use Video Compressor"), comp);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(10, 18, 220, 20);
    CheckBox1->setChecked(true);
    auto *note1 = label(QStringLiteral("- Using video compression will reduce the file size significantly."), comp,
                        QRect(10, 40, 230, 28));
    auto *note2 = label(QStringLiteral("- It's good to experiment with different codecs to get the best result."), comp,
                        QRect(10, 68, 230, 28));
    note1->setWordWrap(true);
    note2->setWordWrap(true);

    cbView = new QCheckBox(QStringLiteral("View video when finish"), this);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->setGeometry(12, 340, 200, 20);
    cbView->setChecked(true);
    Button4 = new QPushButton(QStringLiteral("Create"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setGeometry(300, 338, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(385, 338, 75, 25);

    // QRadioButton emits clicked for a user's click but not for setChecked, so code that checks a
    // button has to call its handler itself, as FormShow does.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { run("Fit to 320x240", [this] { RadioButton1Click(); }); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { run("Fit to 640x480", [this] { RadioButton2Click(); }); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { run("Create", [this] { Button4Click(); }); });
    connectShared();
}

TfmCreateAVI::~TfmCreateAVI()
{
    // Has to happen in this destructor: by the time the base class is destroyed, the overrides
    // here can no longer be called, and m_writer would go without its Discard.
    if (Exporting())
        finishExport(Outcome::Abandoned);
    restoreGenerator();
}

// At position 6, 30 frames a second gives 100 and 15 gives 200, as half the frames must cover the
// same movement. A position outside the table is clamped to its ends and a rate below 1 counts as
// 1, so the index stays valid and the division never meets zero.
int TfmCreateAVI::SpeedPercent(int fps, int position)
{
    const int p = std::clamp(position, 0, int(AVISpeedFactors.size()) - 1);
    return kv::roundHalfEven(30.0 / std::max(1, fps) * 100.0 * AVISpeedFactors[size_t(p)]);
}

// Each showing begins again with the 320x240 fit, whatever was chosen before, and Timer1 then
// brings on the preview.
void TfmCreateAVI::FormShow()
{
    if (parentWidget()) // centred on the main window
        move(parentWidget()->geometry().center() - QPoint(width() / 2, height() / 2));
    blankPreview();
    SizeFields->Picture = pictureSize();
    RadioButton1->setChecked(true);
    RadioButton1Click();
    Timer1.start();
}

// ---------------------------------------------------------------------------
// Size

void TfmCreateAVI::RadioButton1Click()
{
    fitTo(QSize(320, 240));
}

void TfmCreateAVI::RadioButton2Click()
{
    fitTo(QSize(640, 480));
}

void TfmCreateAVI::CheckBox1Click()
{
}

// Reached through applySize. Button4Click reads the stored pair for both the frame buffer and the
// writer's options, so the two agree, and a change made later does not reach an export already
// running.
void TfmCreateAVI::SetVideoSize(int width, int height)
{
    VideoWidth = width;
    VideoHeight = height;
    lblImgSize->setText(QString::asprintf("Video Resolution : %dx%d", width, height));
}

// ---------------------------------------------------------------------------
// Preview

void TfmCreateAVI::RunPreview()
{
    blankPreview();
    imgPreview->setPixmap(QPixmap::fromImage(PreviewBitmap));
    m_generator.Prepare();
    // Cleared before the timer starts, or the first PreviewStep would stop it again.
    StopFlag = false;
    m_previewTimer.setInterval(1000 / std::max(1, spFPS->value()));
    m_previewTimer.start();
}

// Reads the frame rate and the slider anew at each step, so a change takes effect without
// restarting the preview. The speed is set after drawing and counts from the following frame.
void TfmCreateAVI::PreviewStep()
{
    if (StopFlag) {
        m_previewTimer.stop();
        return;
    }
    // The timer is left running, so the preview carries on by itself once the export is over.
    if (Exporting())
        return; // the export owns the generator meanwhile
    drawPreviewFrame();
    const int fps = std::max(1, spFPS->value());
    m_generator.SetSpeed(SpeedPercent(fps, tbSpeed->value()));
    // Whole milliseconds, with the fraction dropped: 30 frames a second gives 33, 7 gives 142.
    m_previewTimer.setInterval(1000 / fps);
}

// ---------------------------------------------------------------------------
// Export

void TfmCreateAVI::enableSettings(bool on)
{
    // The size fields come back only while Custom is chosen, so the end of an export does not open
    // them for a fixed fit. Button2 is left out of the list and stays usable during an export.
    const bool custom = RadioButton4->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton4, tbSpeed, spFPS,
                                                        spLength, CheckBox2, CheckBox1, cbView, Button4})
        w->setEnabled(on);
    enableSizeFields(on && custom);
}

// May run more than once, as it does when the destructor abandons an export, because the saved
// values are kept and not used up.
void TfmCreateAVI::restoreGenerator()
{
    if (m_generator.WeatherOn != m_savedWeather)
        m_generator.SetWeather(m_savedWeather);
    m_generator.SetSpeed(m_savedSpeed);
}

void TfmCreateAVI::Button4Click()
{
    if (Exporting())
        return;
    const QString path = askExportPath(QStringLiteral("AVI Files (*.avi)"), QStringLiteral(".avi"));
    if (path.isEmpty())
        return;

    // Length and frame rate are taken now, once.
    m_fps = std::max(1, spFPS->value());
    // 10 seconds at 30 frames a second makes 300 frames; the largest entries, 99999 and 30, make
    // 2999970, which still fits an int.
    m_total = kv::roundHalfEven(double(spLength->value()) * m_fps);
    m_count = 0;
    m_path = path;
    m_frame = QImage(VideoWidth, VideoHeight, QImage::Format_RGB32);
    m_frame.fill(Qt::black);
    // The generator is prepared afresh and moved three steps on before any frame is recorded.
    m_generator.Prepare();
    for (int i = 0; i < 3; ++i)
        m_generator.NextFrame();

    TAVIOptions options;
    SetDefaultAVIOptions(options);
    options.Width = VideoWidth;
    options.Height = VideoHeight;
    options.Rate = m_fps;
    options.Quality = 100000; // taken as the largest quality
    // One key frame per second of video: every 30th frame at 30 frames a second.
    options.KeyFrameEvery = m_fps;
    options.BytesPerSecond = 153600;
    options.CompressFlags = 6;
    options.Compress = CheckBox1->isChecked();
    options.ShowCompressorDialog = true;
    options.Codec = Codec;
    auto writer = std::make_unique<TAVICompressor>();
    const int32_t code = writer->Open(path, options, this);
    // Kept before the result is checked, so whatever codec Open leaves in the options is offered
    // at the next export even when this one does not start.
    Codec = options.Codec;
    // m_writer is still empty here, so Exporting() stays false and the local writer is destroyed
    // on return. A cancelled opening ends without a message.
    if (code != AVIERR_OK) {
        restoreGenerator();
        if (code != AVIERR_CANCELLED)
            message(AVIErrorReport(code, writer->FileError()), kv::MsgKind::Error);
        return;
    }
    // From this line Exporting() is true: the preview pauses and another Create returns at once.
    // It is set only after a successful Open, so an export never runs on a writer that failed.
    m_writer = std::move(writer);
    if (CheckBox2->isChecked())
        m_generator.SetWeather(false);
    startExport(QStringLiteral("Build AVI"), path, m_total, 0);
}

// Copies the output as it stands and only then moves the generator on, so the speed set last
// governs the movement of the following step. The rate is the stored m_fps, not the field.
void TfmCreateAVI::ExportStep()
{
    if (!exportGoesOn())
        return;
    // An error from the animation must not leave m_writer set, or the preview would stay paused
    // for good.
    try {
        ResampleBitmap(m_generator.GetOutput(), m_frame);
        m_generator.NextFrame();
        m_generator.SetSpeed(SpeedPercent(m_fps, tbSpeed->value()));
    } catch (...) {
        finishExport(Outcome::Abandoned); // drops the file and puts the generator back
        throw;                            // reported by the handler's guard
    }
    const int32_t code = m_writer->WriteFrame(m_frame);
    if (code != AVIERR_OK) {
        // finishExport takes the writer away, so nothing after it may use m_writer; hence the
        // return.
        finishExport(Outcome::Failed, code);
        return;
    }
    // Counted after the write has succeeded, so FramesWritten() leaves out a frame that failed.
    ++m_count;
    Progress->SetPosition(m_count);
    if (m_count >= m_total)
        finishExport(Outcome::Done);
}

// The common end of every export that got under way. For Done, 'code' is replaced by the result of
// Close, so a run whose frames were all written can still end in an error message; the other
// outcomes discard the file.
void TfmCreateAVI::finishExport(Outcome outcome, int32_t code)
{
    stopExport();
    // Moving the writer out makes Exporting() false before the settings are enabled and before a
    // message is shown.
    std::unique_ptr<TAVICompressor> writer = std::move(m_writer);
    if (outcome == Outcome::Done)
        code = writer->Close();
    else
        writer->Discard();
    // Read while the writer still exists. The writer itself is destroyed before kv::OpenFile is
    // asked to show the file.
    const QString fileError = writer->FileError();
    writer.reset();
    restoreGenerator();
    if (!m_closed)
        enableSettings(true);
    switch (outcome) {
    case Outcome::Done:
        if (code != AVIERR_OK) {
            message(AVIErrorReport(code, fileError), kv::MsgKind::Error);
            break;
        }
        message(QStringLiteral("File ") + kv::extractFileName(m_path) + QStringLiteral(" has been successfully created."),
                kv::MsgKind::Information);
        if (cbView->isChecked())
            kv::OpenFile(m_path);
        break;
    case Outcome::Cancelled:
        message(QStringLiteral("AVI creation process cancelled."), kv::MsgKind::Information);
        break;
    case Outcome::Failed:
        message(AVIErrorReport(code, fileError), kv::MsgKind::Error);
        break;
    // Silent here: ExportStep rethrows the error to be reported, and the destructor has nothing to
    // announce.
    case Outcome::Abandoned:
        break;
    }
}
