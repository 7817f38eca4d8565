/*
 * Builds a tabbed panel of water, weather and sound pages and keeps their controls in step with
 * the records of the studio's project. An edit travels from a control's signal through a guarded
 * handler into the record and sets the studio's Modified flag; some edits also make the generator
 * update itself. The way back is ShowWaveParam, ShowWeather and FillSoundList, which load a record
 * into the controls. The first two raise m_showing meanwhile, so the value handlers return early
 * instead of taking the refresh for an edit. Presets are read into and saved from the water area
 * that area() picks.
 */
#include "studio/FEffectsPanel.h"

#include "engine/uKVProject.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "studio/FAddEditSound.h"
#include "studio/FStudio.h"
#include "studio/uWaveSettingManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QProxyStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Tabs with half the usual space beside their texts.
class TCompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // The style beneath answers first, so every other metric passes through unchanged; a tab
        // space of 24 pixels becomes 12.
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

namespace {

const QString kCaption = QStringLiteral("Sylvarn Studio");

// Sets the flag for the life of the object.
class Showing {
public:
    // The old value is kept rather than assumed false, so a nested object leaves the flag raised
    // until the outermost one ends. It is restored on a return or an exception as well.
    explicit Showing(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Showing() { m_flag = m_old; }
    // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
    // out.
    Showing(const Showing &) = delete;
    Showing &operator=(const Showing &) = delete;

private:
    // Held by reference, so the flag must outlive the object.
    bool &m_flag;
    bool m_old;
};

QSlider *slider(QWidget *parent, const char *name, int min, int max)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    // The start value is set before the caller connects anything, so building a page writes
    // nothing into the project.
    s->setValue(min);
    return s;
}

// Connects a control's signal to a handler run through the guard.
template <typename Sender, typename Signal, typename F>
void on(Sender *sender, Signal signal, QObject *context, const char *where, F handler)
{
    // The context object ends the connection when it is destroyed. The pointer 'where' is stored,
    // not its text, so it has to outlive the connection, as a string literal does. All arguments
    // of the signal are passed on, which is why the handlers for clicked take a bool they ignore.
    QObject::connect(sender, signal, context, [where, handler](auto... args) {
        kv::guarded(where, [&] { handler(args...); });
    });
}

} // namespace

// A pair of arrow buttons that holds no value: each click emits the tag with -1 or +1, and the
// receiver decides what to step.
TUpDown::TUpDown(int tag, QWidget *parent) : QWidget(parent), Tag(tag)
{
    setObjectName(QStringLiteral("UpDown%1").arg(tag));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::LeftArrow);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::RightArrow);
    for (QToolButton *b : {btnDown, btnUp}) {
        b->setFixedSize(12, 16);
        // Without focus the arrows leave the keyboard with whichever control had it.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    connect(btnDown, &QToolButton::clicked, this, [this] { emit stepped(Tag, -1); });
    connect(btnUp, &QToolButton::clicked, this, [this] { emit stepped(Tag, 1); });
}

// ---------------------------------------------------------------------------

