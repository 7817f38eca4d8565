/*
 * Edits a two-column table of names and values in place. A row's edit style, read-only flag and
 * pick list are kept as extra data on its item in column 1, and the delegate reads them there when
 * the view asks for an editor. A commit runs from the editor through commitData into setModelData,
 * which writes the cell and then emits setEditText on the grid. The open editor is remembered in
 * m_editor, which the event filter, the closing path and the grid's activeEditor share. Rows have
 * to be added through this class's setRowCount, because it creates the items the rest relies on.
 */
#include "platform/vcl/PropertyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

namespace {

enum Role { StyleRole = Qt::UserRole + 1, ReadOnlyRole, PickListRole };

// What the editor showed when it was opened or last committed: a commit of the same
// text again reports nothing.
constexpr const char *kCommitted = "kvCommitted";

// The editor of an ellipsis row: a line edit (or, read-only, the value as a label)
// with the "..." button at its right.
class EllipsisEditor : public QWidget {
public:
    // Exactly one of edit and label is created; the other stays null, and the delegate tests edit
    // to tell the two forms apart.
    EllipsisEditor(bool readOnly, QWidget *parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (readOnly) {
            label = new QLabel(this);
            label->setContentsMargins(2, 0, 0, 0);
            row->addWidget(label, 1);
        } else {
            edit = new QLineEdit(this);
            edit->setFrame(false);
            row->addWidget(edit, 1);
            setFocusProxy(edit);
        }
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(PropertyGrid::kRowHeight);
        row->addWidget(button);
    }
    QLineEdit *edit = nullptr;
    QLabel *label = nullptr;
    QToolButton *button = nullptr;
};

} // namespace

class PropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit PropertyGridDelegate(PropertyGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int row = index.row();
        const bool readOnly = m_grid->readOnly(row);
        QWidget *editor = nullptr;
        switch (m_grid->editStyle(row)) {
        case PropertyGrid::EditStyle::PickList: {
            auto *combo = new QComboBox(parent);
            combo->setFrame(false);
            combo->setEditable(!readOnly);
            combo->setInsertPolicy(QComboBox::NoInsert);
            if (!readOnly)
                combo->setCompleter(nullptr); // typed text stays as typed
            combo->addItems(m_grid->pickList(row));
            // A pick commits at once.
            connect(combo, &QComboBox::activated, this, [this, combo] { commitAndClose(combo); });
            editor = combo;
            break;
        }
        case PropertyGrid::EditStyle::Ellipsis: {
            auto *e = new EllipsisEditor(readOnly, parent);
            // The view puts the delegate's event filter on the editor itself, but keys and focus
            // go to the line edit inside it, so that needs the filter too.
            if (e->edit)
                e->edit->installEventFilter(const_cast<PropertyGridDelegate *>(this));
            QPointer<PropertyGrid> grid = m_grid;
            connect(e->button, &QToolButton::clicked, this, [grid, row] {
                // After the click has finished: the handler may open a dialog that
                // closes this editor.
                QTimer::singleShot(0, grid, [grid, row] {
                    if (grid)
                        emit grid->editButtonClicked(row);
                });
            });
            editor = e;
            break;
        }
        case PropertyGrid::EditStyle::Text: {
            auto *edit = new QLineEdit(parent);
            edit->setFrame(false);
            editor = edit;
            break;
        }
        }
        m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // findText gives -1 for a text that is not in the list, which selects no entry; an
            // editable combo then still shows the text. Setting the index from code does not raise
            // activated, so loading commits nothing.
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
            if (combo->isEditable())
                combo->setEditText(text);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setText(text);
        } else if (auto *e = dynamic_cast<EllipsisEditor *>(editor)) {
            if (e->edit)
                e->edit->setText(text);
            else
                e->label->setText(text);
        }
        // The view calls this again when the cell's data changes under an open editor, so a value
        // set by the program becomes the new text to compare against.
        editor->setProperty(kCommitted, text);
    }

    // The compared text is updated before the signal goes out, so a second commit of the same
    // text, even from within a handler, stops at the comparison. With "10" in the cell and "12"
    // typed, the property and the cell become "12" and setEditText reports "12"; closing the
    // editor afterwards adds no second report.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QString text;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            text = combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(editor))
            text = edit->text();
        else if (auto *e = dynamic_cast<EllipsisEditor *>(editor); e && e->edit)
            text = e->edit->text();
        else
            return;
        if (text == editor->property(kCommitted).toString())
            return;
        editor->setProperty(kCommitted, text);
        model->setData(index, text, Qt::EditRole);
        // A handler may move the focus, for example by opening a dialog; while this is set, the
        // line edit's FocusOut is not taken as another commit.
        m_committing = true;
        emit m_grid->setEditText(index.row(), text);
        m_committing = false;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    QWidget *activeEditor() const { return m_editor; }

