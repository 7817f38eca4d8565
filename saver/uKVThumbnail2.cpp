/*
 * Builds thumbnails for a caller's file list and draws them as the cells of a grid. SetFiles or a
 * new picture size first lays out rows and columns with UpdateLayout, then has LoadThumbnails fill
 * m_images and m_titles, which DrawCell reads by item number. Those lists and m_checked are
 * indexed like the file list but can be shorter, so their readers test the size first. Mouse moves
 * choose the cursor over a check box and MouseDown relies on that cursor to toggle a flag, while
 * SelectCell turns a cell into an item and reports it through fireSelectItem.
 */
#include "saver/uKVThumbnail2.h"

#include "engine/uGraphicUtil.h"
#include "engine/uKVProject.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const QColor kBlankThumbnail(Qt::white);

// The platform's rectangle: the brush fills (x1, y1) up to but not including
// (x2, y2); the pen's outline runs along the filled area's outer pixels, a pen wider
// than one pixel reaching as far out as in.
void drawRectangle(QPainter &p, int x1, int y1, int x2, int y2, const QColor &pen, int penWidth, const QColor &brush)
{
    if (x2 > x1 && y2 > y1)
        p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), brush);
    // The outline is four filled bars centred on the pixel lines x1, x2 - 1, y1 and y2 - 1. With
    // x1 = 11, x2 = 100 and a pen of 2, out is 1 and w is 90: the top bar covers 10 to 99, the
    // right one 98 to 99.
    const int out = penWidth / 2;
    const int w = (x2 - 1) - x1 + penWidth;
    const int h = (y2 - 1) - y1 + penWidth;
    p.fillRect(QRect(x1 - out, y1 - out, w, penWidth), pen);
    p.fillRect(QRect(x1 - out, y2 - 1 - out, w, penWidth), pen);
    p.fillRect(QRect(x1 - out, y1 - out, penWidth, h), pen);
    p.fillRect(QRect(x2 - 1 - out, y1 - out, penWidth, h), pen);
}

void drawCheckBox(QPainter &p, int x, int y, bool checked, const QColor &pen, const QColor &brush)
{
    drawRectangle(p, x, y, x + 11, y + 11, pen, 1, brush);
    if (checked) {
        p.setPen(QPen(pen, 2));
        p.drawLine(x + 1, y + 4, x + 5, y + 8);
        p.drawLine(x + 3, y + 8, x + 9, y + 2);
        // These two pixels beside the tick's corner go back to the brush colour, so they have to
        // follow the lines.
        p.fillRect(QRect(x + 3, y + 8, 1, 1), brush);
        p.fillRect(QRect(x + 5, y + 8, 1, 1), brush);
    }
    // A frame in the brush colour just inside the outline.
    p.setPen(QPen(brush, 1));
    // Without a brush drawRect paints the frame alone; a filled one would wipe out the tick.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x + 1, y + 1, 8, 8));
}

QImage blankThumbnail(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBlankThumbnail);
    return image;
}