TEffectsPanel::TEffectsPanel(TfmStudio &studio, QWidget *parent) : QWidget(parent), m_studio(studio)
{
    setObjectName(QStringLiteral("pnlEffects"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pages = new QStackedWidget(this);
    pgWater = new QWidget(pages);
    pgWeather = new QWidget(pages);
    pgSound = new QWidget(pages);
    // Pages go in the same order as the tabs below, because a tab's index is used directly as the
    // page's index.
    for (QWidget *p : {pgWater, pgWeather, pgSound})
        pages->addWidget(p);
    tabEffect = new QTabBar(this);
    tabEffect->setObjectName(QStringLiteral("tabEffect"));
    // The panel is narrow: tabs with half the style's side space hold all three.
    auto *compact = new TCompactTabStyle;
    // setStyle does not take ownership; the parent makes the style go away with the tab bar.
    compact->setParent(tabEffect);
    tabEffect->setStyle(compact);
    for (const char *t : {"Water", "Weather", "Sound"})
        tabEffect->addTab(QString::fromLatin1(t));
    // Adding the first tab makes it current and already fires this signal, so the pages must exist
    // by now.
    on(tabEffect, &QTabBar::currentChanged, this, "Effects", [this](int i) { tabEffectTabSelected(i); });
    col->addWidget(pages, 1);
    col->addWidget(tabEffect);

    buildWaterPage();
    buildWeatherPage();
    buildSoundPage();

    // Both sound buttons run the dialog through this function object, so another callable can
    // stand in for the modal exec without changing them.
    ExecSoundDialog = [](TfmAddEditSound &d) { return d.exec(); };
    tabEffect->setCurrentIndex(0);
    pages->setCurrentIndex(0);
}

TEffectsPanel::~TEffectsPanel() = default;

// One dialog serves both adding and editing, so the caller must set Target and Tag before each
// run; otherwise those of the run before still apply.
TfmAddEditSound &TEffectsPanel::SoundDialog()
{
    // Made when first wanted: most sessions add no sound.
    if (!fmAddEditSound)
        fmAddEditSound = new TfmAddEditSound(&m_studio);
    return *fmAddEditSound;
}

void TEffectsPanel::buildWaterPage()
{
    auto *grid = new QGridLayout(pgWater);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    // These ranges are also the limits that ShowWaveParam forces on a record's fields, so
    // narrowing one changes the values of projects that are shown later.
    tbAmplitude = slider(pgWater, "tbAmplitude", 1, 100);
    tbFrequency = slider(pgWater, "tbFrequency", 0, 100);
    tbRipple = slider(pgWater, "tbRipple", 180, 360);
    tbDistortion = slider(pgWater, "tbDistortion", 0, 50);
    tbSpeed = slider(pgWater, "tbSpeed", 1, 100);
    // The order must match the labels below and the array in UpDownClick, since an arrow pair
    // knows its slider only by position.
    const std::array<QSlider *, 5> sliders = {tbAmplitude, tbFrequency, tbRipple, tbDistortion, tbSpeed};
    const std::array<const char *, 5> labels = {"Amplitude", "Frequency", "Ripple Effect", "Distortion", "Speed"};
    int row = 0;
    // Each pass fills two grid rows: the label in row 2i, the slider with its arrows in row 2i +
    // 1. Five passes use rows 0 to 9, so "Direction" lands in row 10.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[size_t(i)]), pgWater), row++, 0, 1, 2);
        grid->addWidget(sliders[size_t(i)], row, 0);
        // Tags count from 1: Amplitude is 1 and Speed is 5.
        UpDown[size_t(i)] = new TUpDown(i + 1, pgWater);
        grid->addWidget(UpDown[size_t(i)], row++, 1);
        connect(UpDown[size_t(i)], &TUpDown::stepped, this,
                [this](int tag, int delta) { kv::guarded("Water", [&] { UpDownClick(tag, delta); }); });
    }
    on(tbAmplitude, &QSlider::valueChanged, this, "Amplitude", [this](int v) { tbAmplitudeChange(v); });
    on(tbFrequency, &QSlider::valueChanged, this, "Frequency", [this](int v) { tbFrequencyChange(v); });
    on(tbRipple, &QSlider::valueChanged, this, "Ripple Effect", [this](int v) { tbRippleChange(v); });
    on(tbDistortion, &QSlider::valueChanged, this, "Distortion", [this](int v) { tbDistortionChange(v); });
    on(tbSpeed, &QSlider::valueChanged, this, "Speed", [this](int v) { tbSpeedChange(v); });

    grid->addWidget(new QLabel(QStringLiteral("Direction"), pgWater), row++, 0, 1, 2);
    auto *dir = new QHBoxLayout;
    rbUp = new QRadioButton(QStringLiteral("Up"), pgWater);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("Down"), pgWater);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    auto *dirGroup = new QButtonGroup(pgWater);
    dirGroup->addButton(rbUp, 0);
    dirGroup->addButton(rbDown, 1);
    rbDown->setChecked(true);
    dir->addWidget(rbUp);
    dir->addWidget(rbDown);
    grid->addLayout(dir, row++, 0, 1, 2);
    // The signal is clicked, which setChecked does not emit, so showing a record cannot reach
    // rbDirectionClick and that handler needs no m_showing test. The number passed is the value
    // stored in Direction: 0 for up, 1 for down.
    on(rbUp, &QRadioButton::clicked, this, "Direction", [this](bool) { rbDirectionClick(0); });
    on(rbDown, &QRadioButton::clicked, this, "Direction", [this](bool) { rbDirectionClick(1); });

    cbVertical = new QCheckBox(QStringLiteral("Vertical Wave"), pgWater);
    cbHorizontal = new QCheckBox(QStringLiteral("Horizontal Wave"), pgWater);
    cbPerspective = new QCheckBox(QStringLiteral("Perspective Wave"), pgWater);
    cbMirror = new QCheckBox(QStringLiteral("Reflection"), pgWater);
    for (QCheckBox *c : {cbVertical, cbHorizontal, cbPerspective, cbMirror})
        grid->addWidget(c, row++, 0, 1, 2);
    // Unlike clicked, toggled also fires when setChecked changes the box, so these four handlers
    // must test m_showing.
    on(cbVertical, &QCheckBox::toggled, this, "Vertical Wave", [this](bool) { cbVerticalClick(); });
    on(cbHorizontal, &QCheckBox::toggled, this, "Horizontal Wave", [this](bool) { cbHorizontalClick(); });
    on(cbPerspective, &QCheckBox::toggled, this, "Perspective Wave", [this](bool) { cbPerspectiveClick(); });
    on(cbMirror, &QCheckBox::toggled, this, "Reflection", [this](bool) { cbMirrorClick(); });

    btnSet = new QToolButton(pgWater);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnSet->setText(QStringLiteral("Preset"));
    btnSet->setToolTip(QStringLiteral("Preset Wave Settings"));
    grid->addWidget(btnSet, row++, 0, 1, 2, Qt::AlignLeft);
    // The first unused row takes the spare height and keeps the controls together at the top.
    grid->setRowStretch(row, 1);
    on(btnSet, &QToolButton::clicked, this, "Preset", [this](bool) { btnSetClick(); });

    // Load and Delete start as empty submenus; FillPresetMenus gives them their items.
    mnuWaveSetting = new QMenu(this);
    mnuWaveSetting->setObjectName(QStringLiteral("mnuWaveSetting"));
    mnuLoad = mnuWaveSetting->addMenu(QStringLiteral("Load"));
    mnuWaveSetting->addSeparator();
    Add1 = mnuWaveSetting->addAction(QStringLiteral("Add"));
    mnuDelete = mnuWaveSetting->addMenu(QStringLiteral("Delete"));
    on(Add1, &QAction::triggered, this, "Add", [this](bool) { Add1Click(); });
}

