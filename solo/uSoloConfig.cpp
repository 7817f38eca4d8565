/*
 * Runs the settings dialog around a project unpacked into a scratch folder. FormShow must succeed
 * before the dialog is of use: it reads the settings, extracts and loads the project, and fills
 * the controls. The preview is driven by a one-shot timer that makes a frame, draws it and arms
 * itself again while CheckBox1 is ticked. Slider and check boxes act on the loaded project or the
 * running preview at once, but reach the settings file only through MyButton21Click. Closing
 * passes through done to FormClose, which releases everything once.
 */
#include "solo/uSoloConfig.h"

#include "engine/uCommonConst.h"
#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "solo/uSoloApp.h"
#include "solo/uSoloData.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

std::function<std::unique_ptr<TSoundEffect>()> TfmCOnfig::MakeEffects = [] {
    return std::make_unique<TSoundEffect>();
};

// ---------------------------------------------------------------------------
// The preview image

void TSoloPreviewImage::Draw(const QImage &picture)
{
    // Without a picture or an area to fill, the image drawn before stays.
    if (picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // Scaling happens here, once per picture, so paintEvent can copy the pixels one to one from
    // the top left corner.
    m_image = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    update();
}

void TSoloPreviewImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White stands in until the first picture arrives.
    if (m_image.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, m_image);
}

// ---------------------------------------------------------------------------
// Set-up

