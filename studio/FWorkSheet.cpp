/*
 * Turns a picture and its mask into a zoomed, scrollable view and lets the mouse change the mask
 * in place. Layout, coordinate mapping, flood fill and rendering are free functions without widget
 * state; the widget stores what the layout yields and feeds it back to the renderer and the mouse
 * mapping. A mouse event is mapped to a picture point, changes the mask, renders into BackBuffer
 * and schedules an update; paintEvent then copies BackBuffer and draws the tool cursor over it.
 * The layout must be up to date before anything is scrolled, mapped or rendered.
 */
#include "studio/FWorkSheet.h"

#include "engine/uCommonConst.h"
#include "engine/uKVProject.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Layout, mapping, zoom steps, colours

TLayout computeLayout(const TLayoutInput &in)
{
    TLayout l;
    const int zoom = std::max(1, in.zoom);
    // The product is taken in 64 bits so a large picture cannot overflow it; the division
    // truncates, so 333 pixels at 25 percent take 83.
    const int zw = static_cast<int>(qint64(in.picture.width()) * zoom / 100);
    const int zh = static_cast<int>(qint64(in.picture.height()) * zoom / 100);
    const int cw = in.client.width();
    const int ch = in.client.height();
    l.viewWidth = cw;
    l.viewHeight = ch;
    l.scrollX = in.scrollX;
    l.scrollY = in.scrollY;
    // A bar takes room from the other direction, which may then need its bar too.
    if (cw < zw)
        l.viewHeight = ch - in.hBarHeight;
    // With a client of 500 x 400 and a zoomed picture of 490 x 600 the width fits at first, but
    // the vertical bar leaves 484, so the horizontal bar is needed too and the height drops to
    // 384.
    if (l.viewHeight < zh) {
        l.viewWidth = cw - in.vBarWidth;
        if (l.viewWidth < zw)
            l.viewHeight = ch - in.hBarHeight;
        else
            l.scrollX = 0;
    } else {
        l.scrollY = 0;
    }
    l.offsetX = std::max(0, (l.viewWidth - zw) / 2);
    l.offsetY = std::max(0, (l.viewHeight - zh) / 2);
    if (l.viewHeight < zh) {
        // The scroll limits count picture pixels, not view pixels: a view 300 high at 200 percent
        // shows 150 rows, so a picture of 400 rows scrolls to 250 at most.
        l.maxScrollY = std::max(0, in.picture.height() - l.viewHeight * 100 / zoom);
        l.scrollY = std::min(l.scrollY, l.maxScrollY);
    } else {
        l.scrollY = 0;
    }
    if (l.viewWidth < zw) {
        l.maxScrollX = std::max(0, in.picture.width() - l.viewWidth * 100 / zoom);
        l.scrollX = std::min(l.scrollX, l.maxScrollX);
    } else {
        l.scrollX = 0;
    }
    l.scrollX = std::max(0, l.scrollX);
    l.scrollY = std::max(0, l.scrollY);
    l.vBar = l.viewHeight < zh;
    l.hBar = l.viewWidth < zw;
    // A client smaller than a bar would otherwise report a negative view size.
    l.viewWidth = std::max(0, l.viewWidth);
    l.viewHeight = std::max(0, l.viewHeight);
    return l;
}

int mapToPicture(int windowPos, int offset, int scroll, int zoom)
{
    // The result is not limited to the picture: a point on the margin comes out negative or beyond
    // its size, and the painting code has to cope with that.
    return scroll + kv::roundHalfEven(double(windowPos - offset) * 100.0 / double(std::max(1, zoom)));
}

int zoomInStep(int zoom)
{
    // At exactly 100 the two commands part: zooming in goes to 200, while zooming out goes to 75,
    // hence < here and <= in zoomOutStep.
    const int next = zoom < 100 ? zoom + 25 : zoom + 100;
    return next > kMaxZoom ? kMaxZoom : next;
}

int zoomOutStep(int zoom)
{
    const int next = zoom <= 100 ? zoom - 25 : zoom - 100;
    return next < kMinZoom ? kMinZoom : next;
}

uint32_t AreaColor(int index)
{
    // Tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= kAreaCount)
        return 0;
    return MaskColors[static_cast<size_t>(index)];
}