QImage stretched(const QImage &source, int width, int height)
{
    // A null picture stays null, which is how LoadThumbnails recognises a failed read.
    if (source.isNull())
        return {};
    QImage out = source.size() == QSize(width, height)
                     ? source
                     : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage LoadThumbnailPicture(const QString &path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The reader works on the open file, so file is declared first and outlives it.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // The size can be invalid when the format does not tell it before decoding; such a picture is
    // read in full.
    const QSize full = reader.size();
    if (reader.format() == "jpeg" && full.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // JPEG data decodes directly at 1/2, 1/4 or 1/8 of its size.
        int scale = 1;
        // For an 80 x 60 thumbnail of an 800 x 600 picture, scale 4 leaves 200 x 150, still at
        // least 160 x 120; scale 8 would leave 100 x 75, so the loop stops at 4.
        while (scale < 8 && full.width() / (scale * 2) >= width * 2 && full.height() / (scale * 2) >= height * 2)
            scale *= 2;
        // Rounded up, so a partial last pixel is kept: a width of 801 at scale 4 gives 201.
        if (scale > 1)
            reader.setScaledSize(QSize((full.width() + scale - 1) / scale, (full.height() + scale - 1) / scale));
    }
    return stretched(reader.read(), width, height);
}

TKVThumbnail2::TKVThumbnail2(QWidget *parent) : TStringGrid(parent)
{
    setOptions(Vcl::TGridOption::goFixedVertLine | Vcl::TGridOption::goFixedHorzLine);
    setDefaultDrawing(false);
    // No fixed rows or columns, so that cell (0, 0) is item 0.
    setFixedCols(0);
    setFixedRows(0);
    setDefaultColWidth(m_pictureWidth + 20);
    setDefaultRowHeight(m_pictureHeight + 20);
    WorkBitmap = QImage(m_pictureWidth, m_pictureHeight, QImage::Format_RGB32);
    WorkBitmap.fill(Qt::black);
    setBounds(x(), y(), 350, 250);
}

TKVThumbnail2::~TKVThumbnail2() = default;

// --- properties

void TKVThumbnail2::setPictureWidth(int v)
{
    m_pictureWidth = std::clamp(v, kMinPictureSize, kMaxPictureSize);
    // copy() crops the bitmap or extends it with zero pixels, keeping the old content at the top
    // left.
    WorkBitmap = WorkBitmap.copy(0, 0, m_pictureWidth, m_pictureHeight);
    UpdateLayout();
    LoadThumbnails();
    invalidateGrid();
}

void TKVThumbnail2::setPictureHeight(int v)
{
    m_pictureHeight = std::clamp(v, kMinPictureSize, kMaxPictureSize);
    WorkBitmap = WorkBitmap.copy(0, 0, m_pictureWidth, m_pictureHeight);
    UpdateLayout();
    LoadThumbnails();
}

void TKVThumbnail2::setShowCheckBox(bool v)
{
    m_showCheckBox = v;
    UpdateLayout();
    invalidateGrid();
}

void TKVThumbnail2::setShowTitle(bool v)
{
    m_showTitle = v;
    UpdateLayout();
    invalidateGrid();
}

void TKVThumbnail2::setMultiRows(bool v)
{
    m_multiRows = v;
    setScrollBars(v ? Vcl::TScrollStyle::ssVertical : Vcl::TScrollStyle::ssHorizontal);
    UpdateLayout();
    invalidateGrid();
}

// --- list, thumbnails and layout

void TKVThumbnail2::SetFiles(const QStringList *files)
{
    m_files = files;
    // Without a list UpdateLayout and LoadThumbnails return at once, so the old thumbnails and
    // titles have to be dropped here. The row and column counts stay as they were.
    if (!files) {
        m_images.clear();
        m_titles.clear();
    }
    UpdateLayout();
    LoadThumbnails();
    invalidateGrid();
}

void TKVThumbnail2::LoadThumbnails()
{
    if (!m_files)
        return;
    const int w = m_pictureWidth;
    const int h = m_pictureHeight;
    // A copy of the list keeps the items the same for the whole run, even if the caller's list
    // changes while a project's error box is open.
    const QStringList files = *m_files;
    const qsizetype count = files.size();
    // Sized once up front, because the threads write to its elements and it must not be resized
    // meanwhile.
    std::vector<QImage> thumbnails(static_cast<size_t>(count));
    m_titles = QStringList();
    m_titles.reserve(count);
    // Picture files decode on worker threads as well as this one; projects load here,
    // as their loader may show its error box.
    std::vector<qsizetype> pictures;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &path = files.at(i);
        // Upper-casing makes ".jpg" and ".JPG" equal; an extension not compared below, such as
        // ".jpeg", ends up with a blank.
        const QString ext = kv::extractFileExt(path).toUpper();
        QString title = kv::extractFileName(path);
        // A missing file keeps its null image and its file name. The title is appended for every
        // item, which keeps titles in step with positions.
        if (QFileInfo(path).isFile()) {
            if (ext == QLatin1String(".KVP")) {
                // A header that cannot be read shows LoadHeader's own error box.
                TProject project;
                if (project.LoadHeader(path)) {
                    thumbnails[size_t(i)] = stretched(project.Thumbnail, w, h);
                    title = project.Title;
                }
            } else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".BMP") || ext == QLatin1String(".GIF")) {
                pictures.push_back(i);
            }
        }
        m_titles.append(title);
    }
    std::atomic<size_t> next{0};
    // Each thread takes the next position from the shared counter until it passes the end. The
    // increment is atomic, so no picture is decoded twice and no two threads write the same
    // element.
    const auto work = [&] {
        for (size_t k; (k = next++) < pictures.size();) {
            const size_t i = size_t(pictures[k]);
            // An exception leaving a thread's function would end the program.
            try {
                thumbnails[i] = LoadThumbnailPicture(files.at(qsizetype(i)), w, h);
            } catch (...) {
                thumbnails[i] = QImage(); // shown blank
            }
        }
    };
    // This thread counts as one of the workers: 10 pictures on 4 cores give 3 helpers. With no
    // pictures nothing is subtracted, as 0 - 1 would wrap to a huge unsigned number.
    const size_t helpers = std::min(pictures.size(), size_t(qMax(1, QThread::idealThreadCount()))) - (pictures.empty() ? 0 : 1);
    std::vector<std::thread> threads;
    try {
        for (size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // No more threads: the ones started and this one share the work.
    }
    // Runs until the counter is used up, so the pictures get done even when no helper could be
    // started.
    work();
    // The helpers use this function's locals by reference, so they have to finish before the
    // results are read and the locals go away.
    for (std::thread &t : threads)
        t.join();
    m_images.clear();
    m_images.reserve(count);
    for (QImage &thumbnail : thumbnails)
        m_images.append(thumbnail.isNull() ? blankThumbnail(w, h) : std::move(thumbnail));
}

