/*
 * Runs the creator's main window: six numbered steps, each with a page that edits part of one
 * shared project, and the File menu that makes, opens and saves that project. Pages load from the
 * project and hold the user's edits until they are collected back into it, which happens on
 * leaving a page, on saving and on checking for changes. A second copy of the project, taken
 * through the same collecting, is what the current state is compared with before closing. The
 * first page is made when the window is first shown and the others after its first paint, so
 * operations that use the whole project call ensurePages first. Handlers that do real work run
 * inside kv::guarded.
 */
#include "creator/workspace/FCreator.h"

#include "creator/publish/FBuild.h"
#include "creator/project/uCreatorProject.h"
#include "creator/publish/uInstaller.h"
#include "creator/workspace/FFileList.h"
#include "creator/workspace/uRecentFiles.h"
#include "creator/workspace/uTemplates.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "player/uAbout.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#ifndef KV_VERSION_MAJOR
// Stand in when the build defines no version, so that the file still compiles; the about box then
// shows "Version 0.0".
#define KV_VERSION_MAJOR 0
#endif
#ifndef KV_VERSION_MINOR
#define KV_VERSION_MINOR 0
#endif

namespace {

// Shared by the navigation panel and the about box; the logo text and the arrow of the Next button
// use darker shades of it.
const QColor kNavBlue(102, 123, 216);
constexpr int kNavWidth = 182;
constexpr int kTopHeight = 36;
constexpr int kBottomHeight = 41;
// Tops of the step rows, 32 pixels apart for labels 29 high. This and the two name tables are
// indexed by step - 1, while steps count from 1 everywhere else.
constexpr int kRowTops[kStepCount] = {14, 46, 78, 110, 142, 174};
constexpr const char *kStepNames[kStepCount] = {"General",  "Images List", "Settings",
                                                "User Interface", "Preview", "Build Screensaver"};
constexpr const char *kNameLabelNames[kStepCount] = {"lblGeneral",       "lblImagesList", "lblScrSettings",
                                                     "lblUserInterface", "lblPreviewScr", "lblBuildScr"};
// The dynamic property by which a navigation label carries its step number to eventFilter.
constexpr char kStepProperty[] = "Tag";

QString openFilter()
{
    return QStringLiteral("Kelvara Creator Project Files (*.kvc)");
}

QString saveFilter()
{
    return QStringLiteral("Project Files (*.kvc)");
}

QFont sansFont()
{
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    return f;
}

// The palette alone would change nothing for a child widget, which by default does not fill its
// own background; hence the flag as well.
void whiteBackground(QWidget *w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}

// The highlight of the current step: a white rounded outline, not filled, that
// lets the mouse through to the labels beneath.
class THighlightShape : public QWidget {
public:
    explicit THighlightShape(QWidget *parent) : QWidget(parent)
    {
        // The shape lies above the labels of the current row, so without this it would take their
        // clicks and hover events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half a pixel so that the one-pixel pen runs along pixel centres. On the full
        // rectangle half of the line would fall outside the widget and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// Our own small pictures: the logo of the top bar and the step icons.
QImage logoPicture()
{
    QImage img(96, 28, QImage::Format_ARGB32);
    // The memory of a new QImage is uninitialised, so it has to be cleared before anything is
    // drawn with transparency around it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The banner is made at twice the target size and scaled down; 64 x 48 and 32 x 24 have the
    // same proportions, so it is not distorted.
    p.drawImage(QRect(2, 2, 32, 24), AboutBannerPicture(64, 48));
    p.setPen(kNavBlue.darker(140));
    QFont f = sansFont();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(38, 0, 58, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvara"));
    return img;
}

// Draws the icon for steps counted from 1. The constructor passes 1 to 6, so 'default' is the
// picture of the last step.
QImage stepIcon(int step)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    switch (step) {
    case 1: p.drawEllipse(QRectF(2, 2, 12, 12)); break;
    case 2: p.drawRect(QRectF(2, 3, 12, 10)); break;
    case 3: p.drawLine(3, 5, 13, 5), p.drawLine(3, 11, 13, 11); break;
    case 4: p.drawRoundedRect(QRectF(2, 2, 12, 12), 3, 3); break;
    case 5: p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)})); break;
    default: p.drawLine(3, 13, 13, 3), p.drawLine(3, 3, 8, 8); break;
    }
    return img;
}

