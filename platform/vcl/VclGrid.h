#pragma once
// The string grid stand-in: a grid of equal cells on a scroll area, with fixed
// columns and rows at the left and top, one selected cell moved by the mouse and the
// arrow keys, and three points where a derived grid takes over: DrawCell paints one
// cell, SelectCell allows (or refuses) a new selection, TopLeftChanged follows
// scrolling. Scrolling goes by whole cells; the scroll bars show where ScrollBars
// allows them and the cells do not fit.
#include "platform/vcl/VclComponent.h"

#include <QHash>

class QAbstractScrollArea;
class QPainter;

class TStringGrid : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,BorderStyle,Color,ColCount,Ctl3D,"
                            "DefaultColWidth,DefaultRowHeight,DefaultDrawing,Enabled,FixedColor,FixedCols,RowCount,"
                            "FixedRows,Font,GridLineWidth,Options,ParentColor,ParentFont,ParentShowHint,ScrollBars,"
                            "ShowHint,TabOrder,Visible")
    Q_PROPERTY(Vcl::TBorderStyle BorderStyle READ getBorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int ColCount READ getColCount WRITE setColCount)
    Q_PROPERTY(bool Ctl3D READ getCtl3D WRITE setCtl3D)
    Q_PROPERTY(int DefaultColWidth READ getDefaultColWidth WRITE setDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ getDefaultRowHeight WRITE setDefaultRowHeight)
    Q_PROPERTY(bool DefaultDrawing READ getDefaultDrawing WRITE setDefaultDrawing)
    Q_PROPERTY(Vcl::TColor FixedColor READ getFixedColor WRITE setFixedColor)
    Q_PROPERTY(int FixedCols READ getFixedCols WRITE setFixedCols)
    Q_PROPERTY(int RowCount READ getRowCount WRITE setRowCount)
    Q_PROPERTY(int FixedRows READ getFixedRows WRITE setFixedRows)
    Q_PROPERTY(int GridLineWidth READ getGridLineWidth WRITE setGridLineWidth)
    Q_PROPERTY(Vcl::TGridOptions Options READ getOptions WRITE setOptions)
    Q_PROPERTY(Vcl::TScrollStyle ScrollBars READ getScrollBars WRITE setScrollBars)
public:
    Q_INVOKABLE explicit TStringGrid(QWidget *parent = nullptr);
    ~TStringGrid() override;

    // What DrawCell is told about a cell.
    enum class DrawState { None = 0, Selected = 1, Focused = 2, Fixed = 4 };
    Q_DECLARE_FLAGS(DrawStates, DrawState)

    // The largest number of columns or rows and the largest cell size; no position
    // the grid works out can leave the int range.
    static constexpr int kMaxCount = 1 << 20;
    static constexpr int kMaxCellSize = 1 << 14;

    // --- published
    Vcl::TBorderStyle getBorderStyle() const { return m_borderStyle; }
    void setBorderStyle(Vcl::TBorderStyle v);
    int getColCount() const { return m_colCount; }
    void setColCount(int v); // at least 1; fixed columns shrink to fit
    bool getCtl3D() const { return m_ctl3D; }
    void setCtl3D(bool v);
    int getDefaultColWidth() const { return m_colWidth; }
    void setDefaultColWidth(int v);
    int getDefaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int v);
    bool getDefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool v);
    Vcl::TColor getFixedColor() const { return m_fixedColor; }
    void setFixedColor(Vcl::TColor v);
    int getFixedCols() const { return m_fixedCols; }
    void setFixedCols(int v); // below the column count
    int getRowCount() const { return m_rowCount; }
    void setRowCount(int v); // at least 1; fixed rows shrink to fit
    int getFixedRows() const { return m_fixedRows; }
    void setFixedRows(int v); // below the row count
    int getGridLineWidth() const { return m_lineWidth; }
    void setGridLineWidth(int v);
    Vcl::TGridOptions getOptions() const { return m_options; }
    void setOptions(Vcl::TGridOptions v);
    Vcl::TScrollStyle getScrollBars() const { return m_scrollBars; }
    void setScrollBars(Vcl::TScrollStyle v);

    // --- cells and selection
    QString cell(int col, int row) const { return m_cells.value(qint64(row) * kMaxCount + col); }
    void setCell(int col, int row, const QString &text);
    int col() const { return m_col; }
    int row() const { return m_row; }
    // Moves the selection as a click on the cell would: SelectCell decides, then the
    // cell is scrolled into view. A fixed cell or one outside the grid is refused.
    bool moveSelection(int col, int row);
    int topRow() const { return m_topRow; }
    void setTopRow(int row);
    int leftCol() const { return m_leftCol; }
    void setLeftCol(int col);
    // The cell's rectangle in the client area (the viewport); empty when the cell is
    // scrolled out of sight.
    QRect cellRect(int col, int row) const;
    // The cell under a point of the client area; false when there is none.
    bool mouseToCell(int x, int y, int *col, int *row) const;
    int visibleColCount() const; // non-fixed columns wholly in view
    int visibleRowCount() const;
    // The client area's size and which scroll bars it leaves room for.
    QSize clientSize() const { return {m_clientWidth, m_clientHeight}; }
    bool horizontalScrollBarShown() const { return m_hbarShown; }
    bool verticalScrollBarShown() const { return m_vbarShown; }

    QAbstractScrollArea *scrollArea() const { return m_view; }
    QWidget *viewport() const; // the client area the cells are painted on

    // Paints every cell in view (what a repaint of the client area does).
    void paintCells(QPainter &painter, const QRect &clip);