void TKVThumbnail2::UpdateLayout()
{
    if (!m_files)
        return;
    setDefaultColWidth(m_pictureWidth + 20);
    setDefaultRowHeight(m_showTitle ? m_pictureHeight + 50 : m_pictureHeight + 20);
    const int items = itemCount();
    if (m_multiRows) {
        // At a width of 350 with columns of 100 there are 3 columns, and 7 items need (7 + 2) / 3
        // = 3 rows. A grid narrower than one column still gets one, which also avoids dividing by
        // zero.
        const int cols = qMax(1, width() / getDefaultColWidth());
        setRowCount((items + cols - 1) / cols);
        setColCount(cols);
    } else {
        setRowCount(1);
        setColCount(items);
    }
}

bool TKVThumbnail2::GetChecked(int item) const
{
    // m_checked grows only when a flag is set, so an item beyond its end counts as unchecked.
    if (item < 0 || item >= itemCount() || item >= m_checked.size())
        return false;
    return m_checked.at(item);
}

void TKVThumbnail2::SetChecked(int item, bool checked)
{
    if (item < 0 || item >= itemCount())
        return;
    // Grows just far enough: checking item 5 while m_checked is empty makes six entries, the first
    // five false. Repainting is left to the caller.
    if (item >= m_checked.size())
        m_checked.resize(item + 1, false);
    m_checked[item] = checked;
}

void TKVThumbnail2::SelectItem(int item)
{
    if (item < 0)
        return;
    // With 3 columns item 7 goes to column 1, row 2. An item past the end of the list is not
    // rejected here.
    const int cols = getColCount();
    moveSelection(item % cols, item / cols);
}

// --- painting

QRect TKVThumbnail2::checkBoxRect(const QRect &cell) const
{
    return QRect(cell.left() + 13, cell.top() + m_pictureHeight + 6, 12, 12);
}

// A cell 100 wide with a picture 80 wide gives an offset of 15, five pixels inside the frame that
// DrawCell starts at 10. The fixed 15 from the top leaves the same margin.
QPoint TKVThumbnail2::thumbnailPos(const QRect &cell) const
{
    // (right - left + 10 - PictureWidth) div 2, truncating toward zero.
    return QPoint(cell.left() + (cell.width() + 10 - m_pictureWidth) / 2, cell.top() + 15);
}

void TKVThumbnail2::DrawCell(QPainter &p, int col, int row, const QRect &rect, DrawStates state)
{
    if (!m_files)
        return;
    const QColor gridColor = Vcl::toQColor(getColor());
    const QColor highlight = Vcl::toQColor(Vcl::TColor::clHighlight);
    const QColor black(Qt::black);
    // Clearing the whole cell first leaves a cell after the last item in plain grid colour.
    p.fillRect(rect, gridColor);
    // Multiplied in 64 bits, so a large row times the column count does not overflow an int.
    const qint64 item = qint64(row) * getColCount() + col;
    if (item >= itemCount())
        return;
    const int i = int(item);
    const bool selected = state.testFlag(DrawState::Selected);
    const int right = rect.left() + m_pictureWidth + 20;
    const int bottom = rect.top() + m_pictureHeight + 20;
    // A pen of 2 reaches one pixel outwards, so the selected frame starts one pixel further in.
    // Both frames then cover 10 to right - 1 and the outer edge does not move with the selection.
    if (selected)
        drawRectangle(p, rect.left() + 11, rect.top() + 11, right, bottom, ShadeColor(highlight, gridColor, 100), 2,
                      ShadeColor(black, gridColor, 10));
    else
        drawRectangle(p, rect.left() + 10, rect.top() + 10, right, bottom, ShadeColor(black, gridColor, 20), 1,
                      ShadeColor(black, gridColor, 5));
    if (i < m_images.size())
        p.drawImage(thumbnailPos(rect), m_images.at(i));
    // Drawn after the thumbnail because the two overlap: at a picture height of 60 the thumbnail
    // covers rows 15 to 74 and the box begins at row 66.
    if (m_showCheckBox) {
        const QColor pen = selected ? ShadeColor(highlight, gridColor, 100) : ShadeColor(black, gridColor, 30);
        const QRect box = checkBoxRect(rect);
        drawCheckBox(p, box.left(), box.top(), GetChecked(i), pen, ShadeColor(black, gridColor, 0));
    }
    // m_titles is refilled item by item during LoadThumbnails, so a paint in the middle of that
    // could find it shorter than the list.
    if (m_showTitle && i < m_titles.size()) {
        const QRect area(QPoint(rect.left() + 10, rect.top() + m_pictureHeight + 24),
                         QPoint(rect.left() + rect.width() - 1, rect.top() + rect.height() - 1));
        p.setFont(font());
        // Opaque mode fills the background behind the text, which marks a selected title. It is
        // switched back afterwards because the painter belongs to the caller.
        p.setBackgroundMode(Qt::OpaqueMode);
        if (selected) {
            p.setPen(Vcl::toQColor(Vcl::TColor::clHighlightText));
            p.setBackground(highlight);
        } else {
            p.setPen(Vcl::toQColor(getFont()->getColor()));
            p.setBackground(gridColor);
        }
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_titles.at(i));
        p.setBackgroundMode(Qt::TransparentMode);
    }
}

