/*
 * Runs the studio's main window: it builds the menus, toolbar, left panel and welcome panel, and
 * turns their commands into work on one project held by the window. The worksheet and the
 * generator both point at that project, and ShowProject connects them again whenever another
 * project is loaded or made. Edits reach the window through worksheet callbacks, which set
 * Modified; that flag decides whether replacing the project or closing the window asks about
 * saving first. Auto View is a timer that makes one generator frame per tick and redraws the
 * worksheet. Commands run inside a guard, so an exception is reported and does not reach Qt's
 * event loop.
 */
#include "studio/FStudio.h"

#include "engine/uConfig.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "player/uAbout.h"
#include "studio/FKVScrDownload.h"
#include "studio/uProjectDialogs.h"
#include "studio/FCreateAVI.h"
#include "studio/FCreateGIF.h"
#include "studio/FEffectsPanel.h"
#include "studio/uRecentFiles.h"
#include "studio/uStudioPreview.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Sylvarn Studio");
const QString kProjectFilter = QStringLiteral("Sylvarn Project Files (*.kvp);;All Files (*)");
const QString kSaveAsFilter =
    QStringLiteral("Sylvarn Project Files (*.kvp);;Screen Saver Files (*.scr);;All Files (*)");
const QString kScrFilter = QStringLiteral(
    "Screen Saver Files (*.scr);;Executable Files (*.exe);;Sylvarn Project Files (*.kvp);;All Files (*)");
const QString kExeFilter = QStringLiteral(
    "Executable Files (*.exe);;Screen Saver Files (*.scr);;Sylvarn Project Files (*.kvp);;All Files (*)");

// The result keeps its dot, so "lake.kvp" gives ".KVP". Comparisons must be written in capitals
// with the dot.
QString upperExt(const QString &path)
{
    return kv::extractFileExt(path).toUpper();
}

// The number is read as 0xRRGGBB; fromRgb ignores any alpha bits.
QImage areaSwatch(uint32_t rgb)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(rgb));
    return img;
}

// Runs a command's body, reporting anything it throws.
template <typename F>
void run(const char *where, F &&body)
{
    // The guard's result is dropped here. Code that must know whether the body failed calls
    // kv::guarded itself, as AutoViewStep does.
    kv::guarded(where, std::forward<F>(body));
}

} // namespace

// ---------------------------------------------------------------------------
// Small controls

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // The mouse must be let go over the link to count as a click, so a press can still be called
    // off by dragging away.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}

// From the first call on, the label keeps the full text apart from the shown one and shortens it
// again on every resize. Calling setText afterwards would be undone by the next resize.
void TLinkLabel::SetElidedText(const QString &text)
{
    m_elides = true;
    m_fullText = text;
    elide();
}

void TLinkLabel::elide()
{
    // The shortening starts from the full text, not from text(), because text() may already have
    // lost characters that a wider label has room for. Margins can make the room negative, hence
    // the lower bound of 0.
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, room)));
}

void TLinkLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    if (m_elides)
        elide();
}

TNavigatorImage::TNavigatorImage(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TNavigatorImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!Picture.isNull())
        p.drawImage(rect(), Picture);
    if (!Area.isEmpty()) {
        p.setPen(QPen(QColor(128, 128, 0), 2));
        // The pen is two pixels wide and straddles the line it draws. Pulling the rectangle in by
        // one pixel on each side keeps the whole outline within Area.
        p.setBrush(Qt::NoBrush);
        p.drawRect(Area.adjusted(1, 1, -1, -1));
    }
}

// The widget only passes mouse events on; what a press, move or release means is set by
// buildLeftPanel through these handlers. One that is not set is skipped.
void TNavigatorImage::mousePressEvent(QMouseEvent *e)
{
    if (OnPress)
        OnPress(e);
}

void TNavigatorImage::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMove)
        OnMove(e);
}

void TNavigatorImage::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnRelease)
        OnRelease(e);
}

// ---------------------------------------------------------------------------
// Construction

TfmStudio::TfmStudio(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmStudio"));
    setWindowTitle(kCaption);
    setAcceptDrops(true);
    HelpPagePath = QCoreApplication::applicationDirPath() + QStringLiteral("/SylvarnStudio.html");
    // The folder name is appended directly, so GetCommonDir must return a path that ends in a
    // separator. The sample project paths rely on the same.
    DialogFolder = GetCommonDir() + QStringLiteral("Files");

    // The central area: the left panel beside the worksheet.
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pnlLeft = new QWidget(central);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(160);
    Worksheet = new TfmWorksheet(central);
    row->addWidget(pnlLeft);
    row->addWidget(Worksheet, 1);
    setCentralWidget(central);

    lblStatus = new QLabel(kCaption, this);
    lblStatus->setFixedWidth(170);
    statusBar()->addWidget(lblStatus);

    // Order matters from here: EnableProjectCommands and UpdateUndoRedo below use the menu and
    // toolbar actions without a null check, and FillRecentFiles uses the recent menu as well as
    // the welcome panel's parts.
    buildMenus();
    buildToolbar();
    // The left panel's controls are made when a project is first shown.
    buildWelcome();
    // The welcome panel is a child of the window, not of the central widget, so no layout moves
    // it. Watching the central widget lets eventFilter centre it again.
    central->installEventFilter(this);

    pnlPenPreview = new QLabel(Worksheet);
    pnlPenPreview->setObjectName(QStringLiteral("pnlPenPreview"));
    pnlPenPreview->setFixedSize(120, 120);
    pnlPenPreview->hide();
    // Single shot: each new pen size restarts the two seconds, so the preview goes away two
    // seconds after the last change.
    tmrPenPreview.setSingleShot(true);
    tmrPenPreview.setInterval(2000);
    connect(&tmrPenPreview, &QTimer::timeout, pnlPenPreview, &QWidget::hide);

    // FormCreate
    Zoom = 100;
    pnlLeft->hide();

    // FormShow
    Modified = false;
    Worksheet->OnScrolled = [this] { UpdateNavigatorRect(); };
    Worksheet->OnMaskChanged = [this] { MaskChanged(); };
    Worksheet->OnErased = [this] { MaskErased(); };
    EnableProjectCommands(false);
    UpdateUndoRedo();
    // 24 is the pen slider's starting value of 12 doubled, as btnPenClick does it. The slider does
    // not exist yet, so the number is written out; change both together.
    Worksheet->SetTool(TfmWorksheet::ToolPen, 24);
    for (TWaveParam &w : Project.WaveParams)
        TWaveSettingManager::SetDefaults(w);
    // A precise timer keeps the frames evenly spaced; Qt's default coarse timer may be off by
    // about five percent of the interval.
    tmrAutoView.setTimerType(Qt::PreciseTimer);
    tmrAutoView.setInterval(kAutoViewFrameMs);
    connect(&tmrAutoView, &QTimer::timeout, this, [this] { AutoViewStep(); });

    // A first argument naming an existing project file opens it.
    if (!arguments.isEmpty()) {
        // Only the first argument is looked at, and anything but an existing .kvp file is passed
        // over without a message. The project is not added to the recent list.
        const QString path = arguments.first();
        if (QFileInfo(path).isFile() && upperExt(path) == QLatin1String(".KVP"))
            run("Open", [&] { OpenProjectFile(path, false); });
    }
    FillRecentFiles();
}

TfmStudio::~TfmStudio()
{
    tmrAutoView.stop();
    // The worksheet and the generator point into the project; let go first.
    Worksheet->DetachProject();
    Generator.SetProject(nullptr);
}

// Makes a menu item whose slot runs inside the guard, with the item's text as the name for error
// reports. An empty key leaves the item without a shortcut. A null slot leaves it unconnected, for
// callers such as the full screen preview items that need to pass a number.
QAction *TfmStudio::command(QMenu *menu, const QString &text, const QKeySequence &key, void (TfmStudio::*slot)())
{
    QAction *a = menu->addAction(text);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot, text] { run(qPrintable(text), [&] { (this->*slot)(); }); });
    return a;
}

