/*
 * Lets the user choose a project's skin file, look at its windows and open them in an external
 * designer. A name from the list, the file dialog or the project goes to SelectSkin, which loads
 * m_skin, fills the window list and starts the timer that draws the selected window's miniature.
 * Miniature and full preview share one private copy of the project, so they must not run together.
 * The designer is a separate program; a second timer polls until it is gone, and then the skin is
 * read again. SetProject comes before LoadFromProject, and SaveToProject writes the choice back.
 */
#include "creator/workspace/FUserInterface.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"
#include "saver/FKVConfigWindow.h"
#include "skins/uKVForms.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kFrameWidth = 250;
constexpr int kFrameHeight = 190;
constexpr int kCaptionHeight = 16;
constexpr int kTickMs = 100;

QString pageCaption()
{
    return QStringLiteral("User Interface");
}

// The small preview's panel, drawn as a miniature window: an outline and a caption
// bar in the active-caption colour; the captured picture lies below the bar.
class TMiniWindow : public QWidget {
public:
    explicit TMiniWindow(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), kCaptionHeight), palette().color(QPalette::Active, QPalette::Highlight));
        p.setPen(palette().color(QPalette::Active, QPalette::Dark));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The canonical folder of an existing file, or of a folder.
QString canonicalFolderOf(const QString &file)
{
    // absolutePath drops the last part and canonicalFilePath resolves links, so one folder reached
    // by two spellings compares equal; the result is empty when the folder does not exist.
    return QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
}

bool isBareName(const QString &name)
{
    return !name.isEmpty() && kv::extractFilePath(name).isEmpty();
}

} // namespace

QString SkinFolder()
{
    return CreatorDir() + QStringLiteral("GUI/");
}

// "sea.kui" gets the skin folder put in front; a name with a folder part and an empty name come
// back unchanged, so empty goes on meaning no skin.
QString ExpandSkinName(const QString &name)
{
    return isBareName(name) ? SkinFolder() + name : name;
}

// Fits a window's client area into 240 x 180 with its proportions kept; an empty area gets the
// full panel. 800 x 600 gives 2400 <= 2400 and so 240 x 180; 1920 x 1080 gives 5760 > 4320, so the
// width is 240 and the height 1080 * 240 / 1920 = 135.
QSize SmallPreviewPanelSize(int clientWidth, int clientHeight)
{
    if (clientWidth <= 0 || clientHeight <= 0)
        return QSize(240, 180);
    // W / H <= 4 / 3 compared exactly; each side computed as one product over one
    // quotient, so that a true half stays a half.
    if (qint64(clientWidth) * 3 <= qint64(clientHeight) * 4)
        return QSize(kv::roundHalfEven(double(clientWidth) * 180.0 / double(clientHeight)), 180);
    return QSize(240, kv::roundHalfEven(double(clientHeight) * 240.0 / double(clientWidth)));
}

