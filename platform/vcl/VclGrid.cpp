/*
 * Draws and operates a grid of text cells with fixed rows and columns at the top and left, using a
 * scroll area as its client area. Events of the viewport go to the grid's mouse, key and paint
 * methods, which derived grids can override in part. Changes to counts, sizes, options or frame
 * end in layoutChanged(), which works out the bars and client size, then corrects the selection
 * and scroll position, then sets the bars. Scrolling by bar, key or code meets in scrolledTo().
 * Positions count whole cells, so the first scrolled row or column always starts right after the
 * fixed ones.
 */
#include "platform/vcl/VclGrid.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// The scroll area inside the grid: its viewport is the grid's client area. Mouse and
// key events of the viewport come here (the scroll area forwards them) in client
// coordinates and go on to the grid.
class TGridView : public QAbstractScrollArea {
public:
    explicit TGridView(TStringGrid *grid) : QAbstractScrollArea(grid), m_grid(grid)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        // The viewport isn't erased before a paint event, so paintCells() has to cover the whole
        // clip area itself.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            // updateScrollBars() sets this flag while it moves the bars. Without the check, its
            // own changes would come back as user scrolling while range and value are only partly
            // set. Bar values start at 0 for the first cell after the fixed ones, hence the added
            // fixed count.
            if (!m_grid->m_syncingBars)
                m_grid->scrolledTo(m_grid->m_leftCol, m_grid->m_fixedRows + v);
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            if (!m_grid->m_syncingBars)
                m_grid->scrolledTo(m_grid->m_fixedCols + v, m_grid->m_topRow);
        });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(viewport());
        m_grid->paintCells(p, event->rect());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint at = e->position().toPoint();
        // The grid's own handling comes before the event, so a handler of OnMouseDown already
        // finds the selection moved.
        m_grid->MouseDown(e->button(), e->modifiers(), at.x(), at.y());
        m_grid->fireEvent(QStringLiteral("OnMouseDown"), e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint at = e->position().toPoint();
        m_grid->MouseMove(e->buttons(), e->modifiers(), at.x(), at.y());
        m_grid->fireEvent(QStringLiteral("OnMouseMove"), e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QPoint at = e->position().toPoint();
        m_grid->MouseUp(e->button(), e->modifiers(), at.x(), at.y());
        m_grid->fireEvent(QStringLiteral("OnMouseUp"), e);
        // A click counts only when the left button is released inside the viewport; dragging out
        // and letting go gives OnMouseUp alone.
        if (e->button() == Qt::LeftButton && viewport()->rect().contains(at)) {
            emit m_grid->clicked();
            m_grid->fireEvent(QStringLiteral("OnClick"));
        }
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // Qt sends the second press of a double click as this event instead of a press, so it is
        // handled as a press first to keep selection and OnMouseDown working.
        mousePressEvent(e);
        m_grid->fireEvent(QStringLiteral("OnDblClick"));
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys the grid doesn't use go on to the scroll area. Those it uses must stop here, or the
        // scroll area would also move its bars for the arrow and page keys.
        if (!m_grid->KeyDown(e->key(), e->modifiers()))
            QAbstractScrollArea::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QAbstractScrollArea::focusInEvent(e);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QAbstractScrollArea::focusOutEvent(e);
        viewport()->update();
    }
    bool viewportEvent(QEvent *e) override
    {
        // Wheel scrolling goes by the scroll bars; everything else as usual.
        return QAbstractScrollArea::viewportEvent(e);
    }

private:
    // The grid is also the Qt parent of this view and deletes it, so the pointer holds for the
    // view's whole life.
    TStringGrid *m_grid;
};

TStringGrid::TStringGrid(QWidget *parent) : TControl(parent), m_view(new TGridView(this))
{
    setColorDefault(Vcl::TColor::clWindow);
    resize(320, 120);
    // The view needs its size before updateFrame(), which leads to layoutChanged() and so reads
    // the area inside the frame.
    m_view->setGeometry(rect());
    updateFrame();
    colorChanged();
    layoutChanged();
}

TStringGrid::~TStringGrid() = default;

QWidget *TStringGrid::viewport() const
{
    return m_view->viewport();
}

void TStringGrid::invalidateGrid()
{
    m_view->viewport()->update();
}

