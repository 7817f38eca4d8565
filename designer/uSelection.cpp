/*
 * Turns mouse drags into new bounds for the selected control. A press records the cursor and the
 * current frame, moves recompute the frame from that starting state, and the release writes the
 * frame to the control and selects it again. The geometry half works on plain rectangles; the
 * widget half copies the result onto child widgets that are moved into the container of the
 * selected control. Resizing and Moving tell which drag is running, and a move or release without
 * its flag is ignored, so a press has to come first.
 */
#include "designer/uSelection.h"

#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/vcl/VclComponent.h"

#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

// --- TResizerGeometry --------------------------------------------------------------

void TResizerGeometry::SnapToGrid(int &a, int &b) const
{
    // Dividing as double keeps the fraction for the rounding. With a grid of 8, 13 gives 1.625 and
    // becomes 16; 12 gives 1.5 and 20 gives 2.5, and both go to the even 2, so to 16. GridSize
    // must not be zero.
    const auto snap = [this](int v) { return GridSize * kv::roundHalfEven(double(v) / GridSize); };
    a = snap(a);
    b = snap(b);
}

void TResizerGeometry::SetFrame(int left, int top, int width, int height)
{
    // The flip comes before the snap, so the grid acts on the real top-left corner. Left 100 with
    // width -30 becomes left 70 and width 30, which a grid of 8 then turns into 72 and 32.
    if (width < 0) {
        left += width;
        width = -width;
    }
    if (height < 0) {
        top += height;
        height = -height;
    }
    if (Snap) {
        SnapToGrid(left, top);
        SnapToGrid(width, height);
    }
    Frame = QRect(left, top, width, height);
    Bars = PlaceOutline(left, top, width, height);
    // The shift of 2 pixels lets the squares straddle the frame's edges. For a frame at 10, 10 of
    // 100 by 50, handle 1 lies at 8, 8 and handle 5 at 106, 56.
    Handles = PlaceHandles(left - 2, top - 2, width - 2, height - 2);
}

std::array<QRect, 4> TResizerGeometry::PlaceOutline(int left, int top, int width, int height)
{
    // The right and bottom bars start just outside the rectangle, and the extra thickness in the
    // lengths closes the corner where they meet.
    const int t = BarThickness;
    return {QRect(left, top, t, height + t), QRect(left, top, width + t, t), QRect(left + width, top, t, height + t),
            QRect(left, top + height, width + t, t)};
}

std::array<QRect, 8> TResizerGeometry::PlaceHandles(int x, int y, int width, int height)
{
    const int s = HandleSize;
    // "div 2" truncates towards zero, as C++ division does.
    const int midX = x + width / 2;
    const int midY = y + height / 2;
    return {QRect(x, y, s, s),          QRect(midX, y, s, s),          QRect(x + width, y, s, s),
            QRect(x + width, midY, s, s), QRect(x + width, y + height, s, s), QRect(midX, y + height, s, s),
            QRect(x, y + height, s, s),   QRect(x, midY, s, s)};
}

// A handle on the left or top edge moves that edge and takes the same amount from the size, so the
// opposite edge stays put. Left 40 and width 100 dragged by 120 give left 160 and width -20, which
// SetFrame flips to left 140 and width 20.
TBounds TResizerGeometry::DragFrame(int handle, const QRect &start, int dx, int dy)
{
    const int l = start.left();
    const int t = start.top();
    const int w = start.width();
    const int h = start.height();
    switch (handle) {
    case 1:
        return {l + dx, t + dy, w - dx, h - dy};
    case 2:
        return {l, t + dy, w, h - dy};
    case 3:
        return {l, t + dy, w + dx, h - dy};
    case 4:
        return {l, t, w + dx, h};
    case 5:
        return {l, t, w + dx, h + dy};
    case 6:
        return {l, t, w, h + dy};
    case 7:
        return {l + dx, t, w - dx, h + dy};
    case 8:
        return {l + dx, t, w - dx, h};
    default:
        return {l, t, w, h};
    }
}

// --- TResizer ----------------------------------------------------------------------

