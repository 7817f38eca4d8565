/*
 * Runs the creator's screensaver settings page: four tabs of controls that LoadFromProject fills
 * from Project->Setting and SaveToProject writes back, so edits stay in the controls until a save.
 * The constructor builds every tab, and the first show draws the demo picture and loads the
 * project, which must be set by then to have any effect. Transition lists and demos are handed to
 * m_picker, whose frames come back through showDemoFrame. Music runs through one player created on
 * first use; Play opens the file in MediaFileName, and tmrPlay polls the player to move the
 * progress bar.
 */
#include "creator/workspace/FScrSetting.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "platform/media/MusicPlayer.h"
#include "platform/vcl/FileDropView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <limits>

// The factory is a replaceable static. music() calls it once per page, on the first Play, and
// dereferences the result at once, so a replacement must be installed before that and must not
// return null.
std::function<std::unique_ptr<kv::MusicDevice>()> TfmScrSetting::MakeMusicPlayer = [] {
    return std::make_unique<kv::MusicPlayer>();
};

namespace {

// The progress bar moves once a second, and a finished or stopped track is noticed at the next
// tick.
constexpr int kPlayTimerMs = 1000;
// The second column of ListMusic is hidden and holds each file's folder; AddMusicItem writes it,
// and MusicPaths and ListMusicSelectItem read it.
constexpr int kFolderColumn = 1;

QString caption()
{
    return kv::programTitle();
}

// The first demo picture: a sun setting over the sea.
QImage sunsetPicture()
{
    QImage img(kDemoWidth, kDemoHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 90);
    sky.setColorAt(0, QColor(40, 30, 90));
    sky.setColorAt(1, QColor(250, 150, 70));
    p.fillRect(0, 0, kDemoWidth, 90, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120));
    // The sun reaches from y 64 to y 108, below the horizon at 90. The sea is filled afterwards
    // and covers the lower part, so the two steps must stay in this order.
    p.drawEllipse(QPointF(120, 86), 22, 22);
    QLinearGradient sea(0, 90, 0, kDemoHeight);
    sea.setColorAt(0, QColor(30, 70, 120));
    sea.setColorAt(1, QColor(10, 25, 60));
    p.fillRect(0, 90, kDemoWidth, kDemoHeight - 90, sea);
    p.setPen(QPen(QColor(255, 210, 140), 1.5));
    // Six strokes of reflected light narrow towards the viewer: the first, at y 96, runs from x
    // 102 to 138, and the last, at y 131, from 112 to 128.
    for (int i = 0; i < 6; ++i) {
        const int y = 96 + i * 7;
        p.drawLine(QPointF(120 - 18 + i * 2, y), QPointF(120 + 18 - i * 2, y));
    }
    return img;
}

// The second demo picture: green hills under a blue sky.
QImage hillsPicture()
{
    QImage img(kDemoWidth, kDemoHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kDemoHeight);
    sky.setColorAt(0, QColor(70, 140, 220));
    sky.setColorAt(1, QColor(200, 230, 250));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(20, 18, 50, 18));
    p.drawEllipse(QRectF(42, 10, 40, 22));
    QPainterPath far;
    far.moveTo(0, 100);
    far.cubicTo(50, 60, 110, 70, kDemoWidth, 95);
    // The curve gives only the ridge. The two bottom corners turn it into an area that the brush
    // can fill, and the near hill is built in the same way.
    far.lineTo(kDemoWidth, kDemoHeight);
    far.lineTo(0, kDemoHeight);
    p.setBrush(QColor(70, 140, 60));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(0, 125);
    near.cubicTo(60, 100, 130, 135, kDemoWidth, 110);
    near.lineTo(kDemoWidth, kDemoHeight);
    near.lineTo(0, kDemoHeight);
    p.setBrush(QColor(40, 100, 35));
    // The near hill comes last because it overlaps the foot of the far one.
    p.drawPath(near);
    return img;
}

