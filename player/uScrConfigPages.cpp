// The settings window's "Settings", "Music List" and "Transition Effects" pages,
// the moves of every control from and to [CONFIG] and [MUSICLIST], and the
// preview panel: the small animated preview, the preview of single transition
// effects and the full-screen preview.
#include "engine/uCommonConst.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Guard.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiSeam.h"
#include "player/uPlaylistFile.h"
#include "player/uScrConfig.h"
#include "player/uScrSvr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace {

// The slider runs from 0 to this count less one, so a longer or shorter SpeedTable moves the
// slider's end with it and a slider position can be used as a table index.
constexpr int kSpeedPositions = int(SpeedTable.size());
// A position in SpeedTable, not a percentage; SpeedButton6Click and the freshly built slider both
// use it.
constexpr int kSpeedReset = 10; // 100 percent
constexpr int kMusicColumnWidth = 350;
// 32 ms from frame to frame is about 31 frames a second at best; tmrAnimTimer stretches this when
// a frame takes longer to make.
constexpr int kPreviewFrameMs = 32;

// The two pictures of the effect preview, kept with the program.
QImage samplePicture(int which)
{
    // Read as PNG only: letting Qt guess the format would load every image plugin.
    const QImage img =
        kv::readPngOnly(which == 1 ? QStringLiteral(":/preview/sample1.png") : QStringLiteral(":/preview/sample2.png"));
    if (!img.isNull())
        return img.convertToFormat(QImage::Format_RGB32);
    // Without the resource the preview still shows two plain pictures.
    QImage plain(kConfigPreviewWidth, kConfigPreviewHeight, QImage::Format_RGB32);
    // The two colours must differ, or a transition from one plain picture to the other would show
    // nothing.
    plain.fill(which == 1 ? QColor(0x30, 0x60, 0xA0) : QColor(0xE0, 0xA0, 0x40));
    return plain;
}

