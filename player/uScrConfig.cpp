/*
 * Runs the settings window, which shows the playlist as a grid with previews and edits it in
 * memory until updateFile writes it. Config holds the settings and Rows the grid's entries; adding
 * and removing change both, while marks and moves change Rows. Selecting a row leads through
 * sgCatalogListSelectCell to the preview and, with it, to loadEntryProject, which drops damaged
 * files from the list. Events run while headers are read and questions are open, so m_loading
 * holds reloads back and rows are found again by path. m_taken remembers the paths last shared
 * with the file.
 */
#include "player/uScrConfig.h"

#include "engine/uConfig.h"
#include "engine/uGraphicUtil.h"
#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uResizer.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "player/uAbout.h"
#include "player/uNewProject.h"
#include "player/uPlaylist.h"
#include "player/uPlaylistFile.h"
#include "player/uProjectInstall.h"
#include "player/uProjectPackage.h"
#include "player/uSpeedFile.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <future>

namespace {

const QString kCaption = QStringLiteral("Screensaver Settings");
const QString kMarkHint = QStringLiteral("Check to show the picture in the screensaver");

QString quoted(const QString &path)
{
    return u'"' + path + u'"';
}

// The grid's font: "Tahoma" where it is installed, else the default sans font.
QFont gridFont()
{
    // The installed families are listed once, on the first call, and the answer is kept for the
    // cells painted later. The first call must come after the application object exists.
    static const bool tahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
    QFont f = tahoma ? QFont(QStringLiteral("Tahoma")) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!tahoma)
        f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    return f;
}

} // namespace

// The grid's rows as Qt sees them: the row count changes only when the window
// says so, so rows read meanwhile never show up half-made.
class TCatalogModel : public QAbstractTableModel {
public:
    TCatalogModel(TCatalogRows &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows) {}

    // Reports the count taken at the last Reset, not the live one. LoadCatalog fills the rows
    // while the view keeps painting, and the view must not be told of rows without a model signal.
    // A valid parent gives 0 because table cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows can already be shorter than the count the view knows: when removeRow takes 5 rows
        // to 4, a request for row 4 before the Reset gets an empty value instead of reading past
        // the end.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.Count())
            return {};
        const TCatalogRow &r = m_rows[index.row()];
        if (index.column() == 0)
            return r.Mark() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return r.Title;
    }
    void Reset()
    {
        // The count changes between the two calls, so the view never asks with a mixture of old
        // and new. A reset also drops the view's current row, which is why refreshGrid sets it
        // again afterwards.
        beginResetModel();
        m_shown = m_rows.Count();
        endResetModel();
    }
    void RowChanged(int row)
    {
        // A row the view has not been told about yet needs no repaint; the next Reset brings it
        // in.
        if (row >= 0 && row < m_shown)
            emit dataChanged(index(row, 0), index(row, 1));
    }

private:
    TCatalogRows &m_rows;
    int m_shown = 0;
};

