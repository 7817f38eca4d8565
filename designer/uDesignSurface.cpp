#include "designer/uDesignSurface.h"

#include "designer/FTabManager.h"

#include "creator/project/uCreatorProject.h"
#include "designer/uDesignerImages.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/ComponentStream.h"
#include "saver/MyBevel.h"
#include "saver/MyMemo.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "saver/uSkinControls.h"
#include "skins/uAction.h"
#include "skins/uSkinClasses.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>

namespace {

const char *const kFrameProperty = "kvSelectionFrame";

// The placing layer: the frozen client area with the rubber band drawn inverted on
// it; it takes every mouse event while a tool is in force.
class TPlacingLayer : public QWidget {
public:
    explicit TPlacingLayer(TfmForm *form) : QWidget(form), m_form(form)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoMousePropagation);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_form->LayerImage);
        if (!m_form->RubberBandShown)
            return;
        const TBounds &b = m_form->RubberBand;
        QRect r = QRect(QPoint(b.left, b.top), QPoint(b.left + b.width, b.top + b.height)).normalized();
        // A pen in the not-xor mode: black inverts what lies beneath.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1).normalized());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        kv::guarded("placing a control", [&] {
            m_form->LayerMouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
        });
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        kv::guarded("placing a control", [&] { m_form->LayerMouseMove(e->position().toPoint()); });
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        kv::guarded("placing a control", [&] { m_form->LayerMouseUp(e->button()); });
    }

private:
    TfmForm *m_form;
};

// A child of the sub-window made before the window joins it, so freed before the
// window: whoever frees the sub-window, the window is taken out first and stays with
// the skin model that owns it.
class TSubWindowGuard : public QObject {
public:
    TSubWindowGuard(QMdiSubWindow *sub, QWidget *window) : QObject(sub), m_window(window) {}
    ~TSubWindowGuard() override
    {
        if (m_window && m_window->parent() == parent()) {
            m_window->hide();
            m_window->setParent(nullptr);
        }
    }

private:
    QPointer<QWidget> m_window;
};

template <typename T> QList<T *> ownedOf(const TControl *window)
{
    QList<T *> result;
    for (TControl *c : window->components())
        if (auto *t = qobject_cast<T *>(c))
            result.append(t);
    return result;
}

// The first sibling with a window of its own, other than 'control', in stacking order.
TControl *firstWindowedSibling(TControl *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return nullptr;
    for (QObject *o : parent->children())
        if (auto *c = qobject_cast<TControl *>(o); c && c != control && !c->isGraphicControl())
            return c;
    return nullptr;
}

} // namespace

// --- palette ------------------------------------------------------------------------

const QList<TPaletteEntry> &PaletteTools()
{
    static const QList<TPaletteEntry> tools = {
        {TPaletteTool::Text, QStringLiteral("Text"), QStringLiteral("TLabel")},
        {TPaletteTool::Container, QStringLiteral("Container"), QStringLiteral("TPanel")},
        {TPaletteTool::Shape, QStringLiteral("Shape"), QStringLiteral("TMyShape")},
        {TPaletteTool::Bevel, QStringLiteral("Bevel"), QStringLiteral("TMyBevel")},
        {TPaletteTool::Image, QStringLiteral("Image"), QStringLiteral("TImage")},
        {TPaletteTool::Memo, QStringLiteral("Memo"), QStringLiteral("TMyMemo")},
        {TPaletteTool::TabbedPage, QStringLiteral("Tabbed Page"), QStringLiteral("TPageControl")},
        {TPaletteTool::StandardButton, QStringLiteral("Standard Button"), QStringLiteral("TBitBtn")},
        {TPaletteTool::CoolButton, QStringLiteral("Cool Button"), QStringLiteral("TMyButton")},
        {TPaletteTool::Thumbnails, QStringLiteral("Picture Thumbnails Container"), QStringLiteral("TKVThumbnail2")},
        {TPaletteTool::Preview, QStringLiteral("Picture Preview"), QStringLiteral("TKVPreview")},
    };
    return tools;
}