QImage nextGlyph()
{
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavBlue.darker(130));
    p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(10, 6), QPointF(3, 11)}));
    return img;
}

QToolButton *flatButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// TfmBuild has the two page operations under the same names.
class TBuildPage final : public ICreatorPage {
public:
    // Lets pageOf offer the build page through the same interface as the others. The adapter does
    // not own the page, and its destructor does not touch it, so the page may be deleted first.
    explicit TBuildPage(TfmBuild *page) : m_page(page) {}
    void LoadFromProject() override { m_page->LoadFromProject(); }
    void SaveToProject() override { m_page->SaveToProject(); }

private:
    TfmBuild *m_page;
};

} // namespace

// Any existing extension is kept: "sea" becomes "sea.kvc", but "sea.txt" and "sea.v2" stay. An
// empty path stays empty rather than becoming a file named ".kvc".
QString WithProjectExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".kvc");
}

// Builds only the frame: bars, labels, buttons and menus. The project and the first page come with
// FormShow, so handlers that use Project depend on the window having been shown.
TfmKVCreator::TfmKVCreator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfmKVCreator"));
    setFont(sansFont());
    setWindowTitle(QLatin1String(kCreatorCaptionPrefix) + QStringLiteral("[New Project]"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
    setAutoFillBackground(true);

    // Top bar.
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, kCreatorClientWidth, kTopHeight);
    imgLogo = new QLabel(pnlTop);
    imgLogo->setPixmap(QPixmap::fromImage(logoPicture()));
    imgLogo->setGeometry(6, 4, 96, 28);
    imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    btnFile = flatButton(QStringLiteral("&File"), pnlTop);
    btnHelp = flatButton(QStringLiteral("Help"), pnlTop);
    SpeedButton1 = flatButton(QStringLiteral("About"), pnlTop);
    btnHome = flatButton(QStringLiteral("Home"), pnlTop);
    int left = 112;
    // The buttons are 60 wide and 62 apart, so they start at 112, 174, 236 and 298.
    for (QToolButton *b : {btnFile, btnHelp, SpeedButton1, btnHome}) {
        b->setGeometry(left, 6, 60, 24);
        left += 62;
    }
    // This button has no clicked handler; eventFilter opens the menu when the mouse is released
    // over it.
    btnFile->installEventFilter(this);
    connect(btnHelp, &QToolButton::clicked, this, [this] { kv::guarded("btnHelpClick", [this] { btnHelpClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { kv::guarded("SpeedButton1Click", [this] { SpeedButton1Click(); }); });
    connect(btnHome, &QToolButton::clicked, this, [this] { kv::guarded("btnHomeClick", [this] { btnHomeClick(); }); });

    // Navigation panel.
    pnlNav = new QWidget(this);
    pnlNav->setObjectName(QStringLiteral("pnlNav"));
    pnlNav->setGeometry(0, kTopHeight, kNavWidth, kCreatorClientHeight - kTopHeight - kBottomHeight);
    pnlNav->setAutoFillBackground(true);
    QPalette navPal = pnlNav->palette();
    navPal.setColor(QPalette::Window, kNavBlue);
    navPal.setColor(QPalette::WindowText, Qt::white);
    pnlNav->setPalette(navPal);
    for (int i = 0; i < kStepCount; ++i) {
        const int step = i + 1;
        auto *icon = new QLabel(pnlNav);
        icon->setPixmap(QPixmap::fromImage(stepIcon(step)));
        icon->setGeometry(12, kRowTops[i] + 6, 16, 16);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *number = new QLabel(QStringLiteral("%1.").arg(step), pnlNav);
        number->setObjectName(QStringLiteral("lbl%1").arg(step));
        number->setGeometry(0, kRowTops[i], 44, 29);
        // The label spans 0 to 44 and is created after the icon at 12 to 28, so it lies above it
        // and a click on the icon counts as a click on the step.
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *name = new QLabel(QLatin1String(kStepNames[i]), pnlNav);
        name->setObjectName(QLatin1String(kNameLabelNames[i]));
        name->setGeometry(48, kRowTops[i], 120, 29);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Number and name carry the same step, so either of them can be clicked. Both need the
        // filter, as a QLabel has no clicked signal.
        for (QLabel *l : {number, name}) {
            l->setProperty(kStepProperty, step);
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        NumberLabels[i] = number;
        NameLabels[i] = name;
    }
    // Created after the labels and therefore stacked above them. showStep moves it vertically; its
    // x and size stay as set here.
    shpHighlight = new THighlightShape(pnlNav);
    shpHighlight->setObjectName(QStringLiteral("shpHighlight"));
    shpHighlight->setGeometry(10, kRowTops[0], 161, 29);

    // Bottom bar.
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, kCreatorClientHeight - kBottomHeight, kCreatorClientWidth, kBottomHeight);
    btnBack = new QPushButton(QStringLiteral("Back"), pnlBottom);
    btnBack->setGeometry(kNavWidth + 8, 8, 80, 25);
    btnNext = new QPushButton(QStringLiteral("Next"), pnlBottom);
    btnNext->setGeometry(kNavWidth + 96, 8, 80, 25);
    btnNext->setIcon(QIcon(QPixmap::fromImage(nextGlyph())));
    btnNext->setLayoutDirection(Qt::RightToLeft); // the glyph on the right
    Button1 = new QPushButton(QStringLiteral("Close"), pnlBottom);
    Button1->setGeometry(kCreatorClientWidth - 88, 8, 80, 25);
    connect(btnBack, &QPushButton::clicked, this, [this] { kv::guarded("btnBackClick", [this] { btnBackClick(); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { kv::guarded("btnNextClick", [this] { btnNextClick(); }); });
    // Goes through close(), as does Exit in the menu, so both reach closeEvent and its question
    // about unsaved changes.
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);

    // Work area.
    pnlWork = new QWidget(this);
    pnlWork->setObjectName(QStringLiteral("pnlWork"));
    // Takes what the bars and the navigation panel leave free. Every page is given this panel's
    // full rectangle.
    pnlWork->setGeometry(kNavWidth, kTopHeight, kCreatorClientWidth - kNavWidth,
                         kCreatorClientHeight - kTopHeight - kBottomHeight);
    whiteBackground(pnlWork);

    // File menu; captions are shown as they stand.
    PopupFile = new QMenu(this);
    PopupFile->addAction(MenuCaption(QStringLiteral("New Project")), this,
                         [this] { kv::guarded("NewProjectClick", [this] { NewProjectClick(); }); });
    PopupFile->addSeparator();
    QMenu *templateMenu = PopupFile->addMenu(MenuCaption(QStringLiteral("Template")));
    // Kept as a member, like mnuRecent, because the entries are filled in later and again after
    // each change.
    mnuTemplates = templateMenu->addMenu(MenuCaption(QStringLiteral("New Project From Template")));
    templateMenu->addAction(MenuCaption(QStringLiteral("Save Current Settings as a Template")), this, [this] {
        kv::guarded("SaveCurrentSettingsasaTemplate1Click", [this] {
            // The pages are collected through the callback, so the template gets the edits still
            // held by them. The menu is refilled only when the call reports success.
            if (SaveCurrentSettingsasaTemplate1Click(*Project, [this] { CollectPages(); }, this))
                RefillTemplateMenu();
        });
    });
    templateMenu->addAction(MenuCaption(QStringLiteral("Manage Template")), this, [this] {
        kv::guarded("ManageTemplates1Click", [this] {
            ManageTemplates1Click(this);
            // Refilled whatever the user did, since the call gives no result to decide by.
            RefillTemplateMenu();
        });
    });
    PopupFile->addSeparator();
    PopupFile->addAction(MenuCaption(QStringLiteral("Open Project")), this,
                         [this] { kv::guarded("OpenProjectClick", [this] { OpenProjectClick(); }); });
    mnuRecent = PopupFile->addMenu(MenuCaption(QStringLiteral("Open Recent Files")));
    PopupFile->addSeparator();
    PopupFile->addAction(MenuCaption(QStringLiteral("Save Project")), this,
                         [this] { kv::guarded("SaveProjectClick", [this] { SaveProjectClick(); }); });
    PopupFile->addAction(MenuCaption(QStringLiteral("Save Project As..")), this,
                         [this] { kv::guarded("SaveProjectAsClick", [this] { SaveProjectAsClick(); }); });
    PopupFile->addSeparator();
    PopupFile->addAction(MenuCaption(QStringLiteral("Exit")), this, &QWidget::close);
}

TfmKVCreator::~TfmKVCreator()
{
    // The pages hold references into the project: free them first.
    for (QWidget *page : {static_cast<QWidget *>(fmFileList), static_cast<QWidget *>(fmScrSetting),
                          static_cast<QWidget *>(fmGeneral), static_cast<QWidget *>(fmUserInterface),
                          static_cast<QWidget *>(fmPreview), static_cast<QWidget *>(fmBuild)})
        delete page;
}

QWidget *TfmKVCreator::StepPage(int step)
{
    // Step 1 must not build the other pages, or FormShow would create all of them before the
    // window is painted.
    if (step != 1)
        ensurePages();
    switch (step) {
    case 1: return fmGeneral;
    case 2: return fmFileList;
    case 3: return fmScrSetting;
    case 4: return fmUserInterface;
    case 5: return fmPreview;
    case 6: return fmBuild;
    default: return nullptr;
    }
}

// Null for a form without the interface. Callers use the result unchecked, so a page added to
// their lists must implement ICreatorPage or get an adapter like the build page; showPage treats
// fmPreview separately.
ICreatorPage *TfmKVCreator::pageOf(QWidget *form) const
{
    if (form == fmBuild)
        return m_buildPage.get();
    return dynamic_cast<ICreatorPage *>(form);
}

void TfmKVCreator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again, for example after hiding. A second FormShow would replace the
    // project that the pages point to.
    if (!m_shown) {
        m_shown = true;
        kv::guarded("FormShow", [this] { FormShow(); });
    }
}

void TfmKVCreator::FormShow()
{
    setFixedSize(kCreatorClientWidth, kCreatorClientHeight);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(kCreatorClientWidth / 2, kCreatorClientHeight / 2));
    Project = std::make_unique<TKVCProject>();
    // Only the first step's page is made before the window is painted; the others
    // follow at once after the first paint (or sooner, when something needs them).
    fmGeneral = new TfmGeneral(pnlWork);
    fmGeneral->setGeometry(pnlWork->rect());
    fmGeneral->hide();
    fmGeneral->Project = Project.get();
    // New, on the one page there is so far.
    clearProject();
    fmGeneral->LoadFromProject();
    // Not NavClick, which would build all pages at once. No page is current yet, so showPage
    // stores nothing.
    showStep(1);
    RefillRecentMenu();
    RefillTemplateMenu();
    CurrentStep = 1;
}

bool TfmKVCreator::PagesBuilt() const
{
    // fmBuild is the last page that ensurePages creates, so once it is set the others exist too. A
    // nested ensurePages call during wiring or loading therefore returns at once.
    return fmBuild != nullptr;
}

void TfmKVCreator::ensurePages()
{
    // Without a project, before the first show, there is nothing to connect the pages to. Callers
    // must therefore still expect them to be missing in that state.
    if (PagesBuilt() || !Project)
        return;
    fmFileList = new TfmFileList(pnlWork);
    fmScrSetting = new TfmScrSetting(pnlWork);
    fmUserInterface = new TfmUserInterface(pnlWork);
    fmPreview = new TfmPreview(pnlWork);
    fmBuild = new TfmBuild(pnlWork);
    whiteBackground(fmBuild);
    m_buildPage = std::make_unique<TBuildPage>(fmBuild);
    for (QWidget *page : {static_cast<QWidget *>(fmFileList), static_cast<QWidget *>(fmScrSetting),
                          static_cast<QWidget *>(fmUserInterface), static_cast<QWidget *>(fmPreview),
                          static_cast<QWidget *>(fmBuild)}) {
        page->setGeometry(pnlWork->rect());
        page->hide();
    }
    fmBuild->ProjectFileName = FileName;
    // Needs all six pages, and must come before loading because each page reads through the
    // pointer it gets here.
    wirePages();
    // The project is still as the first step found it: the step's page has stored
    // nothing yet (every way to leave it or to use the project comes here first), so
    // the new pages load it and the unchanged state is taken without that page.
    for (QWidget *page : {static_cast<QWidget *>(fmScrSetting), static_cast<QWidget *>(fmUserInterface),
                          static_cast<QWidget *>(fmFileList), static_cast<QWidget *>(fmBuild)})
        pageOf(page)->LoadFromProject();
    // The user may already have typed something on the first page. Collecting it now would make
    // that text part of the unchanged state, and Modified would miss it later.
    takeUnchanged(false);
}

void TfmKVCreator::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Every repaint comes through here, so the flag keeps a second timer from being queued. The
    // zero delay lets this paint finish before the pages are made, and the timer is dropped if the
    // window is destroyed first.
    if (m_shown && !PagesBuilt() && !m_pagesQueued) {
        m_pagesQueued = true;
        QTimer::singleShot(0, this, [this] { kv::guarded("BuildPages", [this] { ensurePages(); }); });
    }
}

void TfmKVCreator::closeEvent(QCloseEvent *event)
{
    bool leave = true;
    kv::guarded("FormCloseQuery", [&] { leave = ConfirmClose(); });
    // Must return before FormClose, which deletes the installer settings of an unsaved project;
    // the window stays open and still needs them.
    if (!leave) {
        event->ignore();
        return;
    }
    kv::guarded("FormClose", [this] { FormClose(); });
    QWidget::closeEvent(event);
}

// Called when the pages show exactly what was just loaded, saved or cleared, since the new
// reference state is collected from them.
void TfmKVCreator::markUnchanged()
{
    ensurePages();
    takeUnchanged(true);
}

// Collects the pages into Project, copies the result to m_unchanged and then puts Project back.
// The reference goes through the same collecting as in Modified, so what pages tidy by themselves
// appears on both sides and does not count as a change by the user.
void TfmKVCreator::takeUnchanged(bool withFirstStep)
{
    if (!Project)
        return;
    // Collecting may tidy what the pages show (a skin that is gone, the pictures'
    // flags); the project itself stays as it is until the user moves on.
    TKVCProject current;
    // Collecting writes straight into Project, so its content has to be set aside first.
    current.Assign(*Project);
    collectPages(withFirstStep);
    if (!m_unchanged)
        m_unchanged = std::make_unique<TKVCProject>();
    m_unchanged->Assign(*Project);
    Project->Assign(current);
}

// More than a query: the edits held by the pages are written into Project and stay there. Without
// a reference state the answer is false.
bool TfmKVCreator::Modified()
{
    ensurePages();
    if (!Project || !m_unchanged)
        return false;
    CollectPages();
    return !Project->SameContent(*m_unchanged);
}

// True means that the window may close: nothing changed, the changes were saved, or the user
// answered No. Any other answer keeps it open.
bool TfmKVCreator::ConfirmClose()
{
    if (!Modified())
        return true;
    const QString text = FileName.isEmpty()
                             ? QStringLiteral("You have not saved your new project\r\nDo you want to save it?")
                             : QStringLiteral("You have made some changes on current project\r\nDo you want to save "
                                              "the changes?");
    switch (kv::ui().ask(this, text, QLatin1String(kCreatorTitle), true)) {
    case kv::Answer::Yes:
        break;
    case kv::Answer::No:
        return true;
    default:
        return false;
    }
    QString path = FileName;
    if (path.isEmpty()) {
        // A project without a file needs a name first. Cancelling this dialog counts as cancelling
        // the close, so no edits are lost by it.
        path = kv::ui().saveFileName(this, QStringLiteral("Save As"), QString(), saveFilter());
        if (path.isEmpty())
            return false;
        path = WithProjectExtension(path);
    }
    // A failed save is reported here and stops the close, which leaves the edits in the window for
    // another try.
    try {
        SaveProject(path);
    } catch (const kv::Error &e) {
        kv::ui().message(this, QStringLiteral("Cannot save the project '%1'.\n%2").arg(path, e.message()),
                         QStringLiteral("Save Project"), kv::MsgKind::Error);
        return false;
    }
    return true;
}

void TfmKVCreator::FormClose()
{
    // The installer settings of a project never saved go with the window.
    QFile::remove(InstallerSettingsFile(QString()));
}

// The TKVCProject object is created once in FormShow, and later only its content is replaced
// through Clear and Assign. That is why these plain pointers stay valid; replacing the object
// itself would require calling this again.
void TfmKVCreator::wirePages()
{
    fmFileList->SetFileList(&Project->FileList);
    fmFileList->Project = Project.get();
    fmScrSetting->Project = Project.get();
    fmGeneral->Project = Project.get();
    fmUserInterface->SetProject(Project.get());
    fmPreview->Project = Project.get();
    fmBuild->Project = Project.get();
}

// Keeps the name, the build page's copy of it and the caption in step. Assigning FileName directly
// would leave the other two behind.
void TfmKVCreator::setFileName(const QString &path)
{
    FileName = path;
    if (fmBuild)
        fmBuild->ProjectFileName = path;
    captionForFileName();
}

void TfmKVCreator::captionForFileName()
{
    setWindowTitle(FileName.isEmpty() ? QLatin1String(kCreatorCaptionPrefix) + QStringLiteral("[New Project]")
                                      : QLatin1String(kCreatorCaptionPrefix) + QFileInfo(FileName).fileName());
}

void TfmKVCreator::clearProject()
{
    // Removed so that a new project does not take over installer settings entered for an earlier
    // unsaved one.
    QFile::remove(InstallerSettingsFile(QString()));
    FileName.clear();
    // The default skin is set after Clear so that it is what the emptied project ends up with.
    // Pages are not touched, because FormShow calls this when only the first one exists.
    Project->Clear();
    Project->UI.UIFile = CreatorDir() + QLatin1String(kDefaultSkinName);
    captionForFileName();
}

void TfmKVCreator::NewProjectClick()
{
    ensurePages();
    clearProject();
    // clearProject resets FileName and the caption but not the build page's copy.
    fmBuild->ProjectFileName.clear();
    fmFileList->SetFileList(&Project->FileList);
    fmFileList->ClearList();
    wirePages();
    // Has to precede markUnchanged, which collects from the pages; otherwise the old project's
    // values would be gathered as the new reference state.
    RefreshPages();
    markUnchanged();
}

// Everything that can refuse the file happens on 'loaded' before the window changes, so on failure
// the current project, its name and its pages stay as they were.
bool TfmKVCreator::OpenProject(const QString &path)
{
    // Read into a fresh project: keys an older file lacks take their defaults.
    TKVCProject loaded;
    // Gathers all three ways to fail, a reported problem, a false from LoadFromFile and an
    // exception, so that one message serves them all.
    QString problem;
    try {
        // Only a creator project opens: Save would otherwise turn another file (an
        // installer settings file, a built screensaver) into one.
        problem = CreatorProjectProblem(path);
        if (problem.isEmpty() && !loaded.LoadFromFile(path))
            problem = QStringLiteral("It is not a Kelvara Screensaver Creator project.");
    } catch (const kv::Error &e) {
        problem = e.message();
    }
    if (!problem.isEmpty()) {
        kv::ui().message(this, QStringLiteral("Cannot open the project '%1'.\n%2").arg(path, problem),
                         QStringLiteral("Open Project"), kv::MsgKind::Error);
        return false;
    }
    ensurePages();
    // The page was given Project's own list, so it is cleared before Assign brings in the new
    // pictures, not after.
    fmFileList->ClearList();
    Project->Assign(loaded);
    RefreshPages();
    setFileName(path);
    markUnchanged();
    // The project is already open at this point, so trouble with the recent list is only reported
    // and the function still returns true.
    try {
        AddRecentFile(path);
    } catch (const kv::Error &e) {
        kv::reportFailure(QStringLiteral("AddRecentFile"), e.message());
    }
    RefillRecentMenu();
    return true;
}

// Throws kv::Error when the file cannot be written; ConfirmClose catches it, and the menu handlers
// run under kv::guarded. The reference state and the name are updated only after SaveToFile
// succeeds, so a failed save leaves the project counted as modified.
void TfmKVCreator::SaveProject(const QString &path)
{
    CollectPages();
    Project->SaveToFile(path);
    markUnchanged();
    // The first save takes the installer settings of the unsaved project along.
    if (FileName.isEmpty()) {
        const QString pending = InstallerSettingsFile(QString());
        if (QFileInfo::exists(pending))
            QFile::rename(pending, InstallerSettingsFile(path)); // stays when the target exists
    }
    setFileName(path);
    try {
        AddRecentFile(path);
    } catch (const kv::Error &e) {
        kv::reportFailure(QStringLiteral("AddRecentFile"), e.message());
    }
    RefillRecentMenu();
}

void TfmKVCreator::OpenProjectClick()
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), QString(), openFilter());
    // A typed name without an extension is completed, so "sea" opens "sea.kvc". An empty path
    // means that the dialog was cancelled.
    if (!path.isEmpty())
        OpenProject(WithProjectExtension(path));
}