void TStringGrid::setBorderStyle(Vcl::TBorderStyle v)
{
    m_borderStyle = v;
    updateFrame();
}

void TStringGrid::setCtl3D(bool v)
{
    m_ctl3D = v;
    updateFrame();
}

void TStringGrid::updateFrame()
{
    // No border wins over the 3D setting, which only chooses between the two visible frames.
    if (m_borderStyle == Vcl::TBorderStyle::bsNone) {
        m_view->setFrameStyle(QFrame::NoFrame);
    } else if (m_ctl3D) {
        m_view->setFrameStyle(QFrame::WinPanel | QFrame::Sunken); // two pixels, sunken
    } else {
        m_view->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_view->setLineWidth(1);
    }
    // The frame's width takes room from the cells, so the bars and the client size have to be
    // worked out again.
    layoutChanged();
}

void TStringGrid::setColCount(int v)
{
    m_colCount = std::clamp(v, 1, kMaxCount);
    // At least one column always stays outside the fixed ones: with 3 fixed columns, a new count
    // of 2 leaves 1 fixed. The clamps in clampSelection() need this to have a valid range. The
    // selected and leftmost columns are corrected there, through layoutChanged().
    m_fixedCols = qMin(m_fixedCols, m_colCount - 1);
    layoutChanged();
}

void TStringGrid::setRowCount(int v)
{
    m_rowCount = std::clamp(v, 1, kMaxCount);
    m_fixedRows = qMin(m_fixedRows, m_rowCount - 1);
    layoutChanged();
}

void TStringGrid::setFixedCols(int v)
{
    v = std::clamp(v, 0, m_colCount - 1);
    if (v == m_fixedCols)
        return;
    // The view and the selection start again at the first cell after the fixed ones.
    m_fixedCols = v;
    m_leftCol = m_col = v;
    layoutChanged();
}

void TStringGrid::setFixedRows(int v)
{
    v = std::clamp(v, 0, m_rowCount - 1);
    if (v == m_fixedRows)
        return;
    m_fixedRows = v;
    m_topRow = m_row = v;
    layoutChanged();
}

void TStringGrid::setDefaultColWidth(int v)
{
    m_colWidth = std::clamp(v, 0, kMaxCellSize);
    layoutChanged();
}

void TStringGrid::setDefaultRowHeight(int v)
{
    m_rowHeight = std::clamp(v, 0, kMaxCellSize);
    layoutChanged();
}

void TStringGrid::setDefaultDrawing(bool v)
{
    m_defaultDrawing = v;
    invalidateGrid();
}

void TStringGrid::setFixedColor(Vcl::TColor v)
{
    m_fixedColor = v;
    invalidateGrid();
}

void TStringGrid::setGridLineWidth(int v)
{
    m_lineWidth = std::clamp(v, 0, kMaxCellSize);
    layoutChanged();
}

void TStringGrid::setOptions(Vcl::TGridOptions v)
{
    m_options = v;
    layoutChanged();
}

void TStringGrid::setScrollBars(Vcl::TScrollStyle v)
{
    m_scrollBars = v;
    layoutChanged();
}

void TStringGrid::setCell(int col, int row, const QString &text)
{
    // The limit is kMaxCount and not the current counts, so text can be stored for cells outside
    // the present grid. It shows once the counts grow to include them.
    if (col < 0 || row < 0 || col >= kMaxCount || row >= kMaxCount)
        return;
    // As col is below kMaxCount, each pair of column and row gets its own key. The 64-bit product
    // keeps large rows from overflowing.
    const qint64 key = qint64(row) * kMaxCount + col;
    // Empty text is stored as no entry at all, which keeps the map down to the cells that have
    // text.
    if (text.isEmpty())
        m_cells.remove(key);
    else
        m_cells.insert(key, text);
    invalidateGrid();
}

// --- geometry

int TStringGrid::colExtent(int col) const
{
    // The width depends only on whether the column is fixed. Callers therefore take colExtent(0)
    // for all fixed columns and colExtent(m_fixedCols) for all scrolled ones. With no fixed
    // columns, colExtent(0) gives the scrolled width, but it is then multiplied by 0.
    const bool line = m_options.testFlag(col < m_fixedCols ? Vcl::TGridOption::goFixedVertLine
                                                           : Vcl::TGridOption::goVertLine);
    return m_colWidth + (line ? m_lineWidth : 0);
}