// --- TfmForm ------------------------------------------------------------------------

TfmForm::TfmForm(QWidget *parent) : TfmKVFormParent(parent)
{
    setAttribute(Qt::WA_NoMousePropagation);
    Resizer = std::make_unique<TResizer>(this);
    for (int i = 1; i <= 4; ++i)
        Resizer->bar(i)->setProperty(kFrameProperty, true);
    for (int i = 1; i <= 8; ++i)
        Resizer->handle(i)->setProperty(kFrameProperty, true);
    m_layer = new TPlacingLayer(this);
    m_layer->setProperty(kFrameProperty, true);
}

TfmForm::~TfmForm()
{
    // The layer (and its picture), the selection and the pictures go before the
    // controls, and the grids let go of Pictures first; then the controls, last to first.
    delete m_layer;
    m_layer = nullptr;
    LayerImage = QImage();
    Resizer.reset();
    for (TKVThumbnail2 *grid : ownedOf<TKVThumbnail2>(this))
        grid->SetFiles(nullptr);
    Pictures.clear();
    QList<QPointer<TControl>> owned;
    for (TControl *c : components())
        owned.append(c);
    for (qsizetype i = owned.size() - 1; i >= 0; --i)
        delete owned[i].data();
    // The sub-window goes with this window and must not take it along.
    if (QMdiSubWindow *sub = m_subWindow) {
        m_subWindow = nullptr;
        m_subWindowObject = nullptr;
        sub->removeEventFilter(this);
        sub->setWidget(nullptr);
        setParent(nullptr);
        delete sub;
    }
}

QString TfmForm::OwnFormText()
{
    return QStringLiteral("object fmForm: TfmForm\r\n"
                          "  Tag = 3\r\n"
                          "  BorderIcons = [biMinimize, biMaximize]\r\n"
                          "  Caption = 'fmForm'\r\n"
                          "  ClientHeight = 403\r\n"
                          "  ClientWidth = 517\r\n"
                          "  FormStyle = fsMDIChild\r\n"
                          "  KeyPreview = True\r\n"
                          "  Visible = True\r\n"
                          "  OnActivate = FormActivate\r\n"
                          "  OnCreate = FormCreate\r\n"
                          "  OnDestroy = FormDestroy\r\n"
                          "  OnKeyUp = FormKeyDown\r\n"
                          "  OnMouseDown = FormMouseDown\r\n"
                          "  OnPaint = FormPaint\r\n"
                          "  OnShow = FormShow\r\n"
                          "end\r\n");
}

std::unique_ptr<TfmForm> TfmForm::CreateFromOwnForm()
{
    SupplyDesignerClasses();
    RegisterSkinClasses();
    std::unique_ptr<TControl> built = TextToComponent(OwnFormText());
    auto *form = qobject_cast<TfmForm *>(built.get());
    if (!form)
        throw kv::Error(QStringLiteral("The design surface class is not registered."));
    built.release();
    return std::unique_ptr<TfmForm>(form);
}

QPoint TfmForm::SnapPoint(QPoint p)
{
    return QPoint(8 * kv::roundHalfEven(p.x() / 8.0), 8 * kv::roundHalfEven(p.y() / 8.0));
}

void TfmForm::SetTool(TPaletteTool tool)
{
    Tool = tool;
    if (tool == TPaletteTool::None) {
        RubberBandShown = false;
        Drawing = false;
        m_layer->hide();
        return;
    }
    Resizer->Deselect();
    m_layer->hide();
    LayerImage = grab(rect()).toImage().convertToFormat(QImage::Format_RGB888);
    m_layer->setGeometry(rect());
    m_layer->raise();
    m_layer->show();
    m_layer->update();
}

void TfmForm::LayerMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos)
{
    Drawing = button == Qt::LeftButton;
    const QPoint s = SnapPoint(pos);
    if (!Drawing)
        return;
    BandOrigin = s;
    PressPoint = globalPos;
    RubberBand = {s.x(), s.y(), 0, 0};
    RubberBandShown = true;
    m_layer->update();
}