void TfmStudio::buildMenus()
{
    QMenuBar *bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    New1 = command(mnuFile, QStringLiteral("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N), &TfmStudio::New1Click);
    Open1 = command(mnuFile, QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), &TfmStudio::Open1Click);
    mnuRecent = mnuFile->addMenu(QStringLiteral("Open Recent"));
    mnuFile->addSeparator();
    Save1 = mnuFile->addAction(QStringLiteral("&Save"));
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Save1Click returns a bool, so it does not fit command(), which takes void methods. It also
    // has its own guard and needs no second one.
    connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
    SaveAs1 = command(mnuFile, QStringLiteral("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                      &TfmStudio::SaveAsClick);
    Close1 = command(mnuFile, QStringLiteral("&Close"), {}, &TfmStudio::Close1Click);
    mnuFile->addSeparator();
    Properties1 = command(mnuFile, QStringLiteral("&Properties..."), {}, &TfmStudio::Properties1Click);
    mnuFile->addSeparator();
    Exit1 = mnuFile->addAction(QStringLiteral("E&xit"));
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    Undo1 = command(mnuEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), &TfmStudio::Undo1Click);
    Redo1 = command(mnuEdit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                    &TfmStudio::Redo1Click);
    mnuEdit->addSeparator();
    // An action group is exclusive by default, so checking one mask item unchecks the others.
    auto *maskGroup = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        SelectMask[size_t(i)] = mnuEdit->addAction(QStringLiteral("Select Water Mask %1").arg(i + 1));
        SelectMask[size_t(i)]->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)));
        SelectMask[size_t(i)]->setCheckable(true);
        SelectMask[size_t(i)]->setActionGroup(maskGroup);
        // The loop counts masks from 0, but btnMaskClick takes a tag from 1 to 4: the first item,
        // Ctrl+1, sends 1.
        connect(SelectMask[size_t(i)], &QAction::triggered, this, [this, i] { btnMaskClick(i + 1); });
    }
    SelectMask[0]->setChecked(true);
    mnuEdit->addSeparator();
    auto *toolGroup = new QActionGroup(this);
    SelectPenTool = command(mnuEdit, QStringLiteral("Select Pen Tool"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                            &TfmStudio::btnPenClick);
    SelectFillTool = command(mnuEdit, QStringLiteral("Select Fill Tool"), QKeySequence(Qt::CTRL | Qt::Key_W),
                             &TfmStudio::btnFillClick);
    for (QAction *a : {SelectPenTool, SelectFillTool}) {
        a->setCheckable(true);
        a->setActionGroup(toolGroup);
    }
    SelectPenTool->setChecked(true);
    mnuEdit->addSeparator();
    ClearAll1 = command(mnuEdit, QStringLiteral("&Clear Mask"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                        &TfmStudio::ClearAll1Click);

    mnuView = bar->addMenu(QStringLiteral("&View"));
    ZoomIn1 = command(mnuView, QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Equal), &TfmStudio::ZoomIn1Click);
    // setShortcuts replaces the key given to command(), so Ctrl+= has to be listed again beside
    // Ctrl+Plus.
    ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    ZoomOut1 = command(mnuView, QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                       &TfmStudio::ZoomOut1Click);
    ActualSize1 = command(mnuView, QStringLiteral("Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0),
                          &TfmStudio::ActualSize1Click);
    mnuView->addSeparator();
    AutoPreview1 = mnuView->addAction(QStringLiteral("Auto Preview"));
    AutoPreview1->setShortcut(QKeySequence(Qt::Key_F9));
    AutoPreview1->setCheckable(true);
    connect(AutoPreview1, &QAction::triggered, this, [this] { run("Auto Preview", [this] { TBXItem7Click(); }); });
    mnuFullPreview = mnuView->addMenu(QStringLiteral("Full Screen Preview"));
    const QStringList modes = {QStringLiteral("Stretch - Full Screen"), QStringLiteral("Stretch - Keep Aspect Ratio"),
                               QStringLiteral("Original Size")};
    for (int i = 0; i < 3; ++i) {
        // The keys follow each other: F4, F5 and F6 for modes 1, 2 and 3. The order of the texts
        // must match the numbers PreviewModeFlags takes.
        FullPreviewModes[size_t(i)] = command(mnuFullPreview, modes[i], QKeySequence(Qt::Key_F4 + i), nullptr);
        FullPreviewModes[size_t(i)]->setData(i + 1); // the item's Tag
        connect(FullPreviewModes[size_t(i)], &QAction::triggered, this,
                [this, i] { run("Preview", [this, i] { TBXItem8Click(i + 1); }); });
    }
    mnuView->addSeparator();
    InvertMaskColor1 = command(mnuView, QStringLiteral("&Invert Mask Color"), QKeySequence(Qt::CTRL | Qt::Key_I),
                               &TfmStudio::InvertMaskColor1Click);
    InvertMaskColor1->setCheckable(true);
    // The navigator's zoom buttons show the actions' icon texts; the menu keeps the
    // full texts.
    ZoomOut1->setIconText(QStringLiteral("-"));
    ActualSize1->setIconText(QStringLiteral("1:1"));
    ZoomIn1->setIconText(QStringLiteral("+"));

    mnuBuild = bar->addMenu(QStringLiteral("&Build"));
    BuildScr1 = command(mnuBuild, QStringLiteral("Screensaver (.scr) ..."), {}, &TfmStudio::btnSCRClick);
    BuildExe1 = command(mnuBuild, QStringLiteral("Executable File (.exe) ..."), {}, &TfmStudio::btnExeClick);
    BuildVideo1 = command(mnuBuild, QStringLiteral("Video (.avi) ..."), {}, &TfmStudio::btnAVIClick);
    BuildGif1 = command(mnuBuild, QStringLiteral("Animated GIF (.gif) ..."), {}, &TfmStudio::CreateAnimatedGIF1Click);

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    HelpContents1 = command(mnuHelp, QStringLiteral("&Help Contents"), QKeySequence(Qt::Key_F1),
                            &TfmStudio::HelpContents1Click);
    ShareWithFriends1 = command(mnuHelp, QStringLiteral("Share Sylvarn Studio with Friends"), {},
                                &TfmStudio::ShareWithFriends1Click);
    HomePage1 = command(mnuHelp, HomePageUrl().host(), {}, &TfmStudio::HomePage1Click);
    mnuHelp->addSeparator();
    About1 = command(mnuHelp, QStringLiteral("&About..."), {}, &TfmStudio::About1Click);

    mnuKelvara = bar->addMenu(QStringLiteral("&Kelvara Screensaver"));
    Catalog1 = command(mnuKelvara, QStringLiteral("Kelvara Screensaver Settings..."), {}, &TfmStudio::Catalog1Click);
    AddtoCatalog1 = command(mnuKelvara, QStringLiteral("Add Current Project to Kelvara Screensaver Playlist"), {},
                            &TfmStudio::AddtoCatalog1Click);
}

void TfmStudio::buildToolbar()
{
    QToolBar *tb = addToolBar(QStringLiteral("Toolbar"));
    tb->setObjectName(QStringLiteral("tbMain"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Toolbar counterpart of command(): it adds a button that runs the slot inside the guard. The
    // button is widened to at least 55 pixels so that short and long captions look alike.
    auto add = [&](const QString &text, QStyle::StandardPixmap icon, auto slot) {
        QAction *a = tb->addAction(style()->standardIcon(icon), text);
        connect(a, &QAction::triggered, this, [this, slot, text] { run(qPrintable(text), [&] { (this->*slot)(); }); });
        if (QWidget *w = tb->widgetForAction(a))
            w->setMinimumWidth(55);
        return a;
    };
    tbNew = add(QStringLiteral("New"), QStyle::SP_FileIcon, &TfmStudio::New1Click);
    tbOpen = add(QStringLiteral("Open"), QStyle::SP_DialogOpenButton, &TfmStudio::Open1Click);
    tbSave = tb->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
    connect(tbSave, &QAction::triggered, this, [this] { Save1Click(); });
    tb->addSeparator();
    tbUndo = add(QStringLiteral("Undo"), QStyle::SP_ArrowBack, &TfmStudio::Undo1Click);
    tbRedo = add(QStringLiteral("Redo"), QStyle::SP_ArrowForward, &TfmStudio::Redo1Click);
    tb->addSeparator();
    tbBuildScr = add(QStringLiteral("Build Scr"), QStyle::SP_ComputerIcon, &TfmStudio::btnSCRClick);
    tbBuildExe = add(QStringLiteral("Build Exe"), QStyle::SP_DriveHDIcon, &TfmStudio::btnExeClick);
    tbBuildVideo = add(QStringLiteral("Build Video"), QStyle::SP_MediaPlay, &TfmStudio::btnAVIClick);
    tbBuildGif = add(QStringLiteral("Build Gif"), QStyle::SP_FileDialogContentsView, &TfmStudio::CreateAnimatedGIF1Click);
    tb->addSeparator();

    // A tool button of its own, because it needs both a click and a drop-down list. It is not an
    // action, so EnableProjectCommands has to switch it separately.
    tbPreview = new QToolButton(tb);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    tbPreview->setText(QStringLiteral("Preview"));
    tbPreview->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    tbPreview->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbPreview->setPopupMode(QToolButton::MenuButtonPopup);
    tbPreview->setMinimumWidth(55);
    auto *previewMenu = new QMenu(tbPreview);
    auto *previewGroup = new QActionGroup(this);
    const QStringList modes = {QStringLiteral("Stretch - Full Screen"), QStringLiteral("Stretch - Keep Aspect Ratio"),
                               QStringLiteral("Original Size")};
    // These items are not connected to anything. Choosing one only moves the check mark, which
    // FullPreview1Click reads when the button is clicked, so their order must stay that of modes 1
    // to 3.
    for (int i = 0; i < 3; ++i) {
        PreviewModes[size_t(i)] = previewMenu->addAction(modes[i]);
        PreviewModes[size_t(i)]->setCheckable(true);
        PreviewModes[size_t(i)]->setActionGroup(previewGroup);
    }
    PreviewModes[0]->setChecked(true);
    tbPreview->setMenu(previewMenu);
    connect(tbPreview, &QToolButton::clicked, this, [this] { run("Preview", [this] { FullPreview1Click(); }); });
    tb->addWidget(tbPreview);

    tbAuto = tb->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Auto View"));
    tbAuto->setCheckable(true);
    connect(tbAuto, &QAction::triggered, this, [this] { run("Auto View", [this] { cbPreviewClick(); }); });
}

// Builds the left panel once, on first need; a non-null Effects marks it as built. Methods that
// touch the panel's buttons, slider or navigator call this first, since those pointers are null
// until then.
void TfmStudio::EnsureLeftPanel()
{
    if (Effects)
        return;
    buildLeftPanel();
    Effects->FillPresetMenus();
    Effects->tabEffectTabSelected(0);
}

void TfmStudio::buildLeftPanel()
{
    auto *col = new QVBoxLayout(pnlLeft);
    col->setContentsMargins(2, 2, 2, 2);

    auto *tools = new QGroupBox(QStringLiteral("Drawing Tool"), pnlLeft);
    auto *toolsRow = new QVBoxLayout(tools);
    auto *buttons = new QHBoxLayout;
    btnPen = new QToolButton(tools);
    btnPen->setObjectName(QStringLiteral("btnPen"));
    btnPen->setText(QStringLiteral("Pen"));
    btnPen->setToolTip(QStringLiteral("Select Pen Tool\r\n- Left Button : Draw\r\n- Right Button : Erase"));
    btnFill = new QToolButton(tools);
    btnFill->setObjectName(QStringLiteral("btnFill"));
    btnFill->setText(QStringLiteral("Fill"));
    btnFill->setToolTip(QStringLiteral("Select Fill Tool\r\n- Left Button : Fill\r\n- Right Button : Erase"));
    auto *toolButtons = new QButtonGroup(this);
    for (QToolButton *b : {btnPen, btnFill}) {
        b->setCheckable(true);
        b->setAutoRaise(true);
        toolButtons->addButton(b);
        buttons->addWidget(b);
    }
    btnPen->setChecked(true);
    connect(btnPen, &QToolButton::clicked, this, [this] { run("Pen", [this] { btnPenClick(); }); });
    connect(btnFill, &QToolButton::clicked, this, [this] { run("Fill", [this] { btnFillClick(); }); });
    toolsRow->addLayout(buttons);
    tbPenSize = new QSlider(Qt::Horizontal, tools);
    tbPenSize->setObjectName(QStringLiteral("tbPenSize"));
    tbPenSize->setRange(1, 24);
    // Set before the signal is connected, so building the panel does not pop up the pen size
    // preview.
    tbPenSize->setValue(12);
    connect(tbPenSize, &QSlider::valueChanged, this,
            [this](int v) { run("Pen size", [this, v] { tbPenSize1Change(v); }); });
    toolsRow->addWidget(tbPenSize);
    col->addWidget(tools);

    auto *masks = new QGroupBox(QStringLiteral("Water Mask"), pnlLeft);
    auto *maskRow = new QHBoxLayout(masks);
    auto *maskButtons = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = new QToolButton(masks);
        b->setObjectName(QStringLiteral("btnMask%1").arg(i + 1));
        b->setToolTip(QStringLiteral("Activate Mask %1").arg(i + 1));
        // The swatch shows the area's colour from AreaColor, which takes the index from 0, unlike
        // btnMaskClick.
        b->setIcon(QIcon(QPixmap::fromImage(areaSwatch(AreaColor(i)))));
        b->setCheckable(true);
        b->setAutoRaise(true);
        maskButtons->addButton(b);
        maskRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { run("Water mask", [this, i] { btnMaskClick(i + 1); }); });
        btnMask[size_t(i)] = b;
    }
    btnMask[0]->setChecked(true);
    col->addWidget(masks);

    auto *effects = new QGroupBox(QStringLiteral("Effects"), pnlLeft);
    auto *effectsCol = new QVBoxLayout(effects);
    effectsCol->setContentsMargins(2, 2, 2, 2);
    Effects = new TEffectsPanel(*this, effects);
    effectsCol->addWidget(Effects, 1);
    col->addWidget(effects, 1);

    auto *nav = new QGroupBox(QStringLiteral("Navigator"), pnlLeft);
    auto *navCol = new QVBoxLayout(nav);
    auto *navArea = new QWidget(nav);
    navArea->setFixedSize(150, 116);
    shpNav = new QFrame(navArea);
    shpNav->setFrameShape(QFrame::Box);
    shpNav->setGeometry(0, 0, 146, 114);
    pnlNav = new QWidget(navArea);
    imgNav = new TNavigatorImage(pnlNav);
    imgNav->setObjectName(QStringLiteral("imgNav"));
    imgNav->OnPress = [this](QMouseEvent *e) {
        run("Navigator", [this, e] {
            if (!m_projectShown)
                return;
            const QPoint p = e->position().toPoint();
            // A press outside the view rectangle first centres the rectangle on the mouse. The
            // drag then starts from wherever the rectangle ended up, which near an edge is not
            // centred because MoveNavigatorRect keeps it inside.
            if (!imgNav->Area.contains(p))
                MoveNavigatorRect(p.x() - imgNav->Area.width() / 2, p.y() - imgNav->Area.height() / 2);
            m_navDragging = true;
            m_navDragRect = imgNav->Area.topLeft();
            m_navDragPress = p;
        });
    };
    imgNav->OnMove = [this](QMouseEvent *e) {
        run("Navigator", [this, e] {
            if (m_navDragging) {
                // The new corner is worked out from where the drag began, not from the last move,
                // so rounding does not add up. With the corner at (10, 10) and the press at (20,
                // 20), moving to (35, 25) asks for (25, 15).
                const QPoint to = m_navDragRect + (e->position().toPoint() - m_navDragPress);
                MoveNavigatorRect(to.x(), to.y());
            }
        });
    };
    imgNav->OnRelease = [this](QMouseEvent *) { m_navDragging = false; };
    navCol->addWidget(navArea);
    auto *zoomRow = new QHBoxLayout;
    for (QAction *a : {ZoomOut1, ActualSize1, ZoomIn1}) {
        // The button shows the action's icon text, which it takes again whenever the
        // action changes.
        auto *b = new QToolButton(nav);
        b->setDefaultAction(a);
        zoomRow->addWidget(b);
    }
    navCol->addLayout(zoomRow);
    col->addWidget(nav);
}

void TfmStudio::buildWelcome()
{
    pnlWelcome = new QWidget(this);
    pnlWelcome->setObjectName(QStringLiteral("pnlWelcome"));
    pnlWelcome->setFixedSize(460, 380);
    pnlWelcome->setAutoFillBackground(true);
    QPalette pal = pnlWelcome->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pnlWelcome->setPalette(pal);

    auto *title = new QLabel(QStringLiteral("Welcome to Sylvarn Studio"), pnlWelcome);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    title->setGeometry(20, 12, 420, 32);
    auto *what = new QLabel(QStringLiteral("What do you want to do?"), pnlWelcome);
    what->setGeometry(20, 50, 420, 18);

    auto *newLink = new TLinkLabel(QStringLiteral("Create a new project..."), pnlWelcome);
    newLink->setGeometry(40, 76, 300, 16);
    connect(newLink, &TLinkLabel::clicked, this, [this] { run("New", [this] { New1Click(); }); });
    auto *openLink = new TLinkLabel(QStringLiteral("Open an existing project..."), pnlWelcome);
    openLink->setGeometry(40, 94, 300, 16);
    connect(openLink, &TLinkLabel::clicked, this, [this] { run("Open", [this] { Open1Click(); }); });

    auto *samples = new QLabel(QStringLiteral("Open sample projects"), pnlWelcome);
    samples->setGeometry(20, 120, 420, 18);
    int y = 140;
    // Each sample link takes a 16 pixel row from 140 on. The four rows end at 204, just above the
    // recent list at 214; a fifth would end at 220 and overlap it.
    for (const auto &[caption, file] : SampleProjects()) {
        auto *link = new TLinkLabel(caption, pnlWelcome);
        link->setGeometry(40, y, 300, 16);
        const QString path = GetCommonDir() + file;
        connect(link, &TLinkLabel::clicked, this, [this, path] { run("Sample", [&] { OpenSampleProject(path); }); });
        y += 16;
    }

    pnlRecent = new QWidget(pnlWelcome);
    pnlRecent->setObjectName(QStringLiteral("pnlRecent"));
    pnlRecent->setGeometry(0, 214, 460, 0);
    auto *recentTitle = new QLabel(QStringLiteral("Open recent projects"), pnlRecent);
    recentTitle->setGeometry(20, 0, 420, 18);
    for (int i = 0; i < 5; ++i) {
        auto *link = new TLinkLabel(QString(), pnlRecent);
        link->setObjectName(QStringLiteral("RecentLink%1").arg(i));
        link->setGeometry(40, 20 + 16 * i, 400, 16);
        connect(link, &TLinkLabel::clicked, this, [this, link] {
            // The link's text is only a shortened file name, so the full path is taken from the
            // tooltip, where FillRecentFiles puts it. Changing the tooltip's wording would break
            // the click.
            run("Open Recent", [&] { RecentClick(link->toolTip()); });
        });
        RecentLinks[size_t(i)] = link;
    }

    pnlHelp = new QWidget(pnlWelcome);
    pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    pnlHelp->setGeometry(0, 214, 460, 40);
    auto *helpLink = new TLinkLabel(QStringLiteral("Open Help content"), pnlHelp);
    helpLink->setGeometry(20, 10, 300, 16);
    connect(helpLink, &TLinkLabel::clicked, this, [this] { run("Help", [this] { HelpContents1Click(); }); });
    // This needs the central widget, which the constructor sets before it builds this panel.
    // Raising the panel then puts it above the worksheet.
    placeWelcome();
    pnlWelcome->raise();
}

QList<QPair<QString, QString>> TfmStudio::SampleProjects()
{
    return {{QStringLiteral("Cascading Waterfall"), QStringLiteral("Files/cascadingwaterfall.kvp")},
            {QStringLiteral("Waterfall Pond"), QStringLiteral("Files/waterfallpond.kvp")},
            {QStringLiteral("Sunset Lake"), QStringLiteral("Files/sunsetlake.kvp")},
            {QStringLiteral("Snowy lake"), QStringLiteral("Files/snowymountainlake.kvp")}};
}

void TfmStudio::ShowMaximized()
{
    if (const QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

// The welcome panel stands in the middle of the work area, below the menu and tool
// bars, which it never covers.
void TfmStudio::placeWelcome()
{
    if (!pnlWelcome)
        return;
    const QRect area = centralWidget() ? centralWidget()->geometry() : rect();
    // A work area of 1000 by 700 gives an offset of (1000 - 460) / 2 = 270 across and (700 - 380 -
    // 50) / 2 = 135 down; the 50 lifts the panel a little above the middle. In an area smaller
    // than the panel the offsets stop at 0, so its title stays visible.
    const int x = area.left() + qMax(0, (area.width() - pnlWelcome->width()) / 2);
    const int y = area.top() + qMax(0, (area.height() - pnlWelcome->height() - 50) / 2);
    pnlWelcome->move(x, y);
}

void TfmStudio::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    placeWelcome();
}

// The work area moves and resizes with the tool bars and the window.
bool TfmStudio::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeWelcome();
    // The event is only watched: it goes on to the base class and the central widget still handles
    // it.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Project on screen

void TfmStudio::EnableProjectCommands(bool on)
{
    for (QAction *a : {ClearAll1, InvertMaskColor1, Properties1, Save1, SaveAs1, AddtoCatalog1, BuildScr1, BuildExe1,
                       BuildVideo1, BuildGif1, mnuBuild->menuAction(), Close1, mnuEdit->menuAction(),
                       mnuView->menuAction(), tbSave, tbBuildScr, tbBuildExe, tbBuildVideo, tbBuildGif, tbAuto})
        a->setEnabled(on);
    tbPreview->setEnabled(on);
    // Edit and View commands are reached by shortcut too: they follow their menus.
    for (QAction *a : mnuEdit->actions())
        if (a != Undo1 && a != Redo1)
            a->setEnabled(on);
    for (QAction *a : mnuView->actions())
        a->setEnabled(on);
    if (on)
        UpdateUndoRedo();
    else {
        Undo1->setEnabled(false);
        Redo1->setEnabled(false);
    }
}

// Puts the current contents of Project on screen, after opening, creating or editing its
// properties. It resets the zoom, undo history, mask and tool to their starting state. It neither
// clears Modified nor shows the left panel; callers do that, and clear Modified after this call
// because showing the wave parameters may itself mark the project as changed.
void TfmStudio::ShowProject()
{
    EnsureLeftPanel();
    pnlWelcome->hide();
    Zoom = 100;
    Worksheet->History.Clear();
    EnableProjectCommands(true);
    Worksheet->SetProject(&Project);
    Generator.SetProject(&Project);
    Worksheet->SetFrame(&Generator.GetOutput());
    // Must be set before ShowNavigatorPicture, whose last step, UpdateNavigatorRect, does nothing
    // while no project is shown. It also comes after EnableProjectCommands, which is why undo and
    // redo are brought up to date again further down.
    m_projectShown = true;
    ShowNavigatorPicture();
    btnMaskClick(1);
    Effects->ShowWeather();
    Effects->FillSoundList();
    btnPenClick();
    Worksheet->SetZoom(100);
    UpdateUndoRedo();
    setWindowTitle(Project.Title.isEmpty() ? kCaption : kCaption + QStringLiteral(" - [") + Project.Title + u']');
}

// Stops the animation and clears all its marks: the worksheet's flag, the toolbar button and the
// menu item. Calling it while Auto View is off does no more than redraw the worksheet, so commands
// call it without checking.
void TfmStudio::StopAutoView()
{
    Worksheet->AutoView = false;
    SetAutoView(false);
    tbAuto->setChecked(false);
    AutoPreview1->setChecked(false);
}

// Starts or stops the animation only. Worksheet->AutoView and the two check marks are the caller's
// to keep in step; RunFullPreview uses this to pause the animation while the button stays checked.
void TfmStudio::SetAutoView(bool on)
{
    if (on) {
        RunAutoView();
        return;
    }
    StopRequested = true;
    tmrAutoView.stop();
    Worksheet->Redraw();
}

void TfmStudio::RunAutoView()
{
    // Weather is off while the generator prepares and comes back afterwards only if the project
    // has a kind above 0, where 0 means none.
    Generator.SetWeather(false);
    Generator.Prepare();
    Generator.SetSpeed(100); // the studio always animates at full speed
    Generator.SetWeather(Project.Weather.Kind > 0);
    Worksheet->SetFrame(&Generator.GetOutput());
    // Cleared before the timer starts; a flag left over from the last stop would end the animation
    // at its first tick.
    StopRequested = false;
    // One frame per tick at the show's pace; handlers run between the ticks.
    tmrAutoView.start();
}

void TfmStudio::AutoViewStep()
{
    if (StopRequested) {
        tmrAutoView.stop();
        return;
    }
    const bool ok = kv::guarded("Auto View", [this] {
        Generator.NextFrame();
        // The redraw sits inside the guard with the frame, so a failure in either one ends the
        // animation instead of being reported again on every tick.
        Worksheet->Redraw();
    });
    // A frame that cannot be made ends the animation (it was reported).
    if (!ok)
        StopAutoView();
}

void TfmStudio::cbPreviewClick()
{
    // Qt has already flipped the button when this runs, so isChecked gives the state just asked
    // for. The menu item and the worksheet are made to follow it.
    const bool on = tbAuto->isChecked();
    AutoPreview1->setChecked(on);
    Worksheet->AutoView = on;
    SetAutoView(on);
    statusBar()->setFocus();
}

void TfmStudio::TBXItem7Click()
{
    // The toolbar button holds the true state, and the menu item is set from it below, whatever Qt
    // has done to the item's own check mark. Calling setChecked does not emit triggered, so
    // cbPreviewClick does not run by itself.
    if (tbAuto->isChecked()) {
        tbAuto->setChecked(false);
        cbPreviewClick();
    } else {
        tbAuto->setChecked(true);
    }
    AutoPreview1->setChecked(tbAuto->isChecked());
    Worksheet->AutoView = tbAuto->isChecked();
    SetAutoView(tbAuto->isChecked());
    statusBar()->setFocus();
}

void TfmStudio::NotAvailableYet()
{
    kv::ui().message(this, QStringLiteral("This command is not available yet."), kCaption,
                     kv::MsgKind::Information);
}

void TfmStudio::MaskChanged()
{
    Modified = true;
    // A running animation works from an area map made from the mask, so it has to be rebuilt after
    // a change. With Auto View off this is left out, because RunAutoView prepares the generator
    // anyway.
    if (Worksheet->AutoView) {
        Generator.Reset();
        Generator.BuildAreaMap();
    }
    UpdateUndoRedo();
}

void TfmStudio::MaskErased()
{
    Modified = true;
    Generator.Reset();
}

// ---------------------------------------------------------------------------
// Opening

bool TfmStudio::ConfirmDiscard()
{
    if (!Modified)
        return true;
    const QString text = QFileInfo(Project.FileName).isFile()
                             ? QStringLiteral("You have made some changes on current project\r\nDo you want to save the changes?")
                             : QStringLiteral("You have not saved your new project\r\nDo you want to save it?");
    switch (kv::ui().ask(this, text, QStringLiteral("Confirm"), true)) {
    case kv::Answer::Yes:
        return Save1Click();
    case kv::Answer::No:
        return true;
    default:
        return false;
    }
}

bool TfmStudio::LoadProject(const QString &path)
{
    // The file is read into a separate project first. A file that fails to load therefore leaves
    // the current project, and what is on screen, as it was.
    TProject scratch;
    const TLoadOutcome outcome = scratch.TryLoadFromFile(path);
    if (!outcome.ok()) {
        kv::ui().message(this, QStringLiteral("The project \"%1\" cannot be opened: %2").arg(path, outcome.message),
                         kCaption, kv::MsgKind::Error);
        return false;
    }
    Project.TakeLoadedContentFrom(scratch);
    return true;
}

// The common path for opening a project from the menu, the recent list, a sample, a drop or the
// command line. Nothing on screen changes until the question about unsaved changes is answered and
// the file has loaded. Samples, dropped files and the command line pass false, so they stay out of
// the recent list.
bool TfmStudio::OpenProjectFile(const QString &path, bool addToRecent)
{
    if (!ConfirmDiscard())
        return false;
    if (!LoadProject(path))
        return false;
    if (addToRecent)
        AddRecentFile(path);
    ShowProject();
    // Cleared after ShowProject, not before: showing the wave parameters can clamp a value and
    // mark the project as modified.
    Modified = false;
    pnlLeft->show();
    return true;
}

void TfmStudio::New1Click()
{
    StopAutoView();
    NewProjectFromPicture(QString());
}

// An empty name, as New1Click passes, means no picture has been chosen yet; a dropped picture
// passes its path. If the dialog is cancelled, the window keeps showing what it did.
void TfmStudio::NewProjectFromPicture(const QString &pictureFile)
{
    // The new project replaces the shown one: unsaved changes are asked about first.
    if (!ConfirmDiscard())
        return;
    if (!ShowNewProjectDialog(Project, pictureFile, this))
        return;
    pnlLeft->show();
    ShowProject();
    Modified = false;
}

void TfmStudio::Open1Click()
{
    StopAutoView();
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), DialogFolder, kProjectFilter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (upperExt(path) != QLatin1String(".KVP")) {
        kv::ui().message(this, QStringLiteral("Can't open file.\r\nFile is not Sylvarn Project files (.kvp)"),
                         kCaption, kv::MsgKind::Error);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        kv::ui().message(this, QStringLiteral("File does not exist!"), kCaption, kv::MsgKind::Error);
        return;
    }
    OpenProjectFile(path, true);
}

void TfmStudio::RecentClick(const QString &path)
{
    StopAutoView();
    if (!QFileInfo(path).isFile()) {
        kv::ui().message(this, QStringLiteral("File does not exist!"), kCaption, kv::MsgKind::Error);
        return;
    }
    OpenProjectFile(path, true);
}

void TfmStudio::OpenSampleProject(const QString &path)
{
    // Checked before Auto View is stopped, so a missing sample leaves everything as it was. A
    // sample that opens goes straight into the full screen preview.
    if (!QFileInfo(path).isFile()) {
        kv::ui().message(this, QStringLiteral("File ") + path + QStringLiteral(" does not exist!"), kCaption,
                         kv::MsgKind::Error);
        return;
    }
    StopAutoView();
    if (OpenProjectFile(path, false))
        FullPreview1Click();
}

// Takes exactly one file: a project is opened, a picture starts a new project. All refusals come
// before StopAutoView, so a drop that is turned down does not stop a running animation. The
// extension is compared without regard to case.
void TfmStudio::DropFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (paths.size() > 1) {
        kv::ui().message(this, QStringLiteral("You can drop only one image file at a time!"), kCaption,
                         kv::MsgKind::Information);
        return;
    }
    const QString path = paths.first();
    const QString ext = upperExt(path);
    if (ext != QLatin1String(".BMP") && ext != QLatin1String(".JPG") && ext != QLatin1String(".KVP")) {
        kv::ui().message(this, QStringLiteral("Please drop a JPEG or a Bitmap or a Kvp file."), kCaption,
                         kv::MsgKind::Error);
        return;
    }
    if (ext != QLatin1String(".KVP")) {
        // A picture that does not decode is refused here, before the new-project
        // dialog takes the title and description the user would type.
        QImageReader reader(path);
        if (reader.read().isNull()) {
            kv::ui().message(this, QStringLiteral("The picture \"%1\" cannot be read: %2").arg(path, reader.errorString()),
                             kCaption, kv::MsgKind::Error);
            return;
        }
    }
    StopAutoView();
    if (ext == QLatin1String(".KVP"))
        OpenProjectFile(path, false);
    else
        NewProjectFromPicture(path);
}