// The parent owns the button, so callers keep the pointer without deleting it. Signals are
// connected by the page that builds it.
QToolButton *button(const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

// The running state lives in the picker; the window keeps no copy that could fall out of step.
bool TfmScrConfig::TransitionBusy() const
{
    return m_picker.Busy();
}

bool TfmScrConfig::TransitionStop() const
{
    return m_picker.StopRequested();
}

// ---- building the pages ----

void TfmScrConfig::buildSettingsPage()
{
    auto *page = new QVBoxLayout(tsSettings);
    // Makes a slot without arguments out of a member function, run inside kv::guarded under the
    // given name. The slot keeps the bare 'where' pointer for as long as the connection lasts, so
    // pass a string literal, not the data of a temporary string.
    const auto guard = [this](const char *where, void (TfmScrConfig::*handler)()) {
        return [this, where, handler] { kv::guarded(where, [&] { (this->*handler)(); }); };
    };

    auto *play = new QGroupBox(QStringLiteral("Play Mode"), tsSettings);
    auto *playGrid = new QGridLayout(play);
    // Radio buttons exclude one another among the children of one parent. This pair therefore
    // needs a box of its own, apart from "Full Screen" and "Actual Size", or choosing a play mode
    // would clear the display mode.
    rbPlaylist = new QRadioButton(QStringLiteral("Use Playlist"), play);
    rbSingle = new QRadioButton(QStringLiteral("Use Selected Image (Single Image)"), play);
    lblDuration = new QLabel(QStringLiteral("Image Duration"), play);
    txtDuration = new QSpinBox(play);
    // A spin box clamps setValue to its range, which is 0 to 99 by default. With the whole int
    // range a stored duration such as 300 is shown as it is and goes back unchanged in
    // SaveSettings.
    txtDuration->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    lblSeconds = new QLabel(QStringLiteral("seconds"), play);
    cbShuffle = new QCheckBox(QStringLiteral("Shuffle Playlist"), play);
    tbSpeed = new QSlider(Qt::Horizontal, play);
    tbSpeed->setRange(0, kSpeedPositions - 1);
    tbSpeed->setTickPosition(QSlider::NoTicks);
    // Set before the signals are connected further down, so tbSpeedChange, which uses
    // PreviewProject and btnApply, does not run while the page is being built.
    tbSpeed->setValue(kSpeedReset);
    SpeedButton6 = button(QStringLiteral("Reset"), QStringLiteral("Reset Speed"), play);
    playGrid->addWidget(rbPlaylist, 0, 0, 1, 3);
    playGrid->addWidget(rbSingle, 1, 0, 1, 3);
    playGrid->addWidget(lblDuration, 2, 0);
    playGrid->addWidget(txtDuration, 2, 1);
    playGrid->addWidget(lblSeconds, 2, 2);
    playGrid->addWidget(cbShuffle, 3, 0, 1, 3);
    playGrid->addWidget(new QLabel(QStringLiteral("Animation Speed"), play), 4, 0);
    playGrid->addWidget(tbSpeed, 4, 1);
    playGrid->addWidget(SpeedButton6, 4, 2);
    page->addWidget(play);

    auto *general = new QGroupBox(QStringLiteral("General"), tsSettings);
    auto *generalGrid = new QGridLayout(general);
    cbSound = new QCheckBox(QStringLiteral("Enable Sound Effects"), general);
    tbSoundLevel = new QSlider(Qt::Horizontal, general);
    tbSoundLevel->setRange(0, 100);
    tbSoundLevel->setTickInterval(10);
    tbSoundLevel->setTickPosition(QSlider::TicksBelow);
    SpeedButton10 = button(QStringLiteral("Test"), QStringLiteral("Test Sound"), general);
    cbMusic = new QCheckBox(QStringLiteral("Enable Music"), general);
    cbAutoWallpaper = new QCheckBox(QStringLiteral("Auto Wallpaper"), general);
    cbAutoWallpaper->setToolTip(QStringLiteral("Use last image as a wallpaper (every time screensaver runs)"));
    generalGrid->addWidget(cbSound, 0, 0, 1, 3);
    generalGrid->addWidget(new QLabel(QStringLiteral("Volume"), general), 1, 0);
    generalGrid->addWidget(tbSoundLevel, 1, 1);
    generalGrid->addWidget(SpeedButton10, 1, 2);
    generalGrid->addWidget(cbMusic, 2, 0, 1, 3);
    generalGrid->addWidget(cbAutoWallpaper, 3, 0, 1, 3);
    page->addWidget(general);

    auto *display = new QGroupBox(QStringLiteral("Display Mode"), tsSettings);
    auto *displayGrid = new QGridLayout(display);
    cbDirectX = new QCheckBox(QStringLiteral("Use DirectX (Faster Animation)"), display);
    lblImageQuality = new QLabel(QStringLiteral("Image Quality"), display);
    cbImageQuality = new QComboBox(display);
    // The position in this list is the stored value: 0 highest, 1 normal, 2 low. Reordering the
    // items would change the meaning of settings already saved.
    cbImageQuality->addItems(
        {QStringLiteral("Highest (Slower)"), QStringLiteral("Normal "), QStringLiteral("Low (Faster)")});
    rbFullScreen = new QRadioButton(QStringLiteral("Full Screen"), display);
    rbActualSize = new QRadioButton(QStringLiteral("Actual Size"), display);
    cbProportional = new QCheckBox(QStringLiteral("Keep Aspect Ratio"), display);
    displayGrid->addWidget(cbDirectX, 0, 0, 1, 2);
    displayGrid->addWidget(lblImageQuality, 1, 0);
    displayGrid->addWidget(cbImageQuality, 1, 1);
    displayGrid->addWidget(rbFullScreen, 2, 0);
    displayGrid->addWidget(rbActualSize, 2, 1);
    displayGrid->addWidget(cbProportional, 3, 0, 1, 2);
    page->addWidget(display);
    page->addStretch();

    // Switching from one button to the other toggles both, so the handler runs twice for one
    // click. It reads nothing but the state of rbPlaylist and can be repeated without harm.
    connect(rbPlaylist, &QRadioButton::toggled, this, guard("TfmScrConfig.rbChangeClick", &TfmScrConfig::rbChangeClick));
    connect(rbSingle, &QRadioButton::toggled, this, guard("TfmScrConfig.rbChangeClick", &TfmScrConfig::rbChangeClick));
    connect(tbSpeed, &QSlider::valueChanged, this, guard("TfmScrConfig.tbSpeedChange", &TfmScrConfig::tbSpeedChange));
    connect(SpeedButton6, &QToolButton::clicked, this,
            guard("TfmScrConfig.SpeedButton6Click", &TfmScrConfig::SpeedButton6Click));
    connect(cbSound, &QCheckBox::toggled, this, guard("TfmScrConfig.cbSoundClick", &TfmScrConfig::cbSoundClick));
    connect(cbDirectX, &QCheckBox::toggled, this, guard("TfmScrConfig.cbDirectXClick", &TfmScrConfig::cbDirectXClick));
    connect(rbFullScreen, &QRadioButton::toggled, this,
            guard("TfmScrConfig.cbStretchClick", &TfmScrConfig::cbStretchClick));
    connect(rbActualSize, &QRadioButton::toggled, this,
            guard("TfmScrConfig.cbStretchClick", &TfmScrConfig::cbStretchClick));
    for (QCheckBox *box : {cbAutoWallpaper, cbMusic, cbProportional})
        connect(box, &QCheckBox::toggled, this, [this] { EnableApply(); });
    // activated reports a choice made by the user, unlike currentIndexChanged, so setCurrentIndex
    // in LoadSettings does not come through here.
    connect(cbImageQuality, &QComboBox::activated, this, [this] { EnableApply(); });
    connect(tbSoundLevel, &QSlider::valueChanged, this, [this] { tbSoundLevelChange(); });
    connect(txtDuration, &QSpinBox::valueChanged, this, [this] { txtDurationChange(); });
    connect(SpeedButton10, &QToolButton::clicked, this,
            guard("TfmScrConfig.SpeedButton10Click", &TfmScrConfig::SpeedButton10Click));
}

// The table itself holds the music list while the window is open: Config sees added and removed
// rows when SaveMusicList reads them back.
void TfmScrConfig::buildMusicPage()
{
    auto *page = new QVBoxLayout(tsMusic);
    auto *bar = new QHBoxLayout;
    btnMusicAdd = button(QStringLiteral("Add"), QString(), tsMusic);
    btnMusicRemove = button(QStringLiteral("Remove"), QString(), tsMusic);
    cbMusicRandom = new QCheckBox(QStringLiteral("Play Randomly"), tsMusic);
    bar->addWidget(btnMusicAdd);
    bar->addWidget(btnMusicRemove);
    bar->addStretch();
    bar->addWidget(cbMusicRandom);
    page->addLayout(bar);
    lvMusic = new QTableWidget(0, 1, tsMusic);
    lvMusic->setObjectName(QStringLiteral("lvMusic"));
    lvMusic->setHorizontalHeaderLabels({QStringLiteral("File")});
    lvMusic->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvMusic->setColumnWidth(0, kMusicColumnWidth);
    lvMusic->verticalHeader()->hide();
    lvMusic->setShowGrid(true);
    lvMusic->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMusic->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cell text is the path that gets saved, so it must not be editable in place.
    lvMusic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(lvMusic, 1);
    connect(btnMusicAdd, &QToolButton::clicked, this,
            [this] { kv::guarded("TfmScrConfig.btnMusicAddClick", [&] { btnMusicAddClick(); }); });
    connect(btnMusicRemove, &QToolButton::clicked, this,
            [this] { kv::guarded("TfmScrConfig.btnMusicRemoveClick", [&] { btnMusicRemoveClick(); }); });
}

std::array<QImage, 2> TfmScrConfig::samplePictures()
{
    return {samplePicture(1), samplePicture(2)};
}

void TfmScrConfig::buildTransitionPage()
{
    auto *page = new QVBoxLayout(tsTransition);
    auto *top = new QHBoxLayout;
    cbTransition = new QCheckBox(QStringLiteral("Enable Transition Effect"), tsTransition);
    txtTransTime = new QSpinBox(tsTransition);
    // Unrestricted for the same reason as the image duration: a stored time must not be clamped by
    // being shown.
    txtTransTime->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    top->addWidget(cbTransition);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Transition Time"), tsTransition));
    top->addWidget(txtTransTime);
    top->addWidget(new QLabel(QStringLiteral("ms"), tsTransition));
    page->addLayout(top);

    auto *lists = new QGridLayout;
    lbTransitionEffect = new QListWidget(tsTransition);
    lbSelectedTrans = new QListWidget(tsTransition);
    // The picker works directly on these three controls, so they have to exist before this call.
    // The handlers of this page are mostly thin forwards to it.
    m_picker.Bind(lbTransitionEffect, lbSelectedTrans, txtTransTime);
    m_picker.ClickNeedsSelection = true;
    // This is how a change made inside the picker reaches the "Apply" button; the four move
    // buttons do not enable it themselves.
    m_picker.OnChange = [this] { EnableApply(); };
    SpeedButton5 = button(QStringLiteral(">>"), QStringLiteral("Add All"), tsTransition);
    SpeedButton7 = button(QStringLiteral(">"), QStringLiteral("Add Selected"), tsTransition);
    SpeedButton8 = button(QStringLiteral("<"), QStringLiteral("Remove Selected"), tsTransition);
    SpeedButton9 = button(QStringLiteral("<<"), QStringLiteral("Remove All"), tsTransition);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton *b : {SpeedButton5, SpeedButton7, SpeedButton8, SpeedButton9})
        moves->addWidget(b);
    moves->addStretch();
    lists->addWidget(new QLabel(QStringLiteral("Available Effects"), tsTransition), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Selected Effects"), tsTransition), 0, 2);
    lists->addWidget(lbTransitionEffect, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(lbSelectedTrans, 1, 2);
    page->addLayout(lists, 1);

    // The timer comes from the picker; tmrTrans is just the window's name for it.
    tmrTrans = m_picker.Timer();
    connect(cbTransition, &QCheckBox::toggled, this, [this] { EnableApply(); });
    connect(txtTransTime, &QSpinBox::valueChanged, this, [this] { txtTransTimeChange(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
    // clicked also fires for a row that is already current, which a current-row signal would not,
    // so the picker hears of repeated clicks on one effect.
    connect(lbTransitionEffect, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        kv::guarded("TfmScrConfig.lbTransitionEffectClick", [&] { lbTransitionEffectClick(index.row()); });
    });
    connect(lbSelectedTrans, &QListWidget::clicked, this,
            [this] { kv::guarded("TfmScrConfig.lbSelectedTransClick", [&] { lbSelectedTransClick(); }); });
}

// ---- moving the settings ----

void TfmScrConfig::loadStep(const char *where, const std::function<void()> &body)
{
    // Each step on its own: a failing one is reported and the others still load,
    // so "OK" never writes a half-filled page over the stored settings.
    kv::guarded(where, body);
}

// Fills the controls in steps whose order matters: the catalog comes first because the selection
// step needs Rows, and DirectX comes after the display mode because it can override it. The
// handlers run along the way and leave "Apply" enabled, so a caller wanting it grey must disable
// it afterwards. The music list is not loaded here although SaveSettings writes it: LoadMusicList
// must have run before a save, or the empty table would replace the stored list.
void TfmScrConfig::LoadSettings()
{
    loadStep("TfmScrConfig.LoadCatalog", [&] { LoadCatalog(); });
    loadStep("TfmScrConfig.LoadSettings", [&] {
        // Turns the stored percentage back into a slider position by exact match; 100 gives
        // position 10. A percentage that is not in the table leaves the slider where it stands,
        // and the next save writes the value of that position.
        const int speed = Config->GetSpeed();
        for (int p = 0; p < kSpeedPositions; ++p)
            if (SpeedTable[size_t(p)] == speed) {
                tbSpeed->setValue(p);
                break;
            }
        const bool stretch = Config->GetStretch();
        // Unchecking the checked button of an exclusive pair has no effect in Qt; it is the call
        // with true that switches the pair. Both calls are made so that one of them is that call
        // for either stored value.
        rbFullScreen->setChecked(stretch);
        rbActualSize->setChecked(!stretch);
        cbProportional->setChecked(Config->GetProportional());
        // Despite its name this value means playlist mode as against a single image. The shuffle
        // box is tied to Sequential instead, inverted, in the next step.
        const bool random = Config->GetRandom();
        rbPlaylist->setChecked(random);
        rbSingle->setChecked(!random);
        cbTransition->setChecked(Config->GetTransitionEffect());
        txtDuration->setValue(Config->GetDuration());
        txtDuration->setEnabled(random);
        lblSeconds->setEnabled(random);
    });
    loadStep("TfmScrConfig.LoadSettings", [&] {
        cbSound->setChecked(Config->GetSound());
        tbSoundLevel->setValue(Config->GetSoundVolume());
        cbAutoWallpaper->setChecked(Config->GetAutoWallpaper());
        cbMusic->setChecked(Config->GetMusic());
        cbShuffle->setChecked(!Config->GetSequential());
    });
    // The RUN row is selected, which shows its picture.
    loadStep("TfmScrConfig.LoadSettings", [&] {
        if (Rows.IsEmpty())
            return;
        // A run file that is no longer in the list gives -1, and the first row is selected
        // instead.
        const int run = Rows.IndexOfPath(Config->GetRunFile());
        SelectRow(run < 0 ? 0 : run);
    });
    // toggled is not emitted when a button already has the state being set, as on a second load,
    // so the handler is called directly to bring the dependent controls into line.
    loadStep("TfmScrConfig.rbChangeClick", [&] { rbChangeClick(); });
    loadStep("TfmScrConfig.LoadSettings", [&] {
        // Must follow the step that loads the display mode. With DirectX on and Stretch stored as
        // false, "Actual Size" is checked first, then cbDirectXClick moves the choice to "Full
        // Screen"; the other way round, the unsupported combination would be left showing.
        cbDirectX->setChecked(Config->GetDirectX());
        cbImageQuality->setCurrentIndex(Config->GetImageQuality());
        cbDirectXClick();
    });
    loadStep("TfmScrConfig.LoadSettings", [&] {
        txtTransTime->setValue(Config->GetTransitionTime());
        LoadSelectedEffects();
    });
}

// Copies the controls into Config in memory and does not touch the file; writing it is a separate
// step. The full-screen preview uses this too, to play with what the controls show.
void TfmScrConfig::SaveSettings()
{
    // The catalog is rebuilt from the grid rows, so their present order and entries replace what
    // Config held.
    RebuildCatalog(*Config, Rows.Entries());
    Config->SetStretch(rbFullScreen->isChecked());
    Config->SetRandom(rbPlaylist->isChecked());
    Config->SetDuration(txtDuration->value());
    Config->SetSpeed(SpeedTable[size_t(qBound(0, tbSpeed->value(), kSpeedPositions - 1))]);
    Config->SetSound(cbSound->isChecked());
    Config->SetSoundVolume(tbSoundLevel->value());
    // Without a selected row the run file already in Config is kept.
    const int row = SelectedRow();
    if (!Rows.IsEmpty() && row >= 0)
        Config->SetRunFile(Rows[row].Path());
    Config->SetProportional(cbProportional->isChecked());
    Config->SetTransitionEffect(cbTransition->isChecked());
    Config->SetTransitionTime(txtTransTime->value());
    Config->SetAutoWallpaper(cbAutoWallpaper->isChecked());
    Config->SetMusic(cbMusic->isChecked());
    Config->SetSequential(!cbShuffle->isChecked());
    Config->SetDirectX(cbDirectX->isChecked());
    Config->SetImageQuality(cbImageQuality->currentIndex());
    SaveSelectedEffects();
    SaveMusicList();
}

// ---- settings page ----

void TfmScrConfig::rbChangeClick()
{
    // The duration and shuffle controls mean something for a playlist alone, so they are greyed
    // for a single image. Their values stay and are still saved.
    const bool playlist = rbPlaylist->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblSeconds), static_cast<QWidget *>(lblDuration),
                       static_cast<QWidget *>(txtDuration), static_cast<QWidget *>(cbShuffle)})
        w->setEnabled(playlist);
    EnableApply();
}

void TfmScrConfig::tbSpeedChange()
{
    // Turns the position into a percentage; the bound keeps the index inside SpeedTable. The
    // project takes the new speed in either case, the generator just while "Auto Preview" is
    // checked, so a running animation changes pace without being reloaded. PreviewProject must
    // exist before the slider can move.
    const int percent = SpeedTable[size_t(qBound(0, tbSpeed->value(), kSpeedPositions - 1))];
    PreviewProject->SetSpeed(percent);
    if (cbAutoPreview->isChecked())
        PreviewGenerator->SetSpeed(percent);
    EnableApply();
}

void TfmScrConfig::SpeedButton6Click()
{
    // Moving the slider runs tbSpeedChange through its signal. When it already stands at 10 no
    // signal comes, which is why "Apply" is enabled separately.
    tbSpeed->setValue(kSpeedReset);
    EnableApply();
}

void TfmScrConfig::cbSoundClick()
{
    // Restarts the small animation from the beginning, reloading the selected project. With no row
    // selected the -1 is turned away inside AnimatePreview.
    if (cbAutoPreview->isChecked() && !Rows.IsEmpty())
        AnimatePreview(true, SelectedRow());
    EnableApply();
}

void TfmScrConfig::EnableApply()
{
    btnApply->setEnabled(true);
}

void TfmScrConfig::cbDirectXClick()
{
    const bool direct = cbDirectX->isChecked();
    lblImageQuality->setEnabled(direct);
    cbImageQuality->setEnabled(direct);
    // DirectX goes with "Full Screen". cbStretchClick is called directly because no signal comes
    // if that button was already checked.
    if (direct) {
        rbFullScreen->setChecked(true);
        cbStretchClick();
    }
    // Has to come after the block above: cbStretchClick enables the aspect box whenever "Full
    // Screen" is checked, and this line must have the last word while DirectX is on.
    cbProportional->setEnabled(!direct);
    rbActualSize->setEnabled(!direct);
    EnableApply();
}

void TfmScrConfig::cbStretchClick()
{
    // Keeping the aspect ratio matters when the picture is scaled to the screen; at actual size
    // there is nothing to choose.
    cbProportional->setEnabled(rbFullScreen->isChecked());
    EnableApply();
}

void TfmScrConfig::tbSoundLevelChange()
{
    EnableApply();
}

void TfmScrConfig::txtDurationChange()
{
    EnableApply();
}

void TfmScrConfig::SpeedButton10Click()
{
    // The volume is taken from the slider rather than from Config, so the user hears the new level
    // before saving it. The test does not depend on "Enable Sound Effects".
    Effects().SetVolume(tbSoundLevel->value());
    // The folder and the relative path are joined as they are, so GetCommonDir has to end with a
    // separator.
    Effects().PlayTest(GetCommonDir() + QStringLiteral("Sounds/Bird1.wav"));
}

// Creates the players at the first call and returns the same object afterwards; the window owns
// it, so callers must not keep the reference beyond the window's life.
TSoundEffect &TfmScrConfig::Effects()
{
    if (!m_effects)
        m_effects = TfmScrSvr::MakeEffects();
    return *m_effects;
}

// ---- music page ----

void TfmScrConfig::LoadMusicList()
{
    QStringList files;
    Config->GetMusicList(files);
    // Clearing first makes a repeated load replace the rows instead of appending to them. The
    // table owns its items and deletes them here.
    lvMusic->setRowCount(0);
    for (const QString &file : files) {
        const int row = lvMusic->rowCount();
        lvMusic->insertRow(row);
        lvMusic->setItem(row, 0, new QTableWidgetItem(file));
    }
    cbMusicRandom->setChecked(Config->GetMusicRandom());
}

void TfmScrConfig::btnMusicAddClick()
{
    const QStringList files = kv::ui().openFileNames(this, QStringLiteral("Add"), QString(),
                                                     QStringLiteral("Music Files (*.mp3 *.mid *.wav *.wma)"));
    // Files are appended in the order returned, without a check for duplicates, so a file chosen
    // twice gets two rows. An empty answer adds nothing.
    for (const QString &file : files) {
        const int row = lvMusic->rowCount();
        lvMusic->insertRow(row);
        lvMusic->setItem(row, 0, new QTableWidgetItem(file));
    }
}

void TfmScrConfig::btnMusicRemoveClick()
{
    const QModelIndexList selected = lvMusic->selectionModel()->selectedRows();
    if (lvMusic->rowCount() == 0 || selected.isEmpty())
        return;
    const int row = selected.first().row();
    lvMusic->removeRow(row);
    // Keeps a selection so that "Remove" can be pressed repeatedly. Of three rows, removing row 0
    // selects the new row 0, and removing row 2 selects min(2, 1) = 1, the new last row.
    if (lvMusic->rowCount() > 0)
        lvMusic->selectRow(qMin(row, lvMusic->rowCount() - 1));
    lvMusic->setFocus();
}

QStringList TfmScrConfig::MusicRows() const
{
    QStringList rows;
    // A row without an item yields an empty string, so the result has as many entries as the table
    // has rows.
    for (int i = 0; i < lvMusic->rowCount(); ++i)
        rows << (lvMusic->item(i, 0) ? lvMusic->item(i, 0)->text() : QString());
    return rows;
}

void TfmScrConfig::SaveMusicList()
{
    Config->SetMusicList(MusicRows());
    Config->SetMusicRandom(cbMusicRandom->isChecked());
}

// ---- transition page ----

QStringList TfmScrConfig::SelectedEffectNames() const
{
    return m_picker.SelectedNames();
}

void TfmScrConfig::LoadSelectedEffects()
{
    m_picker.ShowEffects(Config->GetTransitionEffects());
}

void TfmScrConfig::SaveSelectedEffects()
{
    // An empty list writes nothing: the stored selection stays as it was.
    if (const std::optional<QString> text = m_picker.EffectsText())
        Config->SetTransitionEffects(*text);
}

void TfmScrConfig::SpeedButton5Click()
{
    m_picker.AddAll();
}

void TfmScrConfig::SpeedButton7Click()
{
    m_picker.AddSelected();
}

void TfmScrConfig::SpeedButton8Click()
{
    m_picker.RemoveSelected();
}

void TfmScrConfig::SpeedButton9Click()
{
    m_picker.RemoveAll();
}

void TfmScrConfig::lbTransitionEffectClick(int row)
{
    m_picker.AvailableClick(row);
}

void TfmScrConfig::lbSelectedTransClick()
{
    m_picker.SelectedClick();
}

void TfmScrConfig::tmrTransTimer()
{
    m_picker.TimerFired();
}

void TfmScrConfig::txtTransTimeChange()
{
    EnableApply();
}

void TfmScrConfig::PlayPreviewTransition(int effect, int durationMs)
{
    m_picker.Play(effect, durationMs);
}

// ---- preview panel ----

void TfmScrConfig::showPreview(const QImage &image)
{
    // The image is kept beside the label's pixmap so PreviewImage can return it unconverted.
    // QImage shares its data, so this copy is cheap.
    m_preview = image;
    imgPreview->setPixmap(QPixmap::fromImage(image));
}

bool TfmScrConfig::Animating() const
{
    // The timer is single shot, so this is false while tmrAnimTimer is drawing a frame and true
    // again once the next one is scheduled.
    return tmrAnim->isActive();
}

// Starts the small animation for a row, or stops it. A start loads the project, shrinks it, hands
// it to the generator and arms the timer; the first frame is drawn later from the event loop, not
// inside this call.
void TfmScrConfig::AnimatePreview(bool on, int row)
{
    if (!on) {
        tmrAnim->stop(); // the last frame stays
        return;
    }
    // Turned away before anything is stopped: with a row such as -1, an animation already running
    // goes on.
    if (row < 0 || row >= Rows.Count())
        return;
    tmrAnim->stop();
    // The generator has to let go of the project before loadEntryProject refills the same object,
    // otherwise it would refer to data being replaced.
    PreviewGenerator->SetProject(nullptr);
    // A failed load may have removed the entry from the list, so 'row' must not be used again
    // after it.
    if (!loadEntryProject(*PreviewProject, row)) {
        // As for the still picture: a damaged entry leaves the list; the animation
        // stays off.
        AutoPreviewOff();
        return;
    }
    // The preview is small: animating the full picture only to stretch every
    // frame down would cost as much as the show itself.
    ShrinkProjectForView(*PreviewProject, kConfigPreviewWidth, kConfigPreviewHeight);
    // Shrinking comes before this and before Prepare, so the generator is set up for the small
    // picture from the start.
    PreviewGenerator->SetProject(PreviewProject.get());
    // Switches off weather left from the previous project; it comes back below when this project's
    // Kind is above 0.
    PreviewGenerator->SetWeather(false);
    PreviewGenerator->Prepare();
    if (PreviewProject->Weather.Kind > 0)
        PreviewGenerator->SetWeather(true);
    LastPreviewTick = kv::clock().tickMs();
    tmrAnim->start(1);
}

void TfmScrConfig::tmrAnimTimer()
{
    // Returning without arming the timer ends the chain of frames; the next successful
    // AnimatePreview starts a new one.
    if (!PreviewGenerator->Project)
        return;
    PreviewGenerator->NextFrame();
    showPreview(PreviewGenerator->GetOutput().scaled(kConfigPreviewWidth, kConfigPreviewHeight, Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation));
    // The next frame is due 32 ms after the last one; the event loop waits meanwhile.
    const qint64 now = kv::clock().tickMs();
    // With the last tick at 1000 and the frame finished at 1012, the wait is 1000 + 32 - 1012 = 20
    // and the next due time becomes 1032. Finished at 1050, the wait is 0 and counting restarts
    // from 1050: lost time is not made up by a burst of frames.
    const qint64 wait = qMax<qint64>(0, LastPreviewTick + kPreviewFrameMs - now);
    LastPreviewTick = now + wait;
    tmrAnim->start(int(wait));
}

void TfmScrConfig::cbAutoPreviewClick()
{
    kv::guarded("TfmScrConfig.cbAutoPreviewClick", [&] {
        // An empty list has no row to load, so the timer is stopped whatever the box says.
        if (!Rows.IsEmpty())
            AnimatePreview(cbAutoPreview->isChecked(), SelectedRow());
        else
            tmrAnim->stop();
    });
}

void TfmScrConfig::AutoPreviewOff()
{
    if (cbAutoPreview->isChecked())
        cbAutoPreview->setChecked(false);
    // Stopped here as well, because a box that was already unchecked sends no signal.
    tmrAnim->stop();
}

void TfmScrConfig::SpeedButton3Click()
{
    kv::guarded("TfmScrConfig.SpeedButton3Click", [&] {
        // Brings Config up to date first, since the full-screen preview is given Config. These
        // values stay in memory afterwards even if the window is then closed without saving.
        SaveSettings();
        const int row = SelectedRow();
        if (Rows.IsEmpty() || row < 0)
            return;
        const bool animating = cbAutoPreview->isChecked();
        tmrAnim->stop();
        m_picker.Stop();
        // Held by path, as a copy, because rows can shift while the preview is open. If an entry
        // above row 4 is gone when it returns, the lookup below finds the same picture at row 3;
        // if the picture itself is gone, nothing is restarted.
        const QString path = Rows[row].Path();
        ShowScreenSaverPreview(path, Config.get(), SpeedTable[size_t(qBound(0, tbSpeed->value(), kSpeedPositions - 1))],
                               cbMusic->isChecked(), cbSound->isChecked(), rbFullScreen->isChecked(),
                               cbProportional->isChecked());
        const int now = Rows.IndexOfPath(path);
        if (now >= 0)
            AnimatePreview(animating, now);
    });
}

void TfmScrConfig::stopPreviews()
{
    // The check allows a call before the timer has been created.
    if (tmrAnim)
        tmrAnim->stop();
    m_picker.Stop();
}

void TfmScrConfig::done(int result)
{
    // Accepting, rejecting and closing a QDialog all end in done, so this one place stops both
    // previews before the window goes away.
    stopPreviews();
    QDialog::done(result);
}