namespace {

QWidget *blackPanel(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->hide();
    return w;
}

Qt::CursorShape handleCursor(int number)
{
    switch (number) {
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

TResizer::TResizer(QWidget *surface) : m_surface(surface)
{
    for (auto &bar : m_bars)
        bar = blackPanel(surface);
    for (int i = 0; i < 8; ++i) {
        QWidget *h = blackPanel(surface);
        // eventFilter tells the handles apart by this number. It counts from 1 because a missing
        // property reads there as 0.
        h->setProperty("handleNumber", i + 1);
        h->setCursor(handleCursor(i + 1));
        h->installEventFilter(this);
        m_handles[size_t(i)] = h;
    }
}

TResizer::~TResizer()
{
    // The widgets may be sitting in a control's container, where the design window would not
    // delete them. A guarded pointer whose widget is already gone is null, and deleting null does
    // nothing.
    for (auto &h : m_handles)
        delete h.data();
    for (auto &b : m_bars)
        delete b.data();
}

void TResizer::reparent(QWidget *parent)
{
    for (auto &b : m_bars)
        if (b && b->parentWidget() != parent)
            b->setParent(parent); // a re-parented widget is hidden
    for (auto &h : m_handles)
        if (h && h->parentWidget() != parent)
            h->setParent(parent);
}

void TResizer::Select(TControl *control)
{
    if (!control || control == m_control)
        return;
    // A window (nothing contains it) is never framed.
    if (!control->parentControl()) {
        Deselect();
        return;
    }
    // The control's position is relative to its container, so the bars and handles must be
    // children of that container before SetFrame places them.
    reparent(control->parentWidget());
    m_control = control;
    Resizing = false;
    Moving = false;
    SetFrame(control->x(), control->y(), control->width(), control->height());
    ShowOutline(false);
    ShowHandles(true);
}

void TResizer::Deselect()
{
    if (!m_control) {
        // A control freed while selected: the frame still goes home.
        if (m_surface && (OutlineShown || HandlesShown)) {
            ShowOutline(false);
            ShowHandles(false);
            reparent(m_surface);
        }
        return;
    }
    m_control = nullptr;
    ShowOutline(false);
    ShowHandles(false);
    Resizing = false;
    Moving = false;
    // Back to the design window, hidden: a widget without a parent would become a
    // window of its own.
    if (m_surface)
        reparent(m_surface);
}

void TResizer::Reselect()
{
    // Select ignores the control that is already selected, so it has to be deselected first; the
    // local copy survives Deselect clearing m_control.
    TControl *control = m_control;
    if (!control)
        return;
    Deselect();
    Select(control);
}

void TResizer::placeWidgets()
{
    for (size_t i = 0; i < m_bars.size(); ++i)
        if (m_bars[i])
            m_bars[i]->setGeometry(Geometry.Bars[i]);
    for (size_t i = 0; i < m_handles.size(); ++i)
        if (m_handles[i])
            m_handles[i]->setGeometry(Geometry.Handles[i]);
}

void TResizer::SetFrame(int left, int top, int width, int height)
{
    Geometry.SetFrame(left, top, width, height);
    placeWidgets();
}

void TResizer::ShowHandles(bool show)
{
    for (auto &h : m_handles)
        if (h) {
            h->raise();
            h->setVisible(show);
        }
    HandlesShown = show;
}

void TResizer::ShowOutline(bool show)
{
    for (auto &b : m_bars)
        if (b) {
            b->raise();
            b->setVisible(show);
        }
    OutlineShown = show;
}

void TResizer::HandleMouseDown(int, Qt::MouseButton button, QPoint globalPos)
{
    if (button != Qt::LeftButton || !m_control)
        return;
    ShowOutline(true);
    ShowHandles(false);
    m_startCursor = globalPos;
    // Moves are measured from this frame and the press position, not from the previous move, so
    // snapping errors do not add up during a drag.
    m_startFrame = Geometry.Frame;
    Resizing = true;
}

void TResizer::HandleMouseMove(int handle, QPoint globalPos)
{
    if (!Resizing)
        return;
    const QPoint d = globalPos - m_startCursor;
    const TBounds b = TResizerGeometry::DragFrame(handle, m_startFrame, d.x(), d.y());
    SetFrame(b.left, b.top, b.width, b.height);
}

void TResizer::HandleMouseUp(int, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !Resizing)
        return;
    ShowOutline(false);
    ShowHandles(true);
    Resizing = false;
    // During a handle drag only the frame changes; the control gets its new bounds here, unless it
    // was destroyed meanwhile.
    if (m_control) {
        const QRect f = Geometry.Frame;
        m_control->setBounds(f.x(), f.y(), f.width(), f.height());
    }
    Reselect();
}

void TResizer::ControlMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button != Qt::LeftButton || !m_control)
        return;
    ShowOutline(true);
    ShowHandles(false);
    m_startCursor = globalPos;
    m_startOrigin = m_control->pos();
    m_startFrame = Geometry.Frame;
    Moving = true;
}

void TResizer::ControlMouseMove(QPoint globalPos)
{
    if (!Moving || !m_control)
        return;
    const QPoint d = globalPos - m_startCursor;
    SetFrame(m_startFrame.left() + d.x(), m_startFrame.top() + d.y(), m_startFrame.width(), m_startFrame.height());
    // The control follows the cursor from its own starting position, because a frame rounded by
    // Snap can start elsewhere. Its size is left alone until the release, which writes the whole
    // frame.
    int left = m_startOrigin.x() + d.x();
    int top = m_startOrigin.y() + d.y();
    if (Geometry.Snap)
        Geometry.SnapToGrid(left, top);
    m_control->setBounds(left, top, m_control->width(), m_control->height());
}

void TResizer::ControlMouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !Moving)
        return;
    Moving = false;
    ShowOutline(false);
    ShowHandles(true);
    if (m_control) {
        const QRect f = Geometry.Frame;
        m_control->setBounds(f.x(), f.y(), f.width(), f.height());
    }
    Reselect();
}

bool TResizer::eventFilter(QObject *watched, QEvent *event)
{
    const int number = watched->property("handleNumber").toInt();
    if (number < 1 || number > 8)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        kv::guarded("selection handle", [&] { HandleMouseDown(number, me->button(), me->globalPosition().toPoint()); });
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        kv::guarded("selection handle", [&] { HandleMouseMove(number, me->globalPosition().toPoint()); });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        kv::guarded("selection handle", [&] { HandleMouseUp(number, me->button()); });
        return true;
    }
    // Qt sends this in place of the second press. Returning true keeps it from reaching the
    // container behind the handle.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}