void TfmStudio::dragEnterEvent(QDragEnterEvent *e)
{
    // Anything with URLs is let in at this point; the number and type of files are checked at the
    // drop, where a message can say what is wrong.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TfmStudio::dropEvent(QDropEvent *e)
{
    QStringList paths;
    // URLs that are not local files are left out. If none remain, DropFiles gets an empty list and
    // does nothing.
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    e->acceptProposedAction();
    run("Drop", [&] { DropFiles(paths); });
}

// ---------------------------------------------------------------------------
// Saving

bool TfmStudio::Save1Click()
{
    return kv::guarded("Save", [this] {
        // A project that has never been saved has no name yet, so the save goes to the Save As
        // dialog, which sets the name, the flags and the recent list itself.
        if (Project.FileName.isEmpty()) {
            SaveAsClick();
            return;
        }
        // The file first. Adding it to the playlist is a step of its own: a project
        // whose file was written counts as saved also when the playlist cannot take
        // it, and that failure is told as what it is.
        Project.SaveToFile(Project.FileName);
        Project.HasFile = true;
        AddRecentFile(Project.FileName);
        // Reached only if writing did not throw; after a failed write the project still counts as
        // modified.
        Modified = false;
        if (Project.AddToPlaylist)
            AddProjectToPlaylist();
    });
}

// Catches only kv::Error, to give a message that names the project. Any other exception passes on
// to the guard of the command that called this.
bool TfmStudio::AddProjectToPlaylist()
{
    try {
        Project.AddToCatalog();
        return true;
    } catch (const kv::Error &e) {
        kv::ui().message(this,
                         QStringLiteral("The project \"%1\" cannot be added to the screensaver playlist: %2")
                             .arg(Project.FileName, e.message()),
                         kCaption, kv::MsgKind::Error);
        return false;
    }
}

void TfmStudio::SaveAsClick()
{
    SaveAs1Click(kSaveAsFilter);
}

void TfmStudio::btnSCRClick()
{
    ExportPreamble();
    SaveAs1Click(kScrFilter);
}

void TfmStudio::btnExeClick()
{
    ExportPreamble();
    SaveAs1Click(kExeFilter);
}

void TfmStudio::btnAVIClick()
{
    ExportPreamble();
    // The AVI dialog gets the window's own generator, so it is prepared here, with weather
    // switched on if the project has any. ExportPreamble has already stopped the timer, so no Auto
    // View frame is drawn from it meanwhile.
    Generator.Prepare();
    if (Project.Weather.Kind > 0)
        Generator.SetWeather(true);
    TfmCreateAVI dialog(Generator, this);
    dialog.exec();
}

void TfmStudio::CreateAnimatedGIF1Click()
{
    ExportPreamble();
    TfmCreateGIF dialog(Generator, this);
    dialog.exec();
}

// Runs before each export. The question comes up only for changed projects that have no file on
// disk; changes to a project with a file pass without a question. The export goes on whatever the
// answer is.
bool TfmStudio::ExportPreamble()
{
    if (Modified && !QFileInfo(Project.FileName).isFile()) {
        if (kv::ui().ask(this, QStringLiteral("You haven't saved your new project\r\nDo you want to save it now?"),
                         QStringLiteral("Confirm")) == kv::Answer::Yes)
            Save1Click();
    }
    if (tbAuto->isChecked())
        StopAutoView();
    return true;
}

// Serves Save As and both builds. The extension of the chosen name decides what happens, not the
// filter the dialog opened with: "lake.scr" builds a screensaver even from Save As, and "lake.kvp"
// saves the project even from a build command.
void TfmStudio::SaveAs1Click(const QString &filter)
{
    QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), DialogFolder, filter);
    if (path.isEmpty())
        return;
    // This must come before the extension is read below: "lake" becomes "lake.kvp" and is saved as
    // a project.
    if (kv::extractFileExt(path).isEmpty())
        path += QStringLiteral(".kvp"); // the dialog's default extension
    const QString ext = upperExt(path);
    if (ext == QLatin1String(".KVP")) {
        Project.SaveToFile(path);
        // The project now lives in the chosen file.
        Project.FileName = path;
        Project.HasFile = true;
        AddRecentFile(path);
        // Only saving a project clears Modified and changes its file name. A build writes a
        // separate file, so the project keeps its name and its unsaved changes.
        Modified = false;
    } else if (ext == QLatin1String(".SCR") || ext == QLatin1String(".EXE")) {
        if (QFileInfo::exists(path) &&
            kv::ui().ask(this, QStringLiteral("File ") + path + QStringLiteral(" already exists.\r\nDo you want to overwrite ?"),
                         QStringLiteral("Confirm")) != kv::Answer::Yes)
            return;
        const bool sounds = kv::ui().ask(this, QStringLiteral("Do you want to include sound effects?"),
                                         QStringLiteral("Confirm")) == kv::Answer::Yes;
        Project.BuildExecutable(path, sounds);
    }
}

