/*
 * Runs the designer's side panel: the list of the skin's windows, the settings of the selected
 * control and the action bound to that control. Opening a window for design makes it the active
 * one and hooks its selection callback; a selection then fills the property grid and looks up the
 * control's action by name, and typing in the parameter boxes writes straight into that action.
 * The active window, its action list, the current action and the selected control belong together
 * and are cleared before another window is opened. SetForms has to supply the skin before a window
 * can be opened. A preview runs on a copy of the skin written to a temporary file, not on the skin
 * being edited.
 */
#include "designer/uUIManager.h"

#include "creator/project/uCreatorProject.h"
#include "designer/uPropertyGrid.h"
#include "engine/uCommonUtil.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/PropertyGrid.h"
#include "platform/vcl/VclGrid.h"
#include "saver/FKVConfigWindow.h"
#include "skins/uAction.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The name the first window of an empty skin gets. A skin without it is not opened, and the
// manager refuses to rename or delete it.
const QString kMainWindow = QStringLiteral("MainWindow");

// Returns a reference so that SetSkinWindowShow can replace the function. Being a local static, it
// is set up at the first call, whatever the order in which other statics are initialised.
TSkinWindowShow &skinWindowShow()
{
    static TSkinWindowShow show = ShowRuntimeSkinWindow;
    return show;
}

// The list's items, drawn by the manager.
class WindowItemDelegate : public QStyledItemDelegate {
public:
    // The manager is also the Qt parent, so the delegate is deleted along with it.
    explicit WindowItemDelegate(TfmUIManager *manager) : QStyledItemDelegate(manager), m_manager(manager) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_manager->lstWindowDrawItem(*painter, option.rect, index.row(),
                                     option.state.testFlag(QStyle::State_Selected));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 20}; }

private:
    TfmUIManager *m_manager;
};

// A bold header band in the darkened button-face colour.
QLabel *headerBand(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setFixedHeight(25);
    label->setContentsMargins(6, 0, 0, 0);
    // Without this the label would not paint the Window colour set below.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, DarkenedFace(label->palette().color(QPalette::Button)));
    label->setPalette(palette);
    return label;
}

QToolButton *flatButton(const QString &hint, const QString &glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    button->setToolTip(hint);
    button->setText(glyph);
    return button;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// How the runtime compares a "Show window" parameter with a window name.
bool namesWindow(const TAction &action, const QString &window)
{
    // The parameter is trimmed first, so " subwindow1 " names SubWindow1.
    return action.Kind == akShowWindow && sameName(action.Param1.trimmed(), window);
}

} // namespace

QColor DarkenedFace(const QColor &face)
{
    // QColor turns invalid when a component is out of range, hence the floor at 0: a red of 240
    // becomes 235, a red of 3 becomes 0.
    return QColor(std::max(face.red() - 5, 0), std::max(face.green() - 5, 0), std::max(face.blue() - 5, 0));
}

void SetSkinWindowShow(TSkinWindowShow show)
{
    // An empty function puts the default back, so the preview has something to call in either
    // case.
    skinWindowShow() = show ? std::move(show) : TSkinWindowShow(ShowRuntimeSkinWindow);
}

void ShowRuntimeSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name)
{
    kv::ScopedClassRegistry runtimeClasses;
    // The window's handlers reach the skin and project through these; they point at
    // the preview's own objects only while it runs.
    QScopedValueRollback<TKVForms *> skinInUse(CurrentSkin);
    // Both rollbacks only remember the present values and put them back on return or on an
    // exception; they assign nothing themselves.
    QScopedValueRollback<TKVCProject *> projectInUse(CurrentProject);
    ShowSkinWindow(skin, project, name);
}

QPixmap WindowListPicture()
{
    QPixmap pixmap(24, 24);
    // A new pixmap has undefined contents. Transparent filling also lets the row's normal or
    // highlighted background show around the drawn window.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(3, 5, 17, 14);
    p.fillRect(4, 6, 16, 4, QColor(0x00, 0x00, 0x80));
    p.fillRect(16, 7, 3, 2, QColor(0xC0, 0xC0, 0xC0));
    return pixmap;
}