qint64 FloodFill(QImage &image, int x, int y, uint32_t color)
{
    if (image.isNull() || image.depth() != 32 || x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    const uint32_t rgb = 0x00FFFFFFu;
    const int w = image.width();
    const int h = image.height();
    // Colours are compared without their top byte, so pixels that differ in alpha alone count as
    // equal.
    const uint32_t target = reinterpret_cast<const uint32_t *>(image.constScanLine(y))[x] & rgb;
    // The stored value keeps the format's opaque alpha byte.
    const uint32_t fill = (color & rgb) | 0xFF000000u;
    // Filled pixels would still match the target here, so the loop below would keep seeding them
    // and never end.
    if (target == (color & rgb))
        return 0;
    // The non-const scanLine detaches an image that shares its pixels, so other QImage objects
    // holding the same data keep theirs.
    auto row = [&](int yy) { return reinterpret_cast<uint32_t *>(image.scanLine(yy)); };
    qint64 changed = 0;
    std::vector<QPoint> seeds;
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        uint32_t *line = row(s.y());
        // A run filled since this seed was pushed may already have covered it.
        if ((line[s.x()] & rgb) != target)
            continue;
        int left = s.x();
        while (left > 0 && (line[left - 1] & rgb) == target)
            --left;
        int right = s.x();
        while (right + 1 < w && (line[right + 1] & rgb) == target)
            ++right;
        for (int i = left; i <= right; ++i)
            line[i] = fill;
        changed += right - left + 1;
        // One seed per run of matching pixels in the rows above and below.
        for (const int ny : {s.y() - 1, s.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint32_t *other = row(ny);
            int i = left;
            // If pixels 4, 5 and 7 match and 6 does not, the seeds are 4 and 7. A run that goes on
            // beyond left or right needs no care here, since a popped seed is widened both ways.
            while (i <= right) {
                if ((other[i] & rgb) == target) {
                    seeds.push_back({i, ny});
                    while (i <= right && (other[i] & rgb) == target)
                        ++i;
                } else {
                    ++i;
                }
            }
        }
    }
    return changed;
}

void RenderView(QImage &out, const QRect &rect, const TViewSource &src, const TLayout &l, int zoom)
{
    const QRect r = rect & out.rect();
    if (r.isEmpty())
        return;
    zoom = std::max(1, zoom);
    const QImage *first = src.frame ? src.frame : src.picture;
    const int pw = first ? first->width() : 0;
    const int ph = first ? first->height() : 0;
    // The picture column of every view column, -1 on the margins.
    auto sourceOf = [&](int v, int offset, int scroll, int viewSize, int size) {
        // The right margin mirrors the left one, and the range check below catches the odd pixel:
        // a view of 101 with a picture of 50 has offset 25, so column 75 passes here but maps to
        // 50 and becomes margin.
        if (v < offset || (offset > 0 && v >= viewSize - offset))
            return -1;
        // Truncation gives the nearest-pixel look: at 400 percent the first four view pixels after
        // the offset all show the same picture pixel.
        const qint64 s = scroll + qint64(v - offset) * 100 / zoom;
        return s >= 0 && s < size ? static_cast<int>(s) : -1;
    };
    // The column mapping is the same for all rows, so it is worked out once, outside the row loop.
    std::vector<int> cols(static_cast<size_t>(r.width()));
    for (int i = 0; i < r.width(); ++i)
        cols[static_cast<size_t>(i)] = sourceOf(r.left() + i, l.offsetX, l.scrollX, l.viewWidth, pw);
    // Mask rows are read as 32-bit pixels, so a mask of another depth is left out. One smaller
    // than the picture leaves the rest of the picture uncovered.
    const bool maskUsable = !src.frame && src.mask && src.mask->depth() == 32 && !src.mask->isNull();
    const int mw = maskUsable ? src.mask->width() : 0;
    const int mh = maskUsable ? src.mask->height() : 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto *dst = reinterpret_cast<uint32_t *>(out.scanLine(y)) + r.left();
        const int sy = sourceOf(y, l.offsetY, l.scrollY, l.viewHeight, ph);
        if (sy < 0) {
            std::fill(dst, dst + r.width(), kBackgroundColor);
            continue;
        }
        // sy is non-negative only when ph is above 0, so first is not null here. Its rows are read
        // as 32-bit pixels without a check, which the caller has to ensure.
        const auto *pic = reinterpret_cast<const uint32_t *>(first->constScanLine(sy));
        const uint32_t *mask = maskUsable && sy < mh ? reinterpret_cast<const uint32_t *>(src.mask->constScanLine(sy))
                                                     : nullptr;
        for (int i = 0; i < r.width(); ++i) {
            const int sx = cols[static_cast<size_t>(i)];
            if (sx < 0) {
                dst[i] = kBackgroundColor;
                continue;
            }
            uint32_t p = pic[sx];
            // A black mask pixel leaves the picture's colour alone in both modes. For picture
            // 0x204060 and mask 0x0000FF, OR gives 0x2040FF and XOR gives 0x20409F.
            if (mask && sx < mw)
                p = src.invert ? (p ^ mask[sx]) : (p | mask[sx]);
            // XOR of two opaque pixels clears the alpha byte, so it is set again.
            dst[i] = p | 0xFF000000u;
        }
    }
}