// ---------------------------------------------------------------------------
// Other file commands

void TfmStudio::Close1Click()
{
    StopAutoView();
    Worksheet->History.Clear();
    EnableProjectCommands(false);
    pnlLeft->hide();
    Worksheet->DetachProject();
    // Has to change before UpdateUndoRedo, which reads it to switch off the toolbar's undo and
    // redo buttons too.
    m_projectShown = false;
    UpdateUndoRedo();
    pnlWelcome->show();
    pnlWelcome->raise();
    setWindowTitle(kCaption);
}

void TfmStudio::Properties1Click()
{
    StopAutoView();
    const bool confirmed = ShowPropertiesDialog(Project, this);
    // The project is shown again even after a cancelled dialog, so zoom, mask and tool also go
    // back to their starting values.
    ShowProject();
    // Showing the project again restarts the undo history with the current mask;
    // only a confirmed dialog counts as a change.
    if (confirmed)
        Modified = true;
}

void TfmStudio::AddtoCatalog1Click()
{
    if (!QFileInfo(kv::windowsDir() + QStringLiteral("kelvara.scr")).isFile()) {
        ShowScreensaverDownload(this);
        return;
    }
    // A project without a file cannot go into the playlist, so saving is offered first. HasFile is
    // tested again after the save because a Save As dialog that was cancelled, or used to build an
    // executable, leaves it false.
    if (!Project.HasFile) {
        if (kv::ui().ask(this,
                         QStringLiteral("You must save the project before can be added to catalog.\r\nDo you want to "
                                        "save it now ?"),
                         QStringLiteral("Confirm")) == kv::Answer::Yes && Save1Click() && Project.HasFile &&
            !Project.AddToPlaylist) // else the save has added it
            AddProjectToPlaylist();
        return;
    }
    if (AddProjectToPlaylist())
        kv::ui().message(this, QStringLiteral("The current project has been added to screensaver playlist"), kCaption,
                         kv::MsgKind::Information);
}