void TfmKVCreator::SaveProjectClick()
{
    if (!FileName.isEmpty()) {
        SaveProject(FileName);
        return;
    }
    SaveProjectAsClick();
}

void TfmKVCreator::SaveProjectAsClick()
{
    const QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), QString(), saveFilter());
    if (!path.isEmpty())
        SaveProject(WithProjectExtension(path));
}

// The entry point for use from outside the start-up path. collectPages uses the page pointers
// unchecked, so the pages must exist first.
void TfmKVCreator::CollectPages()
{
    ensurePages();
    collectPages(true);
}

// Moves what the pages hold into Project. fmPreview is left out, and fmGeneral is skipped only
// when ensurePages takes the first reference state.
void TfmKVCreator::collectPages(bool withFirstStep)
{
    for (QWidget *page : {static_cast<QWidget *>(fmGeneral), static_cast<QWidget *>(fmUserInterface),
                          static_cast<QWidget *>(fmFileList), static_cast<QWidget *>(fmScrSetting),
                          static_cast<QWidget *>(fmBuild)})
        if (withFirstStep || page != fmGeneral)
            pageOf(page)->SaveToProject();
}

// The opposite of CollectPages: the pages load from the project again, so it belongs after the
// project's content was replaced, not while they hold edits still to be collected.
void TfmKVCreator::RefreshPages()
{
    ensurePages();
    for (QWidget *page : {static_cast<QWidget *>(fmGeneral), static_cast<QWidget *>(fmScrSetting),
                          static_cast<QWidget *>(fmUserInterface), static_cast<QWidget *>(fmFileList),
                          static_cast<QWidget *>(fmBuild)})
        pageOf(page)->LoadFromProject();
}