TfmUserInterface::TfmUserInterface(QWidget *parent) : QWidget(parent), m_skin(std::make_unique<TKVForms>())
{
    setObjectName(QStringLiteral("TfmUserInterface"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *title = new QLabel(pageCaption(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(16, 10, 400, 18);
    auto *subTitle = new QLabel(
        QStringLiteral("Here you can fully customize the looks and the behaviour of your screensaver window. "), this);
    subTitle->setWordWrap(true);
    subTitle->setGeometry(16, 30, 444, 32);

    auto *fileLabel = new QLabel(QStringLiteral("User Interface File :"), this);
    fileLabel->setGeometry(24, 70, 300, 18);
    txtUIFile = new QComboBox(this);
    txtUIFile->setObjectName(QStringLiteral("txtUIFile"));
    // Editable only so that a path outside the list can be shown; typing is blocked.
    txtUIFile->setEditable(true);
    txtUIFile->lineEdit()->setReadOnly(true);
    txtUIFile->setInsertPolicy(QComboBox::NoInsert);
    txtUIFile->installEventFilter(this);
    txtUIFile->lineEdit()->installEventFilter(this);
    txtUIFile->setGeometry(24, 88, 400, 22);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(428, 87, 32, 24);

    auto *windowsLabel = new QLabel(QStringLiteral("Available windows :"), this);
    windowsLabel->setGeometry(24, 120, 200, 18);
    txtWindows = new QListWidget(this);
    txtWindows->setObjectName(QStringLiteral("txtWindows"));
    txtWindows->setSelectionMode(QAbstractItemView::SingleSelection);
    txtWindows->setGeometry(24, 138, 160, 190);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(187, 138, 17, 17);

    pnlPreviewBevel = new QFrame(this);
    pnlPreviewBevel->setObjectName(QStringLiteral("pnlPreviewBevel"));
    pnlPreviewBevel->setFrameShape(QFrame::NoFrame);
    pnlPreviewBevel->setAutoFillBackground(true);
    QPalette silver = pnlPreviewBevel->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    pnlPreviewBevel->setPalette(silver);
    pnlPreviewBevel->setGeometry(210, 138, kFrameWidth, kFrameHeight);
    pnlPreview = new TMiniWindow(pnlPreviewBevel);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setGeometry(5, 5, 240, 180);
    lblCaption = new QLabel(pnlPreview);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QPalette captionPal = lblCaption->palette();
    captionPal.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::HighlightedText));
    lblCaption->setPalette(captionPal);
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    lblCaption->setFont(captionFont);
    lblCaption->setGeometry(4, 0, 232, kCaptionHeight);
    ImgPreview = new QLabel(pnlPreview);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    ImgPreview->setScaledContents(true);
    ImgPreview->setGeometry(0, kCaptionHeight, 240, 180 - kCaptionHeight);

    Button3 = new QPushButton(QStringLiteral("New"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1 = new QPushButton(QStringLiteral("Edit"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Preview"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3->setGeometry(24, 340, 75, 25);
    Button1->setGeometry(107, 340, 75, 25);
    Button2->setGeometry(385, 340, 75, 25);

    tmrShowSmallPreview = new QTimer(this);
    tmrShowSmallPreview->setObjectName(QStringLiteral("tmrShowSmallPreview"));
    tmrShowSmallPreview->setInterval(kTickMs);
    // Single shot, and each start begins the delay anew: several changes within 100 ms lead to one
    // drawing.
    tmrShowSmallPreview->setSingleShot(true);
    tmrAppRunning = new QTimer(this);
    tmrAppRunning->setObjectName(QStringLiteral("tmrAppRunning"));
    tmrAppRunning->setInterval(kTickMs);

    // textActivated reports picks by the user only; the index and text that setShownName sets do
    // not come back here, so SelectSkin does not call itself.
    connect(txtUIFile, &QComboBox::textActivated, this,
            [this](const QString &text) { kv::guarded("txtUIFileChange", [this, text] { SelectSkin(text); }); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { kv::guarded("btnBrowseClick", [this] { BrowseClick(); }); });
    connect(txtWindows, &QListWidget::itemSelectionChanged, this, [this] {
        tmrShowSmallPreview->start();
        updateButtons();
    });
    connect(tmrShowSmallPreview, &QTimer::timeout, this,
            [this] { kv::guarded("tmrShowSmallPreviewTimer", [this] { ShowSmallPreview(); }); });
    connect(tmrAppRunning, &QTimer::timeout, this,
            [this] { kv::guarded("tmrAppRunningTimer", [this] { AppRunningTick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { kv::guarded("Button1Click", [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { kv::guarded("Button2Click", [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { kv::guarded("Button3Click", [this] { Button3Click(); }); });

    // Gives the page a skin before a project is set; the first show replaces it with the project's
    // own through LoadFromProject.
    SelectSkin(QLatin1String(kDefaultSkinFile));
    updateButtons();
}

TfmUserInterface::~TfmUserInterface()
{
    // A running wait ends with the page; the designer keeps running on its own.
    tmrAppRunning->stop();
    tmrShowSmallPreview->stop();
    m_waiting = false;
    // The controls outlive this object's members: none may call back while they go
    // (the combo box reports a pick when its editor loses the focus).
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// FileList and UI point into the project, so the three are set or cleared together and the project
// must stay alive while they are in use. The controls do not change until LoadFromProject runs.
void TfmUserInterface::SetProject(TKVCProject *project)
{
    Project = project;
    FileList = project ? &project->FileList : nullptr;
    UI = project ? &project->UI : nullptr;
}

void TfmUserInterface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        kv::guarded("FormShow", [this] { LoadFromProject(); });
    }
}

bool TfmUserInterface::eventFilter(QObject *watched, QEvent *event)
{
    // The skin name cannot be typed: every key press is dropped, focus keys aside.
    if ((watched == txtUIFile || watched == txtUIFile->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmUserInterface::LoadFromProject()
{
    // The list comes first: setShownName can make an item current only if it is already there.
    // Without UI the name is empty and the page shows no skin.
    FillSkinList();
    const QString name = UI ? UI->UIFile : QString();
    setShownName(name);
    SelectSkin(name);
    tmrShowSmallPreview->start();
}

// The full path is stored, although a skin from the skin folder is shown by its bare name;
// SelectSkin shortens it again on loading.
void TfmUserInterface::SaveToProject()
{
    if (UI)
        UI->UIFile = ExpandSkinName(txtUIFile->currentText());
}

void TfmUserInterface::FillSkinList()
{
    // Refilling the combo box changes its text, so the shown name is kept and put back, even if
    // that file is no longer in the folder.
    const QString current = txtUIFile->currentText();
    txtUIFile->clear();
    const QDir folder(SkinFolder());
    txtUIFile->addItems(folder.entryList({QStringLiteral("*.kui")}, QDir::Files, QDir::Name));
    setShownName(current);
}

void TfmUserInterface::setShownName(const QString &name)
{
    // The item of that name becomes the current one, so that the combo box never
    // takes the shown name for a new pick.
    txtUIFile->setCurrentIndex(name.isEmpty() ? -1 : txtUIFile->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // Comes after the index, because a change of index writes its own text into the edit field;
    // for a path outside the list the index is -1 and this text alone shows it.
    txtUIFile->setEditText(name);
}

QString TfmUserInterface::SkinPath() const
{
    return ExpandSkinName(txtUIFile->currentText());
}

QString TfmUserInterface::SelectedWindow() const
{
    const QList<QListWidgetItem *> selected = txtWindows->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Loads the skin, lists its windows and selects the first one; a damage message waits until the
// controls are up to date. A missing file empties the window list and the shown name; m_skin then
// keeps its earlier windows, but with nothing selected no handler uses them.
void TfmUserInterface::SelectSkin(const QString &name)
{
    const QString path = ExpandSkinName(name);
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    txtWindows->clear();
    if (exists) {
        QString problem;
        try {
            m_skin->LoadFromFile(path);
        } catch (const kv::Error &e) {
            problem = e.message(); // the windows read before the damage stay
        }
        for (int i = 0; i < m_skin->GetCount(); ++i)
            txtWindows->addItem(m_skin->GetForm(i).Name);
        if (txtWindows->count() > 0)
            txtWindows->setCurrentRow(0);
        // Compared by canonical folder, so a skin browsed to through a linked folder is still
        // recognised as one of the skin folder's and shown as "sea.kui"; a skin from elsewhere
        // keeps its whole path.
        const QString skinFolder = QFileInfo(SkinFolder()).canonicalFilePath();
        const bool inSkinFolder = !skinFolder.isEmpty() && canonicalFolderOf(path) == skinFolder;
        setShownName(inSkinFolder ? QFileInfo(path).fileName() : path);
        if (!problem.isEmpty())
            kv::ui().message(this, QStringLiteral("The user interface file '%1' is damaged.\n%2").arg(path, problem),
                             pageCaption(), kv::MsgKind::Error);
    } else {
        setShownName(QString());
    }
    const QString shown = SkinPath();
    pnlPreview->setVisible(!shown.isEmpty() && QFileInfo(shown).isFile());
    // The miniature follows the skin: rebuilt, or cleared when no window is left.
    tmrShowSmallPreview->start();
    updateButtons();
}

// One copy, made at first use and overwritten by each call; the skin windows work on it instead of
// the user's project. It must not be asked for again while a window still uses it, which
// m_previewRunning guards.
TKVCProject &TfmUserInterface::projectCopy()
{
    if (!m_shownProject)
        m_shownProject = std::make_unique<TKVCProject>();
    if (Project)
        m_shownProject->Assign(*Project);
    else
        m_shownProject->Clear();
    return *m_shownProject;
}

void TfmUserInterface::ShowSmallPreview()
{
    tmrShowSmallPreview->stop();
    const QString name = SelectedWindow();
    if (name.isEmpty()) {
        // No window to show (a skin that is gone or damaged): no stale picture.
        ImgPreview->clear();
        lblCaption->clear();
        return;
    }
    if (m_previewRunning) {
        // The skin's windows share the shown project while a preview is open.
        tmrShowSmallPreview->start();
        return;
    }
    lblCaption->setText(name);
    // Set only for the capture and taken back on both ways out; on a failure the old picture goes
    // as well, before the exception passes on to the caller.
    ThumbnailHostPanel = Panel1;
    QSize client;
    try {
        client = ShowSkinWindow(*m_skin, projectCopy(), name, true, &m_picture);
    } catch (...) {
        ThumbnailHostPanel = nullptr;
        ImgPreview->clear();
        throw;
    }
    ThumbnailHostPanel = nullptr;
    const QSize panel = SmallPreviewPanelSize(client.width(), client.height());
    // Centred in the frame: a 240 x 135 panel lands at (5, 27), as 55 / 2 is cut to 27, and its
    // picture is 135 - 16 = 119 high.
    pnlPreview->setGeometry((kFrameWidth - panel.width()) / 2, (kFrameHeight - panel.height()) / 2, panel.width(),
                            panel.height());
    lblCaption->setGeometry(4, 0, qMax(0, panel.width() - 8), kCaptionHeight);
    ImgPreview->setGeometry(0, kCaptionHeight, panel.width(), panel.height() - kCaptionHeight);
    ImgPreview->setPixmap(QPixmap::fromImage(m_picture));
    ImgPreview->update();
}

void TfmUserInterface::BrowseClick()
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), SkinFolder(),
                                               QStringLiteral("User interface file (*.kui);;All Files (*)"));
    if (!path.isEmpty())
        SelectSkin(path);
}

// The designer is another process, so the project as it stands in memory is handed over as a file
// in the work folder, under the same name each time. Without a project an empty one is written.
QString TfmUserInterface::writeProjectCopy()
{
    const QString copy = WorkFolder() + QLatin1String(kDesignerProjectCopy);
    if (Project)
        Project->SaveToFile(copy);
    else
        TKVCProject().SaveToFile(copy);
    return copy;
}

// The designer gets three arguments here: skin file, project copy and window name. The checks
// repeat what updateButtons enforces, so a direct call without a window or during a wait does
// nothing.
void TfmUserInterface::Button1Click()
{
    if (txtUIFile->currentText().isEmpty() || m_waiting)
        return;
    const QString window = SelectedWindow();
    if (window.isEmpty())
        return;
    const QString skin = SkinPath();
    const QString copy = writeProjectCopy();
    RunDesigner({skin, copy, window});
}

void TfmUserInterface::Button2Click()
{
    const QString window = SelectedWindow();
    if (window.isEmpty() || m_previewRunning)
        return;
    // Puts the shown skin into the project first, as projectCopy takes its content from there.
    SaveToProject();
    m_previewRunning = true;
    // Clears the flag on every way out, an exception included; left set, it would block further
    // previews, miniatures and the end of a designer wait.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_previewRunning};
    ShowConfigWindow(*m_skin, projectCopy(), window);
}

void TfmUserInterface::Button3Click()
{
    if (m_waiting)
        return;
    const QString copy = writeProjectCopy();
    // Names and times are noted before the start; endDesignerWait compares with them to find what
    // the designer made.
    m_skinsBeforeNew.clear();
    for (const QFileInfo &skin : QDir(SkinFolder()).entryInfoList({QStringLiteral("*.kui")}, QDir::Files))
        m_skinsBeforeNew.insert(skin.fileName(), skin.lastModified());
    m_designingNew = true;
    RunDesigner({QStringLiteral("nil"), copy});
    // Still not waiting means that the start failed; a flag left set would make the end of a later
    // Edit look for a new skin.
    if (!m_waiting)
        m_designingNew = false;
}

// Returns as soon as the program has started; AppRunningTick notices its end. m_waiting keeps Edit
// and New from starting a second one.
void TfmUserInterface::RunDesigner(const QStringList &arguments)
{
    const QString program = CreatorDir() + QLatin1String(kDesignerProgram);
    const kv::StartResult started = kv::startProgram(program, arguments);
    if (!started.started) {
        kv::ui().message(this, QStringLiteral("The skin designer could not be started.\n%1").arg(started.error),
                         pageCaption(), kv::MsgKind::Error);
        SelectSkin(txtUIFile->currentText());
        return;
    }
    m_designerPid = started.pid;
    m_waiting = true;
    tmrAppRunning->start();
    updateButtons();
}

// The wait ends only when the designer's window and its process are both gone; with either one
// there the timer goes on.
void TfmUserInterface::AppRunningTick()
{
    if (!m_waiting) {
        tmrAppRunning->stop();
        return;
    }
    const QString cls = QLatin1String(kDesignerWindowClass);
    const bool windowShown = kv::findWindowClass(cls);
    // A designer that has not shown its window yet is still starting.
    if (!windowShown && !kv::processRunning(m_designerPid)) {
        // The skin's windows share the shown project while a preview is open: the
        // skin is read again once it has closed.
        if (!m_previewRunning)
            endDesignerWait();
        return;
    }
    // While the creator is the active application the designer is raised at each tick, so it stays
    // in front much like a modal window.
    if (windowShown && QGuiApplication::applicationState() == Qt::ApplicationActive)
        kv::raiseWindowClass(cls);
}

void TfmUserInterface::endDesignerWait()
{
    // Stopped first, since SelectSkin below may put up a message and a tick during it must not end
    // the wait twice.
    tmrAppRunning->stop();
    m_waiting = false;
    m_designerPid = 0;
    updateButtons();
    FillSkinList();
    QString shown = txtUIFile->currentText();
    if (m_designingNew) {
        m_designingNew = false;
        // The skin the designer added to (or rewrote in) the skin folder; the latest
        // when there are several.
        QDateTime latest;
        for (const QFileInfo &skin : QDir(SkinFolder()).entryInfoList({QStringLiteral("*.kui")}, QDir::Files)) {
            // A file with the same name and time as before is skipped. If a.kui is unchanged,
            // b.kui was saved at 12:00 and c.kui appeared at 12:05, c.kui is the one shown.
            const auto before = m_skinsBeforeNew.constFind(skin.fileName());
            if (before != m_skinsBeforeNew.constEnd() && before.value() == skin.lastModified())
                continue;
            if (!latest.isValid() || skin.lastModified() > latest) {
                latest = skin.lastModified();
                shown = skin.fileName();
            }
        }
    }
    SelectSkin(shown);
}

// Preview stays available during a designer wait, as it works on the skin already loaded. This
// must run after each change of the selection or of m_waiting.
void TfmUserInterface::updateButtons()
{
    const bool windowSelected = !SelectedWindow().isEmpty();
    Button1->setEnabled(windowSelected && !m_waiting);
    Button2->setEnabled(windowSelected);
    Button3->setEnabled(!m_waiting);
}