void TfmStudio::Catalog1Click()
{
    // The installed screensaver opens its settings window itself.
    const QString screensaver = kv::windowsDir() + QStringLiteral("kelvara.scr");
    if (!QFileInfo(screensaver).isFile()) {
        ShowScreensaverDownload(this);
        return;
    }
    const kv::StartResult started = kv::startProgram(screensaver, {QStringLiteral("/C")});
    if (!started.started)
        kv::ui().message(this, QStringLiteral("Kelvara Screensaver could not be started: ") + started.error, kCaption,
                         kv::MsgKind::Error);
}

void TfmStudio::About1Click()
{
    TfmAbout about(this, kCaption, QStringLiteral("Version: 1.30"));
    about.exec();
}

void TfmStudio::FullPreview1Click()
{
    // The mode last chosen in the Preview button's list.
    const int mode = PreviewModes[1]->isChecked() ? 2 : PreviewModes[2]->isChecked() ? 3 : 1;
    RunFullPreview(mode);
}

void TfmStudio::TBXItem8Click(int tag)
{
    RunFullPreview(tag);
}

void TfmStudio::RunFullPreview(int mode)
{
    const TPreviewFlags flags = PreviewModeFlags(mode);
    const bool autoViewWasOn = tbAuto->isChecked();
    // The animation is paused without touching the toolbar button, whose state was noted first.
    // Turning it on again goes through RunAutoView and so prepares the generator afresh.
    SetAutoView(false);
    Worksheet->AutoView = false;
    // A preview that fails says why; Auto View comes back either way.
    kv::guarded("Preview", [&] { PreviewProjectCopy(Project, flags.stretch, flags.keepAspect, this); });
    Worksheet->AutoView = autoViewWasOn;
    SetAutoView(autoViewWasOn);
}