int TStringGrid::rowExtent(int row) const
{
    const bool line = m_options.testFlag(row < m_fixedRows ? Vcl::TGridOption::goFixedHorzLine
                                                           : Vcl::TGridOption::goHorzLine);
    return m_rowHeight + (line ? m_lineWidth : 0);
}

namespace {

// How many cells of 'extent' wholly fit into 'space' (at least 1, so a grid smaller
// than one cell still scrolls cell by cell).
int cellsThatFit(qint64 space, int extent)
{
    // A space of 95 with an extent of 25 gives 3. A space of 10, or a negative one when the fixed
    // cells fill the client area, gives 1. An extent of 0 is taken as 1 to avoid dividing by zero.
    return int(std::clamp<qint64>(space / qMax(1, extent), 1, TStringGrid::kMaxCount));
}

} // namespace

// The furthest top row is the one that leaves the last rows wholly in view. With a client height
// of 120, one fixed row, 10 rows and an extent of 25, 95 pixels remain, 3 rows fit and the result
// is 7, showing rows 7 to 9. When all rows fit, it is the first scrolled row.
int TStringGrid::maxTopRow() const
{
    const qint64 space = qint64(m_clientHeight) - qint64(m_fixedRows) * rowExtent(0);
    const int fit = cellsThatFit(space, rowExtent(m_fixedRows));
    return qMax(m_fixedRows, m_rowCount - fit);
}

int TStringGrid::maxLeftCol() const
{
    const qint64 space = qint64(m_clientWidth) - qint64(m_fixedCols) * colExtent(0);
    const int fit = cellsThatFit(space, colExtent(m_fixedCols));
    return qMax(m_fixedCols, m_colCount - fit);
}

int TStringGrid::visibleRowCount() const
{
    const qint64 space = qint64(m_clientHeight) - qint64(m_fixedRows) * rowExtent(0);
    // Counts only scrolled rows that are wholly in view, and unlike cellsThatFit() it can be 0.
    // Callers that step by this number raise it to 1 themselves.
    const qint64 fit = qMax<qint64>(0, space) / qMax(1, rowExtent(m_fixedRows));
    return int(qMin<qint64>(fit, m_rowCount - m_topRow));
}

int TStringGrid::visibleColCount() const
{
    const qint64 space = qint64(m_clientWidth) - qint64(m_fixedCols) * colExtent(0);
    const qint64 fit = qMax<qint64>(0, space) / qMax(1, colExtent(m_fixedCols));
    return int(qMin<qint64>(fit, m_colCount - m_leftCol));
}

QRect TStringGrid::cellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    // Cells scrolled out behind the fixed ones have no place on screen and give an empty
    // rectangle, as do cells beyond the client area below.
    if ((col >= m_fixedCols && col < m_leftCol) || (row >= m_fixedRows && row < m_topRow))
        return {};
    // With one fixed column, all extents 65 and m_leftCol at 3, column 4 starts at 65 + (4 - 3) *
    // 65 = 130.
    const qint64 x = col < m_fixedCols ? qint64(col) * colExtent(0)
                                       : qint64(m_fixedCols) * colExtent(0) + qint64(col - m_leftCol) * colExtent(col);
    const qint64 y = row < m_fixedRows ? qint64(row) * rowExtent(0)
                                       : qint64(m_fixedRows) * rowExtent(0) + qint64(row - m_topRow) * rowExtent(row);
    if (x >= m_clientWidth || y >= m_clientHeight)
        return {};
    // The rectangle leaves out the grid line and isn't cut at the client edge, so a partly visible
    // cell has its full size.
    return QRect(int(x), int(y), m_colWidth, m_rowHeight);
}

// Sets col and row only when it returns true. A point on a grid line belongs to the cell left of
// it or above it, because the division uses the extent with its line.
bool TStringGrid::mouseToCell(int x, int y, int *col, int *row) const
{
    if (x < 0 || y < 0 || x >= m_clientWidth || y >= m_clientHeight)
        return false;
    // With one fixed cell, both extents 25 and the first scrolled cell 4, position 60 lies 35 past
    // the fixed span and gives 4 + 35 / 25 = 5.
    const auto locate = [](int pos, int fixed, int first, int fixedExtent, int extent) -> qint64 {
        const qint64 fixedSpan = qint64(fixed) * fixedExtent;
        if (pos < fixedSpan)
            return pos / qMax(1, fixedExtent);
        return first + (pos - fixedSpan) / qMax(1, extent);
    };
    const qint64 c = locate(x, m_fixedCols, m_leftCol, colExtent(0), colExtent(m_fixedCols));
    const qint64 r = locate(y, m_fixedRows, m_topRow, rowExtent(0), rowExtent(m_fixedRows));
    if (c >= m_colCount || r >= m_rowCount)
        return false;
    *col = int(c);
    *row = int(r);
    return true;
}