namespace {

// Leaves the drawing to the window, which knows the rows. Saving and restoring the painter keeps
// one cell's pen, brush and font from leaking into the next.
class TCatalogDelegate : public QStyledItemDelegate {
public:
    explicit TCatalogDelegate(TfmScrConfig *owner) : QStyledItemDelegate(owner), m_owner(owner) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        m_owner->sgCatalogListDrawCell(*painter, index.column(), index.row(), option.rect,
                                       option.state & QStyle::State_Selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return {index.column() == 0 ? kMarkColumnWidth : kEntryColumnWidth, kCatalogRowHeight};
    }

private:
    TfmScrConfig *m_owner;
};

QToolButton *toolButton(const QString &caption, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QLabel *linkLabel(const QString &text, QWidget *parent)
{
    // The "#" target exists just to make the label emit linkActivated; the connected handler
    // decides which page opens. The caption is escaped because the label reads it as rich text.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The preview panel's still picture of a project's picture.
QImage stillPreview(const QImage &picture)
{
    // Stretches to exactly the preview label's size, whatever the picture's proportions.
    return picture.scaled(kConfigPreviewWidth, kConfigPreviewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ---- creation and destruction ----

TfmScrConfig::TfmScrConfig(QWidget *parent) : TfmScrConfig(parent, nullptr) {}

TfmScrConfig::TfmScrConfig(QWidget *parent, std::unique_ptr<TProjectPreload> firstPreview)
    : QDialog(parent),
      m_picker("TfmScrConfig.tmrTransTimer", QSize(kConfigPreviewWidth, kConfigPreviewHeight),
                [this](const QImage &frame) { showPreview(frame); })
{
    setObjectName(QStringLiteral("TfmScrConfig"));
    setWindowTitle(kCaption);

    PreviewGenerator = std::make_unique<TWaveGenerator>();
    PreviewProject = std::make_unique<TProject>();
    Config = std::make_unique<TConfig>();
    // Must follow the creation of Config. updateFile and registerClass later compare the file with
    // this record to notice entries added elsewhere.
    takeCatalogPaths();
    // Begun before the pages are built, so that the project can be read while the widgets are
    // created.
    startFirstPreview(std::move(firstPreview));
    // The effect preview's pictures are decoded while the window is built.
    std::future<std::array<QImage, 2>> samples = std::async(std::launch::async, &TfmScrConfig::samplePictures);

    PageControl1 = new QTabWidget(this);
    tsPictures = new QWidget;
    tsSettings = new QWidget;
    tsMusic = new QWidget;
    tsTransition = new QWidget;
    PageControl1->addTab(tsPictures, QStringLiteral("Pictures List"));
    PageControl1->addTab(tsSettings, QStringLiteral("Settings"));
    PageControl1->addTab(tsMusic, QStringLiteral("Music List"));
    PageControl1->addTab(tsTransition, QStringLiteral("Transition Effects"));
    buildPicturesPage();
    buildSettingsPage();
    buildMusicPage();
    buildTransitionPage();
    // Waits for the decoding if it is still running; an exception thrown there would come out
    // here.
    const std::array<QImage, 2> pictures = samples.get();
    imgSample1 = pictures[0];
    imgSample2 = pictures[1];

    // The side: name, version, links, the preview panel and "Help".
    auto *side = new QVBoxLayout;
    auto *name = new QLabel(QStringLiteral("Kelvara Screensaver"), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    side->addWidget(name);
    side->addWidget(new QLabel(QStringLiteral("Version 2.80"), this));
    pnlPreview = new QFrame(this);
    pnlPreview->setFrameShape(QFrame::StyledPanel);
    auto *previewBox = new QVBoxLayout(pnlPreview);
    imgPreview = new QLabel(pnlPreview);
    imgPreview->setFixedSize(kConfigPreviewWidth, kConfigPreviewHeight);
    imgPreview->setAutoFillBackground(true);
    QPalette white = imgPreview->palette();
    white.setColor(QPalette::Window, Qt::white);
    imgPreview->setPalette(white);
    previewBox->addWidget(imgPreview);
    auto *previewButtons = new QHBoxLayout;
    cbAutoPreview = new QCheckBox(QStringLiteral("Auto Preview"), pnlPreview);
    connect(cbAutoPreview, &QCheckBox::toggled, this, [this] { cbAutoPreviewClick(); });
    SpeedButton3 = new QToolButton(pnlPreview);
    SpeedButton3->setText(QStringLiteral("Full Screen Preview"));
    SpeedButton3->setToolTip(QStringLiteral("Full Screen Preview"));
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    previewButtons->addWidget(cbAutoPreview);
    previewButtons->addStretch();
    previewButtons->addWidget(SpeedButton3);
    previewBox->addLayout(previewButtons);
    tmrAnim = new QTimer(this);
    // Fires once for each start, so a slow step cannot make ticks pile up, and whoever handles a
    // tick has to start the timer again for another one.
    tmrAnim->setSingleShot(true);
    tmrAnim->setTimerType(Qt::PreciseTimer);
    connect(tmrAnim, &QTimer::timeout, this, [this] { kv::guarded("TfmScrConfig.tmrAnimTimer", [&] { tmrAnimTimer(); }); });
    side->addWidget(pnlPreview);
    Label4 = linkLabel(QStringLiteral("Get more pictures from our gallery"), this);
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4Click(); });
    side->addWidget(Label4);
    Label6 = linkLabel(QStringLiteral("Website"), this);
    connect(Label6, &QLabel::linkActivated, this, [this] { Label6Click(); });
    side->addWidget(Label6);
    side->addStretch();
    SpeedButton11 = new QToolButton(this);
    SpeedButton11->setText(QStringLiteral("Help"));
    connect(SpeedButton11, &QToolButton::clicked, this, [this] { SpeedButton11Click(); });
    side->addWidget(SpeedButton11);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    // Keeps Enter on "OK" even while "Apply" or "Close" has the focus, since dialog buttons
    // otherwise take it over.
    btnApply->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button3->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    auto *top = new QHBoxLayout;
    top->addWidget(PageControl1, 1);
    top->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnApply);
    buttons->addWidget(Button3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    // Opens at the size that shows all of its content (as far as the screen allows),
    // not at the bounded size Qt gives a window by itself. Polished first (as
    // showing would), so that the hints asked here hold for the showing too.
    ensurePolished();
    // The smaller value counts in each direction: a hint of 900 by 500 on a free screen area of
    // 800 by 600 opens at 800 by 500.
    QSize size = sizeHint();
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);

    // The window class that lets the package installer ask for a reload is
    // registered once the window is on the screen (registerClass).
}

TfmScrConfig::~TfmScrConfig()
{
    // The message channel goes first, so no reload request reaches a window that is being taken
    // apart. Then the previews stop, and the generator lets go of its project before the members
    // are destroyed.
    m_class.reset();
    stopPreviews();
    if (PreviewGenerator)
        PreviewGenerator->SetProject(nullptr);
}

void TfmScrConfig::buildPicturesPage()
{
    auto *page = new QVBoxLayout(tsPictures);

    auto *bar = new QToolBar(tsPictures);
    tbPlaylist = toolButton(QStringLiteral("Playlist"), QString(), bar);
    pmPlaylist = new QMenu(tbPlaylist);
    connect(pmPlaylist->addAction(QStringLiteral("Load Playlist")), &QAction::triggered, this,
            [this] { LoadPlaylist2Click(); });
    connect(pmPlaylist->addAction(QStringLiteral("Save Playlist")), &QAction::triggered, this,
            [this] { SavePlaylist1Click(); });
    tbPlaylist->setMenu(pmPlaylist);
    tbPlaylist->setPopupMode(QToolButton::InstantPopup);
    ToolButton1 = toolButton(QStringLiteral("Add"), QStringLiteral("Add Kelvara Picture to the Playlist"), bar);
    ToolButton2 = toolButton(QStringLiteral("Remove"), QStringLiteral("Remove picture from the playlist"), bar);
    ToolButton11 = toolButton(QStringLiteral("Edit"), QStringLiteral("Edit picture's description"), bar);
    ToolButton10 = toolButton(QStringLiteral("Studio"), QStringLiteral("Edit in Sylvarn Studio"), bar);
    ToolButton7 = toolButton(QStringLiteral("Wallpaper"), QStringLiteral("Set as a wallpaper"), bar);
    pmWallpaper = new QMenu(ToolButton7);
    // The number travels to Center1Click, where 1 asks for the proportional form and 2 for the
    // stretched one.
    connect(pmWallpaper->addAction(QStringLiteral("Stretch")), &QAction::triggered, this, [this] { Center1Click(2); });
    connect(pmWallpaper->addAction(QStringLiteral("Proportional")), &QAction::triggered, this,
            [this] { Center1Click(1); });
    for (QToolButton *b : {tbPlaylist, ToolButton1, ToolButton2, ToolButton11, ToolButton10, ToolButton7})
        bar->addWidget(b);
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    connect(ToolButton11, &QToolButton::clicked, this, [this] { ToolButton11Click(); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ToolButton10Click(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { ToolButton7Click(); });
    page->addWidget(bar);

    sgCatalogList = new QTableView(tsPictures);
    sgCatalogList->setObjectName(QStringLiteral("sgCatalogList"));
    m_model = new TCatalogModel(Rows, this);
    sgCatalogList->setModel(m_model);
    sgCatalogList->setItemDelegate(new TCatalogDelegate(this));
    sgCatalogList->horizontalHeader()->hide();
    sgCatalogList->verticalHeader()->hide();
    sgCatalogList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A style may impose a larger minimum section size, which would override the fixed row height;
    // the same is done for the columns below.
    sgCatalogList->verticalHeader()->setMinimumSectionSize(1);
    sgCatalogList->verticalHeader()->setDefaultSectionSize(kCatalogRowHeight);
    sgCatalogList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgCatalogList->horizontalHeader()->setMinimumSectionSize(1);
    sgCatalogList->setColumnWidth(0, kMarkColumnWidth);
    sgCatalogList->setColumnWidth(1, kEntryColumnWidth);
    sgCatalogList->setShowGrid(false);
    sgCatalogList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgCatalogList->setSelectionMode(QAbstractItemView::SingleSelection);
    sgCatalogList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCatalogList->setFont(gridFont());
    sgCatalogList->setMinimumWidth(kMarkColumnWidth + kEntryColumnWidth + 24);
    // Move events without a pressed button are needed for the hand cursor and the hint over the
    // mark column. The filter sits on the viewport because an item view receives its mouse events
    // there.
    sgCatalogList->viewport()->setMouseTracking(true);
    sgCatalogList->viewport()->installEventFilter(this);
    sgCatalogList->setContextMenuPolicy(Qt::CustomContextMenu);
    pmCatalog = new QMenu(sgCatalogList);
    const QString items[] = {QStringLiteral("Enable All"), QStringLiteral("Disable All"),
                             QStringLiteral("Invert Selection")};
    // The numbers 1 to 3 follow the order of the captions and are cast to TSelectAll in
    // SelectFile, so captions and enumeration have to keep the same order.
    for (int tag = 1; tag <= 3; ++tag)
        connect(pmCatalog->addAction(items[tag - 1]), &QAction::triggered, this, [this, tag] { SelectFile(tag); });
    // An item view reports the menu position in viewport coordinates, so the viewport has to do
    // the mapping.
    connect(sgCatalogList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmCatalog->popup(sgCatalogList->viewport()->mapToGlobal(pos)); });
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would belong to the old one.
    connect(sgCatalogList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_settingRow is set while code moves the selection, so that this handler answers
                // to the user's own choice. SelectRow calls sgCatalogListSelectCell itself.
                if (!m_settingRow && current.isValid())
                    sgCatalogListSelectCell(current.row());
            });

    auto *moves = new QVBoxLayout;
    SpeedButton1 = toolButton(QStringLiteral("\u25B2"), QStringLiteral("Move the selected picture upward"), tsPictures);
    SpeedButton4 =
        toolButton(QStringLiteral("\u25BC"), QStringLiteral("Move the selected picture downward"), tsPictures);
    SpeedButton2 = toolButton(QStringLiteral("#"), QStringLiteral("Move to position"), tsPictures);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton4);
    moves->addWidget(SpeedButton2);
    moves->addStretch();
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(sgCatalogList, 1);
    gridRow->addLayout(moves);
    page->addLayout(gridRow, 1);

    txtPath = new QLineEdit(tsPictures);
    txtPath->setReadOnly(true);
    QPalette grey = txtPath->palette();
    grey.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    txtPath->setPalette(grey);
    page->addWidget(txtPath);
}

// ---- window ----

void TfmScrConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show, after the window was hidden for instance, must not load the settings again
    // over unsaved changes.
    if (!m_shown)
        FormShow();
}

void TfmScrConfig::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Registering takes a lock file written through to the disk, which the first
    // paint need not wait for.
    if (!m_classAsked) {
        // Set before the call is queued, so further paints arriving meanwhile do not queue a
        // second registration.
        m_classAsked = true;
        QTimer::singleShot(0, this, [this] { registerClass(); });
    }
}

