#pragma once
// The worksheet: the project's picture with its water-area mask laid over it, at
// 25 to 400 percent, where the author paints the mask with a pen or a flood fill in
// the colour of the current area (left button) or in black, no water (right button).
// While Auto View runs it shows the animation frames instead.
//
// It paints the project's mask in place: Mask points at the project's image and
// Frame at the generator's output; neither is ever copied, so a write always lands
// in the image the rest of the studio reads.
#include "studio/uUndoRedo.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>

class QScrollBar;
class TProject;

// Where the zoomed picture lies in the worksheet and which scroll bars it needs.
struct TLayoutInput {
    QSize picture;
    int zoom = 100;  // percent
    QSize client;    // the worksheet's whole area
    int vBarWidth = 16;
    int hBarHeight = 16;
    int scrollX = 0; // picture pixel at the view's top-left
    int scrollY = 0;
};

struct TLayout {
    int viewWidth = 0; // the client area less the shown bars
    int viewHeight = 0;
    int offsetX = 0; // the picture's top-left in the view while it is smaller than it
    int offsetY = 0;
    int scrollX = 0; // the scroll position, limited to what the view can show
    int scrollY = 0;
    int maxScrollX = 0; // the bars' maxima (0 for a hidden bar)
    int maxScrollY = 0;
    bool vBar = false;
    bool hBar = false;
};

TLayout computeLayout(const TLayoutInput &in);

// One axis of the window-to-picture mapping: scroll + (pos - offset) x 100 / zoom,
// halves rounded to the even neighbour.
int mapToPicture(int windowPos, int offset, int scroll, int zoom);

// The zoom commands: 25-percent steps below 100, 100-percent steps from 100 on,
// limited to 25..400.
inline constexpr int kMinZoom = 25;
inline constexpr int kMaxZoom = 400;
int zoomInStep(int zoom);
int zoomOutStep(int zoom);

// The mask value of water area 'index' (0..3); black (0) for any other index.
uint32_t AreaColor(int index);

// Fills the 4-connected region of pixels equal (in their low 24 bits) to the one at
// (x, y) with 'color'. A point outside the image, or a region already of that
// colour, changes nothing. Returns the number of pixels changed. 32-bit images only.
qint64 FloodFill(QImage &image, int x, int y, uint32_t color);

// The view: the picture pixel under every view pixel (nearest pixel), the mask
// combined by OR (or XOR when 'invert'), margins in the background grey. Renders
// 'rect' of 'out' (view coordinates); the sources are read only where they exist.
struct TViewSource {
    const QImage *picture = nullptr;
    const QImage *mask = nullptr;
    const QImage *frame = nullptr; // shown instead of picture and mask when set
    bool invert = false;
};
inline constexpr uint32_t kBackgroundColor = 0xFFD0D0D0; // RGB(208,208,208)
void RenderView(QImage &out, const QRect &rect, const TViewSource &src, const TLayout &layout, int zoom);

class TfmWorksheet : public QWidget {
    Q_OBJECT
public:
    enum { ToolNone = 0, ToolPen = 1, ToolFill = 2 };
    static constexpr int kBarSize = 16;

    explicit TfmWorksheet(QWidget *parent = nullptr);
    ~TfmWorksheet() override;

    void SetProject(TProject *project);
    void DetachProject();
    void SetTool(int tool, int size);
    void SetFrame(const QImage *frame) { Frame = frame; }
    void SetZoom(int percent);
    void ScrollTo(int x, int y);
    void Redraw();
    void ClearMask();
    void SaveSnapshot();
    void Undo();
    void Redo();
    int PictureWidth() const { return Picture.width(); }
    int PictureHeight() const { return Picture.height(); }
    bool ProjectLoaded() const;
    // The picture point under window point (x, y).
    QPoint WindowToPicture(int x, int y) const;

    TProject *Project = nullptr;
    QImage Picture;              // the worksheet's own copy of the project picture
    QImage *Mask = nullptr;      // the project's mask, painted in place
    const QImage *Frame = nullptr; // the generator's output while Auto View runs
    QImage BackBuffer;           // the view as drawn, ViewWidth x ViewHeight
    TUndoRedo History;
    int Zoom = 100;
    int Tool = ToolNone;
    int PenSize = 0; // half the pen width in mask pixels
    int AreaIndex = 0;
    int ScrollX = 0;
    int ScrollY = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int ViewWidth = 0;
    int ViewHeight = 0;
    bool LeftDown = false;
    bool RightDown = false;
    int LastMouseX = 0;
    int LastMouseY = 0;
    bool InvertMask = false;
    bool AutoView = false;

    std::function<void()> OnScrolled;
    std::function<void()> OnMaskChanged;
    std::function<void()> OnErased;

    QScrollBar *sbVert = nullptr;
    QScrollBar *sbHorz = nullptr;
    QWidget *pnlBottom = nullptr; // holds the horizontal bar and the corner square
    QWidget *pnlCorner = nullptr;

    // The tool cursor as last drawn (window coordinates); none while hidden.
    bool ToolCursorShown() const { return m_cursorShown; }
    QPoint ToolCursorPos() const { return m_cursor; }
    void DrawToolCursor(int x, int y);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    enum class Axis { Undecided, Vertical, Horizontal };

    void SetPicture(const QImage &bitmap);
    void UpdateLayout();
    void PaintAt(bool erase, int x, int y);
    void RedrawStroke(QPoint a, QPoint b);
    void renderAndShow(const QRect &viewRect);
    void placeBars();
    void barMoved();
    QRect cursorRect(QPoint at) const;
    TLayout currentLayout() const;

    bool m_attached = false; // the paint, resize and mouse handlers are on
    bool m_settingBars = false;
    int m_maxScrollX = 0;
    int m_maxScrollY = 0;
    bool m_axisLock = false;
    Axis m_axis = Axis::Undecided;
    QPoint m_press;
    QPoint m_penPos; // the mask's pen position (picture coordinates)
    bool m_strokeChanged = false; // the stroke in progress has changed a mask pixel
    bool m_cursorShown = false;
    QPoint m_cursor;
};
