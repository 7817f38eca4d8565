#pragma once
// A two-column settings inspector: one row per setting, its name on the left and
// its value as text on the right. Each row has an edit style:
//   Text      a line edit;
//   PickList  a drop-down list of the row's names; read-only rows take only those
//             names, the others also take typed text;
//   Ellipsis  a "..." button; read-only rows show the button alone, the others a
//             line edit beside it.
// A value is reported once, when the user commits it (Enter, leaving the cell, a pick
// from the list) and only when it differs from what the cell held, never per keystroke.
// The "..." button is reported from the event loop, after the click has finished.
#include <QStringList>
#include <QTableWidget>

class PropertyGridDelegate;

class PropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    enum class EditStyle { Text, PickList, Ellipsis };

    explicit PropertyGrid(QWidget *parent = nullptr);

    static constexpr int kNameColumnWidth = 90;
    static constexpr int kRowHeight = 18;

    // Rows added are empty plain-text rows.
    void setRowCount(int rows);
    void setLabel(int row, const QString &label);
    QString label(int row) const;
    void setValue(int row, const QString &value);
    QString value(int row) const;
    void setEditStyle(int row, EditStyle style);
    EditStyle editStyle(int row) const;
    void setReadOnly(int row, bool readOnly);
    bool readOnly(int row) const;
    void setPickList(int row, const QStringList &names);
    QStringList pickList(int row) const;

    // The current row; -1 when there is none.
    int currentRowIndex() const { return currentRow(); }
    void setCurrentRowIndex(int row);
    // Opens the value cell's editor of a row (as a click on it does).
    void editRow(int row);
    // The value editor that is open, or nullptr.
    QWidget *activeEditor() const;

signals:
    void setEditText(int row, const QString &text);
    void editButtonClicked(int row);

private:
    friend class PropertyGridDelegate;
    QTableWidgetItem *valueItem(int row) const;
    void ensureItems(int row);
    PropertyGridDelegate *m_delegate;
};