void TStringGrid::clampSelection()
{
    // Each clamp needs its lower bound not above its upper one. The count setters keep the fixed
    // count below the total, and maxLeftCol() and maxTopRow() never go below the fixed count.
    // Those two also read the client size, so it has to be current before this call.
    m_col = std::clamp(m_col, m_fixedCols, m_colCount - 1);
    m_row = std::clamp(m_row, m_fixedRows, m_rowCount - 1);
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, maxLeftCol());
    m_topRow = std::clamp(m_topRow, m_fixedRows, maxTopRow());
}

void TStringGrid::layoutChanged()
{
    // Which scroll bars are needed: the cells must fit into the area inside the frame,
    // less the room of the other bar when that one shows.
    const QRect area = m_view->contentsRect();
    const int barWidth = m_view->verticalScrollBar()->sizeHint().width();
    const int barHeight = m_view->horizontalScrollBar()->sizeHint().height();
    const bool mayV = m_scrollBars == Vcl::TScrollStyle::ssVertical || m_scrollBars == Vcl::TScrollStyle::ssBoth;
    const bool mayH = m_scrollBars == Vcl::TScrollStyle::ssHorizontal || m_scrollBars == Vcl::TScrollStyle::ssBoth;
    const qint64 totalW = qint64(m_fixedCols) * colExtent(0) + qint64(m_colCount - m_fixedCols) * colExtent(m_fixedCols);
    const qint64 totalH = qint64(m_fixedRows) * rowExtent(0) + qint64(m_rowCount - m_fixedRows) * rowExtent(m_fixedRows);
    bool needV = false;
    bool needH = false;
    // A second pass is needed because the horizontal bar can make the vertical one necessary. In
    // an area of 200 by 100 with bars of 15 and cells of 250 by 95, the first pass finds only the
    // horizontal bar; the second sees 95 > 85 and adds the vertical one.
    for (int pass = 0; pass < 2; ++pass) {
        needV = mayV && totalH > area.height() - (needH ? barHeight : 0);
        needH = mayH && totalW > area.width() - (needV ? barWidth : 0);
    }
    m_vbarShown = needV;
    m_hbarShown = needH;
    m_clientWidth = qMax(0, area.width() - (needV ? barWidth : 0));
    m_clientHeight = qMax(0, area.height() - (needH ? barHeight : 0));
    // The policies are fixed to on or off so that the scroll area follows this decision instead of
    // making its own from the bar ranges.
    m_view->setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int oldLeft = m_leftCol;
    const int oldTop = m_topRow;
    clampSelection();
    updateScrollBars();
    invalidateGrid();
    // Only a correction made by clampSelection() counts here, for example when fewer rows or a
    // taller client area pull the top row back.
    if (oldLeft != m_leftCol || oldTop != m_topRow)
        TopLeftChanged();
}

void TStringGrid::updateScrollBars()
{
    // Setting the range can already change a bar's value and emit its signal, so the flag has to
    // cover all the calls up to the last setValue().
    m_syncingBars = true;
    QScrollBar *v = m_view->verticalScrollBar();
    v->setRange(0, maxTopRow() - m_fixedRows);
    v->setPageStep(qMax(1, visibleRowCount()));
    // The bar is zero-based: with 1 fixed row and top row 4, its value is 3.
    v->setValue(m_topRow - m_fixedRows);
    QScrollBar *h = m_view->horizontalScrollBar();
    h->setRange(0, maxLeftCol() - m_fixedCols);
    h->setPageStep(qMax(1, visibleColCount()));
    h->setValue(m_leftCol - m_fixedCols);
    m_syncingBars = false;
}