void TfmForm::LayerMouseMove(QPoint pos)
{
    const QPoint s = SnapPoint(pos);
    if (!Drawing)
        return;
    const auto rectOf = [](const TBounds &b) {
        return QRect(QPoint(b.left, b.top), QPoint(b.left + b.width, b.top + b.height)).normalized().adjusted(-1, -1, 1, 1);
    };
    const QRect before = rectOf(RubberBand);
    RubberBand = {BandOrigin.x(), BandOrigin.y(), s.x() - BandOrigin.x(), s.y() - BandOrigin.y()};
    m_layer->update(before.united(rectOf(RubberBand)));
}

void TfmForm::LayerMouseUp(Qt::MouseButton)
{
    if (!Drawing)
        return;
    Drawing = false;
    RubberBandShown = false;
    m_layer->hide();
    const QPoint origin = mapToGlobal(QPoint(RubberBand.left, RubberBand.top));
    // The tool ends even when the control could not be made.
    try {
        CreateControl(origin.x(), origin.y(), RubberBand.width, RubberBand.height);
    } catch (...) {
        SetTool(TPaletteTool::None);
        throw;
    }
    SetTool(TPaletteTool::None);
}

std::unique_ptr<TControl> TfmForm::makeControl(TPaletteTool tool)
{
    switch (tool) {
    case TPaletteTool::Text:
        return std::make_unique<TLabel>();
    case TPaletteTool::Container: {
        auto panel = std::make_unique<TPanel>();
        panel->setCaption(QStringLiteral(" "));
        return panel;
    }
    case TPaletteTool::Shape:
        return std::make_unique<TMyShape>();
    case TPaletteTool::Bevel:
        return std::make_unique<TMyBevel>();
    case TPaletteTool::Image: {
        auto image = std::make_unique<TImage>();
        image->getPicture()->loadFromFile(DesignerImagePath(QStringLiteral("BlankImage.bmp")));
        image->setStretch(true);
        return image;
    }
    case TPaletteTool::Memo: {
        auto memo = std::make_unique<TMyMemo>();
        memo->setReadOnly(true);
        return memo;
    }
    case TPaletteTool::TabbedPage:
        return std::make_unique<TPageControl>();
    case TPaletteTool::StandardButton:
        return std::make_unique<TBitBtn>();
    case TPaletteTool::CoolButton: {
        auto button = std::make_unique<TMyButton>();
        button->setCaption(QStringLiteral("Cool Button"));
        button->getButtonUp()->loadFromFile(DesignerImagePath(QStringLiteral("DefButtonUp.bmp")));
        button->getButtonOver()->loadFromFile(DesignerImagePath(QStringLiteral("DefButtonOver.bmp")));
        button->getButtonDown()->loadFromFile(DesignerImagePath(QStringLiteral("DefButtonDown.bmp")));
        const TPicture *up = button->getButtonUp();
        button->setBounds(button->x(), button->y(), up->width(), up->height());
        button->setShowCaption(true);
        return button;
    }
    case TPaletteTool::Thumbnails:
        return std::make_unique<TKVThumbnail2>();
    case TPaletteTool::Preview:
        return std::make_unique<TKVPreview>();
    case TPaletteTool::None:
        break;
    }
    return nullptr;
}