// A kind is an index into the name table, and kinds without a name are left out, so a position in
// this list can differ from the kind itself. That is why the action box stores the kind as item
// data instead of relying on its row. The list is built once, at the first call.
const QList<int> &TfmUIManager::ListedActionKinds()
{
    static const QList<int> kinds = [] {
        QList<int> k;
        for (int kind = 0; kind < int(ActionKindNames.size()); ++kind)
            if (!ActionKindName(kind).isEmpty())
                k.append(kind);
        return k;
    }();
    return kinds;
}

bool TfmUIManager::IsValidWindowName(const QString &name)
{
    return TControl::IsIdentifier(name);
}

// Takes the first free number: with SubWindow1 and SubWindow3 present it proposes SubWindow2. When
// 1 to 99 are taken it returns SubWindow100 without looking it up; askNewName still turns down a
// name that exists.
QString TfmUIManager::ProposedWindowName(const TKVForms &forms)
{
    int n = 1;
    while (n < 100 && forms.IndexOfForm(QStringLiteral("SubWindow%1").arg(n)) >= 0)
        ++n;
    return QStringLiteral("SubWindow%1").arg(n);
}

TfmUIManager::TfmUIManager(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmUIManager"));
    resize(227, 540);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblWindowsList = headerBand(QStringLiteral("Windows List"), this);
    column->addWidget(lblWindowsList);

    auto *listPanel = new QWidget(this);
    listPanel->setFixedHeight(107);
    auto *listRow = new QHBoxLayout(listPanel);
    listRow->setContentsMargins(2, 2, 2, 2);
    lstWindow = new QListWidget(listPanel);
    lstWindow->setItemDelegate(new WindowItemDelegate(this));
    lstWindow->setUniformItemSizes(true);
    listRow->addWidget(lstWindow);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    SpeedButton1 = flatButton(QStringLiteral("Add new window"), QStringLiteral("+"), listPanel);
    SpeedButton4 = flatButton(QStringLiteral("Rename selected window name"), QStringLiteral("ab"), listPanel);
    SpeedButton2 = flatButton(QStringLiteral("Delete selected window"), QStringLiteral("x"), listPanel);
    SpeedButton3 = flatButton(QStringLiteral("Preview selected window"), QStringLiteral(">"), listPanel);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton4);
    buttons->addWidget(SpeedButton2);
    auto *separator = new QFrame(listPanel);
    separator->setFrameShape(QFrame::HLine);
    buttons->addWidget(separator);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch();
    listRow->addLayout(buttons);
    column->addWidget(listPanel);

    lblSettings = headerBand(QStringLiteral("Component's Settings"), this);
    column->addWidget(lblSettings);
    // The leading colons pick the widget class, since inside this class the plain name means the
    // member that holds the adapter.
    sgProperty = new ::PropertyGrid(this);
    column->addWidget(sgProperty, 1);

    auto *actionPanel = new QWidget(this);
    actionPanel->setFixedHeight(151);
    auto *form = new QVBoxLayout(actionPanel);
    form->setContentsMargins(6, 4, 6, 4);
    lblAction = new QLabel(QStringLiteral("Action"), actionPanel);
    cbActionList = new QComboBox(actionPanel);
    cbActionList->setFixedWidth(200);
    // Stays disabled until ShowControlAction finds a selected control that can carry an action.
    cbActionList->setEnabled(false);
    lblAction->setEnabled(false);
    lblParam1 = new QLabel(actionPanel);
    // Hidden until an action with a parameter is shown, which makes it editable or not.
    EditActParam1 = new QComboBox(actionPanel);
    lblParam2 = new QLabel(actionPanel);
    EditActParam2 = new QLineEdit(actionPanel);
    for (QWidget *w : {static_cast<QWidget *>(lblAction), static_cast<QWidget *>(cbActionList),
                       static_cast<QWidget *>(lblParam1), static_cast<QWidget *>(EditActParam1),
                       static_cast<QWidget *>(lblParam2), static_cast<QWidget *>(EditActParam2)})
        form->addWidget(w);
    form->addStretch();
    lblParam1->hide();
    EditActParam1->hide();
    lblParam2->hide();
    EditActParam2->hide();
    column->addWidget(actionPanel);

    // The blank first entry has no item data, which cbActionListChange reads as "no action". The
    // named entries carry their kind.
    cbActionList->addItem(QString());
    for (int kind : ListedActionKinds())
        cbActionList->addItem(ActionKindName(kind), kind);

    PropertyGrid = std::make_unique<TMyPropertyGrid>(sgProperty);
    // The adapter belongs to the manager, not to the grid widget.
    PropertyGrid->setParent(nullptr);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { kv::guarded("Add new window", [this] { NewForm(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { kv::guarded("Rename window", [this] { SpeedButton4Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { kv::guarded("Delete window", [this] { DelForm(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { kv::guarded("Preview window", [this] { SpeedButton3Click(); }); });
    connect(lstWindow, &QListWidget::itemClicked, this,
            [this] { kv::guarded("Open window", [this] { lstWindowClick(); }); });
    // The activated signal comes only from a choice by the user, so setting the index in
    // ShowControlAction neither creates nor deletes an action. The two parameter boxes below also
    // signal changes made by code, which m_showing filters out.
    connect(cbActionList, qOverload<int>(&QComboBox::activated), this,
            [this] { kv::guarded("Action", [this] { cbActionListChange(); }); });
    connect(EditActParam1, &QComboBox::currentTextChanged, this,
            [this] { kv::guarded("Action parameter", [this] { UpdateActionParam(); }); });
    connect(EditActParam2, &QLineEdit::textChanged, this,
            [this] { kv::guarded("Action parameter", [this] { UpdateActionParam(); }); });
}

TfmUIManager::~TfmUIManager()
{
    // These callbacks capture this manager, and the design window may still be alive after it, so
    // they are emptied before the manager goes.
    if (ActiveWindow) {
        ActiveWindow->OnSelect = nullptr;
        ActiveWindow->OnToolDone = nullptr;
    }
    // The adapter points at the grid widget, a child of this one, so it is released while the grid
    // still exists.
    PropertyGrid.reset();
}

void TfmUIManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only inside an MDI sub-window does each showing move the panel to the area's top-left
    // corner; under another parent it keeps its place.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->move(0, 0);
}

void TfmUIManager::SetForms(TKVForms *forms)
{
    Forms = forms;
    // These pointers refer to the previous skin's window and actions, so they are dropped before
    // the new skin is used. A null skin is accepted and leaves the list empty.
    ActiveWindow = nullptr;
    Actions = nullptr;
    CurrentAction = nullptr;
    SelectedControl = nullptr;
    if (Forms)
        InstallDesignerHooks(*Forms, Area);
    RefreshWindowList();
}

void TfmUIManager::RefreshWindowList()
{
    // Rows follow the order of the forms in the skin. Clearing also loses the current row, so
    // callers that want one set it afterwards.
    lstWindow->clear();
    if (!Forms)
        return;
    for (int i = 0; i < Forms->GetCount(); ++i)
        lstWindow->addItem(Forms->GetForm(i).Name);
}

void TfmUIManager::lstWindowDrawItem(QPainter &painter, const QRect &rect, int index, bool selected)
{
    const QPalette &palette = lstWindow->palette();
    painter.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    // The picture is 24 pixels high and the row 20, so starting 2 pixels above the row centres it.
    // The drawn part, 5 to 19 in the picture, lands at 3 to 17 and stays inside the row.
    painter.drawPixmap(rect.left(), rect.top() - 2, WindowListPicture());
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QListWidgetItem *item = lstWindow->item(index);
    painter.drawText(QRect(rect.left() + 24, rect.top() + 3, rect.width() - 24, rect.height() - 3),
                     Qt::AlignLeft | Qt::AlignTop, item ? item->text() : QString());
}

void TfmUIManager::OpenForDesign(const QString &name)
{
    designOpened(name, [this, &name] { return Forms->OpenWindow(name); });
}

// The common path for existing and new windows; 'open' is the one step that differs. The pointers
// are cleared before it runs, so when it throws or yields no design window, nothing of the
// previous window is still treated as current. On a normal return ActiveWindow is set.
void TfmUIManager::designOpened(const QString &name, const std::function<TLiveWindow *()> &open)
{
    ActiveWindow = nullptr;
    Actions = nullptr;
    CurrentAction = nullptr;
    SelectedControl = nullptr;
    TLiveWindow *live = open();
    TfmForm *window = live ? DesignWindowOf(*live) : nullptr;
    if (!window)
        throw kv::Error(QStringLiteral("The window %1 cannot be opened for design.").arg(name));
    ActiveWindow = window;
    window->OnToolDone = [this] { ToolDone(); };
    AttachWindow(window);
}

void TfmUIManager::AttachWindow(TfmForm *window)
{
    window->OnSelect = [this](TControl *control) { ControlSelected(control); };
    Actions = window->Actions;
    PropertyGrid->Actions = Actions;
    PropertyGrid->OnChange = [this](TControl *control) { PropertyChanged(control); };
    // Comes last: the callbacks, the action list and the grid's hooks must be in place before this
    // first selection, which starts the panel on the window itself.
    window->SelectControl(window);
}

void TfmUIManager::ControlSelected(TControl *control)
{
    PropertyGrid->SetComponent(control);
    // Must be set before ShowControlAction, which finds the action through this control's name.
    SelectedControl = control;
    ShowControlAction();
}

void TfmUIManager::ToolDone()
{
    if (ArrowButton)
        ArrowButton->setChecked(true);
}

void TfmUIManager::PropertyChanged(TControl *)
{
    // An edited property may have moved or resized the control, so the selection frame is taken
    // anew from its bounds.
    if (ActiveWindow && ActiveWindow->Resizer)
        ActiveWindow->Resizer->Reselect();
}

void TfmUIManager::lstWindowClick()
{
    QListWidgetItem *item = lstWindow->currentItem();
    if (!item || !Forms)
        return;
    // Clicking the window that is already open skips the reopening and just selects the window
    // itself. After OpenForDesign the pointer used below is set, because a failed opening throws.
    if (!ActiveWindow || item->text() != ActiveWindow->getName())
        OpenForDesign(item->text());
    ActiveWindow->SelectControl(ActiveWindow);
}

bool TfmUIManager::OpenSkin(const QString &path)
{
    // Read into a skin of its own first: a file that is damaged or lacks the main
    // window leaves the skin being edited as it is.
    {
        TKVForms probe;
        try {
            probe.LoadFromFile(path);
        } catch (const std::exception &e) {
            kv::ui().message(this, QStringLiteral("The skin %1 cannot be read:\n%2").arg(path, QString::fromUtf8(e.what())),
                             QStringLiteral("Open"), kv::MsgKind::Error);
            return false;
        }
        if (probe.IndexOfForm(kMainWindow) < 0) {
            kv::ui().message(this, QStringLiteral("The skin %1 has no window \"MainWindow\".").arg(path),
                             QStringLiteral("Open"), kv::MsgKind::Error);
            return false;
        }
    }
    // The file has passed the test read, so the old window is closed and the same file is read
    // again, this time into the skin being edited. Forms must be set here.
    ActiveWindow = nullptr;
    Forms->CloseWindow();
    Forms->LoadFromFile(path);
    RefreshWindowList();
    OpenForDesign(kMainWindow);
    // No row is current after this although MainWindow is open, so Rename and Delete do nothing
    // until a row is chosen.
    lstWindow->setCurrentRow(-1);
    return true;
}

// Asks until the name can be used or the user gives up. An empty 'current' means a new window is
// being named, otherwise that window is being renamed. The result is empty on cancel, when the
// name is unchanged, and when a new window's name is left blank; a blank name in a rename goes on
// to the validity check.
std::optional<QString> TfmUIManager::askNewName(const QString &caption, const QString &prompt, QString value,
                                                const QString &current)
{
    for (;;) {
        std::optional<QString> answer = kv::ui().inputBox(this, caption, prompt, value);
        if (!answer || *answer == current || (current.isEmpty() && answer->isEmpty()))
            return std::nullopt;
        const QString name = *answer;
        if (!IsValidWindowName(name)) {
            kv::ui().message(this,
                             QStringLiteral("\"%1\" is not a valid window name. Use letters, digits and underscores, "
                                            "not starting with a digit.")
                                 .arg(name),
                             caption, kv::MsgKind::Error);
        } else if (Forms->IndexOfForm(name) >= 0 && !sameName(name, current)) {
            // Reached only when the name belongs to another window. A change of letter case alone,
            // such as subwindow1 to SubWindow1, gets past this test.
            kv::ui().message(this,
                             current.isEmpty()
                                 ? QStringLiteral("A window named %1 already exists.").arg(name)
                                 : QStringLiteral("Window name already exists. Specify a different window name"),
                             caption, kv::MsgKind::Error);
        } else if (sameName(name, kMainWindow) && !current.isEmpty()) {
            // Keeps a rename from taking MainWindow even when no window has that name; a new
            // window may still take it.
            kv::ui().message(this, QStringLiteral("Window name already exists. Specify a different window name"),
                             caption, kv::MsgKind::Error);
        } else {
            return name;
        }
        // The refused text becomes the next prompt's default, so the user can correct it instead
        // of typing it again.
        value = name;
    }
}

void TfmUIManager::NewForm()
{
    if (!Forms)
        return;
    // The first window of an empty skin is not asked for a name.
    QString name = kMainWindow;
    if (Forms->GetCount() > 0) {
        std::optional<QString> chosen = askNewName(QStringLiteral("Add New Window"), QStringLiteral("Window Name :"),
                                                   ProposedWindowName(*Forms), QString());
        if (!chosen)
            return;
        name = *chosen;
    }
    // The window that made the new window's text is the one opened for design.
    designOpened(name, [this, &name] { return Forms->OpenNewWindow(name); });
    RefreshWindowList();
    lstWindow->setCurrentRow(lstWindow->count() - 1);
}

void TfmUIManager::DelForm()
{
    QListWidgetItem *item = lstWindow->currentItem();
    if (!item || !Forms)
        return;
    // A copy, because the item is deleted further down while the name is still needed.
    const QString name = item->text();
    if (sameName(name, kMainWindow)) {
        kv::ui().message(this, QStringLiteral("MainWindow can not be deleted!"), QStringLiteral("Delete"),
                         kv::MsgKind::Information);
        return;
    }
    // Actions elsewhere that show this window would fail once it is gone.
    QStringList users;
    for (int i = 0; i < Forms->GetCount(); ++i) {
        TKVForm &window = Forms->GetForm(i);
        // The window's own actions go with it, so they do not count as users. The others are
        // listed as window and control, for example SubWindow1.Button1.
        if (sameName(window.Name, name))
            continue;
        for (int a = 0; a < window.Actions.Count(); ++a)
            if (namesWindow(window.Actions.GetItem(a), name))
                users.append(QStringLiteral("%1.%2").arg(window.Name, window.Actions.GetName(a)));
    }
    // The question is asked only when there are such users. Any answer but Yes leaves the skin as
    // it is.
    if (!users.isEmpty()
        && kv::ui().ask(this,
                        QStringLiteral("These controls show the window %1:\n%2\nDelete the window anyway?")
                            .arg(name, users.join(QLatin1Char('\n'))),
                        QStringLiteral("Delete"))
               != kv::Answer::Yes)
        return;
    const int row = lstWindow->currentRow();
    // Cleared before the deletion, because they may point into the very window that is about to
    // go.
    ActiveWindow = nullptr;
    Actions = nullptr;
    CurrentAction = nullptr;
    Forms->DeleteWindow(name);
    // takeItem only detaches the item; the caller has to delete it.
    delete lstWindow->takeItem(row);
    // The row below moves up and becomes current, or the new last row if the last one was deleted.
    // With four rows, deleting row 1 selects the new row 1, and deleting row 3 selects row 2. An
    // empty list gives -1, for which lstWindowClick returns at once.
    const int next = std::min(row, lstWindow->count() - 1);
    lstWindow->setCurrentRow(next);
    // Setting the row by code sends no itemClicked signal, so the handler is called directly to
    // open the neighbouring window for design.
    lstWindowClick();
}

void TfmUIManager::SpeedButton4Click()
{
    QListWidgetItem *item = lstWindow->currentItem();
    if (!item || !Forms)
        return;
    const QString old = item->text();
    if (sameName(old, kMainWindow)) {
        kv::ui().message(this, QStringLiteral("MainWindow can not be renamed."), QStringLiteral("Rename"),
                         kv::MsgKind::Information);
        return;
    }
    std::optional<QString> chosen =
        askNewName(QStringLiteral("Rename window name"), QStringLiteral("New window name"), old, old);
    if (!chosen)
        return;
    const QString name = *chosen;
    Forms->FindForm(old).Rename(name);
    item->setText(name);
    // The design window holds its own name, which lstWindowClick compares with the list's text.
    // Left at the old name, the next click on this row would open the window again.
    if (ActiveWindow && ActiveWindow->getName() == old)
        TfmForm::SetComponentName(ActiveWindow, name);
    // Show-window actions refer to their target by name, so those in all windows, the renamed one
    // included, are changed to follow it.
    for (int i = 0; i < Forms->GetCount(); ++i) {
        TActionList &actions = Forms->GetForm(i).Actions;
        for (int a = 0; a < actions.Count(); ++a)
            if (namesWindow(actions.GetItem(a), old))
                actions.GetItem(a).Param1 = name;
    }
    // Runs after the list text and the parameters have changed, since the parameter box is filled
    // from both.
    ShowControlAction();
}

void TfmUIManager::SelectControl()
{
    // Stays null when nothing is selected or no window is open; the parameter code treats null as
    // "no action".
    CurrentAction = nullptr;
    if (!SelectedControl || !Actions)
        return;
    CurrentAction = Actions->FindAction(SelectedControl->getName());
}

void TfmUIManager::ShowControlAction()
{
    SelectControl();
    TControl *control = SelectedControl;
    // qobject_cast also matches derived classes, so descendants of these types are excluded too.
    // The design window itself is a form and takes no action.
    const bool bindable = control && !qobject_cast<TMemo *>(control) && !qobject_cast<TEdit *>(control)
                          && !qobject_cast<TPageControl *>(control) && !qobject_cast<TStringGrid *>(control)
                          && !qobject_cast<TForm *>(control);
    cbActionList->setEnabled(bindable);
    lblAction->setEnabled(bindable);
    // findData gives -1 for a kind that is not listed; the lower limit of 0 then shows the blank
    // entry, as for a control without an action.
    cbActionList->setCurrentIndex(CurrentAction ? std::max(0, cbActionList->findData(int(CurrentAction->Kind))) : 0);
    // The editors have to be set up first: this call empties the first box and may fill it with
    // choices, and ShowActionParams then puts the action's values in.
    UpdateParamEditors();
    ShowActionParams();
}

void TfmUIManager::UpdateParamEditors()
{
    // Clearing and filling the box sends text signals. Without this flag UpdateActionParam would
    // take the emptied box for input and overwrite the action's parameters. The rollback restores
    // the flag on each way out, the early return included.
    const QScopedValueRollback<bool> filling(m_showing, true);
    // Without an action the captions are empty, which hides both editors. Of the three captions
    // only the first two have an editor here.
    const std::array<QString, 3> captions =
        CurrentAction ? GetActionParamCaptions(CurrentAction->Kind) : std::array<QString, 3>{};
    lblParam1->setText(captions[0]);
    lblParam1->setVisible(!captions[0].isEmpty());
    EditActParam1->setVisible(!captions[0].isEmpty());
    lblParam2->setText(captions[1]);
    lblParam2->setVisible(!captions[1].isEmpty());
    EditActParam2->setVisible(!captions[1].isEmpty());
    EditActParam1->clear();
    // A hidden box is set up when it is shown again.
    if (captions[0].isEmpty())
        return;
    if (CurrentAction->Kind == akShowWindow) {
        // A window is picked from the names in the list; for other kinds the box takes free text.
        EditActParam1->setEditable(false);
        for (int i = 0; i < lstWindow->count(); ++i)
            EditActParam1->addItem(lstWindow->item(i)->text());
    } else {
        EditActParam1->setEditable(true);
    }
}

void TfmUIManager::ShowActionParams()
{
    if (!CurrentAction)
        return;
    const QScopedValueRollback<bool> filling(m_showing, true);
    // The pick list is set by index, the editable box by text. Both would signal a change, which
    // the flag above keeps from being written back.
    if (CurrentAction->Kind == akShowWindow)
        EditActParam1->setCurrentIndex(EditActParam1->findText(CurrentAction->Param1));
    else
        EditActParam1->setEditText(CurrentAction->Param1);
    EditActParam2->setText(CurrentAction->Param2);
}

void TfmUIManager::cbActionListChange()
{
    if (!SelectedControl || !Actions)
        return;
    const QString name = SelectedControl->getName();
    // The blank entry has no data and removes the action. Any other choice sets the kind with
    // three empty parameters, even when the same kind is chosen again, because activated is also
    // sent for an unchanged choice.
    const QVariant kind = cbActionList->currentData();
    if (!kind.isValid())
        Actions->DeleteAction(name);
    else
        Actions->SetAction(name, kind.toInt(), QString(), QString(), QString());
    // Looked up again, because the calls above may have removed or replaced the action that
    // CurrentAction pointed to.
    CurrentAction = Actions->FindAction(name);
    UpdateParamEditors();
    ShowActionParams();
}

void TfmUIManager::UpdateActionParam()
{
    // Lets through only input by the user, and only while the selected control has an action. Both
    // parameters are then written, whichever box changed.
    if (m_showing || !CurrentAction)
        return;
    CurrentAction->Param1 = EditActParam1->currentText();
    CurrentAction->Param2 = EditActParam2->text();
}

void TfmUIManager::SaveSkin(const QString &path)
{
    // A guarded pointer, so a control destroyed during the save reads as null and is not selected
    // again.
    QPointer<TControl> selected = ActiveWindow && ActiveWindow->Resizer ? ActiveWindow->Resizer->Control() : nullptr;
    // Runs when the function ends, also when saving throws, and brings back a selection that the
    // save may have dropped. If the control is still selected, Select does nothing.
    auto reselect = qScopeGuard([&] {
        if (ActiveWindow && selected)
            ActiveWindow->Resizer->Select(selected);
    });
    Forms->SaveToFile(path);
}

void TfmUIManager::SpeedButton3Click()
{
    PreviewSelectedWindow();
}

void TfmUIManager::PreviewSelectedWindow()
{
    // Previews the window open for design, which need not be the current row of the list.
    if (ActiveWindow)
        preview(ActiveWindow->getName());
}

void TfmUIManager::PreviewMainWindow()
{
    preview(kMainWindow);
}

void TfmUIManager::preview(const QString &name)
{
    if (!Forms)
        return;
    const QString file = WorkFolder() + QStringLiteral("~Preview.kvc");
    // Set up before the save, so that a file left half written by a failed save is removed too, as
    // is the file after a failed load.
    auto removeFile = qScopeGuard([&] { QFile::remove(file); });
    SaveSkin(file);
    // The preview gets a skin and a project of its own. Reading them from files means it shows
    // edits not yet saved to the user's skin file, while changes made during the run stay out of
    // Forms. Without a project file the project stays as constructed.
    TKVForms skin;
    skin.LoadFromFile(file);
    TKVCProject project;
    if (!ProjectFile.isEmpty())
        project.LoadFromFile(ProjectFile);
    // The replaceable function does the showing. The temporary file is removed only after it
    // returns.
    skinWindowShow()(skin, project, name);
}
