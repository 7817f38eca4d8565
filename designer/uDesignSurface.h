#pragma once
// The design surface of the skin designer: the skin window that is open for design.
//
// TfmForm is a skin window (TfmKVFormParent) that the skin model builds from the
// window's text when the window is opened, and that sits in a sub-window of the
// designer's MDI work area. On it the publisher
//   - places controls from the palette: while a tool is chosen a placing layer (the
//     client area frozen into a picture) covers every control and takes the mouse; a
//     rubber band, always snapped to the 8-pixel grid, gives the new control's bounds,
//     and the container under the press (a panel or a tab sheet) receives it;
//   - selects, moves and resizes controls through the selection (designer/uSelection.h),
//     deletes them and changes their order;
//   - sees grid dots, and snaps moves and resizes while "Align to Grid" is on.
//
// Every placed control carries Tag 3 and the binding "OnMouseDown = BindResizer" in
// its text. The presses of a placed control and of its inner widgets (a tab strip, a
// memo's editor, a grid's viewport) are watched, never swallowed: while the control is
// selected they drive the selection's move, otherwise they select it through
// BindResizer. Tabs switch and edits take focus as usual.
//
// Order: the text lists a container's controls in its stacking order, and those
// without a window of their own (labels, shapes, images, picture buttons) are kept
// below those with one, as they were painted in the original.
//
// The window's event handlers are published under the names its text binds
// (FormCreate, FormShow, FormPaint, FormMouseDown, FormKeyDown on key release, ...),
// so they are found again whenever a text is read back.
#include "platform/vcl/VclControls.h"
#include "designer/uSelection.h"
#include "skins/uKVForms.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QKeyEvent;
class QMdiArea;
#include <QMdiSubWindow>
class TActionList;

// The palette's tools, left to right; None is the arrow.
enum class TPaletteTool {
    None,
    Text,
    Container,
    Shape,
    Bevel,
    Image,
    Memo,
    TabbedPage,
    StandardButton,
    CoolButton,
    Thumbnails,
    Preview,
};

struct TPaletteEntry {
    TPaletteTool tool;
    QString hint;      // the palette button's hint
    QString className; // the class it places
};
// Every tool but the arrow, in palette order.
const QList<TPaletteEntry> &PaletteTools();

class TfmForm : public TfmKVFormParent {
    Q_OBJECT
    // The window's position is its sub-window's while it sits in one.
    Q_PROPERTY(int Left READ designLeft WRITE setDesignLeft)
    Q_PROPERTY(int Top READ designTop WRITE setDesignTop)
public:
    Q_INVOKABLE explicit TfmForm(QWidget *parent = nullptr);
    ~TfmForm() override;

    // A new design surface from its own form: named and captioned "fmForm", Tag 3,
    // client 517 x 403, minimise and maximise icons, key preview, its handlers bound.
    static std::unique_ptr<TfmForm> CreateFromOwnForm();
    static QString OwnFormText();

    // The actions of the window: the list of its skin window, shared, never owned.
    TActionList *Actions = nullptr;
    std::unique_ptr<TResizer> Resizer;
    TPaletteTool Tool = TPaletteTool::None;
    bool Drawing = false;
    QPoint BandOrigin;   // snapped client point
    QPoint PressPoint;   // screen point of the press
    bool AlignToGrid = false;
    QImage LayerImage;   // the frozen client area while a tool is in force
    TBounds RubberBand;  // may be negative in size
    bool RubberBandShown = false;
    std::function<void()> OnToolDone;
    std::function<void(TControl *)> OnSelect;
    QStringList Pictures;
    bool ShowGrid = false;

    QWidget *layer() const { return m_layer; }
    QMdiSubWindow *subWindow() const { return m_subWindow; }

    // 8 times (v / 8 rounded, halves to the even integer), for both coordinates.
    static QPoint SnapPoint(QPoint p);