protected:
    // Sees the events of the editor and, for ellipsis rows, of the line edit inside it. Both are
    // mapped to the one editor, so Enter and Escape act on the widget the view knows.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        QWidget *editor = editorOf(object);
        if (!editor || editor->isHidden()) {
            // The line edit inside an ellipsis editor is no editor of the view's own.
            if (dynamic_cast<EllipsisEditor *>(object->parent()))
                return false;
            return QStyledItemDelegate::eventFilter(object, event);
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitAndClose(editor);
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Cleared before closing: the line edit of an ellipsis editor loses the focus as
                // the editor goes, and with m_editor null that FocusOut no longer commits the text
                // being given up.
                m_editor = nullptr;
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && object != editor && !m_committing) {
            // The line edit inside an ellipsis editor: leaving it for a widget outside
            // the editor ends the edit, as leaving any other editor does.
            QWidget *w = QApplication::focusWidget();
            // Climbs from the newly focused widget; reaching the editor means that the focus
            // stayed inside it. Otherwise w ends as null and the edit closes, unless the window
            // itself is no longer active: switching to another window keeps the edit open.
            while (w && w != editor)
                w = w->parentWidget();
            if (!w && editor->isActiveWindow())
                commitAndClose(editor);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QWidget *editorOf(QObject *object) const
    {
        for (QObject *o = object; o; o = o->parent())
            if (o == m_editor.data())
                return m_editor;
        return nullptr;
    }

    // Commits while the editor still holds its text, then forgets it, then closes it. The
    // setEditText handler runs inside the commit and may destroy the editor, for instance by
    // removing rows, hence the guard; it may also open another editor, hence the comparison before
    // m_editor is cleared.
    void commitAndClose(QWidget *editor) const
    {
        auto *self = const_cast<PropertyGridDelegate *>(this);
        QPointer<QWidget> guard = editor;
        emit self->commitData(editor);
        if (m_editor == editor)
            m_editor = nullptr; // a closing editor reports nothing more
        if (guard)
            emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    PropertyGrid *m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_committing = false;
};

PropertyGrid::PropertyGrid(QWidget *parent) : QTableWidget(0, 2, parent), m_delegate(new PropertyGridDelegate(this))
{
    setItemDelegateForColumn(1, m_delegate);
    setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    QHeaderView *header = horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setStretchLastSection(true);
    setColumnWidth(0, kNameColumnWidth);
    verticalHeader()->hide();
    // A style's own minimum section size can be above 18 pixels and would then win over
    // kRowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
}

// Going from 2 to 5 rows creates items for rows 2, 3 and 4. When shrinking, the base class deletes
// the surplus items and the loop does not run. A negative count is taken as 0.
void PropertyGrid::setRowCount(int rows)
{
    const int old = QTableWidget::rowCount();
    QTableWidget::setRowCount(qMax(0, rows));
    for (int r = old; r < rows; ++r)
        ensureItems(r);
}

void PropertyGrid::ensureItems(int row)
{
    if (!item(row, 0)) {
        auto *name = new QTableWidgetItem;
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, 0, name);
    }
    if (!item(row, 1)) {
        auto *value = new QTableWidgetItem;
        // Read-only rows keep the editable flag as well: their drop-down or "..." button is itself
        // an editor that the view has to be able to open.
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        value->setData(StyleRole, int(EditStyle::Text));
        value->setData(ReadOnlyRole, false);
        setItem(row, 1, value);
    }
}

QTableWidgetItem *PropertyGrid::valueItem(int row) const
{
    return item(row, 1);
}

// Checking the range is enough: inside it the name item exists, because ensureItems made it when
// the row was added.
void PropertyGrid::setLabel(int row, const QString &label)
{
    if (row >= 0 && row < rowCount())
        item(row, 0)->setText(label);
}

QString PropertyGrid::label(int row) const
{
    const QTableWidgetItem *i = item(row, 0);
    return i ? i->text() : QString();
}

void PropertyGrid::setValue(int row, const QString &value)
{
    if (QTableWidgetItem *i = valueItem(row))
        i->setText(value);
}

QString PropertyGrid::value(int row) const
{
    const QTableWidgetItem *i = valueItem(row);
    return i ? i->text() : QString();
}

// Like the read-only flag and the pick list, the style is read when an editor is created, so an
// editor already open keeps its form.
void PropertyGrid::setEditStyle(int row, EditStyle style)
{
    if (QTableWidgetItem *i = valueItem(row))
        i->setData(StyleRole, int(style));
}

PropertyGrid::EditStyle PropertyGrid::editStyle(int row) const
{
    const QTableWidgetItem *i = valueItem(row);
    return i ? EditStyle(i->data(StyleRole).toInt()) : EditStyle::Text;
}

void PropertyGrid::setReadOnly(int row, bool readOnly)
{
    if (QTableWidgetItem *i = valueItem(row))
        i->setData(ReadOnlyRole, readOnly);
}

bool PropertyGrid::readOnly(int row) const
{
    const QTableWidgetItem *i = valueItem(row);
    return i && i->data(ReadOnlyRole).toBool();
}

void PropertyGrid::setPickList(int row, const QStringList &names)
{
    if (QTableWidgetItem *i = valueItem(row))
        i->setData(PickListRole, names);
}

QStringList PropertyGrid::pickList(int row) const
{
    const QTableWidgetItem *i = valueItem(row);
    return i ? i->data(PickListRole).toStringList() : QStringList();
}

void PropertyGrid::setCurrentRowIndex(int row)
{
    if (row < 0 || row >= rowCount())
        setCurrentCell(-1, -1);
    else
        setCurrentCell(row, 1);
}

void PropertyGrid::editRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    setCurrentRowIndex(row);
    // Moving to the row may have opened the editor already, by the CurrentChanged trigger; if the
    // row was current before, nothing moved and it has to be opened here.
    if (!activeEditor())
        edit(model()->index(row, 1));
}

QWidget *PropertyGrid::activeEditor() const
{
    QWidget *e = m_delegate->activeEditor();
    // An editor that was closed is hidden before it is deleted.
    return e && !e->isHidden() ? e : nullptr;
}