// ---------------------------------------------------------------------------
// TfmWorksheet

TfmWorksheet::TfmWorksheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmWorksheet"));
    setAutoFillBackground(false);
    // Qt does not erase the background for such a widget, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves are needed without a button held too, for the tool cursor to follow the mouse.
    setMouseTracking(true);
    setMinimumSize(64, 64);

    sbVert = new QScrollBar(Qt::Vertical, this);
    pnlBottom = new QWidget(this);
    sbHorz = new QScrollBar(Qt::Horizontal, pnlBottom);
    pnlCorner = new QWidget(pnlBottom);
    pnlCorner->setAutoFillBackground(true);
    for (QScrollBar *bar : {sbVert, sbHorz}) {
        bar->setSingleStep(5);
        bar->setPageStep(20);
        bar->setEnabled(false);
        // Without a cursor of their own the bars would inherit the blank one that enterEvent sets
        // on the worksheet.
        bar->setCursor(Qt::ArrowCursor);
        connect(bar, &QScrollBar::valueChanged, this, [this] { barMoved(); });
    }
    pnlBottom->setCursor(Qt::ArrowCursor);
    sbVert->hide();
    pnlBottom->hide();
}

TfmWorksheet::~TfmWorksheet() = default;

bool TfmWorksheet::ProjectLoaded() const
{
    return Project && Project->Loaded && Mask;
}

void TfmWorksheet::SetProject(TProject *project)
{
    History.Clear();
    Project = project;
    Mask = project ? &project->Mask : nullptr;
    if (!project)
        return;
    // The painting works on 32-bit pixels; a mask of another form is converted in
    // place (the image object stays the project's).
    if (!Mask->isNull() && Mask->format() != QImage::Format_RGB32)
        *Mask = Mask->convertToFormat(QImage::Format_RGB32);
    // Pushed after the conversion, so the first history entry has the pixel format the painting
    // works on.
    History.Push(*Mask);
    // Project and Mask have to be set by now: SetPicture ends in a render that does nothing
    // without them.
    SetPicture(project->Picture);
    setWindowTitle(project->Title);
}

void TfmWorksheet::SetPicture(const QImage &bitmap)
{
    // Both branches give the worksheet 32-bit pixels of its own, the form RenderView reads.
    Picture = bitmap.format() == QImage::Format_RGB32 ? bitmap.copy() : bitmap.convertToFormat(QImage::Format_RGB32);
    sbVert->setEnabled(true);
    sbHorz->setEnabled(true);
    Zoom = 100;
    m_attached = true;
    UpdateLayout();
    ScrollX = 0;
    ScrollY = 0;
    ScrollTo(0, 0);
}

void TfmWorksheet::DetachProject()
{
    // With these null, ProjectLoaded is false and the scroll, render and mouse paths return early.
    // Picture, Frame and History stay as they are.
    Project = nullptr;
    Mask = nullptr;
    m_attached = false;
    // A release is ignored while no project is loaded, so a button held now would otherwise still
    // count as down in the next project.
    LeftDown = RightDown = false;
    m_cursorShown = false;
    for (QScrollBar *bar : {sbVert, sbHorz})
        bar->setEnabled(false);
    sbVert->hide();
    pnlBottom->hide();
    unsetCursor();
    setWindowTitle(QString());
    update();
}