void TfmForm::CreateControl(int x, int y, int width, int height)
{
    try {
        const TPaletteTool tool = Tool;
        if (tool != TPaletteTool::None) {
            QString pageCaption;
            if (tool == TPaletteTool::TabbedPage)
                pageCaption = kv::ui()
                                  .inputBox(this, QStringLiteral("New Tab"), QStringLiteral("Caption"), QString())
                                  .value_or(QString());
            // The control is made complete before it joins the window: a default
            // picture that cannot be loaded leaves nothing behind.
            std::unique_ptr<TControl> control = makeControl(tool);
            std::unique_ptr<TTabSheet> page;
            if (tool == TPaletteTool::TabbedPage) {
                page = std::make_unique<TTabSheet>();
                page->setCaption(pageCaption);
            }
            TControl *container = ContainerAt(PressPoint);
            if (auto *grid = qobject_cast<TKVThumbnail2 *>(control.get()))
                grid->SetFiles(&Pictures);
            if (auto *memo = qobject_cast<TMyMemo *>(control.get()))
                memo->getLines()->setStrings({});
            int left = width < 0 ? x + width : x;
            int top = height < 0 ? y + height : y;
            const QPoint origin = container->clientWidget()->mapToGlobal(QPoint(0, 0));
            left -= origin.x();
            top -= origin.y();
            if (width != 0 && height != 0)
                control->setBounds(left, top, qAbs(width), qAbs(height));
            else
                control->setBounds(left, top, control->width(), control->height());
            if (auto *preview = qobject_cast<TKVPreview *>(control.get()))
                preview->ShowFile(Pictures.isEmpty() ? DesignerDir() + QStringLiteral("BlankImage.bmp")
                                                     : Pictures.first());
            control->setEventBinding(QStringLiteral("OnMouseDown"), QStringLiteral("BindResizer"));
            control->setTag(3);
            AssignUniqueName(control.get());

            TControl *placed = control.get();
            placed->setOwner(this);
            control.release();
            placed->setParentComponent(container);
            insertInOrder(placed);
            if (page) {
                TTabSheet *sheet = page.release();
                sheet->setOwner(this);
                sheet->setParentComponent(placed);
                WatchControl(sheet);
            }
            WatchControl(placed);
            placed->setVisibleValue(true);
            SelectControl(placed);
        }
    } catch (...) {
        if (OnToolDone)
            OnToolDone();
        throw;
    }
    if (OnToolDone)
        OnToolDone();
}

TControl *TfmForm::ContainerAt(QPoint globalPos)
{
    QWidget *w = childAt(mapFromGlobal(globalPos));
    // The window under the point: a control without a window of its own stands for
    // its container; an inner widget (a tab strip, an editor) for its control.
    TControl *window = nullptr;
    for (; w && w != this; w = w->parentWidget()) {
        auto *c = qobject_cast<TControl *>(w);
        if (c && !c->isGraphicControl()) {
            window = c;
            break;
        }
    }
    if (window && window->owner() == this
        && (qobject_cast<TPanel *>(window) || qobject_cast<TTabSheet *>(window)))
        return window;
    return this;
}

QString TfmForm::AssignUniqueName(TControl *control)
{
    QString base;
    if (qobject_cast<TShape *>(control))
        base = QStringLiteral("Shape");
    else
        base = QString::fromLatin1(control->metaObject()->className()).mid(1);
    QString name;
    for (int n = 1;; ++n) {
        name = base + QString::number(n);
        const TControl *other = findComponent(name);
        if (!other || other == control)
            break;
    }
    SetComponentName(control, name);
    return name;
}

void TfmForm::SetComponentName(TControl *control, const QString &name)
{
    const QString old = control->getName();
    control->setName(name);
    const QStringList streamed = kv::streamedPropertyNames(control->metaObject());
    if (streamed.contains(QLatin1String("Caption"))) {
        if (control->getCaption() == old)
            control->setCaption(name);
        return;
    }
    if (streamed.contains(QLatin1String("Text"))) {
        const QMetaObject *meta = control->metaObject();
        const QMetaProperty text = meta->property(meta->indexOfProperty("Text"));
        QString current = text.read(control).toString();
        if (current.endsWith(QLatin1String("\r\n")) && !current.left(current.size() - 2).contains(u'\n'))
            current.chop(2); // a memo of one line
        if (current == old)
            text.write(control, name);
    }
}

void TfmForm::SelectControl(TControl *control)
{
    Resizer->Select(control);
    if (OnSelect)
        OnSelect(control);
}

void TfmForm::DeleteControl(TControl *control)
{
    if (!control || control == this)
        return;
    QList<TControl *> doomed{control};
    for (TControl *c : components())
        if (c != control && control->isAncestorOf(c))
            doomed.append(c);
    if (TControl *selected = Resizer->Control(); selected && doomed.contains(selected))
        Resizer->Deselect();
    if (Actions)
        RemoveActionsOfControls(*Actions, doomed);
    delete control;
}

