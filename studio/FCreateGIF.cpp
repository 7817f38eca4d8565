/*
 * Runs the dialog that previews the water animation and saves one full turn of it as an animated
 * GIF. FormShow saves the generator's settings and sets its own for as long as the dialog is in
 * use; restoreGenerator undoes that. Button1Click stops the preview and prepares the turn, then
 * ExportStep adds a frame per step until PhaseAngle falls back. finishExport releases or discards
 * the file and normally starts the preview again. Weather is off in both preview and export, and
 * m_previewWeather holds the value to give back after either.
 */
#include "studio/FCreateGIF.h"

#include "engine/uCommonConst.h"
#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Error.h"
#include "platform/media/GifWriter.h"
#include "platform/core/UiSeam.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>

namespace {

const QString kCaption = QStringLiteral("Create GIF");

// The fixed fits go no higher than 240x180, so these bounds matter only for a Custom size.
TVideoSizeLimits gifLimits()
{
    TVideoSizeLimits l;
    l.MaxWidth = 1024;
    l.MaxHeight = 768;
    l.WidthMessage = QStringLiteral("Maximum width is 1024 pixels.");
    l.HeightMessage = QStringLiteral("Maximum height is 768 pixels.");
    return l;
}

} // namespace

TfmCreateGIF::TfmCreateGIF(TWaveGenerator &generator, QWidget *parent)
    : TExportDialog(generator, kCaption, "Build GIF", parent)
{
    setObjectName(QStringLiteral("fmCreateGIF"));
    setFixedSize(467, 286);

    auto *res = new QGroupBox(QStringLiteral(" GIF Resolution "), this);
    res->setGeometry(8, 8, 190, 150);
    RadioButton2 = new QRadioButton(QStringLiteral("Small (Fit to 100x75)"), res);
    RadioButton2->setGeometry(10, 18, 175, 20);
    RadioButton3 = new QRadioButton(QStringLiteral("Medium (Fit to 180x135)"), res);
    RadioButton3->setGeometry(10, 38, 175, 20);
    RadioButton5 = new QRadioButton(QStringLiteral("Large (Fit to 240x180)"), res);
    RadioButton5->setGeometry(10, 58, 175, 20);
    RadioButton4 = new QRadioButton(QStringLiteral("Custom"), res);
    RadioButton4->setGeometry(10, 78, 80, 20);
    RadioButton3->setChecked(true);
    cbProportional = new QCheckBox(QStringLiteral("Proportional"), res);
    cbProportional->setGeometry(90, 78, 95, 20);
    cbProportional->setChecked(true);
    label(QStringLiteral("Size"), res, QRect(28, 106, 30, 18));
    Edit1 = new QLineEdit(QStringLiteral("240"), res);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(60, 104, 50, 22);
    label(QStringLiteral("x"), res, QRect(114, 106, 10, 18));
    Edit2 = new QLineEdit(QStringLiteral("180"), res);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(126, 104, 50, 22);
    createSizeFields(gifLimits());

    label(QStringLiteral("Water Speed"), this, QRect(12, 166, 80, 18));
    tbSpeed = new QSlider(Qt::Horizontal, this);
    tbSpeed->setObjectName(QStringLiteral("tbSpeed"));
    tbSpeed->setGeometry(92, 164, 106, 22);
    // The position is multiplied by 100 for SetSpeed and also divides 360 in Button1Click, so the
    // lower end has to stay above 0.
    tbSpeed->setRange(1, 40);
    tbSpeed->setValue(20);
    label(QStringLiteral("Frame/Sec"), this, QRect(12, 194, 80, 18));
    spFPS = new QSpinBox(this);
    spFPS->setObjectName(QStringLiteral("spFPS"));
    spFPS->setGeometry(92, 192, 60, 22);
    spFPS->setRange(1, 30);
    spFPS->setValue(10);

    pnlPreview = new QScrollArea(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setGeometry(204, 8, 259, 202);
    pnlPreview->setFrameShape(QFrame::NoFrame); // the box's own size is the room
    pnlPreview->setWidgetResizable(false);
    // A plain widget between the scroll area and the label, which lets SetPreviewSize centre a
    // small preview. setWidget makes the scroll area its owner.
    auto *room = new QWidget;
    pnlPreview->setWidget(room);
    imgPreview = new QLabel(room);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setGeometry(0, 0, 240, 180);

    auto *note1 = label(QStringLiteral("- Slower water speed will result bigger file size."), this, QRect(12, 222, 300, 16));
    auto *note2 = label(QStringLiteral("- Weather effect is disable in GIF creation."), this, QRect(12, 240, 240, 16));
    for (QLabel *n : {note1, note2})
        n->setStyleSheet(QStringLiteral("color: grey"));
    // The link target is only a word: a QLabel that does not open external links emits
    // linkActivated instead, which leads to lbl2Click.
    lbl2 = new QLabel(QStringLiteral("<a href=\"why\">Why?</a>"), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setGeometry(254, 240, 40, 16);
    lbl2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    Button1 = new QPushButton(QStringLiteral("Create"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(302, 252, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(384, 252, 75, 25);

    connect(RadioButton2, &QRadioButton::clicked, this, [this] { run("Small", [this] { RadioButton2Click(); }); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { run("Medium", [this] { RadioButton3Click(); }); });
    connect(RadioButton5, &QRadioButton::clicked, this, [this] { run("Large", [this] { RadioButton5Click(); }); });
    connect(lbl2, &QLabel::linkActivated, this, [this] { run("Why?", [this] { lbl2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { run("Create", [this] { Button1Click(); }); });
    connectShared();
}

TfmCreateGIF::~TfmCreateGIF()
{
    m_previewTimer.stop();
    if (Exporting())
        finishExport(Outcome::Abandoned);
    // Does nothing when the values have already been given back.
    restoreGenerator();
}

// Hundredths of a second per frame, cut off twice in the same way as the export does it in
// Button1Click and AddFrame: 10 frames a second gives 100 ms and 10, while 30 gives 33 ms and 3.
int TfmCreateGIF::DelayCs(int fps)
{
    return (1000 / std::max(1, fps)) / 10;
}

void TfmCreateGIF::FormShow()
{
    if (screen()) // centred on the screen
        move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    blankPreview();
    // Saves once until restoreGenerator has run. Showing the dialog again before that would
    // otherwise record the dialog's own settings, such as area speeds of 1, as the user's.
    if (!m_saved) {
        m_saved = true;
        m_savedSpeed = m_generator.Speed;
        m_savedWeather = m_generator.WeatherOn;
        // Each area's speed is kept under its index and empty places are skipped, so the areas
        // must keep their places until restoreGenerator has run.
        for (size_t k = 0; k < m_savedAreaSpeeds.size(); ++k) {
            if (TWaveParam *wp = m_generator.WaveParams[k]) {
                m_savedAreaSpeeds[k] = wp->Speed;
                wp->Speed = 1;
            }
        }
        m_generator.SetSpeed(1000);
    }
    SizeFields->Picture = pictureSize();
    RadioButton3->setChecked(true);
    // setChecked does not emit clicked, so the fit is applied by hand.
    RadioButton3Click();
    Timer1.start();
}

void TfmCreateGIF::restoreGenerator()
{
    if (!m_saved)
        return;
    // Cleared first, so a second call changes nothing and the next FormShow saves fresh values.
    m_saved = false;
    for (size_t k = 0; k < m_savedAreaSpeeds.size(); ++k)
        if (TWaveParam *wp = m_generator.WaveParams[k])
            wp->Speed = m_savedAreaSpeeds[k];
    if (m_generator.WeatherOn != m_savedWeather)
        m_generator.SetWeather(m_savedWeather);
    m_generator.SetSpeed(m_savedSpeed);
}

void TfmCreateGIF::lbl2Click()
{
    message(QStringLiteral("Weather effects (Snow/Rain) is disabled in GIF creation because snows/rain drops "
                           "appear and move randomly, so it's not feasible to create smooth animated GIF file."),
            kv::MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Size

void TfmCreateGIF::RadioButton2Click()
{
    fitTo(QSize(100, 75));
}

void TfmCreateGIF::RadioButton3Click()
{
    fitTo(QSize(180, 135));
}

void TfmCreateGIF::RadioButton5Click()
{
    fitTo(QSize(240, 180));
}

// With Proportional on, the Edit1 handler runs at once, as if the field had just been edited, so
// Custom does not wait for a keystroke.
void TfmCreateGIF::RadioButton4Click()
{
    TExportDialog::RadioButton4Click();
    if (cbProportional->isChecked())
        Edit1Change();
}

// The label's size is also the size of the exported GIF, which Button1Click reads from it, so
// resizing it for looks alone would change the file.
void TfmCreateGIF::SetPreviewSize(int width, int height)
{
    imgPreview->resize(width, height);
    // Centred in the box; a preview larger than the box starts at its corner and scrolls.
    QWidget *room = pnlPreview->widget();
    room->resize(std::max(width, pnlPreview->width()), std::max(height, pnlPreview->height()));
    // In the 259x202 box a 100x75 preview lands at (79, 63). One of 300x100 gets a room of 300x202
    // and lands at (0, 51), as the negative horizontal offset is raised to 0.
    imgPreview->move(std::max(0, (pnlPreview->width() - width) / 2), std::max(0, (pnlPreview->height() - height) / 2));
}

// ---------------------------------------------------------------------------
// Preview

void TfmCreateGIF::RunPreview()
{
    // Timer1 starts the preview with a delay, so the dialog may have closed or an export begun in
    // the meantime.
    if (m_closed || Exporting())
        return;
    blankPreview();
    imgPreview->setPixmap(QPixmap::fromImage(PreviewBitmap));
    m_previewWeather = m_generator.WeatherOn;
    if (m_generator.WeatherOn)
        m_generator.SetWeather(false);
    // The timer is not running yet, so stopPreview would return early; a failed Prepare has to
    // give the weather back here.
    try {
        m_generator.Prepare();
    } catch (...) {
        if (m_previewWeather)
            m_generator.SetWeather(true);
        throw;
    }
    StopFlag = false;
    // The first step comes as soon as the event loop is free; PreviewStep then sets the real
    // interval.
    m_previewTimer.setInterval(0);
    m_previewTimer.start();
}

void TfmCreateGIF::stopPreview()
{
    // m_previewWeather belongs to a running preview; without one it may be out of date and must
    // not be applied.
    if (!m_previewTimer.isActive())
        return;
    m_previewTimer.stop();
    if (m_generator.WeatherOn != m_previewWeather)
        m_generator.SetWeather(m_previewWeather);
}

void TfmCreateGIF::PreviewStep()
{
    if (StopFlag) {
        stopPreview();
        return;
    }
    QElapsedTimer step;
    step.start();
    drawPreviewFrame();
    // At 10 frames a second a frame has 100 ms: if drawing took 30, the timer waits 70, and if it
    // took 120, the next step follows at once.
    const int frameMs = 1000 / std::max(1, spFPS->value());
    // Set after the drawing, so a moved slider shows from the next frame on.
    m_generator.SetSpeed(tbSpeed->value() * 100);
    // The next frame comes when the frame time has passed since this one began.
    m_previewTimer.setInterval(std::max<int>(0, frameMs - int(step.elapsed())));
}

// ---------------------------------------------------------------------------
// Export

void TfmCreateGIF::enableSettings(bool on)
{
    // The size fields need Custom as well as 'on'. Button2 is not in the list, so the dialog can
    // still be closed during an export.
    const bool custom = RadioButton4->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton2, RadioButton3, RadioButton5, RadioButton4, tbSpeed,
                                                        spFPS, Button1})
        w->setEnabled(on);
    enableSizeFields(on && custom);
}

// Turns milliseconds into the hundredths of a second that GIF delays are counted in, dropping the
// rest: 33 becomes 3.
void TfmCreateGIF::AddFrame(kv::GifAnimation &gif, const QImage &bitmap, int delayMs, bool transparent)
{
    gif.addFrame(bitmap, delayMs / 10, transparent);
}

void TfmCreateGIF::Button1Click()
{
    if (Exporting())
        return;
    StopFlag = true;
    // Has to come before the weather is read further down. The preview runs with weather off, and
    // reading it then would record "off" as the value to give back.
    stopPreview();
    const QString path = askExportPath(QStringLiteral("GIF Image (*.gif)"), QStringLiteral(".gif"));
    if (path.isEmpty()) {
        // RunPreview clears the StopFlag set above, so the preview starts normally after a
        // cancelled choice.
        Timer1.start(); // the preview again
        return;
    }

    // Read once; the frame buffer and the GIF are both made from this copy and so have equal
    // sizes.
    const QSize size = imgPreview->size();
    m_frame = QImage(size, QImage::Format_RGB32);
    m_frame.fill(Qt::black);
    m_path = path;
    m_delayMs = 1000 / std::max(1, spFPS->value());
    m_added = 0;
    const int waterSpeed = std::max(1, tbSpeed->value());
    m_previewWeather = m_generator.WeatherOn; // given back when the export ends
    if (m_generator.WeatherOn)
        m_generator.SetWeather(false);
    try {
        // The turn starts from the water speed chosen, whether or not the preview
        // has run a frame at it yet.
        m_generator.SetSpeed(waterSpeed * 100);
        m_generator.Prepare();
        m_generator.NextFrame();
    } catch (...) {
        // No export has started yet, so finishExport will not run and the weather must be given
        // back here.
        if (m_generator.WeatherOn != m_previewWeather)
            m_generator.SetWeather(m_previewWeather);
        throw;
    }
    imgPreview->setPixmap(QPixmap::fromImage(m_frame));
    m_generator.SetSpeed(waterSpeed * 100);
    // Made after the generator has been prepared, so an animation that fails leaves no GIF begun.
    m_gif = std::make_unique<kv::GifAnimation>(path, size.width(), size.height());

    m_position = 1;
    // The total serves the progress display only: water speed 20 gives 18 steps, 7 gives 51. The
    // export itself ends when PhaseAngle wraps, not at this count.
    startExport(QStringLiteral("Build GIF"), path, 360 / waterSpeed, m_position);
}

// Takes the current output, moves the generator on, then adds the frame taken. Errors are split in
// two: those of the animation are rethrown, while a kv::Error from the GIF writer becomes a Failed
// outcome with its message.
void TfmCreateGIF::ExportStep()
{
    if (!exportGoesOn())
        return;
    bool wrapped = false;
    try {
        ResampleBitmap(m_generator.GetOutput(), m_frame);
        imgPreview->setPixmap(QPixmap::fromImage(m_frame));
        Progress->SetPosition(++m_position);
        // A turn is complete when the angle gets smaller in one step, for example from 340 to 0,
        // so it is noted before NextFrame changes it.
        const int before = m_generator.PhaseAngle;
        m_generator.NextFrame();
        wrapped = m_generator.PhaseAngle < before;
    } catch (...) {
        finishExport(Outcome::Abandoned); // drops the file and puts the generator back
        throw;                            // reported by the handler's guard
    }
    try {
        AddFrame(*m_gif, m_frame, m_delayMs, false);
        ++m_added;
        if (wrapped) { // a full turn: the closing frame, then the file
            // m_frame still holds the picture from before the wrap, added just above; the output
            // now belongs to the start of the next turn and becomes the closing frame, the only
            // one added with 'transparent' on.
            ResampleBitmap(m_generator.GetOutput(), m_frame);
            AddFrame(*m_gif, m_frame, m_delayMs, true);
            ++m_added;
            // Comes before Done is reported: if commit throws a kv::Error, the handler below ends
            // the export as Failed and the file is discarded.
            m_gif->commit();
            finishExport(Outcome::Done);
        }
    } catch (const kv::Error &e) {
        finishExport(Outcome::Failed, e.message());
    }
}

// Gives back only the weather. The speeds set by FormShow stay, because the dialog may go on with
// its preview; restoreGenerator puts those back. 'reason' is shown for Failed alone.
void TfmCreateGIF::finishExport(Outcome outcome, const QString &reason)
{
    stopExport();
    std::unique_ptr<kv::GifAnimation> gif = std::move(m_gif);
    if (outcome != Outcome::Done && gif)
        gif->discard();
    gif.reset();
    m_frame = QImage();
    // Done ahead of the m_closed test, so that closing the dialog during an export still returns
    // the weather.
    if (m_generator.WeatherOn != m_previewWeather)
        m_generator.SetWeather(m_previewWeather);
    // A closed dialog shows no message and must not start its preview again.
    if (m_closed)
        return;
    enableSettings(true);
    switch (outcome) {
    case Outcome::Done:
        message(QStringLiteral("File ") + m_path + QStringLiteral(" has been successfully created."),
                kv::MsgKind::Information);
        break;
    case Outcome::Failed:
        message(QStringLiteral("The GIF file could not be written: ") + reason, kv::MsgKind::Error);
        break;
    case Outcome::Cancelled:
        break;
    case Outcome::Abandoned:
        return; // the animation failed: no preview until asked again
    }
    Timer1.start(); // the live preview again
}