void TfmKVCreator::ShowPage(QWidget *page)
{
    ensurePages();
    showPage(page);
}

// Stores the page being left before the next one appears. The preview page is only given the
// project again. On the very first call CurrentPage is null and neither branch applies.
void TfmKVCreator::showPage(QWidget *page)
{
    if (CurrentPage && CurrentPage == fmPreview)
        fmPreview->Project = Project.get();
    else if (CurrentPage)
        pageOf(CurrentPage)->SaveToProject();
    CurrentPage = page;
    // Changing the parent hides a widget, so show() has to follow. The page left behind is not
    // hidden; the new one has the same rectangle and is raised above it.
    page->setParent(pnlWork);
    page->setGeometry(pnlWork->rect());
    page->show();
    page->raise();
}

void TfmKVCreator::NavClick(int step)
{
    if (step < 1 || step > kStepCount)
        return;
    // Needed even for step 1: showPage stores the first page into Project, and if the other pages
    // were built only afterwards, those edits would pass for the unchanged state.
    ensurePages();
    showStep(step);
}

// Expects a step from 1 to kStepCount, as it indexes the label array without a check; NavClick
// does the checking.
void TfmKVCreator::showStep(int step)
{
    // The label's y is the row's top, so step 3 puts the outline at 78.
    shpHighlight->move(shpHighlight->x(), NameLabels[step - 1]->y());
    btnBack->setEnabled(step > 1);
    btnNext->setEnabled(step < kStepCount);
    // StyleStepLabel also sets CurrentStep, which is 6 after this loop. The call for the chosen
    // step must therefore come last.
    for (int s = 1; s <= kStepCount; ++s)
        StyleStepLabel(false, s);
    StyleStepLabel(true, step);
    showPage(StepPage(step));
    // Runs after showPage has stored the page just left, so reloading steps 1 and 3 shows what is
    // in the project now. The picture list selects its current row again, and the user interface
    // step starts its small preview through a timer.
    switch (step) {
    case 1: fmGeneral->LoadFromProject(); break;
    case 2: fmFileList->SelectRow(fmFileList->CurrentRow()); break;
    case 3: fmScrSetting->LoadFromProject(); break;
    case 4: fmUserInterface->tmrShowSmallPreview->start(); break;
    default: break;
    }
}

