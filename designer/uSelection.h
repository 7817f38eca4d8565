#pragma once
// The selection of a design window: a frame of eight handles around the one
// selected control, which moves the control when the control is dragged and resizes
// it when a handle is dragged, snapping position and size to the grid while Snap is
// on.
//
// TResizerGeometry is the arithmetic alone (no widgets): the frame from a rectangle
// that may have a negative width or height, the outline bars and handle squares
// around it, and the frame a handle drag gives. TResizer puts it on widgets: black
// handles and bars that live, while a control is selected, in the control's own
// container (so a container clips them), and that go back, hidden, to the design
// window when nothing is selected.
//
// The resizer owns the mouse of the selected control: the design window routes the
// control's presses, moves and releases here while Owns() says so, and to its own
// selection handler otherwise. Moves follow the global position of the mouse-move
// events that reach the pressed widget (Qt's implicit grab), not a poll of the cursor.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>

class QWidget;
class TControl;

// A rectangle as left, top, width and height, where width and height may be negative
// (a frame dragged across its opposite edge).
struct TBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TBounds &, const TBounds &) = default;
};

class TResizerGeometry {
public:
    static constexpr int HandleSize = 6;
    static constexpr int BarThickness = 2;

    int GridSize = 8;
    bool Snap = false;
    // The framed rectangle in the coordinates of the control's container (never
    // negative in size).
    QRect Frame;
    // Bars 1 to 4 and handles 1 to 8 (index 0 is number 1) as last placed.
    std::array<QRect, 4> Bars{};
    std::array<QRect, 8> Handles{};

    // value := GridSize * (value / GridSize rounded, halves to the even integer), for both.
    void SnapToGrid(int &a, int &b) const;
    // Flips a negative width or height (the left or top edge moves by it), snaps
    // position and size while Snap is on, and places the outline and the handles.
    void SetFrame(int left, int top, int width, int height);
    // Bar 1 left, 2 top, 3 right, 4 bottom of the rectangle (L, T, W, H).
    static std::array<QRect, 4> PlaceOutline(int left, int top, int width, int height);
    // Handles 1 to 8 clockwise from the top-left corner of (X, Y, W, H).
    static std::array<QRect, 8> PlaceHandles(int x, int y, int width, int height);
    // The rectangle that dragging handle 1..8 by (dx, dy) makes of 'start' (unflipped).
    static TBounds DragFrame(int handle, const QRect &start, int dx, int dy);
};

class TResizer : public QObject {
    Q_OBJECT
public:
    // Handles and bars are made hidden on 'surface', the design window.
    explicit TResizer(QWidget *surface);
    ~TResizer() override;

    TResizerGeometry Geometry;
    bool Resizing = false;
    bool Moving = false;
    bool OutlineShown = false;
    bool HandlesShown = false;

    bool snap() const { return Geometry.Snap; }
    void SetSnap(bool snap) { Geometry.Snap = snap; }
    TControl *Control() const { return m_control; }
    // Whether the resizer has the mouse of this control (it is the selected one).
    bool Owns(const TControl *control) const { return control && control == m_control; }

    // Frames a control; a window (a control without a container) deselects instead.
    // Selecting the selected control again does nothing.
    void Select(TControl *control);
    void Deselect();
    // Frames the selected control anew from its bounds.
    void Reselect();
    void SetFrame(int left, int top, int width, int height);
    void ShowHandles(bool show);
    void ShowOutline(bool show);

    // Mouse on a handle (1..8) and on the selected control; only the left button acts.
    void HandleMouseDown(int handle, Qt::MouseButton button, QPoint globalPos);
    void HandleMouseMove(int handle, QPoint globalPos);
    void HandleMouseUp(int handle, Qt::MouseButton button);
    void ControlMouseDown(Qt::MouseButton button, QPoint globalPos);
    void ControlMouseMove(QPoint globalPos);
    void ControlMouseUp(Qt::MouseButton button);

    QWidget *handle(int number) const { return m_handles.at(size_t(number - 1)).data(); }
    QWidget *bar(int number) const { return m_bars.at(size_t(number - 1)).data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWidgets();
    void reparent(QWidget *parent);

    QPointer<QWidget> m_surface;
    QPointer<TControl> m_control;
    // Guarded: a container freed with the frame inside it takes them along.
    std::array<QPointer<QWidget>, 4> m_bars{};
    std::array<QPointer<QWidget>, 8> m_handles{};
    QPoint m_startCursor;
    QPoint m_startOrigin;
    QRect m_startFrame;
};