void TfmWorksheet::SetTool(int tool, int size)
{
    Tool = tool;
    PenSize = size;
}

void TfmWorksheet::SetZoom(int percent)
{
    Zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    // The layout comes first because ScrollTo clamps to the maxima it stores. The picture pixel at
    // the view's top-left stays there unless the new limits forbid it.
    UpdateLayout();
    ScrollTo(ScrollX, ScrollY);
}

TLayout TfmWorksheet::currentLayout() const
{
    // vBar and hBar keep their defaults, as RenderView does not read them.
    TLayout l;
    l.viewWidth = ViewWidth;
    l.viewHeight = ViewHeight;
    l.offsetX = OffsetX;
    l.offsetY = OffsetY;
    l.scrollX = ScrollX;
    l.scrollY = ScrollY;
    l.maxScrollX = m_maxScrollX;
    l.maxScrollY = m_maxScrollY;
    return l;
}

void TfmWorksheet::UpdateLayout()
{
    const TLayout l = computeLayout({Picture.size(), Zoom, size(), kBarSize, kBarSize, ScrollX, ScrollY});
    ViewWidth = l.viewWidth;
    ViewHeight = l.viewHeight;
    OffsetX = l.offsetX;
    OffsetY = l.offsetY;
    ScrollX = l.scrollX;
    ScrollY = l.scrollY;
    m_maxScrollX = l.maxScrollX;
    m_maxScrollY = l.maxScrollY;
    // Changing a range can move a bar's value and emit valueChanged; the flag keeps barMoved from
    // rendering with a half-updated layout.
    m_settingBars = true;
    sbVert->setRange(0, l.maxScrollY);
    sbHorz->setRange(0, l.maxScrollX);
    m_settingBars = false;
    sbVert->setVisible(l.vBar);
    pnlCorner->setVisible(l.vBar);
    pnlBottom->setVisible(l.hBar);
    // Comes after the visibility changes, since the bars' lengths depend on which of them show.
    placeBars();
    // At least 1 x 1, so the buffer does not become null. A new buffer has no defined pixels yet,
    // so a call to UpdateLayout has to be followed by a ScrollTo.
    if (BackBuffer.size() != QSize(std::max(1, ViewWidth), std::max(1, ViewHeight)))
        BackBuffer = QImage(std::max(1, ViewWidth), std::max(1, ViewHeight), QImage::Format_RGB32);
    if (OnScrolled)
        OnScrolled();
}

void TfmWorksheet::placeBars()
{
    // isVisibleTo also gives the right answer while the window itself is hidden, when isVisible
    // would be false for both.
    const bool v = sbVert->isVisibleTo(this);
    const bool h = pnlBottom->isVisibleTo(this);
    sbVert->setGeometry(width() - kBarSize, 0, kBarSize, height() - (h ? kBarSize : 0));
    pnlBottom->setGeometry(0, height() - kBarSize, width(), kBarSize);
    sbHorz->setGeometry(0, 0, width() - (v ? kBarSize : 0), kBarSize);
    pnlCorner->setGeometry(width() - kBarSize, 0, kBarSize, kBarSize);
}

void TfmWorksheet::ScrollTo(int x, int y)
{
    // The position is kept within what the bars can reach.
    ScrollX = std::clamp(x, 0, m_maxScrollX);
    ScrollY = std::clamp(y, 0, m_maxScrollY);
    m_settingBars = true;
    sbHorz->setValue(ScrollX);
    sbVert->setValue(ScrollY);
    m_settingBars = false;
    renderAndShow(BackBuffer.rect());
}

void TfmWorksheet::barMoved()
{
    // The bars signal changes made by the code as well as by the user, and ScrollTo sets them
    // itself; without the flag it would be entered again with one bar still at its old value.
    if (m_settingBars || !ProjectLoaded())
        return;
    kv::guarded("scroll", [this] {
        ScrollTo(sbHorz->value(), sbVert->value());
        if (OnScrolled)
            OnScrolled();
    });
}