void TStringGrid::scrolledTo(int leftCol, int topRow)
{
    leftCol = std::clamp(leftCol, m_fixedCols, maxLeftCol());
    topRow = std::clamp(topRow, m_fixedRows, maxTopRow());
    if (leftCol == m_leftCol && topRow == m_topRow) {
        // Even without a move the bars are set again, so they agree with the position when the
        // request was clamped back to it.
        updateScrollBars();
        return;
    }
    m_leftCol = leftCol;
    m_topRow = topRow;
    updateScrollBars();
    invalidateGrid();
    // Comes last so that an override finds the new position, with the bars already matching it.
    TopLeftChanged();
}

void TStringGrid::setTopRow(int row)
{
    scrolledTo(m_leftCol, row);
}

void TStringGrid::setLeftCol(int col)
{
    scrolledTo(col, m_topRow);
}

// Scrolls no further than needed, and a fixed column or row causes no scrolling in its direction.
// With left column 2 and 3 visible columns, column 6 is past the last visible one, 4, so the view
// starts at 6 - 3 + 1 = 4.
void TStringGrid::scrollIntoView(int col, int row)
{
    int left = m_leftCol;
    int top = m_topRow;
    if (col >= m_fixedCols) {
        if (col < left)
            left = col;
        else if (col >= left + qMax(1, visibleColCount()))
            left = col - qMax(1, visibleColCount()) + 1;
    }
    if (row >= m_fixedRows) {
        if (row < top)
            top = row;
        else if (row >= top + qMax(1, visibleRowCount()))
            top = row - qMax(1, visibleRowCount()) + 1;
    }
    scrolledTo(left, top);
}

bool TStringGrid::moveSelection(int col, int row)
{
    if (col < m_fixedCols || row < m_fixedRows || col >= m_colCount || row >= m_rowCount)
        return false;
    // SelectCell() is asked before anything changes, so a derived grid that refuses leaves
    // selection and scroll position as they were.
    if (!SelectCell(col, row))
        return false;
    m_col = col;
    m_row = row;
    scrollIntoView(col, row);
    invalidateGrid();
    return true;
}

// --- the derived grid's points

bool TStringGrid::SelectCell(int, int)
{
    return true;
}

void TStringGrid::TopLeftChanged() {}

// paintCells() has already set font, pen and clip and, with default drawing on, filled the
// background. With default drawing off nothing is drawn here, and the cell's content is left to an
// override.
void TStringGrid::DrawCell(QPainter &canvas, int col, int row, const QRect &rect, DrawStates)
{
    if (!m_defaultDrawing)
        return;
    const QString text = cell(col, row);
    if (!text.isEmpty())
        canvas.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TStringGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    // Focus is taken before the cell is looked up, so a click on a fixed cell or on empty space
    // focuses the grid too, though moveSelection() isn't reached or refuses the cell.
    m_view->setFocus(Qt::MouseFocusReason);
    int c = 0;
    int r = 0;
    if (mouseToCell(x, y, &c, &r))
        moveSelection(c, r);
}

void TStringGrid::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {}

void TStringGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

bool TStringGrid::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    const int page = qMax(1, visibleRowCount());
    int c = m_col;
    int r = m_row;
    switch (key) {
    case Qt::Key_Left:
        --c;
        break;
    case Qt::Key_Right:
        ++c;
        break;
    case Qt::Key_Up:
        --r;
        break;
    case Qt::Key_Down:
        ++r;
        break;
    case Qt::Key_PageUp:
        r -= page;
        break;
    case Qt::Key_PageDown:
        r += page;
        break;
    case Qt::Key_Home:
        c = m_fixedCols;
        if (shift.testFlag(Qt::ControlModifier))
            r = m_fixedRows;
        break;
    case Qt::Key_End:
        c = m_colCount - 1;
        if (shift.testFlag(Qt::ControlModifier))
            r = m_rowCount - 1;
        break;
    default:
        return false;
    }
    // Steps past an edge stop at the edge: from row 8 of 10 with a page of 4, Page Down aims at 12
    // and lands on 9.
    c = std::clamp(c, m_fixedCols, m_colCount - 1);
    r = std::clamp(r, m_fixedRows, m_rowCount - 1);
    if (c != m_col || r != m_row)
        moveSelection(c, r);
    // The key counts as used even when the selection stays put, at an edge or after a refusal by
    // SelectCell().
    return true;
}

// --- painting