void TfmStudio::HelpContents1Click()
{
    kv::OpenHelpPage(HelpPagePath);
}

void TfmStudio::ShareWithFriends1Click()
{
    QUrl url = HomePageUrl();
    url.setPath(QStringLiteral("/tellfriends.php"));
    url.setQuery(QStringLiteral("product=SVStudio"));
    kv::OpenUrl(url);
}

void TfmStudio::HomePage1Click()
{
    kv::OpenUrl(HomePageUrl());
}

// A refused close returns before the timer is stopped, so Auto View keeps running in the window
// that stays.
void TfmStudio::closeEvent(QCloseEvent *e)
{
    if (Modified) {
        const QString text = QFileInfo(Project.FileName).isFile()
                                 ? QStringLiteral("You have made some changes on current project\r\nDo you want to save the changes?")
                                 : QStringLiteral("You have not saved your new project\r\nDo you want to save it?");
        if (kv::ui().ask(this, text, QStringLiteral("Confirm")) == kv::Answer::Yes && !Save1Click()) {
            // The save failed and said why; the window stays so nothing is lost.
            e->ignore();
            return;
        }
    }
    StopRequested = true;
    tmrAutoView.stop();
    e->accept();
}

// ---------------------------------------------------------------------------
// Recent files

void TfmStudio::AddRecentFile(const QString &path)
{
    // A list that cannot be written is reported; the command that added to it goes on.
    kv::guarded("Recent files", [&] {
        // The list is read from disk, changed and written back in one step; no copy is kept in
        // memory. The refill below reads it again, so the menu shows what is stored even if the
        // write failed.
        const QString file = RecentFilesPath();
        WriteRecentFiles(file, WithRecentFile(ReadRecentFiles(file), path));
    });
    FillRecentFiles();
}