void TfmWorksheet::renderAndShow(const QRect &viewRect)
{
    if (!ProjectLoaded() || BackBuffer.isNull())
        return;
    TViewSource src;
    // Auto View without a usable frame falls back to the picture and mask.
    if (AutoView && Frame && !Frame->isNull())
        src.frame = Frame;
    else {
        src.picture = &Picture;
        src.mask = Mask;
        src.invert = InvertMask;
    }
    RenderView(BackBuffer, viewRect, src, currentLayout(), Zoom);
    // This only schedules a paintEvent; Qt merges several such requests into one.
    update(viewRect);
}

void TfmWorksheet::Redraw()
{
    if (!ProjectLoaded())
        return;
    ScrollTo(ScrollX, ScrollY);
    if (m_cursorShown)
        DrawToolCursor(LastMouseX, LastMouseY);
}

void TfmWorksheet::ClearMask()
{
    // Touches the pixels alone: the view and the history do not follow until Redraw and
    // SaveSnapshot are called.
    if (Mask && !Mask->isNull())
        Mask->fill(Qt::black);
}

void TfmWorksheet::SaveSnapshot()
{
    if (Mask)
        History.Push(*Mask);
}

void TfmWorksheet::Undo()
{
    if (!Mask)
        return;
    History.Undo(*Mask);
    Redraw();
}

void TfmWorksheet::Redo()
{
    if (!Mask)
        return;
    History.Redo(*Mask);
    Redraw();
}

QPoint TfmWorksheet::WindowToPicture(int x, int y) const
{
    return {mapToPicture(x, OffsetX, ScrollX, Zoom), mapToPicture(y, OffsetY, ScrollY, Zoom)};
}

void TfmWorksheet::RedrawStroke(QPoint a, QPoint b)
{
    // An empty picture would also give the clamps below an upper limit of -1, under their lower
    // one, which std::clamp does not allow.
    if (AutoView || Picture.isNull())
        return;
    const int grow = PenSize + 2;
    int x1 = std::min(a.x(), b.x()) - grow, x2 = std::max(a.x(), b.x()) + grow;
    int y1 = std::min(a.y(), b.y()) - grow, y2 = std::max(a.y(), b.y()) + grow;
    x1 = std::clamp(x1, 0, Picture.width() - 1);
    x2 = std::clamp(x2, 0, Picture.width() - 1);
    y1 = std::clamp(y1, 0, Picture.height() - 1);
    y2 = std::clamp(y2, 0, Picture.height() - 1);
    // The view pixels showing picture columns x1..x2 and rows y1..y2.
    auto viewStart = [this](int p, int scroll, int offset) {
        // Rounds up to the first view pixel whose source is p or later. At 25 percent, with scroll
        // and offset 0, column 8 spans view pixel 2 up to but not including 3; column 5 gives 2
        // for both ends, as no view pixel shows it.
        return offset + static_cast<int>((qint64(p - scroll) * Zoom + 99) / 100);
    };
    auto viewEnd = [this](int p, int scroll, int offset) { // exclusive
        return offset + static_cast<int>((qint64(p + 1 - scroll) * Zoom + 99) / 100);
    };
    // A QRect built from two points includes the second, so passing the exclusive end adds a spare
    // pixel there, like the -1 at the start.
    const QRect view(QPoint(viewStart(x1, ScrollX, OffsetX) - 1, viewStart(y1, ScrollY, OffsetY) - 1),
                     QPoint(viewEnd(x2, ScrollX, OffsetX), viewEnd(y2, ScrollY, OffsetY)));
    renderAndShow(view & BackBuffer.rect());
}

namespace {

// Whether 'rect' of 'image' holds the same pixels as 'before' (a copy of that rect).
bool sameRegion(const QImage &image, const QRect &rect, const QImage &before)
{
    const size_t bytes = size_t(rect.width()) * 4;
    // Compared row by row, because the copy's rows are shorter than those of the whole image.
    for (int y = 0; y < rect.height(); ++y)
        if (std::memcmp(image.constScanLine(rect.top() + y) + size_t(rect.left()) * 4, before.constScanLine(y),
                        bytes) != 0)
            return false;
    return true;
}

} // namespace

