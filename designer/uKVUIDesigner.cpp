/*
 * Runs the designer's main window: its menus, tool bar, control palette and work area, and the
 * life of the skin being edited. The constructor builds only the frame; the first show event
 * registers the window class and calls startUp, which creates the manager and a skin model, then
 * opens a skin or a new window. Commands reach the design surface through the manager's active
 * window and do nothing while there is none. The skin model is owned here and lent to the manager,
 * so the manager must let go of it before it is destroyed. New, Open and closing all go through
 * askToSave first.
 */
#include "designer/uKVUIDesigner.h"

#include "designer/uDesignerImages.h"
#include "designer/uUIManager.h"
#include "platform/core/Desktop.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "platform/core/WindowClass.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kFilter = QStringLiteral("GUI file (*.kui);;All Files (*.*)");

// A small drawn glyph for a palette tool.
QIcon paletteIcon(TPaletteTool tool)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    const QRect box(2, 4, 15, 11);
    switch (tool) {
    case TPaletteTool::None:
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({{6, 2}, {6, 16}, {9, 12}, {12, 18}, {14, 17}, {11, 11}, {15, 11}}));
        break;
    case TPaletteTool::Text:
        p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("A"));
        break;
    case TPaletteTool::Container:
        p.setBrush(QColor(0xD4, 0xD0, 0xC8));
        p.drawRect(box);
        break;
    case TPaletteTool::Shape:
        p.setBrush(Qt::white);
        p.drawEllipse(box);
        break;
    case TPaletteTool::Bevel:
        p.setPen(Qt::gray);
        p.drawRect(box);
        // Shifting the same rectangle by one pixel in white beside the grey one gives the etched
        // double line of a bevel.
        p.setPen(Qt::white);
        p.drawRect(box.adjusted(1, 1, 1, 1));
        break;
    case TPaletteTool::Image:
        p.setBrush(QColor(0x80, 0xC0, 0xFF));
        p.drawRect(box);
        p.setBrush(QColor(0x20, 0x90, 0x20));
        p.drawPolygon(QPolygon({{3, 14}, {8, 8}, {12, 14}}));
        break;
    case TPaletteTool::Memo:
        p.setBrush(Qt::white);
        p.drawRect(box);
        // Draws three text lines, at y = 7, 10 and 13, inside the box.
        for (int y = 7; y < 14; y += 3)
            p.drawLine(4, y, 14, y);
        break;
    case TPaletteTool::TabbedPage:
        p.drawRect(2, 7, 15, 10);
        p.drawRect(2, 3, 6, 4);
        break;
    case TPaletteTool::StandardButton:
        p.setBrush(QColor(0xD4, 0xD0, 0xC8));
        p.drawRoundedRect(box, 3, 3);
        break;
    case TPaletteTool::CoolButton:
        p.setBrush(QColor(0x40, 0x80, 0xE0));
        p.drawRoundedRect(box, 5, 5);
        break;
    case TPaletteTool::Thumbnails:
        // Steps of 6 give columns at 2, 8 and 14 and rows at 3, 9 and 15. The last square ends at
        // (18, 19), just inside the 20-pixel pixmap.
        for (int x = 2; x < 16; x += 6)
            for (int y = 3; y < 16; y += 6)
                p.drawRect(x, y, 4, 4);
        break;
    case TPaletteTool::Preview:
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.drawLine(box.topLeft(), box.bottomRight());
        break;
    }
    return QIcon(pixmap);
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

// The arguments are, in order, the skin file, the project file and the window to select. A missing
// one becomes an empty string, because value() tolerates an index past the end. They are only
// stored here and take effect in startUp.
TfmKVUIDesigner::TfmKVUIDesigner(const QStringList &arguments, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QString::fromLatin1(ClassName));
    m_skinArgument = arguments.value(0);
    m_projectArgument = arguments.value(1);
    m_windowArgument = arguments.value(2);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LeftPanel = new QFrame(central);
    // This one-pixel strip is as high as the work area beside it, and fitManager reads its height
    // to size the manager's window.
    LeftPanel->setFixedWidth(1);
    row->addWidget(LeftPanel);
    WorkArea = new QMdiArea(central);
    WorkArea->setBackground(WorkArea->palette().color(QPalette::Dark));
    row->addWidget(WorkArea, 1);
    setCentralWidget(central);

    buildMenus();
    buildToolBar();
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(true);

    // 530 is the height left for the work area once the tool bar (42), the status bar (19) and the
    // menu bar are taken off. With a menu bar of 22 pixels the window is 613 high.
    resize(762, 530 + 42 + 19 + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    UpdateCaption();
}