// Rebuilds the Open Recent menu and the welcome panel's list from the stored file. If it cannot be
// read, the list counts as empty: the menu is disabled and the panel hidden.
void TfmStudio::FillRecentFiles()
{
    QStringList list;
    kv::guarded("Recent files", [&] { list = ReadRecentFiles(RecentFilesPath()); });
    mnuRecent->clear();
    mnuRecent->menuAction()->setEnabled(!list.isEmpty());
    pnlRecent->setVisible(!list.isEmpty());
    // The title takes 20 pixels and each entry 16. Three entries give 68, which puts the help link
    // at 214 + 68 = 282; an empty list gives 0 and the help link moves up to 214.
    pnlRecent->resize(pnlRecent->width(), list.isEmpty() ? 0 : 16 * int(list.size()) + 20);
    pnlHelp->move(pnlHelp->x(), pnlRecent->y() + pnlRecent->height());
    for (const QString &path : list) {
        // A single & in a menu text marks the shortcut letter and is not shown, so it is doubled.
        // The click uses the untouched path.
        QAction *a = mnuRecent->addAction(QString(path).replace(u'&', QStringLiteral("&&")));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] { run("Open Recent", [&] { RecentClick(path); }); });
    }
    // Only the first five entries get a link. When the list gets shorter, the links past its end
    // keep their old text but lie below the panel's new bottom edge, where they are cut off.
    for (int i = 0; i < int(list.size()) && i < 5; ++i) {
        RecentLinks[size_t(i)]->SetElidedText(kv::extractFileName(list[i]));
        RecentLinks[size_t(i)]->setToolTip(list[i]);
    }
}

// ---------------------------------------------------------------------------
// Undo, tools, areas, zoom

void TfmStudio::UpdateUndoRedo()
{
    const bool shown = m_projectShown;
    Undo1->setEnabled(shown && Worksheet->History.CanUndo());
    Redo1->setEnabled(shown && Worksheet->History.CanRedo());
    tbUndo->setEnabled(Undo1->isEnabled());
    tbRedo->setEnabled(Redo1->isEnabled());
}

void TfmStudio::Undo1Click()
{
    if (!m_projectShown || !Worksheet->History.CanUndo())
        return;
    Worksheet->Undo();
    UpdateUndoRedo();
    Modified = true;
    // The generator has to take in the restored mask if it is animating. Otherwise the next start
    // of Auto View prepares it.
    if (Worksheet->AutoView)
        Generator.Prepare();
}

void TfmStudio::Redo1Click()
{
    if (!m_projectShown || !Worksheet->History.CanRedo())
        return;
    Worksheet->Redo();
    UpdateUndoRedo();
    Modified = true;
    if (Worksheet->AutoView)
        Generator.Prepare();
}

void TfmStudio::btnPenClick()
{
    EnsureLeftPanel();
    // The slider runs from 1 to 24 and the worksheet gets twice its value, so sizes go from 2 to
    // 48 in steps of 2. btnFillClick and tbPenSize1Change use the same rule.
    Worksheet->SetTool(TfmWorksheet::ToolPen, tbPenSize->value() * 2);
    SelectPenTool->setChecked(true);
    btnPen->setChecked(true);
    btnFill->setChecked(false);
}

void TfmStudio::btnFillClick()
{
    EnsureLeftPanel();
    Worksheet->SetTool(TfmWorksheet::ToolFill, tbPenSize->value() * 2);
    SelectFillTool->setChecked(true);
    btnFill->setChecked(true);
    btnPen->setChecked(false);
}