void TfmForm::DeleteSelection()
{
    TControl *control = Resizer->Control();
    if (!control)
        return;
    DeleteControl(control);
    SelectControl(this);
}

void TfmForm::insertInOrder(TControl *control)
{
    if (!control->isGraphicControl())
        return;
    if (TControl *windowed = firstWindowedSibling(control))
        control->stackUnder(windowed);
}

void TfmForm::BringSelectionToFront()
{
    TControl *control = Resizer->Control();
    if (!control)
        return;
    control->raise();
    // Above the other graphic controls, still beneath the windowed ones.
    insertInOrder(control);
    Resizer->Reselect();
}

void TfmForm::SendSelectionToBack()
{
    TControl *control = Resizer->Control();
    if (!control)
        return;
    if (control->isGraphicControl()) {
        control->lower();
        return;
    }
    // The bottom of the windowed controls, still above the graphic ones.
    if (TControl *windowed = firstWindowedSibling(control))
        control->stackUnder(windowed);
}

void TfmForm::SetShowGrid(bool show)
{
    ShowGrid = show;
    update();
}

void TfmForm::SetAlignToGrid(bool align)
{
    AlignToGrid = align;
    Resizer->SetSnap(align);
}

TControl *TfmForm::placedControlOf(QObject *watched) const
{
    for (QObject *o = watched; o && o != this; o = o->parent())
        if (auto *c = qobject_cast<TControl *>(o))
            return c->owner() == this ? c : nullptr;
    return nullptr;
}

void TfmForm::WatchControl(TControl *control)
{
    control->installEventFilter(this);
    // As in the original, a press belongs to the control under the mouse and never
    // reaches its container.
    control->setAttribute(Qt::WA_NoMousePropagation);
    // The watcher routes the control's presses; the bound name stays in the text.
    control->setEventHandler(QStringLiteral("OnMouseDown"), [](QObject *) {});
    for (QWidget *inner : control->findChildren<QWidget *>()) {
        if (inner->property(kFrameProperty).toBool() || qobject_cast<TControl *>(inner))
            continue;
        TControl *holder = nullptr;
        for (QWidget *p = inner->parentWidget(); p && !holder; p = p->parentWidget())
            holder = qobject_cast<TControl *>(p);
        if (holder == control)
            inner->installEventFilter(this);
    }
}

void TfmForm::loaded()
{
    TfmKVFormParent::loaded();
    for (TControl *c : components())
        WatchControl(c);
}

bool TfmForm::eventFilter(QObject *watched, QEvent *event)
{
    if (m_subWindowObject && watched == m_subWindowObject.data()) {
        if (event->type() != QEvent::Move && event->type() != QEvent::Close)
            return false;
        if (!m_subWindow)
            return false;
        if (event->type() == QEvent::Move && m_positionLocked
            && !(m_subWindow->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            && m_subWindow->pos() != QPoint(240, 2))
            m_subWindow->move(240, 2);
        if (event->type() == QEvent::Close) {
            // The skin model closes design windows, never the sub-window's frame.
            event->ignore();
            return true;
        }
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    TControl *control = placedControlOf(watched);
    if (!control)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    kv::guarded("design window", [&] {
        const QPoint global = me->globalPosition().toPoint();
        switch (type) {
        case QEvent::MouseButtonPress:
            if (Resizer->Owns(control))
                Resizer->ControlMouseDown(me->button(), global);
            else if (control->eventBinding(QStringLiteral("OnMouseDown"))
                         .compare(QLatin1String("BindResizer"), Qt::CaseInsensitive)
                     == 0)
                BindResizer(control, me);
            break;
        case QEvent::MouseMove:
            if (Resizer->Owns(control))
                Resizer->ControlMouseMove(global);
            break;
        default:
            if (Resizer->Owns(control))
                Resizer->ControlMouseUp(me->button());
            break;
        }
    });
    // Watched, never swallowed: tabs switch and editors take focus as usual.
    return false;
}

QString TfmForm::boundHandler(const char *event) const
{
    return eventBinding(QString::fromLatin1(event));
}

bool TfmForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        const QString name = boundHandler("OnActivate");
        if (name == QLatin1String("FormActivate"))
            kv::guarded("design window", [&] { FormActivate(this); });
    }
    return TfmKVFormParent::event(event);
}