// --- selection, mouse and scrolling

bool TKVThumbnail2::SelectCell(int col, int row)
{
    // With 7 items in 3 columns, cell (2, 2) would be item 8 and is reported as item 6. With an
    // empty list the two limits give -1 and then 0, so a handler can receive 0 although there is
    // no item.
    qint64 item = qint64(row) * getColCount() + col;
    if (item > itemCount() - 1)
        item = itemCount() - 1;
    if (item < 0)
        item = 0;
    fireSelectItem(int(item));
    return true;
}

void TKVThumbnail2::fireSelectItem(int item)
{
    kv::guarded("thumbnail selection", [&] {
        if (OnSelectItem) {
            const auto handler = OnSelectItem; // the handler may replace itself
            handler(this, item);
            return;
        }
        const QString name = eventBinding(QStringLiteral("OnSelectItem"));
        if (name.isEmpty())
            return;
        TControl *r = root();
        const QByteArray signature =
            QMetaObject::normalizedSignature((name + QStringLiteral("(QObject*,int)")).toLatin1());
        // Looked up first, so a bound name without a matching invokable method is passed over. The
        // direct call finishes before fireSelectItem returns.
        if (r->metaObject()->indexOfMethod(signature) >= 0)
            QMetaObject::invokeMethod(r, name.toLatin1().constData(), Qt::DirectConnection, Q_ARG(QObject *, this),
                                      Q_ARG(int, item));
    });
}

int TKVThumbnail2::checkBoxItemAt(int x, int y) const
{
    int col = 0;
    int row = 0;
    if (!mouseToCell(x, y, &col, &row))
        return -1;
    const qint64 item = qint64(row) * getColCount() + col;
    if (item >= itemCount())
        return -1;
    // Both edges of the 12 x 12 area belong to it.
    const QRect box = checkBoxRect(cellRect(col, row));
    // The area is one pixel larger to the right and below than the 11 x 11 box that is drawn.
    return box.contains(x, y) ? int(item) : -1;
}

void TKVThumbnail2::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)
{
    // MouseDown reads this cursor to decide whether a press toggles a check box.
    if (m_showCheckBox)
        setCursorValue(checkBoxItemAt(x, y) >= 0 ? Vcl::TCursor::crHandPoint : Vcl::TCursor::crArrow);
    TStringGrid::MouseMove(buttons, shift, x, y);
}

void TKVThumbnail2::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // The hand cursor left by the last MouseMove stands for "over a check box"; only the cell is
    // worked out again from the press position.
    if (m_showCheckBox && getCursor() == Vcl::TCursor::crHandPoint && button == Qt::LeftButton) {
        int col = 0;
        int row = 0;
        if (mouseToCell(x, y, &col, &row)) {
            const qint64 item = qint64(row) * getColCount() + col;
            if (item < itemCount()) {
                SetChecked(int(item), !GetChecked(int(item)));
                invalidateGrid();
            }
        }
    }
    // The base class gets the press after the toggle, so whatever it triggers finds the new check
    // state.
    TStringGrid::MouseDown(button, shift, x, y);
}

// If setLeftCol leads back here, leftCol() is 0 by then and the nested call goes straight to the
// base class.
void TKVThumbnail2::TopLeftChanged()
{
    // Rows wrap: the grid scrolls only vertically.
    if (m_multiRows && leftCol() != 0)
        setLeftCol(0);
    TStringGrid::TopLeftChanged();
}

void TKVThumbnail2::sizeChanged()
{
    TStringGrid::sizeChanged();
    // The number of wrapped columns depends on the width, so it is worked out again after the size
    // has changed.
    UpdateLayout();
    invalidateGrid();
}

void TKVThumbnail2::resizeEvent(QResizeEvent *event)
{
    TStringGrid::resizeEvent(event);
    UpdateLayout();
}