// Runs while the slider moves: it shows a dot for the new size over the middle of the worksheet
// and passes the size on.
void TfmStudio::tbPenSize1Change(int position)
{
    QImage preview(120, 120, QImage::Format_RGB32);
    preview.fill(Qt::white);
    {
        QPainter p(&preview);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The dot is drawn twice as wide as the size given to the worksheet. At the slider's end,
        // 24, it is 96 pixels wide and still fits the 120 pixel picture; a larger slider range
        // would need a larger picture.
        const double d = position * 4;
        p.drawEllipse(QRectF(60 - d / 2, 60 - d / 2, d, d));
    }
    pnlPenPreview->setPixmap(QPixmap::fromImage(preview));
    pnlPenPreview->move((Worksheet->width() - 120) / 2, (Worksheet->height() - 120) / 2);
    pnlPenPreview->show();
    pnlPenPreview->raise();
    tmrPenPreview.start();
    // The size changes; the tool stays the one selected.
    const int tool = Worksheet->Tool == TfmWorksheet::ToolFill ? TfmWorksheet::ToolFill : TfmWorksheet::ToolPen;
    Worksheet->SetTool(tool, position * 2);
}

// The tag counts masks from 1 to 4, while AreaIndex and WaveParams count from 0. The menu items
// and the buttons are both set here, since a click on one does not change the other. A tag outside
// the range makes at() throw.
void TfmStudio::btnMaskClick(int tag)
{
    EnsureLeftPanel();
    for (int i = 0; i < 4; ++i) {
        btnMask[size_t(i)]->setChecked(i + 1 == tag);
        SelectMask[size_t(i)]->setChecked(i + 1 == tag);
    }
    Worksheet->AreaIndex = tag - 1;
    Effects->ShowWaveParam(Project.WaveParams.at(size_t(tag - 1)));
}

void TfmStudio::ClearAll1Click()
{
    if (!m_projectShown)
        return;
    Worksheet->ClearMask();
    // The snapshot is taken after clearing and before MaskChanged, whose update of the undo
    // commands has to see the new history entry.
    Worksheet->SaveSnapshot();
    MaskChanged();
    Worksheet->Redraw();
}

void TfmStudio::InvertMaskColor1Click()
{
    Worksheet->InvertMask = !Worksheet->InvertMask;
    Worksheet->Redraw();
    // The check mark is set from the worksheet's flag, so the two agree even if this is called by
    // something other than the menu item.
    InvertMaskColor1->setChecked(Worksheet->InvertMask);
}

void TfmStudio::ZoomIn1Click()
{
    if (!m_projectShown)
        return;
    // The step functions return the same value when there is no further step, and then nothing is
    // redrawn. ZoomOut1Click works the same way.
    const int next = zoomInStep(Zoom);
    if (next == Zoom)
        return;
    Zoom = next;
    Worksheet->SetZoom(Zoom);
}

void TfmStudio::ZoomOut1Click()
{
    if (!m_projectShown)
        return;
    const int next = zoomOutStep(Zoom);
    if (next == Zoom)
        return;
    Zoom = next;
    Worksheet->SetZoom(Zoom);
}

void TfmStudio::ActualSize1Click()
{
    if (!m_projectShown)
        return;
    Zoom = 100;
    Worksheet->SetZoom(100);
}

// ---------------------------------------------------------------------------
// Navigator

void TfmStudio::ShowNavigatorPicture()
{
    EnsureLeftPanel();
    const int pw = Worksheet->PictureWidth();
    const int ph = Worksheet->PictureHeight();
    if (pw <= 0 || ph <= 0)
        return;
    const QRect frame = shpNav->geometry();
    const double r = double(pw) / double(ph);
    // A very wide or very tall picture still gets a strip that shows it and its view
    // rectangle (stretched across the narrow side).
    const int minPanel = kNavigatorMinSide + 2;
    int panelW, panelH, left, top;
    // A 1600 by 900 picture is wider than 900 * 4 / 3 = 1200, so the panel takes the full width of
    // 144 and a height of 144 / 1.78 = 81. A 600 by 800 picture takes the full height of 112 and a
    // width of 84. The minimum side applies after that. The product is 64-bit, so a tall picture
    // cannot overflow it.
    if (qint64(ph) * 4 / 3 < pw) { // wider than 4:3
        panelW = frame.width() - 2;
        panelH = std::max(minPanel, kv::roundHalfEven(panelW / r));
        left = 3;
        top = frame.top() + (frame.height() - panelH) / 2;
    } else {
        panelH = frame.height() - 2;
        panelW = std::max(minPanel, kv::roundHalfEven(r * panelH));
        left = (frame.width() - panelW) / 2 + 3;
        top = frame.top();
    }
    pnlNav->setGeometry(left, top, panelW, panelH);
    // The picture sits one pixel inside its panel on each side, and its size is kept at 1 or more,
    // so later divisions by it are sound.
    imgNav->setGeometry(1, 1, std::max(1, panelW - 2), std::max(1, panelH - 2));
    imgNav->Picture = Worksheet->Picture.scaled(imgNav->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    UpdateNavigatorRect();
}

// Turns the worksheet's scroll position and zoom into the rectangle drawn on the navigator. The
// worksheet calls it on every scroll, which can happen before the left panel exists, hence the
// first test.
void TfmStudio::UpdateNavigatorRect()
{
    if (!imgNav || !m_projectShown)
        return;
    const int pw = Worksheet->PictureWidth();
    const int ph = Worksheet->PictureHeight();
    if (pw <= 0 || ph <= 0)
        return;
    const int nw = imgNav->width(), nh = imgNav->height();
    const int zw = kv::roundHalfEven(double(Worksheet->Zoom) * pw / 100.0);
    const int zh = kv::roundHalfEven(double(Worksheet->Zoom) * ph / 100.0);
    // The rectangle's share of the navigator is the view's share of the zoomed picture. An 800
    // pixel picture at 200 percent is 1600 wide; a 600 pixel view on a 142 pixel navigator gives
    // 600 * 142 / 1600 = 53, plus 1 makes 54. A view wider than the zoomed picture covers the
    // whole navigator.
    const int rw = zw < Worksheet->ViewWidth ? nw + 1 : kv::roundHalfEven(double(Worksheet->ViewWidth) * nw / zw) + 1;
    const int rh = zh < Worksheet->ViewHeight ? nh + 1 : kv::roundHalfEven(double(Worksheet->ViewHeight) * nh / zh) + 1;
    // Scroll positions are scaled by the unzoomed picture size. MoveNavigatorRect does the exact
    // reverse, so the two must change together.
    const int left = kv::roundHalfEven(double(Worksheet->ScrollX) * nw / pw);
    const int top = kv::roundHalfEven(double(Worksheet->ScrollY) * nh / ph);
    imgNav->Area = QRect(left, top, rw, rh);
    imgNav->update();
}

// Moves the view rectangle to a place on the navigator and scrolls the worksheet to match. Callers
// may pass any position, also negative ones.
void TfmStudio::MoveNavigatorRect(int x, int y)
{
    EnsureLeftPanel();
    const int pw = Worksheet->PictureWidth();
    const int ph = Worksheet->PictureHeight();
    const int nw = imgNav->width(), nh = imgNav->height();
    if (pw <= 0 || ph <= 0 || nw <= 0 || nh <= 0)
        return;
    // The extra 1 matches the pixel UpdateNavigatorRect adds to the size. A rectangle 54 wide on a
    // navigator of 142 can go as far as 89, and one that covers the whole width, 143, stays at 0.
    x = std::max(0, std::min(x, nw - imgNav->Area.width() + 1));
    y = std::max(0, std::min(y, nh - imgNav->Area.height() + 1));
    imgNav->Area.moveTo(x, y);
    Worksheet->ScrollTo(kv::roundHalfEven(double(x) * pw / nw), kv::roundHalfEven(double(y) * ph / nh));
    imgNav->update();
}