void TfmForm::paintEvent(QPaintEvent *event)
{
    TfmKVFormParent::paintEvent(event);
    if (boundHandler("OnPaint") != QLatin1String("FormPaint"))
        return;
    QPainter p(this);
    m_painter = &p;
    kv::guarded("design window", [&] { FormPaint(this); });
    m_painter = nullptr;
}

void TfmForm::showEvent(QShowEvent *event)
{
    TfmKVFormParent::showEvent(event);
    if (boundHandler("OnShow") == QLatin1String("FormShow"))
        kv::guarded("design window", [&] { FormShow(this); });
}

void TfmForm::keyReleaseEvent(QKeyEvent *event)
{
    TfmKVFormParent::keyReleaseEvent(event);
    if (boundHandler("OnKeyUp") == QLatin1String("FormKeyDown"))
        kv::guarded("design window", [&] { FormKeyDown(this, event); });
}

void TfmForm::FormCreate(QObject *)
{
    // Pictures, the selection and the placing layer are made with the window.
}

void TfmForm::FormDestroy(QObject *)
{
    // The window's destructor frees them in their order.
}

void TfmForm::FormShow(QObject *)
{
    if (m_shown)
        return;
    m_shown = true;
    if (m_subWindow)
        m_subWindow->setGeometry(235, 2, 500, 400);
    SetShowGrid(false);
    m_positionLocked = true;
}

void TfmForm::FormActivate(QObject *)
{
    setKeyPreview(true);
}

void TfmForm::drawGrid(QPainter &painter)
{
    const int w = m_subWindow ? m_subWindow->width() : width();
    const int h = m_subWindow ? m_subWindow->height() : height();
    QPolygon dots;
    dots.reserve((w / 8 + 1) * (h / 8 + 1));
    for (int y = 0; y <= h; y += 8)
        for (int x = 0; x <= w; x += 8)
            dots.append(QPoint(x, y));
    painter.setPen(Qt::black);
    painter.drawPoints(dots);
}

void TfmForm::FormPaint(QObject *)
{
    if (!ShowGrid)
        return;
    if (m_painter)
        drawGrid(*m_painter);
    else
        update();
}

void TfmForm::FormMouseDown(QObject *, QMouseEvent *)
{
    SelectControl(this);
}

void TfmForm::FormKeyDown(QObject *, QKeyEvent *event)
{
    if (event && event->key() == Qt::Key_Delete)
        DeleteSelection();
}

void TfmForm::BindResizer(QObject *sender, QMouseEvent *event)
{
    auto *control = qobject_cast<TControl *>(sender);
    if (!control || !event)
        return;
    if (Resizer->Owns(control)) {
        Resizer->ControlMouseDown(event->button(), event->globalPosition().toPoint());
        return;
    }
    Resizer->Select(control);
    Resizer->ControlMouseDown(event->button(), event->globalPosition().toPoint());
    if (OnSelect)
        OnSelect(control);
}

void TfmForm::Delete1Click(QObject *)
{
    DeleteSelection();
}

void TfmForm::BringtoFront1Click(QObject *)
{
    BringSelectionToFront();
}

void TfmForm::SendtoBack1Click(QObject *)
{
    SendSelectionToBack();
}

int TfmForm::designLeft() const
{
    return m_subWindow ? m_subWindow->x() : x();
}

int TfmForm::designTop() const
{
    return m_subWindow ? m_subWindow->y() : y();
}

void TfmForm::requestMove(int x, int y)
{
    if (m_subWindow)
        // Once shown, every position asked for becomes (240, 2).
        m_subWindow->move(m_positionLocked ? QPoint(240, 2) : QPoint(x, y));
    else
        setBounds(x, y, width(), height());
}

void TfmForm::setDesignLeft(int v)
{
    requestMove(v, designTop());
}