// The monitor of the "Preview" tab; its screen is where ImgPreview lies.
constexpr QRect kMonitorScreen(14, 12, kPreviewImageWidth, kPreviewImageHeight);

// Draws on a transparent ground, so the page shows around the monitor. The body, neck and base
// join at y 138 and y 152; moving one part means moving its neighbours.
QImage monitorPicture()
{
    QImage img(180, 170, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(4, 2, 172, 136), 6, 6);
    p.setBrush(QColor(20, 40, 90));
    // The rectangle begins one pixel left of and above the screen, so its outline there stays
    // visible when ImgPreview covers the screen itself.
    p.drawRect(kMonitorScreen.adjusted(-1, -1, 0, 0));
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(76, 138, 28, 14));
    p.drawRoundedRect(QRectF(46, 152, 88, 10), 4, 4);
    p.setBrush(QColor(60, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(160, 131), 2.5, 2.5);
    return img;
}

// The move buttons have only arrows as captions, so the hint is what tells the user their meaning.
// The parent owns the button.
QPushButton *button(const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    return b;
}


} // namespace

// Reads the list text that SaveToProject writes with JoinMusicFiles; the two formats have to stay
// in step.
QStringList MusicFilePaths(const QString &musicFile)
{
    return SplitMusicFiles(musicFile);
}

// Judges by the extension alone and ignores case: "Song.Mp3" gives ".MP3" and passes. The file is
// not opened, so a wrongly named one is noticed only when it is played.
bool IsMusicFileName(const QString &path)
{
    const QString ext = kv::extractFileExt(path).toUpper();
    return ext == QLatin1String(".MP3") || ext == QLatin1String(".WMA") || ext == QLatin1String(".WAV") ||
           ext == QLatin1String(".MID");
}

// The picker's callback draws into imgTransPreview, which does not exist until buildTransitionTab
// has run, so no demo may start before the tabs are built. The picker gets the same size as the
// two demo pictures and the preview label.
TfmScrSetting::TfmScrSetting(QWidget *parent)
    : QWidget(parent),
      m_picker("TfmScrSetting.tmrTransTimer", QSize(kDemoWidth, kDemoHeight),
                [this](const QImage &frame) { showDemoFrame(frame); })
{
    setObjectName(QStringLiteral("TfmScrSetting"));
    setWindowTitle(QStringLiteral("Screensaver Settings"));
    // As a child widget the page paints its own background only with this flag set; without it the
    // white chosen below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    imgTrans1 = sunsetPicture();
    imgTrans2 = hillsPicture();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    layout->addWidget(PageControl);
    // The pages are created without a parent; addTab takes them over. They must exist before the
    // build methods run, since those use them as parents for their controls.
    tsDefault = new QWidget;
    tsTransition = new QWidget;
    tsPreview = new QWidget;
    tsMusic = new QWidget;
    PageControl->addTab(tsDefault, QStringLiteral("  Default Settings "));
    PageControl->addTab(tsTransition, QStringLiteral("Transition Effects"));
    PageControl->addTab(tsPreview, QStringLiteral("  Preview "));
    PageControl->addTab(tsMusic, QStringLiteral("  Music "));
    buildDefaultTab();
    buildTransitionTab();
    buildPreviewTab();
    buildMusicTab();
}

TfmScrSetting::~TfmScrSetting()
{
    // No demo stage and no player may reach the controls while they go.
    m_picker.Stop();
    // The timer is a child object and is deleted only after the members of this class, so it is
    // stopped while m_music still exists.
    tmrPlay->stop();
    if (m_music) {
        // An exception leaving a destructor would end the program, so a failing close is swallowed
        // here.
        try {
            m_music->close();
        } catch (...) {
            // Closing a player that failed leaves nothing to undo.
        }
    }
}