TfmCOnfig::TfmCOnfig(const QString &ownFile, QWidget *parent) : QDialog(parent), m_ownFile(ownFile)
{
    setObjectName(QStringLiteral("fmCOnfig"));
    setWindowTitle(QStringLiteral("Configuration"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(397, 322);

    pnlPreview = new QFrame(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlPreview->setLineWidth(2);
    pnlPreview->setAutoFillBackground(true);
    QPalette white = pnlPreview->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPreview->setPalette(white);
    pnlPreview->setGeometry(8, 8, 247, 184);
    pnlPreview->setFocusPolicy(Qt::StrongFocus);
    imgPreview = new TSoloPreviewImage(pnlPreview);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // The image fits inside the panel's 2-pixel frame: 247 - 2 * 2 = 243 wide and 184 - 2 * 2 =
    // 180 high.
    imgPreview->setGeometry(2, 2, 243, 180);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setGeometry(8, 198, 247, 18);

    lblDesc = new QLabel(this);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDesc->setGeometry(8, 220, 247, 62);

    lblSpeed = new QLabel(QStringLiteral("Speed"), this);
    lblSpeed->setGeometry(266, 8, 123, 16);
    tbSpeed = new QSlider(Qt::Horizontal, this);
    tbSpeed->setObjectName(QStringLiteral("tbSpeed"));
    // The slider's positions are indexes into SpeedTable, not speeds, hence the upper end of
    // kSpeedCount - 1.
    tbSpeed->setRange(0, kSpeedCount - 1);
    tbSpeed->setTickInterval(5);
    tbSpeed->setTickPosition(QSlider::TicksBelow);
    tbSpeed->setPageStep(5);
    tbSpeed->setGeometry(262, 26, 127, 30);
    SpeedButton1 = new QPushButton(QStringLiteral("Reset"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoDefault(false);
    // Without this, a focused button in a QDialog becomes the default one, and Enter would reset
    // the speed instead of pressing OK.
    SpeedButton1->setGeometry(266, 60, 60, 23);

    cbStretch = new QCheckBox(QStringLiteral("Stretch"), this);
    cbStretch->setObjectName(QStringLiteral("cbStretch"));
    cbStretch->setGeometry(266, 96, 123, 20);
    cbProportional = new QCheckBox(QStringLiteral("Proportional"), this);
    cbProportional->setObjectName(QStringLiteral("cbProportional"));
    cbProportional->setGeometry(282, 118, 107, 20);
    cbSound = new QCheckBox(QStringLiteral("Sound"), this);
    cbSound->setObjectName(QStringLiteral("cbSound"));
    cbSound->setGeometry(266, 140, 123, 20);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(266, 168, 123, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("Auto Preview"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(266, 178, 123, 20);

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    OK->setGeometry(230, 290, 75, 25);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button1->setGeometry(314, 290, 75, 25);

    // One shot per start: tmrAnimTimer arms the timer again after its frame is finished, so slow
    // frames cannot queue up further ticks.
    tmrAnim.setSingleShot(true);
    tmrAnim.setTimerType(Qt::PreciseTimer);

    // Builds a slot that runs a handler inside kv::guarded under the given name, so that a failing
    // handler is dealt with there and not in Qt's signal delivery.
    auto guard = [](const char *where, auto fn) { return [where, fn] { kv::guarded(where, fn); }; };
    connect(tbSpeed, &QSlider::valueChanged, this, guard("TfmCOnfig.tbSpeedChange", [this] { tbSpeedChange(); }));
    connect(SpeedButton1, &QPushButton::clicked, this,
            guard("TfmCOnfig.SpeedButton6Click", [this] { SpeedButton6Click(); }));
    // toggled also fires when code changes a box, so these handlers run during FormShow too and
    // must cope with a project that is not loaded yet.
    connect(cbStretch, &QCheckBox::toggled, this, guard("TfmCOnfig.cbStretchClick", [this] { cbStretchClick(); }));
    connect(cbProportional, &QCheckBox::toggled, this,
            guard("TfmCOnfig.cbStretchClick", [this] { cbStretchClick(); }));
    connect(cbSound, &QCheckBox::toggled, this, guard("TfmCOnfig.cbSoundClick", [this] { cbSoundClick(); }));
    connect(CheckBox1, &QCheckBox::toggled, this, guard("TfmCOnfig.CheckBox1Click", [this] { CheckBox1Click(); }));
    connect(OK, &QPushButton::clicked, this, guard("TfmCOnfig.MyButton21Click", [this] { MyButton21Click(); }));
    connect(Button1, &QPushButton::clicked, this, guard("TfmCOnfig.btnCancelClick", [this] { btnCancelClick(); }));
    // Connected without the wrapper because tmrAnimTimer calls kv::guarded itself: it needs the
    // result to end the preview after a failure.
    connect(&tmrAnim, &QTimer::timeout, this, [this] { tmrAnimTimer(); });

    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
}

TfmCOnfig::~TfmCOnfig()
{
    // Covers a dialog that was never closed through done, for example after FormShow returned
    // false; after a normal close this does nothing.
    FormClose();
}

bool TfmCOnfig::FormShow()
{
    m_settingsPath = SoloSettingsPath(m_ownFile);
    // Players already present are kept, so MakeEffects runs only when there are none.
    if (!Effects)
        Effects = MakeEffects();
    Generator = std::make_unique<TWaveGenerator>();

    const TSoloSettings s = ReadSoloSettings(m_settingsPath);
    cbStretch->setChecked(s.Stretch);
    cbProportional->setChecked(s.Proportional);
    cbSound->setChecked(s.Sound);
    // Set directly because toggled fires only on a change: with Stretch off in the settings the
    // box stays unticked and cbStretchClick never runs.
    cbProportional->setEnabled(cbStretch->isChecked());

    // The project, and its sounds for the preview.
    TSoloExtract extracted = TSoloExtract::NoContainer;
    try {
        // The scratch folder has to exist before the extraction, which takes its target paths from
        // it.
        m_scratch = std::make_unique<TSoloScratch>();
        extracted = ExtractSoloData(m_ownFile, *m_scratch, true, EntryCount);
    } catch (const kv::Error &e) {
        // Dropping the scratch object removes its folder along with whatever was extracted so far.
        m_scratch.reset();
        kv::ui().message(this, QStringLiteral("Unable to extract datafile.\r\n") + e.message(), kSoloTitle,
                         kv::MsgKind::Error);
        return false;
    }
    Project = std::make_unique<TProject>();
    // A file without a container and a project that does not load end in the same message. The
    // order matters: without a container there is no project file to load.
    if (extracted == TSoloExtract::NoContainer || !Project->LoadFromFile(m_scratch->ProjectPath())) {
        Project.reset();
        m_scratch.reset();
        kv::ui().message(this, QStringLiteral("Data file corrupted."), kSoloTitle, kv::MsgKind::Error);
        return false;
    }
    // Needs the loaded project, whose used sound slots decide which extracted files are assigned.
    AssignSlotFiles(*Project, *m_scratch, EntryCount);

    lblTitle->setText(Project->Title);
    lblDesc->setText(Project->Description);
    // An empty description shows as a dark box instead of blank label background.
    lblDesc->setAutoFillBackground(Project->Description.isEmpty());
    if (Project->Description.isEmpty()) {
        QPalette pal = lblDesc->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
        lblDesc->setPalette(pal);
    }
    imgPreview->Draw(Project->Picture);
    // Moving the slider runs tbSpeedChange, which hands the speed to the project, so this has to
    // come after loading.
    tbSpeed->setValue(SoloSpeedPosition(s.Speed));
    // The project now lives in memory and its file is no longer needed. The sound files stay,
    // because the preview plays them from the scratch folder.
    QFile::remove(m_scratch->ProjectPath());
    return true;
}

// ---------------------------------------------------------------------------
// Handlers

void TfmCOnfig::tbSpeedChange()
{
    // Any change of speed ends the preview. Unticking a ticked box already stops it through
    // CheckBox1Click; the direct call below covers a box that was unticked, and stopping twice
    // does no harm.
    CheckBox1->setChecked(false);
    SetAutoPreview(false);
    if (Project)
        Project->SetSpeed(SpeedTable[size_t(qBound(0, tbSpeed->value(), kSpeedCount - 1))]);
}

void TfmCOnfig::SpeedButton6Click()
{
    // 10 is a slider position, so the speed becomes SpeedTable[10]. The change travels through
    // tbSpeedChange and therefore also stops a running preview.
    tbSpeed->setValue(10);
}

void TfmCOnfig::cbStretchClick()
{
    // Takes the focus off the box that was clicked.
    pnlPreview->setFocus();
    // Disabling the box keeps its tick, so Choices still reports the proportional setting while
    // stretching is off.
    cbProportional->setEnabled(cbStretch->isChecked());
}

void TfmCOnfig::cbSoundClick()
{
    // With no preview running, the box is merely a choice to be saved; during a preview it starts
    // or silences the sounds at once.
    if (!CheckBox1->isChecked())
        return;
    if (cbSound->isChecked())
        startPreviewSounds();
    else
        stopPreviewSounds();
}

void TfmCOnfig::CheckBox1Click()
{
    SetAutoPreview(CheckBox1->isChecked());
}

void TfmCOnfig::SetAutoPreview(bool on)
{
    // Switching off can be repeated, and works before anything is loaded.
    if (!on) {
        tmrAnim.stop();
        stopPreviewSounds();
        return;
    }
    if (!Project || !Generator)
        return;
    // The generator gets its project first, is then prepared for it, and only after that takes on
    // the weather. The full screen window keeps the same order.
    Generator->SetProject(Project.get());
    Generator->Prepare();
    if (Project->Weather.Kind > 0)
        Generator->SetWeather(true);
    if (cbSound->isChecked())
        startPreviewSounds();
    // Forgets the pace of an earlier preview, so the first frame of this one is not measured
    // against an old due time.
    LastFrameTick = 0;
    tmrAnim.start(0);
}

void TfmCOnfig::tmrAnimTimer()
{
    if (!Generator || !Project)
        return;
    // Everything that makes up one frame runs under a single guard: the new picture, the sounds
    // due with it, and the drawing.
    const bool ok = kv::guarded("TfmCOnfig.tmrAnimTimer", [this] {
        Generator->NextFrame();
        if (CheckBox1->isChecked() && cbSound->isChecked() && Effects)
            Sounds.ScheduleSounds(*Effects, *Project);
        imgPreview->Draw(Generator->GetOutput());
    });
    if (!ok) {
        // A frame that cannot be made ends the preview rather than failing every 32 ms.
        CheckBox1->setChecked(false);
        SetAutoPreview(false);
        return;
    }
    // An unticked box leaves the timer unarmed, which is what ends the chain of frames.
    if (!CheckBox1->isChecked())
        return;
    const qint64 t = kv::clock().tickMs();
    // Frames keep 32 ms between due times. With the last due at 1000, a frame ending at 1010 gives
    // 1032 and a wait of 22; one ending at 1050 is late, so the next starts at once and counting
    // goes on from 1050. The cap below limits the wait to 32 ms should the clock step back.
    const qint64 due = qMax(LastFrameTick + kFrameMs, t);
    LastFrameTick = due;
    tmrAnim.start(int(qMin<qint64>(due - t, kFrameMs)));
}

TSoloSettings TfmCOnfig::Choices() const
{
    TSoloSettings s;
    // The position is clamped before it is used as an index, so the lookup stays inside the table.
    s.Speed = SpeedTable[size_t(qBound(0, tbSpeed->value(), kSpeedCount - 1))];
    s.Stretch = cbStretch->isChecked();
    s.Proportional = cbProportional->isChecked();
    s.Sound = cbSound->isChecked();
    return s;
}

void TfmCOnfig::MyButton21Click()
{
    // The preview ends before the file is written. If writing fails, the dialog stays open with
    // the choices intact, so the user can try again or cancel.
    CheckBox1->setChecked(false);
    SetAutoPreview(false);
    try {
        WriteSoloSettings(m_settingsPath, Choices());
    } catch (const kv::Error &e) {
        kv::ui().message(this, QStringLiteral("Unable to save the settings.\r\n") + e.message(), kSoloTitle,
                         kv::MsgKind::Error);
        return;
    }
    accept();
}

void TfmCOnfig::btnCancelClick()
{
    SetAutoPreview(false);
    CheckBox1->setChecked(false);
    // Leads to done, and so to FormClose, without writing the settings.
    reject();
}

void TfmCOnfig::FormClose()
{
    if (m_closedDone)
        return;
    // Set before anything is released, so a second call from done or the destructor returns at
    // once.
    m_closedDone = true;
    try {
        tmrAnim.stop();
        stopPreviewSounds();
        // The generator lets go of the project before either is destroyed; the project must
        // outlive the generator's use of it.
        if (Generator)
            Generator->SetProject(nullptr);
        Generator.reset();
        Project.reset();
        m_scratch.reset(); // the extracted sound files go with their folder
        Effects.reset();
    } catch (...) {
    }
}

void TfmCOnfig::done(int result)
{
    // Unticking comes first, while the project and the players still exist, because it runs the
    // handler that stops the timer and the sounds.
    CheckBox1->setChecked(false);
    FormClose();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// Preview sounds: the project's own sounds on their schedule.

void TfmCOnfig::startPreviewSounds()
{
    // Entry 1 is the project itself, so a count of 1 or less means there are no sounds to play.
    if (!Effects || !Project || EntryCount <= 1)
        return;
    // Stopping first makes this a clean restart when sounds are already playing.
    Sounds.StopSounds(*Effects);
    Sounds.LoadSounds(*Effects, *Project);
    Sounds.ScheduleSounds(*Effects, *Project);
}

void TfmCOnfig::stopPreviewSounds()
{
    if (Effects)
        Sounds.StopSounds(*Effects);
}