protected:
    // Paints one cell. With DefaultDrawing the grid has filled it (and the string
    // grid writes its text here); a derived grid paints it all with DefaultDrawing off.
    virtual void DrawCell(QPainter &canvas, int col, int row, const QRect &rect, DrawStates state);
    // Whether the selection may move to the cell; true here.
    virtual bool SelectCell(int col, int row);
    // After the top row or the left column changed.
    virtual void TopLeftChanged();
    // Mouse handling in client coordinates: a left press selects the cell under it.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // Arrow keys, Home, End, Page Up and Page Down move the selection; true when used.
    virtual bool KeyDown(int key, Qt::KeyboardModifiers shift);

    void resizeEvent(QResizeEvent *event) override;
    void sizeChanged() override;
    void colorChanged() override;
    void fontChanged() override;
    // Repaints the client area.
    void invalidateGrid();

private:
    friend class TGridView;
    void layoutChanged();
    void updateScrollBars();
    void updateFrame();
    void clampSelection();
    int maxTopRow() const;
    int maxLeftCol() const;
    int colExtent(int col) const;
    int rowExtent(int row) const;
    void scrollIntoView(int col, int row);
    void scrolledTo(int leftCol, int topRow);

    QAbstractScrollArea *m_view;
    Vcl::TBorderStyle m_borderStyle = Vcl::TBorderStyle::bsSingle;
    int m_colCount = 5;
    int m_rowCount = 5;
    bool m_ctl3D = true;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    bool m_defaultDrawing = true;
    Vcl::TColor m_fixedColor = Vcl::TColor::clBtnFace;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_lineWidth = 1;
    Vcl::TGridOptions m_options = Vcl::TGridOption::goFixedVertLine | Vcl::TGridOption::goFixedHorzLine
                                  | Vcl::TGridOption::goVertLine | Vcl::TGridOption::goHorzLine
                                  | Vcl::TGridOption::goRangeSelect;
    Vcl::TScrollStyle m_scrollBars = Vcl::TScrollStyle::ssBoth;
    int m_col = 1;
    int m_row = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    bool m_syncingBars = false;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    bool m_hbarShown = false;
    bool m_vbarShown = false;
    QHash<qint64, QString> m_cells;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TStringGrid::DrawStates)