void TfmScrConfig::registerClass()
{
    // The package installer asks a running settings window to reload its list.
    try {
        m_class = kv::registerWindowClass(this, kSettingsWindowClass);
        // Handled from the event loop, not inside the channel's read: a reload
        // processes events while it reads headers, and the channel's socket must
        // not be read (or go away) under its own reader.
        m_class->setHandler([this](quint32 m, qint64 w, qint64 l) {
            QTimer::singleShot(0, this, [this, m, w, l] { AppMessage(m, w, l); });
        });
    } catch (const kv::Error &) {
        // No private temporary folder: the window works, only without reloads.
        return;
    }
    // A project added to the list before the window could hear about it is
    // taken up as the installer's message would have been.
    kv::guarded("TfmScrConfig.registerClass", [&] {
        // Reads the file anew beside Config, which still holds the state from when the window was
        // created. If that read fails, the list stays as it is.
        const TConfig disk(Config->FileName());
        if (!disk.ReadError().isEmpty())
            return;
        QStringList onDisk;
        disk.GetCatalog(onDisk);
        // Going through AppMessage instead of loading directly means that a load already in
        // progress postpones this one.
        if (CatalogPaths(onDisk) != m_taken)
            AppMessage(kReloadCatalogMessage, 0, kReloadCatalogParam);
    });
}

void TfmScrConfig::FormShow()
{
    if (m_shown)
        return;
    // Set before the loading, so a show event arriving while it runs does not start it a second
    // time.
    m_shown = true;
    kv::guarded("TfmScrConfig.FormShow", [&] {
        LoadSettings();
        // Selecting a row enables "Apply", and loading may select one; the user has changed
        // nothing yet, so the button is switched off afterwards.
        btnApply->setEnabled(false);
        LoadMusicList();
        PageControl1->setCurrentIndex(0);
        sgCatalogList->setFocus();
    });
    // Later selections read their file afresh: it may have changed meanwhile.
    if (m_firstPreview)
        m_firstPreview->Expire();
}