void TfmWorksheet::PaintAt(bool erase, int x, int y)
{
    // Mask is used unchecked below, so callers test ProjectLoaded first.
    const QPoint pt = WindowToPicture(x, y);
    const QPoint p0 = m_penPos;
    const uint32_t c = erase ? 0u : AreaColor(AreaIndex);
    if (Tool == ToolPen) {
        // The mask pixels the line can reach: its ends' box, widened by the pen.
        const int reach = PenSize + 2;
        const QRect touched = QRect(p0, pt).normalized().adjusted(-reach, -reach, reach, reach) & Mask->rect();
        if (!touched.isEmpty()) {
            // Until the stroke has changed a pixel, each segment is checked for a change.
            const QImage before = m_strokeChanged ? QImage() : Mask->copy(touched);
            {
                // The inner block ends the painter before the mask is compared.
                QPainter p(Mask);
                // Antialiasing would leave blended colours at the stroke's edge that belong to no
                // area.
                p.setRenderHint(QPainter::Antialiasing, false);
                // PenSize 0 gives a pen of width 0, which Qt draws one pixel wide. The round cap
                // makes a press without movement a dot.
                QPen pen(QColor::fromRgb(c), 2 * PenSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                p.setPen(pen);
                p.drawLine(p0, pt);
            }
            if (!m_strokeChanged)
                m_strokeChanged = before.isNull() || Mask->depth() != 32 || !sameRegion(*Mask, touched, before);
        }
        m_penPos = pt;
        RedrawStroke(p0, pt);
    } else if (Tool == ToolFill) {
        // A point outside the mask or a region already in this colour returns 0, so such a click
        // does not become an edit. While a button is held, a move fills again from its new point.
        if (FloodFill(*Mask, pt.x(), pt.y(), c) > 0)
            m_strokeChanged = true;
        m_penPos = pt;
        // A fill can spread anywhere, so the whole view is rendered and not just a strip as for
        // the pen.
        ScrollTo(ScrollX, ScrollY);
    }
    DrawToolCursor(x, y);
}

QRect TfmWorksheet::cursorRect(QPoint at) const
{
    if (Tool == ToolFill)
        return QRect(at.x() - 6, at.y() - 6, 13, 13);
    // Has to match the radius in paintEvent, or parts of an old circle would stay on screen. Pen
    // size 10 at 200 percent gives radius 20 and a box of 45, the circle plus a small border.
    const int r = kv::roundHalfEven(double(PenSize) * Zoom / 100.0);
    return QRect(at.x() - r - 2, at.y() - r - 2, 2 * r + 5, 2 * r + 5);
}

void TfmWorksheet::DrawToolCursor(int x, int y)
{
    // The old place is refreshed too, so the cursor drawn there disappears.
    if (m_cursorShown)
        update(cursorRect(m_cursor));
    // The pair -500, -500 means hide; leaveEvent passes it.
    if (x == -500 && y == -500) {
        m_cursorShown = false;
        return;
    }
    m_cursor = {x, y};
    m_cursorShown = true;
    update(cursorRect(m_cursor));
}

void TfmWorksheet::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRect r = e->rect();
    if (!ProjectLoaded() || BackBuffer.isNull()) {
        p.fillRect(r, QColor::fromRgb(kBackgroundColor));
        return;
    }
    p.fillRect(r, QColor::fromRgb(kBackgroundColor));
    // The view starts at the widget's origin, so the same rectangle serves as target and source.
    // The fill above covers what lies beyond the buffer.
    p.drawImage(r.topLeft(), BackBuffer, r);
    if (!m_cursorShown || (Tool != ToolPen && Tool != ToolFill))
        return;
    // The tool cursor, drawn inverting so it shows on any picture.
    p.setClipRect(QRect(0, 0, ViewWidth, ViewHeight));
    // Relies on the plain view having just been redrawn: inverting on top of an old cursor would
    // cancel it out.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    const int cx = m_cursor.x(), cy = m_cursor.y();
    if (Tool == ToolPen) {
        const int r = kv::roundHalfEven(double(PenSize) * Zoom / 100.0);
        p.drawEllipse(QRect(cx - r, cy - r, 2 * r, 2 * r));
    } else {
        // A cross of four arms of three pixels at distance 3 to 5, and the centre.
        p.drawLine(cx - 5, cy, cx - 3, cy);
        p.drawLine(cx + 3, cy, cx + 5, cy);
        p.drawLine(cx, cy - 5, cx, cy - 3);
        p.drawLine(cx, cy + 3, cx, cy + 5);
        p.drawPoint(cx, cy);
    }
}