// The order of the combo box entries is part of the project format: apart from the image size,
// SaveToProject stores the bare index. Inserting or reordering an entry would change the meaning
// of projects already saved.
void TfmScrSetting::buildDefaultTab()
{
    auto *grid = new QGridLayout(tsDefault);
    int row = 0;
    // Each call fills the current row and moves on. The check boxes below span both columns and
    // advance the same counter themselves, so the rows follow the order of the statements.
    const auto line = [&](const QString &label, QWidget *control) {
        grid->addWidget(new QLabel(label, tsDefault), row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    cbImageSize = new QComboBox(tsDefault);
    cbImageSize->addItems({QStringLiteral("Original Size"), QStringLiteral("Stretch-Full"),
                           QStringLiteral("Stretch-Keep Aspect Ratio")});
    line(QStringLiteral("Image Size"), cbImageSize);
    cbShowImageMode = new QComboBox(tsDefault);
    cbShowImageMode->addItems({QStringLiteral("All images - Random"), QStringLiteral("All images - Sequential"),
                               QStringLiteral("User's favorite (checked images) - Random"),
                               QStringLiteral("Single - Selected Image")});
    line(QStringLiteral("Show Images"), cbShowImageMode);
    txtDuration = new QSpinBox(tsDefault);
    // The spin box clamps what it is given: a project with a duration of 0 is shown as 1 and saved
    // back as 1.
    txtDuration->setRange(1, 32000);
    line(QStringLiteral("Image Interval (sec)"), txtDuration);
    cbMusicPlayMode = new QComboBox(tsDefault);
    cbMusicPlayMode->addItems({QStringLiteral("Random"), QStringLiteral("Sequential")});
    line(QStringLiteral("Play Music"), cbMusicPlayMode);
    cbSound = new QCheckBox(QStringLiteral("Enable Sound"), tsDefault);
    grid->addWidget(cbSound, row++, 0, 1, 2);
    cbMusic = new QCheckBox(QStringLiteral("Enable Music"), tsDefault);
    grid->addWidget(cbMusic, row++, 0, 1, 2);
    cbDirectX = new QCheckBox(QStringLiteral("Use DirectX"), tsDefault);
    grid->addWidget(cbDirectX, row++, 0, 1, 2);
    cbDirectXQuality = new QComboBox(tsDefault);
    cbDirectXQuality->addItems(
        {QStringLiteral("Hi Quality (Faster)"), QStringLiteral("Normal"), QStringLiteral("Low Quality (Slower)")});
    line(QStringLiteral("DirectX Image Quality"), cbDirectXQuality);
    // After eight rows, 0 to 7, row is 8. This empty row takes the spare height and the empty
    // column 2 the spare width, which keeps the controls together at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
}

void TfmScrSetting::buildTransitionTab()
{
    auto *page = new QVBoxLayout(tsTransition);
    auto *top = new QHBoxLayout;
    cbTransition = new QCheckBox(QStringLiteral("Enable Transition Effects"), tsTransition);
    txtTransTime = new QSpinBox(tsTransition);
    txtTransTime->setRange(0, 6000);
    txtTransTime->setSingleStep(100);
    txtTransTime->setGroupSeparatorShown(false);
    top->addWidget(cbTransition);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Transition Time"), tsTransition));
    top->addWidget(txtTransTime);
    page->addLayout(top);

    auto *lists = new QGridLayout;
    lbTransitionEffect = new QListWidget(tsTransition);
    lbTransitionEffect->setObjectName(QStringLiteral("lbTransitionEffect"));
    lbSelectedTrans = new QListWidget(tsTransition);
    lbSelectedTrans->setObjectName(QStringLiteral("lbSelectedTrans"));
    // The picker works directly on these three controls, so they have to be created first and must
    // outlive its last demo; the destructor stops it for that reason.
    m_picker.Bind(lbTransitionEffect, lbSelectedTrans, txtTransTime);
    btnAddAll = button(QStringLiteral(">>"), QStringLiteral("Add All"), tsTransition);
    btnAddSelected = button(QStringLiteral(">"), QStringLiteral("Add Selected"), tsTransition);
    btnRemoveSelected = button(QStringLiteral("<"), QStringLiteral("Remove Selected"), tsTransition);
    btnRemoveAll = button(QStringLiteral("<<"), QStringLiteral("Remove All"), tsTransition);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {btnAddAll, btnAddSelected, btnRemoveSelected, btnRemoveAll}) {
        b->setFixedWidth(32);
        moves->addWidget(b);
    }
    moves->addStretch();
    lists->addWidget(new QLabel(QStringLiteral("Available Effects"), tsTransition), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Selected Effects"), tsTransition), 0, 2);
    lists->addWidget(lbTransitionEffect, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(lbSelectedTrans, 1, 2);
    page->addLayout(lists, 1);

    auto *frame = new QWidget(tsTransition);
    // Four pixels more than the picture each way leave a dark border of two pixels on every side
    // of the label placed at 2, 2.
    frame->setFixedSize(kDemoWidth + 4, kDemoHeight + 4);
    frame->setAutoFillBackground(true);
    QPalette dark = frame->palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    frame->setPalette(dark);
    imgTransPreview = new QLabel(frame);
    imgTransPreview->setObjectName(QStringLiteral("imgTransPreview"));
    imgTransPreview->setGeometry(2, 2, kDemoWidth, kDemoHeight);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(frame);
    bottom->addStretch();
    page->addLayout(bottom);

    tmrTrans = m_picker.Timer();
    connect(btnAddAll, &QPushButton::clicked, this, [this] { AddAllClick(); });
    connect(btnAddSelected, &QPushButton::clicked, this, [this] { AddSelectedClick(); });
    connect(btnRemoveSelected, &QPushButton::clicked, this, [this] { RemoveSelectedClick(); });
    connect(btnRemoveAll, &QPushButton::clicked, this, [this] { RemoveAllClick(); });
    // The row is passed on because the picker needs to know which available effect was clicked;
    // the handler for the selected list takes no argument.
    connect(lbTransitionEffect, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        kv::guarded("TfmScrSetting.lbTransitionEffectClick", [&] { lbTransitionEffectClick(index.row()); });
    });
    connect(lbSelectedTrans, &QListWidget::clicked, this,
            [this] { kv::guarded("TfmScrSetting.lbSelectedTransClick", [this] { lbSelectedTransClick(); }); });
}

void TfmScrSetting::buildPreviewTab()
{
    auto *page = new QVBoxLayout(tsPreview);
    imgMonitor = new QLabel(tsPreview);
    imgMonitor->setObjectName(QStringLiteral("imgMonitor"));
    const QImage monitor = monitorPicture();
    imgMonitor->setPixmap(QPixmap::fromImage(monitor));
    // The label is held to the picture's exact size. If the layout could stretch it, the drawn
    // screen would shift and ImgPreview would no longer lie over it.
    imgMonitor->setFixedSize(monitor.size());
    // Being a child of the monitor label, the preview takes its position in the monitor picture's
    // own coordinates, so kMonitorScreen serves both for drawing and for placing it.
    ImgPreview = new QLabel(imgMonitor);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    ImgPreview->setGeometry(kMonitorScreen);
    // A picture of any size is stretched to the monitor's screen, without keeping its proportions.
    ImgPreview->setScaledContents(true);
    ImgPreview->hide();
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(imgMonitor);
    centre->addStretch();
    page->addLayout(centre);
    page->addWidget(new QLabel(QStringLiteral("Specify an image to be shown in the display properties window"),
                               tsPreview));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Image Filename"), tsPreview));
    txtPreviewImage = new QLineEdit(tsPreview);
    txtPreviewImage->setObjectName(QStringLiteral("txtPreviewImage"));
    fileRow->addWidget(txtPreviewImage, 1);
    btnBrowsePreview = new QPushButton(QStringLiteral("..."), tsPreview);
    btnBrowsePreview->setFixedWidth(32);
    fileRow->addWidget(btnBrowsePreview);
    page->addLayout(fileRow);
    page->addStretch();
    // textChanged also fires for setText, so a path loaded from the project or chosen with the
    // browse button reaches the same handler as typing.
    connect(txtPreviewImage, &QLineEdit::textChanged, this,
            [this] { kv::guarded("TfmScrSetting.txtPreviewImageChange", [this] { txtPreviewImageChange(); }); });
    connect(btnBrowsePreview, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnBrowsePreviewClick", [this] { btnBrowsePreviewClick(); }); });
}

void TfmScrSetting::buildMusicTab()
{
    auto *page = new QVBoxLayout(tsMusic);
    auto *bar = new QHBoxLayout;
    btnAddMusic = new QPushButton(QStringLiteral("Add"), tsMusic);
    btnRemoveMusic = new QPushButton(QStringLiteral("Remove"), tsMusic);
    btnClearMusic = new QPushButton(QStringLiteral("Clear"), tsMusic);
    btnPlay = new QPushButton(QStringLiteral("Play"), tsMusic);
    btnStop = new QPushButton(QStringLiteral("Stop"), tsMusic);
    for (QPushButton *b : {btnAddMusic, btnRemoveMusic, btnClearMusic})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnPlay);
    bar->addWidget(btnStop);
    page->addLayout(bar);
    ListMusic = new kv::TFileDropView<QTreeWidget>(tsMusic, "TfmScrSetting.ListMusicDrop",
                                                   [this](const QStringList &paths) { DropMusicFiles(paths); });
    ListMusic->setObjectName(QStringLiteral("ListMusic"));
    ListMusic->setColumnCount(2);
    ListMusic->setHeaderLabels({QStringLiteral("File Name"), QString()});
    ListMusic->setColumnHidden(kFolderColumn, true); // the folder travels with the row
    ListMusic->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListMusic->setRootIsDecorated(false);
    ListMusic->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListMusic->setSelectionMode(QAbstractItemView::SingleSelection);
    ListMusic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(ListMusic, 1);
    pbMusic = new QProgressBar(tsMusic);
    pbMusic->setTextVisible(false);
    pbMusic->setRange(0, 100);
    pbMusic->setValue(0);
    page->addWidget(pbMusic);

    // Created idle; btnPlayClick starts it, and tmrPlayTimer stops it once nothing is playing or
    // paused.
    tmrPlay = new QTimer(this);
    tmrPlay->setInterval(kPlayTimerMs);
    connect(tmrPlay, &QTimer::timeout, this,
            [this] { kv::guarded("TfmScrSetting.tmrPlayTimer", [this] { tmrPlayTimer(); }); });
    connect(btnAddMusic, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnAddMusicClick", [this] { btnAddMusicClick(); }); });
    connect(btnRemoveMusic, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnRemoveMusicClick", [this] { btnRemoveMusicClick(); }); });
    connect(btnClearMusic, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnClearMusicClick", [this] { btnClearMusicClick(); }); });
    connect(btnPlay, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnPlayClick", [this] { btnPlayClick(); }); });
    connect(btnStop, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmScrSetting.btnStopClick", [this] { btnStopClick(); }); });
    // A double click acts exactly like the Play button, so on the file that is already playing it
    // pauses.
    connect(ListMusic, &QTreeWidget::itemDoubleClicked, this,
            [this] { kv::guarded("TfmScrSetting.btnPlayClick", [this] { btnPlayClick(); }); });
    connect(ListMusic, &QTreeWidget::itemSelectionChanged, this,
            [this] { kv::guarded("TfmScrSetting.ListMusicSelectItem", [this] { ListMusicSelectItem(); }); });
}

// Only the first show loads the project. Later shows leave the controls alone, so edits not yet
// saved survive a change of page.
void TfmScrSetting::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        // Set before the call, so a FormShow that fails is not run again at every later show.
        m_shown = true;
        kv::guarded("TfmScrSetting.FormShow", [this] { FormShow(); });
    }
}

void TfmScrSetting::FormShow()
{
    // Gives the preview a picture to show before any transition demo has run.
    showDemoFrame(imgTrans1);
    LoadFromProject();
}

// ---- the project ----

void TfmScrSetting::LoadFromProject()
{
    // Without a project the controls keep what they hold.
    if (!Project)
        return;
    const TKVCSetting &s = Project->Setting;
    cbSound->setChecked(s.Sound);
    txtDuration->setValue(s.Duration);
    cbTransition->setChecked(s.Transition);
    txtTransTime->setValue(s.TransitionTime);
    ShowEffects();
    cbMusic->setChecked(s.Music);
    // Two flags become one index: no stretch gives 0, stretch alone 1, stretch with proportional
    // 2. Proportional without stretch is shown as 0, and the next save clears it.
    cbImageSize->setCurrentIndex(!s.Stretch ? 0 : s.Proportional ? 2 : 1);
    cbShowImageMode->setCurrentIndex(s.ShowImageMode);
    cbDirectX->setChecked(s.DirectX);
    cbDirectXQuality->setCurrentIndex(s.DirectXQuality);
    // Cleared first, because a second load would otherwise append the project's files to those
    // already listed.
    ListMusic->clear();
    for (const QString &path : MusicFilePaths(s.MusicFile))
        AddMusicItem(path);
    cbMusicPlayMode->setCurrentIndex(s.MusicMode);
    // When the text differs from the present one, this also loads the picture, through
    // txtPreviewImageChange.
    txtPreviewImage->setText(s.PreviewFile);
}

// Overwrites the settings with whatever the controls hold, so LoadFromProject has to run first; on
// a page never loaded, for instance, the duration would be stored as the spin box's minimum, 1.
void TfmScrSetting::SaveToProject()
{
    if (!Project)
        return;
    TKVCSetting &s = Project->Setting;
    s.Sound = cbSound->isChecked();
    s.Duration = txtDuration->value();
    s.Transition = cbTransition->isChecked();
    s.TransitionTime = txtTransTime->value();
    StoreEffects();
    s.Music = cbMusic->isChecked();
    // Index 2 sets both flags, index 1 only Stretch, and index 0 neither, which is the inverse of
    // the choice in LoadFromProject.
    s.Stretch = cbImageSize->currentIndex() > 0;
    s.Proportional = cbImageSize->currentIndex() == 2;
    s.ShowImageMode = cbShowImageMode->currentIndex();
    s.DirectX = cbDirectX->isChecked();
    s.DirectXQuality = cbDirectXQuality->currentIndex();
    s.MusicFile = JoinMusicFiles(MusicPaths());
    s.MusicMode = cbMusicPlayMode->currentIndex();
    // The text is stored as typed, even when no picture could be loaded from it.
    s.PreviewFile = txtPreviewImage->text();
}

// ---- transition effects ----

QStringList TfmScrSetting::SelectedEffectNames() const
{
    return m_picker.SelectedNames();
}

// Without a project the picker is still refreshed, from an empty text.
void TfmScrSetting::ShowEffects()
{
    m_picker.ShowEffects(Project ? Project->Setting.TransitionEffects : QString());
}

void TfmScrSetting::StoreEffects()
{
    if (!Project)
        return;
    // The picker may have no text to give; the project then keeps the effects it had.
    if (const std::optional<QString> text = m_picker.EffectsText())
        Project->Setting.TransitionEffects = *text;
}

// This and the following handlers only forward to the picker. The page keeps no second record of
// the chosen effects, so the lists and the saved text cannot drift apart.
void TfmScrSetting::AddAllClick()
{
    m_picker.AddAll();
}

void TfmScrSetting::AddSelectedClick()
{
    m_picker.AddSelected();
}

void TfmScrSetting::RemoveSelectedClick()
{
    m_picker.RemoveSelected();
}

void TfmScrSetting::RemoveAllClick()
{
    m_picker.RemoveAll();
}

void TfmScrSetting::lbTransitionEffectClick(int row)
{
    m_picker.AvailableClick(row);
}

void TfmScrSetting::lbSelectedTransClick()
{
    m_picker.SelectedClick();
}

void TfmScrSetting::tmrTransTimer()
{
    m_picker.TimerFired();
}

void TfmScrSetting::PlayTransitionDemo(int effect, int timeMs)
{
    m_picker.Play(effect, timeMs);
}

bool TfmScrSetting::DemoRunning() const
{
    return m_picker.Busy();
}

bool TfmScrSetting::DemoStopRequested() const
{
    return m_picker.StopRequested();
}

// The single way to the demo label. The image is kept beside it, so m_demoImage matches what was
// last shown.
void TfmScrSetting::showDemoFrame(const QImage &frame)
{
    m_demoImage = frame;
    imgTransPreview->setPixmap(QPixmap::fromImage(frame));
}

// ---- music ----

void TfmScrSetting::AddMusicItem(const QString &path)
{
    // Giving the tree as parent appends the row and makes the tree its owner. Duplicates are not
    // looked for, so the same file can be listed more than once.
    auto *item = new QTreeWidgetItem(ListMusic);
    item->setText(0, kv::extractFileName(path));
    // The folder keeps its closing separator: "C:\Music\a.mp3" is split into "a.mp3" and
    // "C:\Music\". MusicPaths and ListMusicSelectItem rely on this, as they join the parts without
    // adding one.
    item->setText(kFolderColumn, kv::extractFilePath(path));
}

// Rebuilds the full paths in the order of the rows, which is the order SaveToProject stores.
QStringList TfmScrSetting::MusicPaths() const
{
    QStringList paths;
    for (int i = 0; i < ListMusic->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListMusic->topLevelItem(i);
        paths << item->text(kFolderColumn) + item->text(0);
    }
    return paths;
}

void TfmScrSetting::btnAddMusicClick()
{
    const QStringList files = kv::ui().openFileNames(this, QStringLiteral("Open"), QString(),
                                                     QStringLiteral("Music Files (*.mid *.wav *.wma *.mp3)"));
    for (const QString &file : files)
        AddMusicItem(file);
    // The last row becomes current, so the newest addition is in view.
    if (const int n = ListMusic->topLevelItemCount(); n > 0)
        ListMusic->setCurrentItem(ListMusic->topLevelItem(n - 1));
}

void TfmScrSetting::btnRemoveMusicClick()
{
    const QList<QTreeWidgetItem *> selected = ListMusic->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = ListMusic->indexOfTopLevelItem(selected.first());
    // Taking the item out ends the tree's ownership, so it has to be deleted here. The row number
    // was read before, while the item was still in the list.
    delete ListMusic->takeTopLevelItem(row);
    const int n = ListMusic->topLevelItemCount();
    if (n == 0) {
        ListMusic->clearSelection();
        ListMusic->setCurrentItem(nullptr);
        return;
    }
    // The row that moved up into the gap becomes current, or the new last row when the end was
    // removed. With three rows, removing row 1 or row 2 leaves n at 2 and selects row 1 in both
    // cases.
    ListMusic->setCurrentItem(ListMusic->topLevelItem(qMin(row, n - 1)));
}

void TfmScrSetting::btnClearMusicClick()
{
    ListMusic->clear();
}

// A drop can bring any kind of file, as no dialog filter stands before it; names without a music
// extension are passed over silently.
void TfmScrSetting::DropMusicFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        if (IsMusicFileName(path))
            AddMusicItem(path);
}

void TfmScrSetting::ListMusicSelectItem()
{
    // There is no current item when the list is empty, hence the check before the path is put
    // together.
    const QTreeWidgetItem *item = ListMusic->currentItem();
    if (item)
        MediaFileName = item->text(kFolderColumn) + item->text(0);
}

// Creates the player on first need. Only btnPlayClick calls this; the Stop button, the timer and
// the destructor test m_music instead, so that none of them creates a player just to find it idle.
kv::MusicDevice &TfmScrSetting::music()
{
    if (!m_music)
        m_music = MakeMusicPlayer();
    return *m_music;
}

// One button for three actions: pause, resume, or start from the beginning. The first two apply
// only when the selected file is the one the player has open; selecting another file and pressing
// Play switches to it.
void TfmScrSetting::btnPlayClick()
{
    if (MediaFileName.isEmpty())
        return;
    kv::MusicDevice &device = music();
    // The same file in any other state, such as one that has finished, falls through and is opened
    // afresh.
    if (device.fileName() == MediaFileName) {
        // The file open now: Play pauses it, and goes on after a pause.
        if (device.mode() == kv::MusicMode::Playing) {
            device.pause();
            return;
        }
        if (device.mode() == kv::MusicMode::Paused) {
            device.resume();
            tmrPlay->start();
            return;
        }
    }
    // The player holds one file at a time, so the old one is closed before the next is opened.
    if (device.mode() != kv::MusicMode::NotOpen)
        device.close();
    // If opening throws, nothing below runs, and the click handler's guard deals with the error.
    device.open(MediaFileName); // a file that does not play is reported; the list stays
    // The length is brought into the range of an int. The lower limit is 1 because a progress bar
    // with a range of 0 to 0 shows a busy indicator instead of a value.
    pbMusic->setMaximum(int(qBound<qint64>(1, device.length(), qint64(std::numeric_limits<int>::max()))));
    pbMusic->setValue(0);
    // Ticks arrive through the event loop, the first a second from now, by which time play() below
    // has been called.
    tmrPlay->start();
    device.play();
}

// The bar is reset even when no player exists. The timer is not stopped here: its next tick finds
// nothing playing or paused and ends it.
void TfmScrSetting::btnStopClick()
{
    pbMusic->setValue(0);
    if (!m_music)
        return;
    const kv::MusicMode mode = m_music->mode();
    if (mode == kv::MusicMode::Playing || mode == kv::MusicMode::Paused) {
        m_music->stop();
        m_music->close();
    }
}

void TfmScrSetting::tmrPlayTimer()
{
    // A page that has never played anything counts as having no open file.
    const kv::MusicMode mode = m_music ? m_music->mode() : kv::MusicMode::NotOpen;
    if (mode == kv::MusicMode::Playing) {
        // QProgressBar ignores values outside its range, so the position is clamped: with a
        // maximum of 5000, a position of 5012 shows a full bar instead of leaving the previous
        // value.
        pbMusic->setValue(int(qBound<qint64>(0, m_music->position(), qint64(pbMusic->maximum()))));
        return;
    }
    if (mode == kv::MusicMode::Paused)
        return; // the bar keeps the paused position until the track goes on or stops
    // Reached when the track has ended or was stopped; the bar goes back to empty and polling ends
    // until the next Play.
    pbMusic->setValue(0);
    tmrPlay->stop();
}

// ---- preview picture ----

void TfmScrSetting::btnBrowsePreviewClick()
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), QString(),
                                               QStringLiteral("All (*.gif *.jpg *.jpeg *.bmp)"));
    // An empty answer leaves the present path and picture as they are. Otherwise setting the text
    // is enough, since its change signal loads the picture.
    if (!path.isEmpty())
        txtPreviewImage->setText(path);
}

void TfmScrSetting::txtPreviewImageChange()
{
    const QString path = txtPreviewImage->text();
    if (path.isEmpty()) {
        ImgPreview->hide();
        return;
    }
    // The handler runs at every keystroke, so a path still being typed is passed over without a
    // message, and the picture shown before stays until the text names a file or is empty.
    if (!QFileInfo(path).isFile())
        return;
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        // The old picture is dropped before the message appears, so it does not stand beside a
        // path it does not belong to.
        ImgPreview->clear();
        ImgPreview->hide();
        // The reader is kept as a named object because its error text is needed after the read has
        // failed.
        kv::ui().message(this, QStringLiteral("Cannot load the picture '%1'.\r\n%2").arg(path, reader.errorString()),
                         caption(), kv::MsgKind::Error);
        return;
    }
    ImgPreview->setPixmap(QPixmap::fromImage(picture));
    ImgPreview->show();
}