TfmKVUIDesigner::~TfmKVUIDesigner()
{
    // The order matters: the manager still points at the skin model, so its window goes first.
    // Left to Qt's child clean-up, it would outlive Forms, since members are destroyed before the
    // base class deletes its children.
    delete m_managerWindow;
    Forms.reset();
    m_registration.reset();
}

TfmForm *TfmKVUIDesigner::ActiveWindow() const
{
    return m_manager ? m_manager->ActiveWindow.data() : nullptr;
}

// Finds a command by its menu text without '&' or by its tool tip, and returns the first match or
// null. The menus are built before the tool bar, so "Save" yields the File menu's action rather
// than the button's, while "Bring Component To Front" exists only as a button.
QAction *TfmKVUIDesigner::Command(const QString &text) const
{
    for (QAction *action : m_commands)
        if (plain(action->text()) == text || action->toolTip() == text)
            return action;
    return nullptr;
}

void TfmKVUIDesigner::buildMenus()
{
    auto command = [this](QMenu *menu, const QString &caption, const char *where, std::function<void()> body) {
        QAction *action = menu->addAction(caption);
        // The closure copies 'where' and 'body' because it outlives this call. 'where' is only a
        // pointer, so pass a string literal or other text that lives as long as the action. Every
        // command body runs inside kv::guarded, so the bodies need no error handling of their own.
        connect(action, &QAction::triggered, this, [where, body] { kv::guarded(where, body); });
        m_commands.append(action);
        return action;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    command(file, QStringLiteral("New User Interface Project"), "New skin", [this] { NewProjectClick(); });
    command(file, QStringLiteral("New &Window"), "New window", [this] {
        // The menus can exist before startUp has made the manager, hence the test.
        if (m_manager)
            m_manager->NewForm();
    });
    file->addSeparator();
    command(file, QStringLiteral("&Open..."), "Open skin", [this] { OpenClick(); });
    file->addSeparator();
    command(file, QStringLiteral("&Save"), "Save skin", [this] { SaveClick(); });
    command(file, QStringLiteral("Save &As.."), "Save skin as", [this] { SaveAsClick(); });
    file->addSeparator();
    command(file, QStringLiteral("E&xit"), "Exit", [this] { ExitClick(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    command(edit, QStringLiteral("Bring to Front"), "Bring to front", [this] {
        if (TfmForm *w = ActiveWindow())
            w->BringSelectionToFront();
    });
    command(edit, QStringLiteral("Send to Back"), "Send to back", [this] {
        if (TfmForm *w = ActiveWindow())
            w->SendSelectionToBack();
    });
    edit->addSeparator();
    command(edit, QStringLiteral("Delete"), "Delete control", [this] {
        if (TfmForm *w = ActiveWindow())
            w->DeleteSelection();
    });
    edit->addSeparator();
    actAlignToGrid = command(edit, QStringLiteral("Align to Grid"), "Align to grid", [this] { AlignToGridClick(); });
    actAlignToGrid->setCheckable(true);
    actShowGrid = command(edit, QStringLiteral("Show Grid"), "Show grid", [this] { ShowGridClick(); });
    actShowGrid->setCheckable(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    command(help, QStringLiteral("Content"), "Help", [this] { HelpContentClick(); });
}

void TfmKVUIDesigner::buildToolBar()
{
    ToolBarPanel = new QToolBar(QStringLiteral("Tools"), this);
    ToolBarPanel->setMovable(false);
    ToolBarPanel->setFloatable(false);
    ToolBarPanel->setFixedHeight(42);
    ToolBarPanel->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, ToolBarPanel);

    auto button = [this](const QString &hint, const QIcon &icon, const char *where, std::function<void()> body) {
        // A button gets an action of its own even where a menu entry does the same, so disabling
        // or changing one does not affect the other.
        auto *action = new QAction(icon, hint, this);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, [where, body] { kv::guarded(where, body); });
        auto *b = new QToolButton(ToolBarPanel);
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        b->setFixedSize(26, 26);
        ToolBarPanel->addWidget(b);
        m_commands.append(action);
    };
    const QStyle *style = this->style();
    button(QStringLiteral("New Project"), style->standardIcon(QStyle::SP_FileIcon), "New skin",
           [this] { NewProjectClick(); });
    button(QStringLiteral("Open Project"), style->standardIcon(QStyle::SP_DialogOpenButton), "Open skin",
           [this] { OpenClick(); });
    button(QStringLiteral("Save"), style->standardIcon(QStyle::SP_DialogSaveButton), "Save skin",
           [this] { SaveClick(); });
    button(QStringLiteral("Save As"), style->standardIcon(QStyle::SP_DriveFDIcon), "Save skin as",
           [this] { SaveAsClick(); });
    ToolBarPanel->addSeparator();
    button(QStringLiteral("Bring Component To Front"), style->standardIcon(QStyle::SP_ArrowUp), "Bring to front", [this] {
        if (TfmForm *w = ActiveWindow())
            w->BringSelectionToFront();
    });
    button(QStringLiteral("Send Component To Back"), style->standardIcon(QStyle::SP_ArrowDown), "Send to back", [this] {
        if (TfmForm *w = ActiveWindow())
            w->SendSelectionToBack();
    });
    button(QStringLiteral("Delete Component"), style->standardIcon(QStyle::SP_TrashIcon), "Delete control", [this] {
        if (TfmForm *w = ActiveWindow())
            w->DeleteSelection();
    });
    ToolBarPanel->addSeparator();
    button(QStringLiteral("Preview"), style->standardIcon(QStyle::SP_MediaPlay), "Preview", [this] {
        if (m_manager)
            m_manager->PreviewMainWindow();
    });
    ToolBarPanel->addSeparator();

    PalettePanel = new QWidget(ToolBarPanel);
    PalettePanel->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(PalettePanel);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(new QLabel(QStringLiteral("Components"), PalettePanel));
    row->addSpacing(6);
    // The group keeps exactly one tool down. Its button ids are the TPaletteTool values, which
    // lets the click handler cast the id straight back to a tool.
    Palette = new QButtonGroup(this);
    Palette->setExclusive(true);
    auto paletteButton = [this, row](TPaletteTool tool, const QString &hint) {
        auto *b = new QToolButton(PalettePanel);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setFixedSize(26, 26);
        b->setIconSize(QSize(20, 20));
        b->setIcon(paletteIcon(tool));
        b->setToolTip(hint);
        Palette->addButton(b, int(tool));
        row->addWidget(b);
        return b;
    };
    // PaletteTools() leaves out the arrow, so it is added first by hand. It starts checked to
    // agree with a design window's initial tool, None.
    ArrowButton = paletteButton(TPaletteTool::None, QStringLiteral("Arrow"));
    ArrowButton->setChecked(true);
    for (const TPaletteEntry &entry : PaletteTools())
        paletteButton(entry.tool, entry.hint);
    // idClicked follows real clicks only. Checking a button from code, as with setChecked on the
    // arrow, moves the highlight without calling SetTool.
    connect(Palette, &QButtonGroup::idClicked, this, [this](int id) {
        kv::guarded("Palette", [this, id] {
            if (TfmForm *w = ActiveWindow())
                w->SetTool(TPaletteTool(id));
        });
    });
    ToolBarPanel->addWidget(PalettePanel);
}

void TfmKVUIDesigner::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    // Set before any work is done, so that a show event arriving during start-up, or a later one
    // after minimising or maximising, cannot run it again.
    m_started = true;
    kv::guarded("Window class", [this] {
        m_registration = kv::registerWindowClass(this, QString::fromLatin1(ClassName));
    });
    kv::guarded("Start-up", [this] { startUp(); });
}

// Replaces the skin model with an empty one that carries the project from the command line. The
// manager must already exist. No window is made here: the callers follow with NewForm or OpenSkin.
void TfmKVUIDesigner::freshSkin()
{
    // The manager drops its pointer before the old model is destroyed on the next step.
    if (m_manager)
        m_manager->SetForms(nullptr);
    // Resetting first destroys the old model before the new one is constructed; assignment alone
    // would have both alive for a moment.
    Forms.reset();
    Forms = std::make_unique<TKVForms>();
    if (!m_projectArgument.isEmpty())
        Forms->ProjectFile = m_projectArgument;
    m_manager->ArrowButton = ArrowButton;
    m_manager->ProjectFile = m_projectArgument;
    // Handed over last, so the manager receives a model whose project file is already set.
    m_manager->SetForms(Forms.get());
}

void TfmKVUIDesigner::startUp()
{
    auto *manager = new TfmUIManager;
    // The work area is set before freshSkin gives the manager a model and before any window is
    // opened.
    manager->Area = WorkArea;
    m_manager = manager;
    m_managerWindow = WorkArea->addSubWindow(manager, Qt::FramelessWindowHint | Qt::SubWindow);
    // Closing the sub-window must not delete it: this class does so itself, in closeEvent or the
    // destructor.
    m_managerWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the width of 227 lasts; fitManager keeps it and replaces the height.
    m_managerWindow->resize(227, 540);
    // Placed at its height beside the work area before it is shown, so that it is
    // laid out once.
    fitManager();
    m_managerWindow->show();

    freshSkin();
    bool opened = false;
    // "nil" stands for no skin, so that a project can still be given as the second argument.
    if (!m_skinArgument.isEmpty() && m_skinArgument != QLatin1String("nil")) {
        opened = m_manager->OpenSkin(m_skinArgument);
        if (opened) {
            FileName = m_skinArgument;
            if (!m_windowArgument.isEmpty() && Forms->IndexOfForm(m_windowArgument) >= 0) {
                // The index in the model serves as the row in the manager's list. Setting the row
                // from code is no click, so the click handler is called directly to act on it. An
                // unknown window name leaves things as OpenSkin set them.
                m_manager->lstWindow->setCurrentRow(Forms->IndexOfForm(m_windowArgument));
                m_manager->lstWindowClick();
            }
        }
    }
    // Covers both no skin argument and a skin that did not open. FileName is still empty then, so
    // the first Save asks for a name.
    if (!opened)
        m_manager->NewForm();
    UpdateCaption();
    // Maximising waits half a second and runs from the event loop, after start-up has returned.
    // The resize it causes brings the manager's window to its new height through fitManager.
    QTimer::singleShot(500, this, [this] { showMaximized(); });

    const QColor face = DarkenedFace(palette().color(QPalette::Button));
    for (QWidget *w : {static_cast<QWidget *>(ToolBarPanel), PalettePanel}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, face);
        p.setColor(QPalette::Button, face);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void TfmKVUIDesigner::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitManager();
}

void TfmKVUIDesigner::fitManager()
{
    // Resize events can come before startUp has made the sub-window. The height is the strip's
    // less 5, but at least 100: a strip of 535 gives 530, one of 60 gives 100.
    if (m_managerWindow)
        m_managerWindow->setGeometry(0, 0, m_managerWindow->width(), std::max(LeftPanel->height() - 5, 100));
}

void TfmKVUIDesigner::UpdateCaption()
{
    QString caption = QString::fromLatin1(Title);
    if (!FileName.isEmpty())
        caption += QStringLiteral(" - ") + FileName;
    setWindowTitle(caption);
}

// Returns true when the caller may go on and discard the current skin: after No, or after Yes once
// the skin was saved. Cancel, a cancelled Save As dialog and a save that ended in an error all
// return false, so nothing is lost.
bool TfmKVUIDesigner::askToSave(const QString &question)
{
    switch (kv::ui().ask(this, question, QString::fromLatin1(Title), true)) {
    case kv::Answer::Cancel:
        return false;
    case kv::Answer::Yes: {
        // Starts false so that an exception inside the guarded save, which skips the assignment,
        // counts as not saved.
        bool saved = false;
        kv::guarded("Save skin", [&] { saved = SaveClick(); });
        return saved;
    }
    default:
        return true;
    }
}

void TfmKVUIDesigner::NewProjectClick()
{
    // Runs on every way out, including an exception, because a save made from the question may
    // already have changed FileName.
    auto caption = qScopeGuard([this] { UpdateCaption(); });
    if (!m_manager || !askToSave(QStringLiteral("Do you want to save the changes?")))
        return;
    // Cleared before the new model is made. If a later step throws, Save asks for a name instead
    // of writing over the former skin's file.
    FileName.clear();
    freshSkin();
    m_manager->NewForm();
}

void TfmKVUIDesigner::OpenClick()
{
    auto caption = qScopeGuard([this] { UpdateCaption(); });
    if (!m_manager || !askToSave(QStringLiteral("Do you want to save the changes?")))
        return;
    const QString path =
        kv::ui().openFileName(this, QStringLiteral("Open"), QFileInfo(FileName).absolutePath(), kFilter);
    if (path.isEmpty())
        return;
    // The name changes only when the skin opened, so after a failure Save still goes to the
    // previous file.
    if (m_manager->OpenSkin(path))
        FileName = path;
}

// Saves under the current name, or through Save As when there is none. True means SaveSkin
// returned; an exception from it passes on to the guard around the command or in askToSave.
bool TfmKVUIDesigner::SaveClick()
{
    if (FileName.isEmpty())
        return SaveAsClick();
    auto caption = qScopeGuard([this] { UpdateCaption(); });
    if (!m_manager || !Forms)
        return false;
    m_manager->SaveSkin(FileName);
    return true;
}

bool TfmKVUIDesigner::SaveAsClick()
{
    auto caption = qScopeGuard([this] { UpdateCaption(); });
    if (!m_manager || !Forms)
        return false;
    // A new skin starts in the skin folder beside the designer, where the creator
    // lists its skins.
    const QString start = FileName.isEmpty() ? DesignerDir() + QStringLiteral("GUI/") : FileName;
    QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), start, kFilter);
    if (path.isEmpty())
        return false;
    // Only a name without any suffix gets one: "blue" becomes "blue.kui", while "blue.v2" is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kui");
    m_manager->SaveSkin(path);
    // Taken over only after SaveSkin has returned, so a save that throws keeps the former name.
    // The scope guard then shows the new name in the caption.
    FileName = path;
    return true;
}

void TfmKVUIDesigner::ExitClick()
{
    // Goes through closeEvent, so the save question is asked here too.
    close();
}

void TfmKVUIDesigner::AlignToGridClick()
{
    if (TfmForm *w = ActiveWindow())
        w->SetAlignToGrid(actAlignToGrid->isChecked());
}

void TfmKVUIDesigner::ShowGridClick()
{
    if (TfmForm *w = ActiveWindow())
        w->SetShowGrid(actShowGrid->isChecked());
}

void TfmKVUIDesigner::HelpContentClick()
{
    kv::OpenHelpPage(DesignerDir() + QStringLiteral("help/KVCreator.html"));
}

void TfmKVUIDesigner::closeEvent(QCloseEvent *event)
{
    // Stays true when there is no skin to ask about, so a window whose start-up did not get that
    // far can still close.
    bool leave = true;
    kv::guarded("Close", [&] {
        if (m_manager && Forms)
            leave = askToSave(QStringLiteral("Do you want to save the changes ?"));
    });
    if (!leave) {
        event->ignore();
        return;
    }
    // Same order as in the destructor: the manager's window goes before the model it points at.
    delete m_managerWindow;
    Forms.reset();
    event->accept();
}