void TEffectsPanel::buildWeatherPage()
{
    auto *grid = new QGridLayout(pgWeather);
    grid->setContentsMargins(2, 2, 2, 2);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Weather type"), pgWeather), row++, 0);
    cbWeatherType = new QComboBox(pgWeather);
    cbWeatherType->setObjectName(QStringLiteral("cbWeatherType"));
    cbWeatherType->addItems({QStringLiteral("None"), QStringLiteral("Snow"), QStringLiteral("Rain")});
    grid->addWidget(cbWeatherType, row++, 0);
    lblParticleCount = new QLabel(QStringLiteral("Particle Count"), pgWeather);
    grid->addWidget(lblParticleCount, row++, 0);
    txtParam1 = new QSpinBox(pgWeather);
    txtParam1->setObjectName(QStringLiteral("txtParam1"));
    // The range has to come before the value: a spin box starts with a maximum of 99, which would
    // cut 300 down to 99.
    txtParam1->setRange(1, 1000);
    txtParam1->setValue(300);
    grid->addWidget(txtParam1, row++, 0);
    lblSnowSpeed = new QLabel(QStringLiteral("Speed"), pgWeather);
    grid->addWidget(lblSnowSpeed, row++, 0);
    tbSnowSpeed = slider(pgWeather, "tbSnowSpeed", 1, 19);
    grid->addWidget(tbSnowSpeed, row++, 0);
    lblWind = new QLabel(QStringLiteral("Wind"), pgWeather);
    grid->addWidget(lblWind, row++, 0);
    tbWeatherParam3 = slider(pgWeather, "tbWeatherParam3", 0, 180);
    grid->addWidget(tbWeatherParam3, row++, 0);
    lblLength = new QLabel(QStringLiteral("Length"), pgWeather);
    grid->addWidget(lblLength, row++, 0);
    tbWeatherParam4 = slider(pgWeather, "tbWeatherParam4", 5, 30);
    grid->addWidget(tbWeatherParam4, row++, 0);
    grid->setRowStretch(row, 1);
    showWeatherControls(0);

    // Connected last, because filling the combo box changes its index and setting the spin box
    // changes its value; connected earlier, the handlers would mark the project as modified while
    // the page is being built.
    on(cbWeatherType, &QComboBox::currentIndexChanged, this, "Weather type", [this](int) { cbWeatherTypeChange(); });
    on(txtParam1, &QSpinBox::valueChanged, this, "Particle Count", [this](int v) { txtParam5Change(v); });
    on(tbSnowSpeed, &QSlider::valueChanged, this, "Speed", [this](int v) { tbSnowSpeedChange(v); });
    on(tbWeatherParam3, &QSlider::valueChanged, this, "Wind", [this](int v) { tbWeatherParam3Change(v); });
    on(tbWeatherParam4, &QSlider::valueChanged, this, "Length", [this](int v) { tbWeatherParam4Change(v); });
}