    void SetTool(TPaletteTool tool);
    // Places the current tool's control: (x, y) the band's origin on the screen,
    // width and height as dragged (negative when dragged up or left; 0 for a click).
    // OnToolDone follows in every case. Throws kv::Error when a default picture
    // cannot be loaded; the window then holds no part of the control.
    void CreateControl(int x, int y, int width, int height);
    // The container a control placed at this screen point goes into: the first
    // panel or tab sheet of this window whose window lies under the point, where a
    // control without a window of its own stands for its container; else the window.
    TControl *ContainerAt(QPoint globalPos);
    // Base ("Shape" for any shape, else the class name without its first letter)
    // and the smallest number from 1 that no component of the window has (letter
    // case ignored); the name is given by SetComponentName. Returns it.
    QString AssignUniqueName(TControl *control);
    // Gives a name; a caption (or text) equal to the old name follows it.
    static void SetComponentName(TControl *control, const QString &name);

    void SelectControl(TControl *control);
    void DeleteSelection();
    void BringSelectionToFront();
    void SendSelectionToBack();
    // Frees the control with every control inside it, after the actions of all their
    // names left the window's action list and the selection left them.
    void DeleteControl(TControl *control);
    void SetShowGrid(bool show);
    void SetAlignToGrid(bool align);

    // Watches a placed control (and its inner widgets) for the selection.
    void WatchControl(TControl *control);

    // Puts the window into a new sub-window of 'area' and shows it. The first show
    // places the sub-window at (235, 2) with an outer size of 500 x 400; with
    // 'keepStoredSize' the window's own size (read from its text) is applied after
    // that. From then on every move of the sub-window ends at (240, 2). The sub-window
    // goes with this window; it never deletes it. A window already in a sub-window
    // stays there, and with 'keepStoredSize' its position is asked for again.
    QMdiSubWindow *ShowInArea(QMdiArea *area, bool keepStoredSize);

    void loaded() override;

    // --- published handlers
    Q_INVOKABLE void FormCreate(QObject *sender);
    Q_INVOKABLE void FormDestroy(QObject *sender);
    Q_INVOKABLE void FormShow(QObject *sender);
    Q_INVOKABLE void FormActivate(QObject *sender);
    Q_INVOKABLE void FormPaint(QObject *sender);
    Q_INVOKABLE void FormMouseDown(QObject *sender, QMouseEvent *event);
    Q_INVOKABLE void FormKeyDown(QObject *sender, QKeyEvent *event);
    Q_INVOKABLE void BindResizer(QObject *sender, QMouseEvent *event);
    Q_INVOKABLE void Delete1Click(QObject *sender);
    Q_INVOKABLE void BringtoFront1Click(QObject *sender);
    Q_INVOKABLE void SendtoBack1Click(QObject *sender);

    // The placing layer's mouse (client coordinates of the window).
    void LayerMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void LayerMouseMove(QPoint pos);
    void LayerMouseUp(Qt::MouseButton button);

    int designLeft() const;
    void setDesignLeft(int v);
    int designTop() const;
    void setDesignTop(int v);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TControl> makeControl(TPaletteTool tool);
    TControl *placedControlOf(QObject *watched) const;
    void insertInOrder(TControl *control);
    void requestMove(int x, int y);
    void drawGrid(QPainter &painter);
    QString boundHandler(const char *event) const;

    QWidget *m_layer = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    // The same object seen as a QObject: compared in the event filter, which also
    // sees the events of its destruction, when it is no sub-window any more.
    QPointer<QObject> m_subWindowObject;
    QPainter *m_painter = nullptr;
    bool m_shown = false;
    bool m_positionLocked = false;
};

// Fills the picture controls of a design window from a creator project: its
// pictures (every entry of the project's list, in order) become the window's
// Pictures, which the thumbnail grids show and whose first entry the preview images
// show. Without a project the previews show BlankImage.bmp from the designer's folder.
void LoadProjectPictures(TfmForm *window, const QString &projectPath);

// Supplies the design surface and the skin controls to the skin class lists.
void SupplyDesignerClasses();

// Sets the skin's window builder and the designer's four hooks. Opened and new
// windows are shown in 'area' (none: not shown).
void InstallDesignerHooks(TKVForms &forms, QMdiArea *area);
// The design surface of a live window built by the designer, or null.
TfmForm *DesignWindowOf(TLiveWindow &window);