void TStringGrid::paintCells(QPainter &p, const QRect &clip)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // Also covers the area right of and below the last cell, which no cell paints.
    p.fillRect(clip, Vcl::toQColor(getColor()));
    const bool focused = m_view->hasFocus();
    const QColor lineFixed = Vcl::toQColor(Vcl::TColor::clBtnShadow);
    const QColor lineCells = Vcl::toQColor(Vcl::TColor::clSilver);
    // Fixed cells first in each direction, then the scrolled ones while they start
    // inside the client area.
    const auto inView = [](int fixed, int first, int count, int fixedExtent, int extent, int space, auto visit) {
        for (int i = 0; i < fixed; ++i)
            visit(i, qint64(i) * fixedExtent);
        for (int i = first; i < count; ++i) {
            const qint64 at = qint64(fixed) * fixedExtent + qint64(i - first) * extent;
            if (at >= space)
                break;
            visit(i, at);
        }
    };
    inView(m_fixedRows, m_topRow, m_rowCount, rowExtent(0), rowExtent(m_fixedRows), m_clientHeight,
           [&](int r, qint64 y) {
        // The row's line counts as part of it. QRect::bottom() is the last pixel inside, hence the
        // different comparisons: a row at 25 with extent 25 ends at pixel 49 and is skipped for a
        // clip starting at 50.
        if (y + rowExtent(r) <= clip.top() || y > clip.bottom())
            return;
        inView(m_fixedCols, m_leftCol, m_colCount, colExtent(0), colExtent(m_fixedCols), m_clientWidth,
               [&](int c, qint64 x) {
            const QRect full(int(x), int(y), colExtent(c), rowExtent(r));
            if (!full.intersects(clip))
                return;
            const QRect rect(int(x), int(y), m_colWidth, m_rowHeight);
            DrawStates state;
            const bool fixed = c < m_fixedCols || r < m_fixedRows;
            if (fixed)
                state |= DrawState::Fixed;
            if (!fixed && c == m_col && r == m_row) {
                state |= DrawState::Selected;
                if (focused)
                    state |= DrawState::Focused;
            }
            p.save();
            // Keeps an override of DrawCell() from painting over its neighbours or the lines, and
            // cuts text that is too long.
            p.setClipRect(rect.intersected(clip));
            p.setFont(font());
            p.setPen(Vcl::toQColor(getFont()->getColor()));
            if (m_defaultDrawing) {
                QColor fill = Vcl::toQColor(getColor());
                if (fixed) {
                    fill = Vcl::toQColor(m_fixedColor);
                } else if (state.testFlag(DrawState::Selected)
                           && (!focused || m_options.testAnyFlags(Vcl::TGridOption::goDrawFocusSelected
                                                                  | Vcl::TGridOption::goRowSelect))) {
                    fill = Vcl::toQColor(Vcl::TColor::clHighlight);
                    p.setPen(Vcl::toQColor(Vcl::TColor::clHighlightText));
                }
                p.fillRect(rect, fill);
            }
            DrawCell(p, c, r, rect, state);
            // Undoes whatever DrawCell() changed in the painter and lifts the cell's clip, which
            // would otherwise hide the lines drawn next.
            p.restore();
            // Grid lines in the gaps right of and below the cell.
            const QColor lines = fixed ? lineFixed : lineCells;
            if (full.width() > rect.width())
                p.fillRect(QRect(rect.x() + rect.width(), rect.y(), full.width() - rect.width(), full.height()), lines);
            if (full.height() > rect.height())
                p.fillRect(QRect(rect.x(), rect.y() + rect.height(), full.width(), full.height() - rect.height()), lines);
        });
    });
}

// --- sizes and looks

void TStringGrid::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    // When sizeChanged() has already fitted the view, the layout is current and isn't worked out a
    // second time.
    if (m_view->geometry() != rect()) {
        m_view->setGeometry(rect());
        layoutChanged();
    }
}

void TStringGrid::sizeChanged()
{
    // The view gets its new size first, because layoutChanged() measures the area inside its
    // frame.
    m_view->setGeometry(rect());
    layoutChanged();
    TControl::sizeChanged();
}

void TStringGrid::colorChanged()
{
    invalidateGrid();
}

void TStringGrid::fontChanged()
{
    TControl::fontChanged();
    // Cell sizes don't depend on the font, so a repaint is enough and the layout stays.
    invalidateGrid();
}