namespace {

// The entry the window shows first: the RUN entry, else the first; empty without any.
QString firstPreviewPath(const TConfig &config)
{
    QStringList entries;
    config.GetCatalog(entries);
    const QString run = config.GetRunFile();
    QString path;
    for (const QString &entry : entries) {
        TCatalogRow row;
        row.Entry = entry;
        // Keeps the first usable path while the loop goes on looking for the RUN entry, which
        // counts only when it is still listed. With the entries "a.kvp=1" and "b.kvp=0", a RUN
        // file of "b.kvp" gives "b.kvp", while "c.kvp" gives "a.kvp".
        if (path.isEmpty())
            path = row.Path();
        if (!run.isEmpty() && row.Path() == run)
            return run;
    }
    return path;
}

std::unique_ptr<TProjectPreload> previewRead(const QString &path)
{
    // The still picture is derived together with the project, and ShowEntryPicture picks it up
    // from Derived. The function captures nothing, so it does not depend on a window that may not
    // exist yet.
    return std::make_unique<TProjectPreload>(
        path, [](const TProject &p) { return stillPreview(p.Picture); }, true);
}

} // namespace

void TfmScrConfig::startFirstPreview(std::unique_ptr<TProjectPreload> begun)
{
    const QString path = firstPreviewPath(*Config);
    if (path.isEmpty())
        return;
    // The read begun before the window existed is used when it is for the same path. The settings
    // have been read again since, so the path may differ; then the earlier read is dropped and a
    // new one begins.
    m_firstPreview = begun && begun->Holds(path) ? std::move(begun) : previewRead(path);
}

// Returns null both for an empty playlist and after a failure; startFirstPreview accepts null and
// begins its own read if there is something to show.
std::unique_ptr<TProjectPreload> BeginSettingsPreview()
{
    try {
        const TConfig config;
        const QString path = firstPreviewPath(config);
        if (!path.isEmpty())
            return previewRead(path);
    } catch (...) {
        // The window reads the settings itself, and meets the failure there.
    }
    return nullptr;
}

// Belongs after each moment when Config and the file agree: reading, reloading and saving. With
// "a" and "b" recorded, a "c" found in the file later is known to come from elsewhere.
void TfmScrConfig::takeCatalogPaths()
{
    QStringList lines;
    Config->GetCatalog(lines);
    m_taken = CatalogPaths(lines);
}

// Reports a failure itself and returns false, so callers need only decide whether to close the
// window or switch "Apply" off.
bool TfmScrConfig::updateFile()
{
    try {
        // Projects that others (the studio, the package installer) added to the file
        // since the window read it stay in it, and show up in the list.
        const TConfig disk(Config->FileName());
        // When the file cannot be read there is nothing to merge, and the write below meets the
        // problem in its own way.
        if (disk.ReadError().isEmpty()) {
            QStringList onDisk;
            disk.GetCatalog(onDisk);
            // m_taken separates an entry added elsewhere from one removed here. If "a" and "b"
            // were recorded, "b" was removed in the window and the file now holds "a", "b" and
            // "c", then "c" is kept and "b" stays removed.
            if (KeepCatalogEntriesAddedElsewhere(
                    *Config, Rows, m_taken, onDisk,
                    [this](const QString &path, TCatalogRow &row) { return readEntryHeader(path, row); }))
                refreshGrid(SelectedRow());
        }
        Config->UpdateFile();
        // Comes after the write. If that throws, the old record remains and the next attempt still
        // recognises the foreign entries.
        takeCatalogPaths();
        return true;
    } catch (const kv::Error &e) {
        kv::ui().message(this, e.message(), kCaption, kv::MsgKind::Error);
        return false;
    }
}

void TfmScrConfig::Button1Click()
{
    kv::guarded("TfmScrConfig.Button1Click", [&] {
        AutoPreviewOff();
        SaveSettings();
        // The window closes only after a successful save; otherwise it stays open with the edits
        // in it.
        if (updateFile())
            accept();
    });
}

void TfmScrConfig::btnApplyClick()
{
    kv::guarded("TfmScrConfig.btnApplyClick", [&] {
        SaveSettings();
        // Stays enabled after a failed save, so the user can try again.
        if (updateFile())
            btnApply->setEnabled(false);
    });
}

// Leaves without saving. Pictures added with "Add" remain in the file all the same, because
// ToolButton1Click saves at once.
void TfmScrConfig::Button3Click()
{
    reject();
}

void TfmScrConfig::SpeedButton11Click()
{
    kv::guarded("TfmScrConfig.SpeedButton11Click",
                [&] { kv::OpenHelpPage(GetProductDir() + QStringLiteral("KVScr.html")); });
}

void TfmScrConfig::Label4Click()
{
    kv::guarded("TfmScrConfig.Label4Click", [&] { kv::OpenUrl(GalleryPageUrl()); });
}

void TfmScrConfig::Label6Click()
{
    kv::guarded("TfmScrConfig.Label6Click", [&] { kv::OpenUrl(HomePageUrl()); });
}

// Returns true for the reload message even when its parameter is a different one; such a message
// counts as handled but has no effect.
bool TfmScrConfig::AppMessage(quint32 message, qint64, qint64 lParam)
{
    if (message != kReloadCatalogMessage)
        return false;
    if (lParam == kReloadCatalogParam && m_loading) {
        m_reloadPending = true; // taken up once the list is complete
    } else if (lParam == kReloadCatalogParam) {
        kv::guarded("TfmScrConfig.AppMessage", [&] {
            // Config has to take the file's list first, because the grid is then rebuilt from
            // Config.
            Config->ReloadCatalog();
            takeCatalogPaths();
            ReloadCatalog();
        });
    }
    return true;
}

void TfmScrConfig::ReloadCatalog()
{
    AutoPreviewOff();
    // The selection is kept by position, not by path. If row 7 was selected and 5 rows come back,
    // SelectRow limits it to row 4; without a selection the first row is taken.
    const int row = SelectedRow();
    LoadCatalog();
    if (!Rows.IsEmpty())
        SelectRow(row < 0 ? 0 : row);
}

// ---- pictures page ----