void TfmWorksheet::resizeEvent(QResizeEvent *)
{
    // Done without a project as well, so the bars are in place once they are needed.
    placeBars();
    if (!m_attached || !ProjectLoaded())
        return;
    kv::guarded("resize", [this] {
        UpdateLayout();
        ScrollTo(ScrollX, ScrollY);
    });
}

void TfmWorksheet::mousePressEvent(QMouseEvent *e)
{
    // Read at the press alone, so pressing or letting go of Ctrl during a stroke changes nothing.
    m_axisLock = e->modifiers().testFlag(Qt::ControlModifier);
    m_axis = Axis::Undecided;
    if (!ProjectLoaded())
        return;
    kv::guarded("paint", [&] {
        const QPoint pos = e->position().toPoint();
        m_press = pos;
        const QPoint pt = WindowToPicture(pos.x(), pos.y());
        // A second button pressed during a stroke joins it, so changes made so far still count.
        if (!LeftDown && !RightDown)
            m_strokeChanged = false;
        if (e->button() == Qt::LeftButton)
            LeftDown = true;
        else if (e->button() == Qt::RightButton)
            RightDown = true;
        // Tests the held state, not the button of this event: with both down, the erasing call
        // runs last. Setting m_penPos first keeps the pen from drawing a line from where the
        // previous stroke ended.
        if (LeftDown) {
            m_penPos = pt;
            PaintAt(false, pos.x(), pos.y());
        }
        if (RightDown) {
            m_penPos = pt;
            PaintAt(true, pos.x(), pos.y());
        }
    });
}

void TfmWorksheet::mouseMoveEvent(QMouseEvent *e)
{
    if (!ProjectLoaded())
        return;
    kv::guarded("paint", [&] {
        const QPoint pos = e->position().toPoint();
        int x = pos.x(), y = pos.y();
        if ((LeftDown || RightDown) && m_axisLock) {
            // The first move decides for the whole stroke: 2 across and 5 down locks x to the
            // press point, and a tie locks y.
            if (m_axis == Axis::Undecided)
                m_axis = std::abs(x - m_press.x()) < std::abs(y - m_press.y()) ? Axis::Vertical : Axis::Horizontal;
            if (m_axis == Axis::Vertical)
                x = m_press.x();
            else
                y = m_press.y();
        }
        if (LeftDown)
            PaintAt(false, x, y);
        if (RightDown)
            PaintAt(true, x, y);
        // The true mouse position is kept, while the cursor is drawn at the locked one.
        LastMouseX = pos.x();
        LastMouseY = pos.y();
        DrawToolCursor(x, y);
    });
}

void TfmWorksheet::mouseReleaseEvent(QMouseEvent *e)
{
    if (!ProjectLoaded())
        return;
    kv::guarded("paint", [&] {
        // A stroke that changed no pixel of the mask (such as a press on the margin
        // around the picture) is no edit: no undo step, nothing marked modified.
        const bool edit = (LeftDown || RightDown) && m_strokeChanged;
        const bool paintButton = e->button() == Qt::LeftButton || e->button() == Qt::RightButton;
        // The mask is pushed as it is after the stroke. With both buttons held, the first release
        // records it, and the second does so only if more pixels have changed since.
        if (edit && paintButton)
            History.Push(*Mask);
        if (edit && OnMaskChanged)
            OnMaskChanged();
        if (e->button() == Qt::LeftButton)
            LeftDown = false;
        if (e->button() == Qt::RightButton && RightDown) {
            if (edit && OnErased)
                OnErased();
            RightDown = false;
        }
        // What the stroke changed so far is in the history now.
        if (edit && paintButton)
            m_strokeChanged = false;
    });
}

void TfmWorksheet::enterEvent(QEnterEvent *)
{
    // The system cursor is hidden because paintEvent draws one for these two tools.
    if (ProjectLoaded() && (Tool == ToolPen || Tool == ToolFill))
        setCursor(Qt::BlankCursor);
}

void TfmWorksheet::leaveEvent(QEvent *)
{
    if (!ProjectLoaded())
        return;
    DrawToolCursor(-500, -500);
    unsetCursor();
}