void TfmForm::setDesignTop(int v)
{
    requestMove(designLeft(), v);
}

QMdiSubWindow *TfmForm::ShowInArea(QMdiArea *area, bool keepStoredSize)
{
    if (!area)
        return m_subWindow;
    if (m_subWindow) {
        // A new window that made its own text is opened as it is: its size is the
        // stored one already, and the position asked for again becomes (240, 2).
        if (keepStoredSize)
            requestMove(designLeft(), designTop());
        return m_subWindow;
    }
    const QSize stored = size();
    const QPoint storedPos = pos();
    auto *sub = new QMdiSubWindow(area);
    new TSubWindowGuard(sub, this);
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    sub->setWidget(this);
    sub->installEventFilter(this);
    m_subWindow = sub;
    m_subWindowObject = sub;
    area->addSubWindow(sub);
    setVisible(true);
    sub->show(); // the first show places it
    if (!m_shown)
        FormShow(this);
    if (keepStoredSize) {
        // The size read from the window's text comes after the first show, and so does
        // its position (which the lock turns into (240, 2)).
        sub->resize(sub->size() + (stored - size()));
        requestMove(storedPos.x(), storedPos.y());
    }
    return sub;
}

// --- free routines ------------------------------------------------------------------

void LoadProjectPictures(TfmForm *window, const QString &projectPath)
{
    if (!window)
        return;
    if (!projectPath.isEmpty()) {
        TKVCProject project;
        project.LoadFromFile(projectPath);
        window->Pictures = project.FileList.Files;
    } else {
        for (TKVPreview *preview : ownedOf<TKVPreview>(window))
            preview->ShowFile(DesignerDir() + QStringLiteral("BlankImage.bmp"));
    }
    for (TKVThumbnail2 *grid : ownedOf<TKVThumbnail2>(window))
        grid->SetFiles(&window->Pictures);
    if (!window->Pictures.isEmpty())
        for (TKVPreview *preview : ownedOf<TKVPreview>(window))
            preview->ShowFile(window->Pictures.first());
}

void SupplyDesignerClasses()
{
    SupplySkinControls();
    kv::SetSkinClass<TfmForm>();
}

TfmForm *DesignWindowOf(TLiveWindow &window)
{
    auto *built = dynamic_cast<TControlWindow *>(&window);
    return built ? qobject_cast<TfmForm *>(built->Control()) : nullptr;
}

void InstallDesignerHooks(TKVForms &forms, QMdiArea *area)
{
    SupplyDesignerClasses();
    forms.BuildWindow = DesignerWindowBuilder();
    const QPointer<QMdiArea> host(area);
    forms.OnNewWindow = [host](const QString &name) -> std::unique_ptr<TLiveWindow> {
        std::unique_ptr<TfmForm> form = TfmForm::CreateFromOwnForm();
        TfmForm::SetComponentName(form.get(), name);
        form->ShowButtons = true;
        if (host)
            form->ShowInArea(host, false);
        else
            form->FormShow(form.get());
        return std::make_unique<TControlWindow>(std::move(form));
    };
    forms.OnWindowBuilt = [host](TLiveWindow &window, TKVForm &skinWindow) {
        TfmForm *form = DesignWindowOf(window);
        if (!form)
            return;
        form->Actions = &skinWindow.Actions;
        LoadProjectPictures(form, skinWindow.ProjectFile);
        if (host)
            form->ShowInArea(host, true);
    };
    forms.OnBeforeStore = [](TLiveWindow &window) {
        TfmForm *form = DesignWindowOf(window);
        if (!form)
            return;
        form->Resizer->Deselect();
        for (TControl *c : form->components())
            if (auto *preview = qobject_cast<TKVPreview *>(c))
                preview->getPicture()->clear();
    };
    forms.OnAfterSave = [](TLiveWindow &window) {
        TfmForm *form = DesignWindowOf(window);
        if (!form)
            return;
        for (TControl *c : form->components())
            if (auto *preview = qobject_cast<TKVPreview *>(c))
                preview->Redraw();
    };
}