void TfmKVCreator::btnNextClick()
{
    // Held at the last step: from 6 this gives min(7, 6) = 6, even though showStep disables the
    // button there. btnBackClick does the same at step 1.
    NavClick(qMin(CurrentStep + 1, kStepCount));
}

void TfmKVCreator::btnBackClick()
{
    NavClick(qMax(CurrentStep - 1, 1));
}

// Besides the font this sets CurrentStep, even when 'on' is false, so the order of calls matters.
// The underline is cleared because the mouse may still be over the label.
void TfmKVCreator::StyleStepLabel(bool on, int step)
{
    CurrentStep = step;
    QLabel *label = NameLabels[step - 1];
    QFont f = label->font();
    f.setBold(on);
    f.setUnderline(false);
    label->setFont(f);
}

// Changes only the underline for good: bold is recomputed from CurrentStep, so the current step
// stays bold when the mouse leaves it.
void TfmKVCreator::HoverStepLabel(bool entering, int step)
{
    QLabel *label = NameLabels[step - 1];
    QFont f = label->font();
    f.setBold(step == CurrentStep);
    f.setUnderline(entering);
    label->setFont(f);
}

void TfmKVCreator::btnFileMouseUp()
{
    // Opens 18 pixels below the top of the 24-pixel button, slightly overlapping its lower edge.
    PopupFile->popup(btnFile->mapToGlobal(QPoint(0, 18)));
}