void TfmScrConfig::LoadCatalog()
{
    // Events run during a load, so a second call can arrive in the middle of the first; it is
    // turned away, as both would fill the same rows.
    if (m_loading)
        return;
    m_loading = true;
    int done = 0;
    try {
        Rows.Clear();
        // The view shows an empty grid from here on, while Rows grows unseen until the refresh at
        // the end.
        refreshGrid(-1);
        txtPath->clear();
        // The window keeps painting while the headers are read, but input waits
        // until the list is complete, so a click cannot act on rows half-way.
        LoadCatalogRows(
            *Config, Rows,
            [&](const QString &path, TCatalogRow &row) {
                const TLoadResult read = readEntryHeader(path, row);
                if (OnHeaderRead)
                    OnHeaderRead(++done);
                return read;
            },
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (...) {
        // Without clearing the flag, all later loads would return at once. The rows read so far
        // are shown before the exception goes on to the caller.
        m_loading = false;
        refreshGrid(-1);
        throw;
    }
    m_loading = false;
    refreshGrid(-1);
    // Requests that arrived during the load are merged into one reload, queued so that this call
    // and its callers finish first.
    if (m_reloadPending) {
        m_reloadPending = false;
        QTimer::singleShot(0, this, [this] { AppMessage(kReloadCatalogMessage, kReloadCatalogParam, kReloadCatalogParam); });
    }
}

// Used for a file being added, where any failure leads to the same message, so a plain false is
// enough. PreviewProject serves as the reader and is left with this header's texts.
bool TfmScrConfig::AddEntryInfo(const QString &path, TCatalogRow &row)
{
    if (!PreviewProject->LoadHeader(path, row.ThumbnailJpeg))
        return false;
    // Drops an image made from earlier bytes, so it cannot outlive the thumbnail data just read.
    row.Thumbnail = QImage();
    row.Title = PreviewProject->Title;
    row.Description = PreviewProject->Description;
    return true;
}

// Reports only a damaged file; the other failures go back to the caller without a report here.
// Title, description and thumbnail image of the row change only on success.
TLoadResult TfmScrConfig::readEntryHeader(const QString &path, TCatalogRow &row)
{
    const TLoadOutcome read = PreviewProject->TryLoadHeader(path, &row.ThumbnailJpeg);
    if (read.result == TLoadResult::Damaged)
        TProject::ReportHeaderFailure(path, read.message);
    if (!read.ok())
        return read.result;
    row.Thumbnail = QImage();
    row.Title = PreviewProject->Title;
    row.Description = PreviewProject->Description;
    return read.result;
}

// Makes the view take up the current rows and selects one without running the selection handler,
// so no preview is loaded and "Apply" keeps its state. A negative number leaves nothing selected.
void TfmScrConfig::refreshGrid(int select)
{
    m_settingRow = true;
    m_model->Reset();
    if (select >= 0 && !Rows.IsEmpty()) {
        select = qBound(0, select, Rows.Count() - 1);
        sgCatalogList->setCurrentIndex(m_model->index(select, 1));
    }
    m_settingRow = false;
}

int TfmScrConfig::SelectedRow() const
{
    const QModelIndex current = sgCatalogList->currentIndex();
    // The view's index may still point past the end when rows were removed but not yet refreshed;
    // that counts as no selection.
    if (!current.isValid() || current.row() >= Rows.Count())
        return -1;
    return current.row();
}

void TfmScrConfig::SelectRow(int row)
{
    if (Rows.IsEmpty())
        return;
    row = qBound(0, row, Rows.Count() - 1);
    // The signal is muted and the handler called directly below. It thus runs exactly once, even
    // when the row was already current and the view would have signalled nothing.
    m_settingRow = true;
    sgCatalogList->setCurrentIndex(m_model->index(row, 1));
    m_settingRow = false;
    sgCatalogListSelectCell(row);
}

void TfmScrConfig::sgCatalogListDrawCell(QPainter &p, int col, int row, const QRect &rect, bool selected)
{
    try {
        const QColor background = selected ? QColor(0xE0E0E0) : (row % 2 == 1 ? QColor(0xF8F8F8) : QColor(0xF0F0F0));
        const bool missing = row >= 0 && row < Rows.Count() && Rows[row].Missing;
        // The grey of a missing file wins over the selected colour, so such an entry stays
        // recognisable while it is selected.
        const QColor text = missing ? QColor(0xA0A0A0) : selected ? QColor(0x404040) : QColor(0x505050);
        // Painted before the range check, so a row that no longer exists leaves an empty cell
        // instead of old content.
        p.fillRect(rect, background);
        if (selected) {
            p.setPen(QPen(QColor(0xD0D0D0), 2));
            p.drawLine(rect.left(), rect.top() + 1, rect.right(), rect.top() + 1);
            p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
        if (row < 0 || row >= Rows.Count())
            return;
        const TCatalogRow &r = Rows[row];
        QFont font = gridFont();
        if (col == 1) {
            if (missing) {
                // A grey block of 80 by 60 stands in for the thumbnail, centred in height: in a
                // cell 100 pixels high it starts 20 pixels below the top.
                p.fillRect(QRect(rect.left() + 12, rect.top() + (rect.height() - 60) / 2, 80, 60), QColor(0xD8D8D8));
            } else {
                const QImage thumb = r.ThumbnailImage();
                p.drawImage(rect.left() + 12, rect.top() + (rect.height() - thumb.height()) / 2, thumb);
            }
            p.setPen(text);
            QFont boldFont = font;
            boldFont.setBold(true);
            p.setFont(boldFont);
            // The rectangle is given by two corner points that both belong to it, so the title has
            // 16 pixels, from 6 to 21, and the description starts at 22.
            p.drawText(QRect(QPoint(rect.left() + 100, rect.top() + 6), QPoint(rect.right(), rect.top() + 21)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, r.Title);
            p.setFont(font);
            p.drawText(QRect(QPoint(rect.left() + 100, rect.top() + 22), QPoint(rect.right(), rect.bottom() - 10)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, r.Description);
            QFont number(QStringLiteral("Tahoma"));
            number.setStyleHint(QFont::SansSerif);
            number.setPointSize(font.pointSize());
            number.setBold(true);
            p.setFont(number);
            p.setPen(QColor(0xAAAAAA));
            // Counts from 1, like the position that SpeedButton2Click asks for. The right
            // alignment ends the digits at a fixed place, whatever their number.
            p.drawText(QRect(QPoint(rect.left(), rect.bottom() - 15), QPoint(rect.left() + 300, rect.bottom())),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(row + 1));
        } else if (col == 0) {
            const int x = rect.left() + 7;
            const int y = rect.top() + 30;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(text, 1));
            p.drawRect(x, y, 10, 10);
            if (r.Mark()) {
                p.setPen(QPen(text, 2));
                p.drawLine(x + 1, y + 4, x + 5, y + 8);
                p.drawLine(x + 3, y + 8, x + 9, y + 2);
            }
            // Drawn last, in the background colour and unfilled: a thin frame just inside the box
            // that trims the ends of the tick and leaves a gap to the border. Drawn before the
            // tick, it would have no effect on it.
            p.setPen(QPen(background, 1));
            p.drawRect(x + 1, y + 1, 8, 8);
        }
    } catch (...) {
        // A cell that cannot be drawn stays as it is.
    }
}

// Watches the grid's mouse events without consuming them. A press toggles the mark here first, and
// the view then still selects the row as usual.
bool TfmScrConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (sgCatalogList && watched == sgCatalogList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            const QModelIndex at = sgCatalogList->indexAt(me->position().toPoint());
            // The right button is left out because it opens the menu and must not change a mark.
            if (me->button() == Qt::LeftButton && at.isValid())
                kv::guarded("TfmScrConfig.sgCatalogListMouseDown",
                            [&] { sgCatalogListMouseDown(at.column(), at.row()); });
        } else if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            const QModelIndex at = sgCatalogList->indexAt(me->position().toPoint());
            // A position outside the cells is passed on as -1, which takes the hand cursor and the
            // hint away again.
            sgCatalogListMouseMove(at.isValid() ? at.column() : -1, at.isValid() ? at.row() : -1);
            // m_hand was updated by the call just above. The text is shown again on each move, so
            // the hint keeps up with the pointer.
            if (m_hand)
                QToolTip::showText(me->globalPosition().toPoint(), kMarkHint, sgCatalogList->viewport());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmScrConfig::sgCatalogListMouseDown(int col, int row)
{
    if (row < 0 || row >= Rows.Count())
        return;
    if (col == 0) {
        Rows.ToggleMark(row);
        m_model->RowChanged(row);
    }
    // Also for a click beside the mark. Clicking the row that is already selected changes no
    // selection, so sgCatalogListSelectCell would not enable the button.
    btnApply->setEnabled(true);
}

void TfmScrConfig::sgCatalogListMouseMove(int col, int row)
{
    const bool overMark = col == 0 && row >= 0 && row < Rows.Count();
    // Cursor and hint change only when the pointer crosses the edge of the mark area, not with
    // each move inside it.
    if (overMark == m_hand)
        return;
    m_hand = overMark;
    sgCatalogList->viewport()->setCursor(overMark ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!overMark)
        QToolTip::hideText();
}

void TfmScrConfig::sgCatalogListSelectCell(int row)
{
    kv::guarded("TfmScrConfig.sgCatalogListSelectCell", [&] {
        if (Rows.IsEmpty() || row < 0 || row >= Rows.Count())
            return;
        txtPath->setText(Rows[row].Path());
        // Selecting a row is enough to enable "Apply". Callers that do not want that, such as
        // MoveEntry and FormShow, set the button's state afterwards.
        btnApply->setEnabled(true);
        if (cbAutoPreview->isChecked())
            AnimatePreview(true, row);
        else
            ShowEntryPicture(row);
    });
}

void TfmScrConfig::ShowEntryPicture(int row)
{
    if (Rows.IsEmpty() || row < 0 || row >= Rows.Count())
        return;
    const QString path = Rows[row].Path();
    // Asked before the load, which may take the project out of m_firstPreview and change the
    // answer.
    const bool preloaded = m_firstPreview && m_firstPreview->Holds(path);
    if (!loadEntryProject(*PreviewProject, row)) {
        // A failed load has two outcomes. If the entry is still listed, its old picture has to go;
        // if it was removed, removeRow has already selected and shown a neighbour, whose picture
        // must stay.
        if (Rows.IndexOfPath(path) >= 0) {
            // Missing now: nothing to show.
            m_preview = QImage();
            imgPreview->clear();
        }
        return;
    }
    // The still prepared with the preload saves scaling the picture here; without one it is made
    // from the project just loaded.
    const QImage still = preloaded ? m_firstPreview->Derived() : QImage();
    showPreview(still.isNull() ? stillPreview(PreviewProject->Picture) : still);
}

// False means that no project was loaded. Whether the entry is still in the list is a separate
// question, which callers answer with IndexOfPath, because a damaged file is removed before this
// returns.
bool TfmScrConfig::loadEntryProject(TProject &project, int row)
{
    // Held as a text of its own, because the row it came from may have moved or gone by the time
    // the path is last used.
    const QString path = Rows[row].Path();
    const TLoadOutcome loaded = m_firstPreview && m_firstPreview->Holds(path) ? m_firstPreview->TakeInto(project)
                                                                              : project.TryLoadFromFile(path);
    if (loaded.ok()) {
        TCatalogRow &r = Rows[row];
        // The file was absent when the headers were read and is back now, so the row gets the
        // texts and thumbnail it lacked.
        if (r.Missing) {
            r.Missing = false;
            r.Title = project.Title;
            r.Description = project.Description;
            r.Thumbnail = project.Thumbnail;
            m_model->RowChanged(row);
        }
        return true;
    }
    // Failures that do not condemn the entry leave it in place. The second test stops a repeat:
    // while the message for this file is open, events may lead here again for the same path.
    if (!DropsCatalogEntry(loaded.result) || path == m_reporting)
        return false;
    // The message waits for an answer while events run: a reload may rebuild the
    // rows meanwhile, so the entry is found again by its path.
    AutoPreviewOff();
    m_reporting = path;
    showCorrupted(path);
    // Cleared before the removal, since removing selects another row and may come back here for a
    // second damaged file.
    m_reporting.clear();
    removeEntry(path);
    return false;
}

void TfmScrConfig::removeEntry(const QString &path)
{
    const int row = Rows.IndexOfPath(path);
    // A reload during the message may have left no row for this path; the entry is then taken out
    // of Config alone.
    if (row >= 0)
        removeRow(row);
    else
        Config->RemoveFromCatalog(path);
}

void TfmScrConfig::showCorrupted(const QString &path)
{
    kv::ui().message(this,
                     QStringLiteral("File ") + quoted(path) +
                         QStringLiteral(" appears to be corrupted.\r\nThis file will be removed from the playlist."),
                     kCaption, kv::MsgKind::Information);
}

void TfmScrConfig::removeRow(int row)
{
    if (row < 0 || row >= Rows.Count())
        return;
    // Config goes first because the path is read from the row, which the next step removes.
    Config->RemoveFromCatalog(Rows[row].Path());
    Rows.Remove(row);
    refreshGrid(-1);
    // SelectRow does nothing on an empty list, so the path, the preview and the picture are
    // cleared here.
    if (Rows.IsEmpty()) {
        txtPath->clear();
        AutoPreviewOff();
        m_preview = QImage();
        imgPreview->clear();
        return;
    }
    // The same number now means the following entry. After the last of 3 rows, number 2, is
    // removed, SelectRow limits the number to 1, the new last row.
    SelectRow(row);
}

void TfmScrConfig::MoveEntry(int from, int to)
{
    // The row to select is the one Move reports, not the one asked for; a negative answer means
    // that nothing moved.
    const int target = Rows.Move(from, to);
    if (target < 0)
        return;
    refreshGrid(-1);
    // The order is saved by "OK" or "Apply"; selecting the moved row does not ask for it.
    const bool apply = btnApply->isEnabled();
    SelectRow(target);
    // SelectRow has just enabled the button through sgCatalogListSelectCell, so its earlier state
    // is put back.
    btnApply->setEnabled(apply);
}

void TfmScrConfig::SpeedButton1Click()
{
    kv::guarded("TfmScrConfig.SpeedButton1Click", [&] {
        const int row = SelectedRow();
        // Rules out the first row and, with -1, a missing selection in one test.
        if (row > 0)
            MoveEntry(row, row - 1);
    });
}

void TfmScrConfig::SpeedButton4Click()
{
    kv::guarded("TfmScrConfig.SpeedButton4Click", [&] {
        const int row = SelectedRow();
        // With 4 rows the last is number 3 and cannot move further down.
        if (row >= 0 && row < Rows.Count() - 1)
            MoveEntry(row, row + 1);
    });
}

void TfmScrConfig::SpeedButton2Click()
{
    kv::guarded("TfmScrConfig.SpeedButton2Click", [&] {
        const int row = SelectedRow();
        if (row < 0)
            return;
        // The user sees positions from 1, so row 4 is offered as "5".
        const std::optional<QString> answer = kv::ui().inputBox(this, QStringLiteral("Image position"),
                                                                 QStringLiteral("Move to position #"),
                                                                 QString::number(row + 1));
        int target = 0;
        // A cancelled dialog gives no answer, and a text that yields no target leaves the order
        // alone.
        if (answer && MoveToPositionTarget(*answer, target))
            MoveEntry(row, target);
    });
}

void TfmScrConfig::ToolButton1Click()
{
    kv::guarded("TfmScrConfig.ToolButton1Click", [&] {
        AutoPreviewOff();
        const QStringList files =
            kv::ui().openFileNames(this, QStringLiteral("Add"), GetCommonDir() + QStringLiteral("Files/"),
                                   QStringLiteral("Kelvara Files (*.kvp *.kvi);;All Files (*)"));
        if (files.isEmpty())
            return;
        // Noted before the additions: an existing selection is kept, and only a list that was
        // empty gets its first row selected.
        const bool wasEmpty = Rows.IsEmpty();
        for (const QString &file : files)
            addFile(file);
        if (wasEmpty && !Rows.IsEmpty())
            SelectRow(0);
        // Saved at once, so the new entries remain even if the window is then left with "Close".
        updateFile();
    });
}

// Handles one file completely, including its errors, so that a bad file in a multiple choice does
// not keep the rest from being added.
void TfmScrConfig::addFile(const QString &file)
{
    const QString failed = QStringLiteral("Unable to add '") + file + QStringLiteral("' to player.");
    try {
        QString path = file;
        // The comparison ignores case, and the four characters of the extension are replaced:
        // "/p/Lake.KVI" leads to "/p/Lake.kvp".
        const bool package = kv::extractFileExt(file).toUpper() == QStringLiteral(".KVI");
        if (package) {
            // The project goes beside the package; the dialogs and the list look for
            // ".kvp" in lower case.
            path = file.left(file.size() - 4) + QStringLiteral(".kvp");
            if (QFileInfo::exists(path) &&
                kv::ui().ask(this,
                             QStringLiteral("File ") + path + QStringLiteral(" already exists.\r\nDo you want to overwrite ?"),
                             kCaption) != kv::Answer::Yes)
                return;
            CopyPackageBody(file, path);
        }
        // Checked after the copy. If the replaced project was already listed, it keeps its one row
        // and the package stays on the disk.
        if (Rows.IndexOfPath(path) >= 0) {
            kv::ui().message(this, QStringLiteral("File ") + quoted(path) +
                                       QStringLiteral(" already exists in the player list."),
                             kCaption, kv::MsgKind::Information);
            return;
        }
        TCatalogRow row;
        row.Entry = path + QStringLiteral("=1");
        // The header is read before Config and Rows are touched, so an unreadable file leaves both
        // as they were.
        if (!AddEntryInfo(path, row)) {
            kv::ui().message(this, failed, kCaption, kv::MsgKind::Error);
            return;
        }
        Config->AddToCatalog(path);
        Rows.Append(std::move(row));
        // The new row becomes visible with a reset, which would lose the selection if it were not
        // passed along.
        refreshGrid(SelectedRow());
        // Last of all, once the project has been read and listed; the earlier exits leave the
        // package where it is.
        if (package)
            QFile::remove(file);
    } catch (const kv::Error &) {
        kv::ui().message(this, failed, kCaption, kv::MsgKind::Error);
    }
}

void TfmScrConfig::ToolButton2Click()
{
    kv::guarded("TfmScrConfig.ToolButton2Click", [&] {
        AutoPreviewOff();
        const int row = SelectedRow();
        if (Rows.IsEmpty() || row < 0)
            return;
        // Changes memory alone: the settings file keeps the entry until the next updateFile.
        removeRow(row);
    });
}

void TfmScrConfig::ToolButton11Click()
{
    kv::guarded("TfmScrConfig.ToolButton11Click", [&] {
        AutoPreviewOff();
        const int row = SelectedRow();
        if (Rows.IsEmpty() || row < 0)
            return;
        const QString path = Rows[row].Path();
        // A project of its own, so that editing does not disturb the one behind the preview.
        TProject project;
        if (!loadEntryProject(project, row)) {
            // An entry that is no longer listed was removed as damaged, and the user has already
            // been told so.
            if (Rows.IndexOfPath(path) >= 0)
                kv::ui().message(this, QStringLiteral("File ") + quoted(path) +
                                           QStringLiteral(" is missing or cannot be read now."),
                                 kCaption, kv::MsgKind::Information);
            return;
        }
        if (!ShowProjectProperties(project, this))
            return;
        // Only the two texts change in the file; the rest stays byte for byte.
        WriteProjectTexts(path, project.Title, project.Description);
        // The dialog waits while events run, so a reload may have rebuilt the rows. The old number
        // could mean another entry by now, and the path might be gone altogether.
        const int at = Rows.IndexOfPath(path);
        if (at >= 0) {
            Rows[at].Title = project.Title;
            Rows[at].Description = project.Description;
            m_model->RowChanged(at);
        }
    });
}

void TfmScrConfig::ToolButton10Click()
{
    kv::guarded("TfmScrConfig.ToolButton10Click", [&] {
        AutoPreviewOff();
        QString studio = GetStudioDir() + QStringLiteral("SylvarnStudio");
        // The plain name is tried first, then the same with ".exe"; when neither is a file, the
        // download window is offered instead.
        if (!QFileInfo(studio).isFile())
            studio += QStringLiteral(".exe");
        if (!QFileInfo(studio).isFile()) {
            TfmSylStudioDownload download(this);
            download.exec();
            return;
        }
        const QString path = txtPath->text();
        // Without a selected picture the path field is empty, and the program starts without an
        // argument instead of with an empty one.
        const kv::StartResult r = kv::startProgram(studio, path.isEmpty() ? QStringList() : QStringList{path});
        if (!r.started)
            kv::ui().message(this, QStringLiteral("Unable to start ") + quoted(studio) + QStringLiteral(": ") + r.error,
                             kCaption, kv::MsgKind::Error);
    });
}

void TfmScrConfig::ToolButton7Click()
{
    // The menu is not attached to the button, so it is opened by hand at the button's lower left
    // corner.
    pmWallpaper->popup(ToolButton7->mapToGlobal(QPoint(0, ToolButton7->height())));
}

void TfmScrConfig::Center1Click(int tag)
{
    kv::guarded("TfmScrConfig.Center1Click", [&] {
        AutoPreviewOff();
        const int row = SelectedRow();
        if (Rows.IsEmpty() || row < 0)
            return;
        const QString path = Rows[row].Path();
        TProject project;
        // Read afresh into a local project, because the resizing below changes it. Unlike
        // loadEntryProject, a failure here leaves the entry in the list.
        const TLoadOutcome loaded = project.TryLoadFromFile(path);
        if (!loaded.ok()) {
            kv::ui().message(this,
                             QStringLiteral("File ") + quoted(path) + QStringLiteral(" cannot be loaded: ") +
                                 loaded.message + QStringLiteral("\r\nThe wallpaper is not changed."),
                             kCaption, kv::MsgKind::Error);
            return;
        }
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            throw kv::Error(QStringLiteral("There is no screen to take the wallpaper's size from."));
        // Qt gives the screen size in logical units; the wallpaper needs pixels. A screen of 1536
        // by 864 with a ratio of 1.25 gives 1920 by 1080.
        const QSize size = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        ResizeProject(tag == 1, project, size.width(), size.height());
        const QString folder = GetProductDir();
        // The picture file is written into this folder, which may not exist yet.
        kv::ensureFolder(folder);
        QString note;
        if (!SetWallpaper(project.Picture, folder + QStringLiteral("KVWallpaper.bmp"), &note))
            kv::ui().message(this, note, kCaption, kv::MsgKind::Information);
    });
}

void TfmScrConfig::SelectFile(int tag)
{
    // Guards the cast below, since a number outside 1 to 3 names no menu entry.
    if (tag < 1 || tag > 3)
        return;
    Rows.SelectAll(static_cast<TSelectAll>(tag));
    for (int i = 0; i < Rows.Count(); ++i)
        m_model->RowChanged(i);
}

void TfmScrConfig::LoadPlaylist2Click()
{
    kv::guarded("TfmScrConfig.LoadPlaylist2Click", [&] {
        AutoPreviewOff();
        const QString file = kv::ui().openFileName(this, QStringLiteral("Load Playlist"), QString(),
                                                   QStringLiteral("Kelvara Playlist (*.kpl)"));
        if (file.isEmpty())
            return;
        // The file is read completely before Config changes, and an exception from either step
        // skips the reload, so the grid still matches Config. m_taken is left alone because it
        // describes the settings file, not the playlist; entries the playlist lacks are then not
        // mistaken for additions when saving.
        RebuildCatalog(*Config, LoadPlaylistFile(file));
        ReloadCatalog();
    });
}

void TfmScrConfig::SavePlaylist1Click()
{
    kv::guarded("TfmScrConfig.SavePlaylist1Click", [&] {
        AutoPreviewOff();
        QString file = kv::ui().saveFileName(this, QStringLiteral("Save Playlist"), QString(),
                                             QStringLiteral("Kelvara Playlist (*.kpl)"));
        if (file.isEmpty())
            return;
        // "list" becomes "list.kpl", while "list.txt" keeps the extension the user typed.
        if (kv::extractFileExt(file).isEmpty())
            file += QStringLiteral(".kpl");
        // Takes the entries from the grid, so marks and moves that have not been applied yet are
        // written too.
        SavePlaylistFile(file, Rows.Entries());
    });
}

// The dialog's own result is ignored: leaving with "Close" also gives 0, and 1 means that an
// exception reached the guard. The window lives inside the guarded call, so its destruction is
// covered as well.
int RunSettingsWindow(std::unique_ptr<TProjectPreload> preview)
{
    int rc = 0;
    if (!kv::guarded("KVScr", [&preview] {
            TfmScrConfig w(nullptr, std::move(preview));
            w.exec();
        }))
        rc = 1;
    return rc;
}