void TEffectsPanel::buildSoundPage()
{
    auto *col = new QVBoxLayout(pgSound);
    col->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    ToolButton5 = new QToolButton(pgSound);
    ToolButton5->setText(QStringLiteral("Add"));
    ToolButton6 = new QToolButton(pgSound);
    ToolButton6->setText(QStringLiteral("Edit"));
    ToolButton10 = new QToolButton(pgSound);
    ToolButton10->setText(QStringLiteral("Delete"));
    for (QToolButton *b : {ToolButton5, ToolButton6, ToolButton10}) {
        b->setAutoRaise(true);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    col->addLayout(bar);
    lstSound = new QListWidget(pgSound);
    lstSound->setObjectName(QStringLiteral("lstSound"));
    col->addWidget(lstSound, 1);
    on(ToolButton5, &QToolButton::clicked, this, "Add Sound", [this](bool) { ToolButton5Click(); });
    on(ToolButton6, &QToolButton::clicked, this, "Edit Sound", [this](bool) { ToolButton6Click(); });
    on(ToolButton10, &QToolButton::clicked, this, "Delete Sound", [this](bool) { ToolButton10Click(); });
}

void TEffectsPanel::tabEffectTabSelected(int tag)
{
    // The tab bar reports -1 when no tab is current; the page then stays as it is.
    if (tag >= 0 && tag < pages->count())
        pages->setCurrentIndex(tag);
}

// Returns the project's own record, so an assignment through it changes the project at once. The
// worksheet's area index is clamped first: -1 gives area 0, and an index past the end gives the
// last area.
TWaveParam &TEffectsPanel::area()
{
    return m_studio.Project.WaveParams.at(size_t(std::clamp(m_studio.Worksheet->AreaIndex, 0, kAreaCount - 1)));
}

// Takes the keyboard focus off the control just clicked, so a following press of the space bar
// does not work it again.
void TEffectsPanel::focusStatusBar()
{
    m_studio.statusBar()->setFocus();
}

// Also false while the studio has no auto view button.
bool TEffectsPanel::autoViewChecked() const
{
    return m_studio.tbAuto && m_studio.tbAuto->isChecked();
}

// ---------------------------------------------------------------------------
// Water page

void TEffectsPanel::ShowWaveParam(TWaveParam &w)
{
    // The record is not just read: values outside a slider's range are clamped in it, and this
    // copy tells afterwards whether that happened. A Ripple of 100, for example, becomes 180 and
    // marks the project as modified.
    const TWaveParam before = w;
    {
        // The handlers write to area(), which need not be the record passed in, so they have to
        // stay silent while the controls are filled.
        Showing showing(m_showing);
        // Each value as its control holds it.
        auto show = [](QSlider *s, int32_t &field) {
            // The slider would bound the value by itself, but with the handlers silent that would
            // not reach the record, so the field is clamped first.
            field = std::clamp<int32_t>(field, s->minimum(), s->maximum());
            s->setValue(field);
        };
        show(tbAmplitude, w.Amplitude);
        show(tbFrequency, w.Frequency);
        show(tbSpeed, w.Speed);
        (w.Direction != 0 ? rbDown : rbUp)->setChecked(true);
        cbHorizontal->setChecked(w.Horizontal != 0);
        cbVertical->setChecked(w.Vertical != 0);
        cbPerspective->setChecked(w.Perspective != 0);
        show(tbRipple, w.Ripple);
        show(tbDistortion, w.Distortion);
        cbMirror->setChecked(w.Reflection != 0);
    }
    // The five slider fields are compared because they are the ones changed above; the direction
    // and the check boxes are only read.
    const bool changed = before.Amplitude != w.Amplitude || before.Frequency != w.Frequency ||
                         before.Speed != w.Speed || before.Ripple != w.Ripple || before.Distortion != w.Distortion;
    if (changed)
        m_studio.Modified = true;
    if (before.Distortion != w.Distortion)
        m_studio.Generator.InitDistortion();
}

// Runs for a drag, a key press or an arrow click alike, since each of them ends in the slider's
// valueChanged.
void TEffectsPanel::tbAmplitudeChange(int position)
{
    if (m_showing)
        return;
    area().Amplitude = position;
    m_studio.Modified = true;
}

void TEffectsPanel::tbFrequencyChange(int position)
{
    if (m_showing)
        return;
    area().Frequency = position;
    m_studio.Modified = true;
}

void TEffectsPanel::tbRippleChange(int position)
{
    if (m_showing)
        return;
    area().Ripple = position;
    m_studio.Modified = true;
}

void TEffectsPanel::tbDistortionChange(int position)
{
    if (m_showing)
        return;
    area().Distortion = position;
    // Called once the field holds the new value. Distortion is the one slider whose change needs
    // this step; ShowWaveParam and LoadPresetClick do the same when they change the field.
    m_studio.Generator.InitDistortion();
    // What Save writes changes, so the project is modified.
    m_studio.Modified = true;
}

void TEffectsPanel::tbSpeedChange(int position)
{
    if (m_showing)
        return;
    area().Speed = position;
    m_studio.Modified = true;
}

// Tag 3 with delta -1 and Ripple at 200 sets the slider to 199, and tbRippleChange stores it. At
// the end of a range nothing happens: Amplitude 100 plus 1 is bounded to 100, no signal is sent
// and the project is not marked as modified.
void TEffectsPanel::UpDownClick(int tag, int delta)
{
    const std::array<QSlider *, 5> sliders = {tbAmplitude, tbFrequency, tbRipple, tbDistortion, tbSpeed};
    if (tag < 1 || tag > 5)
        return;
    QSlider *s = sliders[size_t(tag - 1)];
    s->setValue(s->value() + delta); // the slider keeps its range and runs its handler
}

void TEffectsPanel::rbDirectionClick(int tag)
{
    area().Direction = tag;
    m_studio.Modified = true;
    focusStatusBar();
}

void TEffectsPanel::cbVerticalClick()
{
    if (m_showing)
        return;
    // Stored as 1 or 0; ShowWaveParam takes any value other than 0 as checked.
    area().Vertical = cbVertical->isChecked();
    m_studio.Modified = true;
    focusStatusBar();
}

void TEffectsPanel::cbHorizontalClick()
{
    if (m_showing)
        return;
    area().Horizontal = cbHorizontal->isChecked();
    m_studio.Modified = true;
    focusStatusBar();
}

void TEffectsPanel::cbPerspectiveClick()
{
    if (m_showing)
        return;
    area().Perspective = cbPerspective->isChecked();
    m_studio.Modified = true;
    focusStatusBar();
}

void TEffectsPanel::cbMirrorClick()
{
    if (m_showing)
        return;
    // The field is set before Prepare runs below, so that a running animation is prepared with the
    // new choice.
    area().Reflection = cbMirror->isChecked();
    m_studio.Modified = true;
    focusStatusBar();
    // The reflected picture is made when the animation is prepared.
    if (m_studio.AutoViewRunning())
        m_studio.Generator.Prepare();
}

// ---------------------------------------------------------------------------
// Presets

void TEffectsPanel::btnSetClick()
{
    // Right of the button, 25 pixels below its top, in the Effects panel.
    const QPoint at = btnSet->mapTo(this, QPoint(0, 0)) + QPoint(btnSet->width(), 25);
    // A button at (2, 400) that is 60 wide gives (62, 425) in the panel, which is then turned into
    // screen coordinates for the popup.
    mnuWaveSetting->popup(mapToGlobal(at));
}

// Rebuilds both submenus from the stored list. It has to run after each change of the presets, as
// nothing else updates the items.
void TEffectsPanel::FillPresetMenus()
{
    mnuLoad->clear();
    mnuDelete->clear();
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setStyleHint(QFont::SansSerif);
    const QStringList names = m_studio.Presets.ListPresets();
    // An empty submenu stays shut: opened empty, X would keep its window of no size
    // and never show the submenu again, even once it has items.
    for (QMenu *sub : {mnuLoad, mnuDelete})
        sub->menuAction()->setEnabled(!names.isEmpty());
    for (const QString &name : names) {
        // A single '&' in a menu text marks a shortcut letter, so "A&B" is shown through "A&&B".
        // The handlers get the unchanged name, which is what the preset is stored under.
        const QString caption = QString(name).replace(u'&', QStringLiteral("&&"));
        QAction *del = mnuDelete->addAction(caption);
        QAction *load = mnuLoad->addAction(caption);
        for (QAction *a : {del, load}) {
            a->setData(name);
            a->setFont(tahoma);
        }
        // Queued: the handlers rebuild the menus that hold these items.
        connect(del, &QAction::triggered, this,
                [this, name] { kv::guarded("Delete preset", [&] { DeletePresetClick(name); }); }, Qt::QueuedConnection);
        connect(load, &QAction::triggered, this,
                [this, name] { kv::guarded("Load preset", [&] { LoadPresetClick(name); }); }, Qt::QueuedConnection);
    }
}

void TEffectsPanel::Add1Click()
{
    const std::optional<QString> name =
        kv::ui().inputBox(this, QStringLiteral("Water Setting"), QStringLiteral("Name :"), QString());
    // No answer and an empty answer both end here without a message; any other text is judged by
    // AddPreset.
    if (!name || name->isEmpty())
        return;
    AddPreset(*name);
}

void TEffectsPanel::AddPreset(const QString &name)
{
    // An empty result means the name is acceptable; otherwise it is the reason, which goes into
    // the message. Both texts are filled in by one arg call, so a "%2" inside the name is not
    // replaced in turn.
    const QString why = TWaveSettingManager::CheckName(name);
    if (!why.isEmpty()) {
        kv::ui().message(this,
                         QStringLiteral("A water setting cannot be named \"%1\": %2.\r\nNames may not hold ']' or "
                                        "line breaks, nor begin or end with blanks.")
                             .arg(name, why),
                         kCaption, kv::MsgKind::Error);
        return;
    }
    // Names that differ only in case count as the same: with "Calm" stored, "calm" asks first, and
    // any answer but Yes leaves everything as it was.
    if (m_studio.Presets.ListPresets().contains(name, Qt::CaseInsensitive) &&
        kv::ui().ask(this,
                     QStringLiteral("Water setting with name of '") + name +
                         QStringLiteral("' already exists.\r\nDo you want to overwrite ?"),
                     QStringLiteral("Confirm")) != kv::Answer::Yes)
        return;
    // The menus follow the file, whether the write succeeded or not.
    const bool saved = kv::guarded("Add preset", [&] { m_studio.Presets.SavePreset(name, area()); });
    (void)saved;
    FillPresetMenus();
}

void TEffectsPanel::LoadPresetClick(const QString &name)
{
    TWaveParam &w = area();
    // A copy, because w is the project's own record and is overwritten by the load.
    const TWaveParam before = w;
    // An exception leaves the method here and ends in the guard around the menu item's handler, so
    // the steps below run for a complete preset only.
    m_studio.Presets.LoadPreset(name, w); // all or nothing; a damaged preset raises
    FillPresetMenus();
    const bool changed = before.Vertical != w.Vertical || before.Perspective != w.Perspective ||
                         before.Horizontal != w.Horizontal || before.Ripple != w.Ripple || before.Speed != w.Speed ||
                         before.Frequency != w.Frequency || before.Amplitude != w.Amplitude ||
                         before.Direction != w.Direction || before.Distortion != w.Distortion;
    // Loading a preset equal to the current settings does not mark the project as modified.
    if (changed)
        m_studio.Modified = true;
    if (before.Distortion != w.Distortion)
        m_studio.Generator.InitDistortion();
    // Runs last because it clamps what was loaded. A preset with Distortion 80 over a record with
    // 10 first runs InitDistortion for 80; then the field becomes 50 here and InitDistortion runs
    // again.
    ShowWaveParam(w);
}

void TEffectsPanel::DeletePresetClick(const QString &name)
{
    // The delete has its own guard, so the menus are rebuilt even when it fails; they are also
    // rebuilt when the answer is not Yes.
    if (kv::ui().ask(this, QStringLiteral("Are you sure you want to delete '") + name + QStringLiteral("' ?"),
                     QStringLiteral("Confirm")) == kv::Answer::Yes)
        kv::guarded("Delete preset", [&] { m_studio.Presets.DeletePreset(name); });
    FillPresetMenus();
}

// ---------------------------------------------------------------------------
// Weather page

void TEffectsPanel::showWeatherControls(int kind)
{
    // Kinds are 0 for none, 1 for snow and 2 for rain. Count and speed serve both snow and rain,
    // wind and length rain alone. The list type is spelled out because the pointers differ in type
    // and it could not be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{lblParticleCount, txtParam1, lblSnowSpeed, tbSnowSpeed})
        w->setVisible(kind > 0);
    for (QWidget *w : std::initializer_list<QWidget *>{lblWind, tbWeatherParam3, lblLength, tbWeatherParam4})
        w->setVisible(kind == 2);
}

void TEffectsPanel::cbWeatherTypeChange()
{
    if (m_showing)
        return;
    m_studio.Modified = true;
    const int index = cbWeatherType->currentIndex();
    showWeatherControls(index);
    TWeatherParam &weather = m_studio.Project.Weather;
    {
        // The defaults of a newly chosen kind go into the record and the controls
        // together, whatever the controls showed before.
        Showing showing(m_showing);
        // The record still holds the old kind here, which is how a new choice is recognised. Going
        // from rain to snow sets count 300 and speed 10. Going from rain to none and back brings
        // rain's defaults again, as the kind was 0 in between.
        if (index == 1 && weather.Kind != 1) {
            weather.Count = 300;
            weather.Speed = 10;
        } else if (index == 2 && weather.Kind != 2) {
            weather.Count = 200;
            weather.Speed = 10;
            weather.Wind = 70;
            weather.Length = 10;
        }
        // Choosing none leaves the numbers in the record and the controls untouched.
        if (index > 0) {
            txtParam1->setValue(weather.Count);
            tbSnowSpeed->setValue(weather.Speed);
        }
        if (index == 2) {
            tbWeatherParam3->setValue(weather.Wind);
            tbWeatherParam4->setValue(weather.Length);
        }
    }
    // Stored only now, since the tests above need the previous kind, and before the restart below,
    // which has to see the new one.
    weather.Kind = index;
    // A running animation starts again with the new weather.
    if (autoViewChecked()) {
        m_studio.SetAutoView(false);
        m_studio.SetAutoView(true);
    }
}

void TEffectsPanel::ShowWeather()
{
    // Read-only, in contrast to ShowWaveParam: a number outside a control's range is bounded in
    // the control but stays as it is in the record, and the project is not marked as modified.
    const TWeatherParam &weather = m_studio.Project.Weather;
    Showing showing(m_showing);
    // Keeps the index within the three entries of the combo box; a negative one would leave it
    // with no entry chosen.
    const int kind = std::clamp<int32_t>(weather.Kind, 0, 2);
    cbWeatherType->setCurrentIndex(kind);
    showWeatherControls(kind);
    txtParam1->setValue(weather.Count);
    tbSnowSpeed->setValue(weather.Speed);
    tbWeatherParam3->setValue(weather.Wind);
    tbWeatherParam4->setValue(weather.Length);
}

void TEffectsPanel::txtParam5Change(int value)
{
    if (m_showing)
        return;
    m_studio.Modified = true;
    m_studio.Project.Weather.Count = value;
    // The count is already stored at this point. With auto view off, storing it is all that is
    // done.
    if (autoViewChecked())
        m_studio.Generator.ApplyParticleCount();
}

void TEffectsPanel::tbSnowSpeedChange(int position)
{
    if (m_showing)
        return;
    m_studio.Modified = true;
    m_studio.Project.Weather.Speed = position;
}

void TEffectsPanel::tbWeatherParam3Change(int position)
{
    if (m_showing)
        return;
    m_studio.Modified = true;
    m_studio.Project.Weather.Wind = position;
}

void TEffectsPanel::tbWeatherParam4Change(int position)
{
    if (m_showing)
        return;
    m_studio.Modified = true;
    m_studio.Project.Weather.Length = position;
}

// ---------------------------------------------------------------------------
// Sound page

void TEffectsPanel::FillSoundList()
{
    // Row i stands for Sounds[i]. The edit and delete buttons use the row number as the slot
    // index, so the list must keep the order of the slots.
    lstSound->clear();
    const int n = m_studio.Project.GetSoundCount();
    for (int i = 0; i < n; ++i)
        lstSound->addItem(kv::extractFileName(SoundFileName(m_studio.Project.Sounds[size_t(i)])));
}

void TEffectsPanel::ToolButton5Click()
{
    const int n = m_studio.Project.GetSoundCount();
    // The used slots lie together at the front, so the count is also the index of the first free
    // one. With every slot in use that index would be past the end, hence the early return.
    if (n >= kSoundSlots) {
        kv::ui().message(this, QStringLiteral("You have reached maximum count of sound effects."), kCaption,
                         kv::MsgKind::Information);
        return;
    }
    TSoundRecord &slot = m_studio.Project.Sounds[size_t(n)];
    TfmAddEditSound &dialog = SoundDialog();
    dialog.Target = &slot;
    dialog.Tag = TfmAddEditSound::ModeAdd;
    // Unless the dialog is accepted, neither the list nor the Modified flag is touched.
    if (ExecSoundDialog(dialog) != QDialog::Accepted)
        return;
    m_studio.Modified = true;
    lstSound->addItem(kv::extractFileName(SoundFileName(slot)));
}

void TEffectsPanel::ToolButton6Click()
{
    const int i = lstSound->currentRow();
    // An empty list gives row -1, which must be ruled out before item(i) is used. A row can be
    // current without being selected, so both are tested.
    if (i < 0 || !lstSound->item(i)->isSelected() || i >= kSoundSlots)
        return;
    TSoundRecord &slot = m_studio.Project.Sounds[size_t(i)];
    TfmAddEditSound &dialog = SoundDialog();
    dialog.Target = &slot;
    dialog.Tag = TfmAddEditSound::ModeEdit;
    if (ExecSoundDialog(dialog) != QDialog::Accepted)
        return;
    m_studio.Modified = true;
    lstSound->item(i)->setText(kv::extractFileName(SoundFileName(slot)));
}

void TEffectsPanel::ToolButton10Click()
{
    const int i = lstSound->currentRow();
    if (i < 0 || !lstSound->item(i)->isSelected())
        return;
    m_studio.Modified = true;
    auto &sounds = m_studio.Project.Sounds;
    const int n = m_studio.Project.GetSoundCount();
    // Closes the gap so that the used slots stay together. With n = 4 and i = 1, slots 2 and 3
    // move to 1 and 2, and slot 3 loses its file name. A row beyond the count has no sound to
    // remove, and only its list entry goes.
    if (i < n) {
        for (int k = i + 1; k < n; ++k)
            sounds[size_t(k - 1)] = sounds[size_t(k)];
        SetSoundFileName(sounds[size_t(n - 1)], QString()); // its mode and times stay
    }
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete lstSound->takeItem(i);
    // The count is already one lower. Deleting row 2 of three selects row 1, deleting row 0 of
    // three selects the new row 0, and removing the last entry gives -1, so nothing is selected.
    const int select = std::min(i, lstSound->count() - 1);
    if (select >= 0) {
        lstSound->setCurrentRow(select);
        lstSound->item(select)->setSelected(true);
    }
}