void TfmKVCreator::btnHelpClick()
{
    kv::OpenHelpPage(CreatorDir() + QStringLiteral("KVCreator.html"));
}

void TfmKVCreator::btnHomeClick()
{
    kv::OpenUrl(HomePageUrl());
}

void TfmKVCreator::SpeedButton1Click()
{
    creator::TfmAbout about(this);
    about.exec();
}

// Called at start and after each successful open or save, since both may change the list.
void TfmKVCreator::RefillRecentMenu()
{
    FillRecentMenu(*mnuRecent, [this](const QString &path) { OpenProject(path); });
}

void TfmKVCreator::RefillTemplateMenu()
{
    FillTemplateMenu(*mnuTemplates, [this](const QString &path) {
        ensurePages();
        // The hooks let the template code act on this window without knowing its class. Clearing
        // the file name makes the result an unsaved project, so Save asks for a name instead of
        // overwriting the template.
        TTemplateLoadHooks hooks;
        hooks.ClearList = [this] { fmFileList->ClearList(); };
        hooks.RefreshPages = [this] { RefreshPages(); };
        hooks.ClearFileName = [this] { setFileName(QString()); };
        hooks.SetCaption = [this](const QString &caption) { setWindowTitle(caption); };
        // Only a template that was really loaded becomes the new reference state; otherwise
        // earlier edits still count as changes.
        if (NewProjectFromTemplateClick(*Project, path, hooks, this))
            markUnchanged();
    });
}

void TfmKVCreator::mousePressEvent(QMouseEvent *event)
{
    // An uncovered part of the window drags it.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

bool TfmKVCreator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnFile && event->type() == QEvent::MouseButtonRelease) {
        kv::guarded("btnFileMouseUp", [this] { btnFileMouseUp(); });
        // Returns false so that the button still receives the release and leaves its pressed look.
        return false;
    }
    const QVariant tag = watched->property(kStepProperty);
    // The property, the type and the parent are all checked, so that other watched objects go on
    // to the base class.
    if (tag.isValid() && qobject_cast<QLabel *>(watched) && watched->parent() == pnlNav) {
        const int step = tag.toInt();
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            kv::guarded("NavClick", [this, step] { NavClick(step); });
            // The click is used up here. The hover events below are passed on after the underline
            // has been changed.
            return true;
        case QEvent::Enter:
            HoverStepLabel(true, step);
            break;
        case QEvent::Leave:
            HoverStepLabel(false, step);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace creator {

QString VersionText()
{
    return QStringLiteral("Version %1.%2").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR);
}

// Without a frame there is no title bar to move or close the box by, so it centres itself on the
// primary screen and brings its own Close button.
TfmAbout::TfmAbout(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfmAbout"));
    setFixedSize(384, 150);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kNavBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFont(sansFont());
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(384 / 2, 150 / 2));
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(AboutBannerPicture(120, 90)));
    picture->setGeometry(16, 20, 120, 90);
    lblProduct = new QLabel(QStringLiteral("Kelvara Professional"), this);
    QFont big = font();
    big.setBold(true);
    big.setPointSize(12);
    lblProduct->setFont(big);
    lblProduct->setGeometry(152, 28, 220, 24);
    lblVersion = new QLabel(VersionText(), this);
    lblVersion->setGeometry(152, 58, 220, 18);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(384 - 96, 150 - 36, 80, 25);
    // accept() ends the exec() loop in SpeedButton1Click, after which the dialog, a local variable
    // there, is destroyed.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace creator
