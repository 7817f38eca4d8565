/*
 * Gives controls their shared behaviour: names and ownership, bounds and alignment, font and
 * colour taken from the container, and event routing. Setters that affect the display store the
 * value and then call a virtual hook such as captionChanged, colorChanged or sizeChanged, through
 * which derived controls react. A change of bounds travels down through sizeChanged to the
 * control's own children and up through realignParent to its container. m_loading holds layout
 * back while a text is read, m_aligning stops a layout from starting itself again, and
 * m_settingFont tells a font taken from the container from one set directly.
 */
#include "platform/vcl/VclComponent.h"

#include "platform/core/Error.h"
#include "platform/core/Guard.h"

#include <QMetaClassInfo>
#include <QMouseEvent>

#include <algorithm>

namespace kv {

// Qt looks for the class info from the most derived class upwards, so a class with its own
// "Streamed" list replaces its base's list and has to repeat the inherited names it still wants.
// Names are split at commas without trimming.
QStringList streamedPropertyNames(const QMetaObject *meta)
{
    const int i = meta->indexOfClassInfo("Streamed");
    if (i < 0)
        return {};
    return QString::fromLatin1(meta->classInfo(i).value()).split(u',', Qt::SkipEmptyParts);
}

} // namespace kv

namespace {

// Several cursors share the nearest Qt shape, and values without a case become the arrow.
// setCursorValue handles crDefault itself by unsetting the cursor.
Qt::CursorShape cursorShape(Vcl::TCursor c)
{
    using C = Vcl::TCursor;
    switch (c) {
    case C::crNone:
        return Qt::BlankCursor;
    case C::crCross:
        return Qt::CrossCursor;
    case C::crIBeam:
        return Qt::IBeamCursor;
    case C::crSizeNESW:
        return Qt::SizeBDiagCursor;
    case C::crSizeNS:
        return Qt::SizeVerCursor;
    case C::crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case C::crSizeWE:
        return Qt::SizeHorCursor;
    case C::crUpArrow:
        return Qt::UpArrowCursor;
    case C::crHourGlass:
    case C::crSQLWait:
        return Qt::WaitCursor;
    case C::crDrag:
    case C::crMultiDrag:
        return Qt::DragCopyCursor;
    case C::crNoDrop:
    case C::crNo:
        return Qt::ForbiddenCursor;
    case C::crHSplit:
        return Qt::SplitHCursor;
    case C::crVSplit:
        return Qt::SplitVCursor;
    case C::crAppStart:
        return Qt::BusyCursor;
    case C::crHelp:
        return Qt::WhatsThisCursor;
    case C::crHandPoint:
        return Qt::PointingHandCursor;
    case C::crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// "OnClick" passes; "Only" fails on its lower-case third letter, and a dotted name such as "OnX.Y"
// fails on the dot. The size test comes first because at(2) needs three characters.
bool isEventName(const QString &name)
{
    return name.size() > 2 && name.startsWith(QLatin1String("On")) && name.at(2).isUpper()
           && !name.contains(u'.');
}

} // namespace

TControl::TControl(QWidget *parent) : QWidget(parent), m_font(new TFont(this))
{
    // A font change that does not come from propagateParentFont was made on this control itself,
    // so it stops following its container's font.
    connect(m_font, &TFont::changed, this, [this] {
        if (!m_settingFont)
            m_parentFont = false;
        fontChanged();
    });
}

TControl::~TControl()
{
    if (m_owner)
        m_owner->m_components.removeOne(this);
    m_owner = nullptr;
    // Owned components that are not inside this widget are freed here; those inside
    // it go with the widget.
    QList<QPointer<TControl>> owned;
    // The owner link is cleared first, so that a component deleted below does not reach back into
    // this list. The QPointers turn null when deleting one component takes others along as its Qt
    // children.
    for (TControl *c : std::as_const(m_components)) {
        c->m_owner = nullptr;
        owned.append(c);
    }
    m_components.clear();
    for (const QPointer<TControl> &c : owned)
        if (c && !isAncestorOf(c))
            delete c.data();
}

// Unnamed components are not compared, so one owner can hold several of them. Skipping this
// control lets it keep its name or change only the letter case.
void TControl::ownerNameCheck(TControl *owner, const QString &name) const
{
    if (!owner || name.isEmpty())
        return;
    for (TControl *c : std::as_const(owner->m_components))
        if (c != this && c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            throw kv::Error(QStringLiteral("A component named %1 already exists").arg(name));
}

bool TControl::IsIdentifier(const QString &name)
{
    if (name.isEmpty() || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        // Plain ranges are compared because QChar's own letter and digit tests also accept
        // characters beyond ASCII.
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    });
}

void TControl::setName(const QString &name)
{
    if (!name.isEmpty() && !IsIdentifier(name))
        throw kv::Error(QStringLiteral("'%1' is not a valid component name").arg(name));
    // Both checks run before the name is stored, so a throw leaves the old name in place. An empty
    // name is accepted.
    ownerNameCheck(m_owner, name);
    setObjectName(name);
}

void TControl::setOwner(TControl *owner)
{
    if (owner == m_owner)
        return;
    // Checked before leaving the old owner: when the new one already has the name, the throw
    // leaves both component lists unchanged.
    ownerNameCheck(owner, objectName());
    if (m_owner)
        m_owner->m_components.removeOne(this);
    m_owner = owner;
    if (m_owner)
        m_owner->m_components.append(this);
}

TControl *TControl::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (TControl *c : m_components)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Relies on the owner chain having no cycle; a control without an owner is its own root.
TControl *TControl::root()
{
    TControl *r = this;
    while (r->m_owner)
        r = r->m_owner;
    return r;
}

// Steps over plain Qt widgets in between, which occur when a container's clientWidget() is not the
// container itself.
TControl *TControl::parentControl() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *c = qobject_cast<TControl *>(w))
            return c;
    return nullptr;
}

void TControl::setParentComponent(TControl *parent)
{
    setParent(parent ? parent->clientWidget() : nullptr);
    parentChanged();
}

void TControl::parentChanged()
{
    // Qt hides a widget when its parent changes, so the stored visibility is applied again.
    // Without a parent it is left alone, since showing it would open it as a separate window.
    if (parentWidget())
        QWidget::setVisible(m_visible);
    propagateParentFont();
    realignParent();
}

QList<TControl *> TControl::streamedChildren() const
{
    QList<TControl *> result;
    QWidget *client = const_cast<TControl *>(this)->clientWidget();
    // The order is that of Qt's child list, which raise() and lower() change.
    for (QObject *o : client->children())
        if (auto *c = qobject_cast<TControl *>(o))
            result.append(c);
    return result;
}

// Takes 64-bit values so that callers can pass sums and differences that would overflow an int. A
// negative width or height becomes 0, while a negative position is kept within the limit.
QRect TControl::boundedRect(qint64 left, qint64 top, qint64 width, qint64 height)
{
    constexpr qint64 m = kMaxExtent;
    return QRect(int(std::clamp(left, -m, m)), int(std::clamp(top, -m, m)), int(std::clamp<qint64>(width, 0, m)),
                 int(std::clamp<qint64>(height, 0, m)));
}

void TControl::setBounds(int left, int top, int w, int h)
{
    const QRect r = boundedRect(left, top, w, h);
    if (r == geometry())
        return;
    // Has to be worked out before setGeometry, after which the old size is gone.
    const bool resized = r.size() != size();
    setGeometry(r);
    if (resized)
        sizeChanged();
    // An aligned control that was moved or resized is put back in its place by the container, and
    // its siblings get the room that is left.
    realignParent();
}

void TControl::setCursorValue(Vcl::TCursor v)
{
    m_cursor = v;
    if (v == Vcl::TCursor::crDefault)
        unsetCursor();
    else
        setCursor(cursorShape(v));
}

void TControl::setHint(const QString &v)
{
    // The text is kept even while it is not shown, so that setShowHint can bring it back.
    m_hint = v;
    setToolTip(m_showHint ? v : QString());
}

void TControl::setShowHint(bool v)
{
    m_showHint = v;
    setToolTip(m_showHint ? m_hint : QString());
}

void TControl::setAlign(Vcl::TAlign v)
{
    if (v == m_align)
        return;
    m_align = v;
    realignParent();
}

void TControl::setCaption(const QString &v)
{
    if (v == m_caption)
        return;
    m_caption = v;
    // The hook runs before the sizing, so a derived control can hand the new text on before it is
    // measured.
    captionChanged();
    doAutoSize();
}

void TControl::setColor(Vcl::TColor v)
{
    // Cleared before the comparison: setting the colour the control already has still detaches it
    // from its container's colour.
    m_parentColor = false;
    if (v == m_color)
        return;
    m_color = v;
    colorChanged();
    for (QObject *o : clientWidget()->children())
        if (auto *c = qobject_cast<TControl *>(o); c && c->m_parentColor) {
            // Written directly because setColor would clear the child's m_parentColor and end its
            // following.
            c->m_color = v;
            c->colorChanged();
        }
}

void TControl::setParentFont(bool v)
{
    m_parentFont = v;
    propagateParentFont();
}

void TControl::setParentColor(bool v)
{
    m_parentColor = v;
    propagateParentFont();
}

// Serves both the font and the colour, which is why setParentColor calls it too. Values that
// already match are skipped, which avoids needless change notices and repaints. With both flags
// off, or without a container, nothing changes.
void TControl::propagateParentFont()
{
    TControl *p = parentControl();
    if (!p)
        return;
    if (m_parentFont && !m_font->sameAs(*p->m_font)) {
        // While this flag is set, the handler connected in the constructor leaves m_parentFont on;
        // without it, the first font taken over would end the following.
        m_settingFont = true;
        m_font->assign(*p->m_font);
        m_settingFont = false;
    }
    if (m_parentColor && m_color != p->m_color) {
        m_color = p->m_color;
        colorChanged();
    }
}

void TControl::fontChanged()
{
    setFont(m_font->toQFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Vcl::toQColor(m_font->getColor()));
    pal.setColor(QPalette::Text, Vcl::toQColor(m_font->getColor()));
    pal.setColor(QPalette::ButtonText, Vcl::toQColor(m_font->getColor()));
    setPalette(pal);
    // Children that take the container's font follow it.
    for (QObject *o : clientWidget()->children())
        if (auto *c = qobject_cast<TControl *>(o); c && c->m_parentFont)
            c->propagateParentFont();
    // The size of a text depends on its font, so controls that size themselves measure again.
    doAutoSize();
    update();
}

void TControl::setEnabledValue(bool v)
{
    setEnabled(v);
}

void TControl::setVisibleValue(bool v)
{
    // The wish is stored even without a parent and applied by parentChanged once there is one.
    // getVisible returns it, whether or not the container is on screen.
    m_visible = v;
    if (parentWidget())
        QWidget::setVisible(v);
}

// The loading flag must be off by now, because alignControls returns at once while it is set.
void TControl::loaded()
{
    doAutoSize();
    alignControls();
}

bool TControl::isPropertyStored(const QString &flatName) const
{
    // Font parts arrive as flat names such as "Font.Size". A control without a container has
    // nowhere to take its font from, so its font is written even with m_parentFont set.
    if (flatName.startsWith(QLatin1String("Font.")))
        return !m_parentFont || !parentControl();
    if (flatName == QLatin1String("Color") && m_parentColor && parentControl())
        return false;
    return true;
}

// Keeps one line per name. When OnClick is read as the third and again as the seventh line, the
// later value replaces the earlier one and readIndex becomes 6, while m_readNames lists the name
// twice.
void TControl::keepLine(const kv::form::FormProperty &property)
{
    for (KeptLine &k : m_kept) {
        if (k.property.name.compare(property.name, Qt::CaseInsensitive) == 0) {
            k.property = property;
            k.readIndex = int(m_readNames.size());
            m_readNames.append(property.name);
            return;
        }
    }
    m_kept.append({property, int(m_readNames.size())});
    m_readNames.append(property.name);
}

// Only an identifier counts as a binding; a kept line of that name with another kind of value
// gives an empty result.
QString TControl::eventBinding(const QString &event) const
{
    for (const KeptLine &k : m_kept)
        if (k.property.name.compare(event, Qt::CaseInsensitive) == 0
            && k.property.value.kind == kv::form::FormValue::Kind::Ident)
            return k.property.value.text;
    return {};
}

void TControl::setEventBinding(const QString &event, const QString &handler)
{
    if (!isEventName(event))
        throw kv::Error(QStringLiteral("'%1' is not an event name").arg(event));
    if (handler.isEmpty()) {
        for (qsizetype i = 0; i < m_kept.size(); ++i)
            if (m_kept[i].property.name.compare(event, Qt::CaseInsensitive) == 0) {
                // Returning at once is enough, since keepLine and this method keep at most one
                // line per name.
                m_kept.removeAt(i);
                return;
            }
        return;
    }
    for (KeptLine &k : m_kept)
        if (k.property.name.compare(event, Qt::CaseInsensitive) == 0) {
            // Only the value changes; the line keeps its readIndex and with it its place among the
            // lines read.
            k.property.value = kv::form::FormValue::makeIdent(handler);
            return;
        }
    m_kept.append({{event, kv::form::FormValue::makeIdent(handler)}, -1});
}

void TControl::setEventHandler(const QString &event, std::function<void(QObject *)> handler)
{
    // Keys are lower case so that fireEvent finds them whatever the spelling. An empty function
    // removes the entry, after which a bound name takes effect again.
    if (handler)
        m_handlers.insert(event.toLower(), std::move(handler));
    else
        m_handlers.remove(event.toLower());
}

void TControl::fireEvent(const QString &event, QMouseEvent *mouse, QObject *sender)
{
    if (!sender)
        sender = this;
    kv::guarded("control event", [&] {
        if (auto it = m_handlers.constFind(event.toLower()); it != m_handlers.constEnd()) {
            const auto handler = it.value(); // the handler may replace itself
            handler(sender);
            return;
        }
        const QString name = eventBinding(event);
        if (name.isEmpty())
            return;
        // Bound names are methods of the window, not of the control that raises the event.
        TControl *r = root();
        const QMetaObject *meta = r->metaObject();
        if (mouse) {
            const QByteArray withMouse =
                QMetaObject::normalizedSignature((name + QStringLiteral("(QObject*,QMouseEvent*)")).toLatin1());
            // Looked up first because invokeMethod can only warn and fail on a missing signature,
            // while here the shorter forms still have to be tried. The method must be known to
            // Qt's meta-object system, as a slot or invokable.
            if (meta->indexOfMethod(withMouse) >= 0) {
                QMetaObject::invokeMethod(r, name.toLatin1().constData(), Qt::DirectConnection,
                                          Q_ARG(QObject *, sender), Q_ARG(QMouseEvent *, mouse));
                return;
            }
        }
        const QByteArray withSender = QMetaObject::normalizedSignature((name + QStringLiteral("(QObject*)")).toLatin1());
        if (meta->indexOfMethod(withSender) >= 0) {
            QMetaObject::invokeMethod(r, name.toLatin1().constData(), Qt::DirectConnection,
                                      Q_ARG(QObject *, sender));
            return;
        }
        const QByteArray plain = QMetaObject::normalizedSignature((name + QStringLiteral("()")).toLatin1());
        if (meta->indexOfMethod(plain) >= 0)
            QMetaObject::invokeMethod(r, name.toLatin1().constData(), Qt::DirectConnection);
    });
}

// Does not go through setBounds, whose realignParent would ask the container for a new layout in
// the middle of the current one.
void TControl::placeControl(TControl *control, const QRect &bounds)
{
    if (bounds == control->geometry())
        return;
    const bool resized = bounds.size() != control->size();
    control->setGeometry(bounds);
    if (resized)
        control->sizeChanged();
}

QRect TControl::alignRect()
{
    return clientWidget()->rect();
}

void TControl::realignParent()
{
    if (m_align == Vcl::TAlign::alNone || m_loading)
        return;
    if (TControl *p = parentControl())
        p->alignControls();
}

void TControl::alignControls()
{
    if (m_aligning || m_loading)
        return;
    // Placing a child can make it resize itself and call back through realignParent; the flag ends
    // that loop.
    m_aligning = true;
    // The free area as edges (right and bottom exclusive), in 64 bits: any number of
    // aligned controls of any size can be stacked without overflow.
    const QRect area = alignRect();
    qint64 left = area.left();
    qint64 top = area.top();
    qint64 right = left + qMax(0, area.width());
    qint64 bottom = top + qMax(0, area.height());
    QList<TControl *> kids;
    for (QObject *o : clientWidget()->children())
        if (auto *c = qobject_cast<TControl *>(o); c && c->m_align != Vcl::TAlign::alNone
                                                   && c->m_align != Vcl::TAlign::alCustom && c->m_visible)
            kids.append(c);
    using A = Vcl::TAlign;
    auto byPosition = [&](A align, auto key) {
        QList<TControl *> list;
        for (TControl *c : kids)
            if (c->m_align == align)
                list.append(c);
        // A stable sort keeps controls at the same position in child order, so repeated layouts do
        // not swap them.
        std::stable_sort(list.begin(), list.end(), [&](TControl *a, TControl *b) { return key(a) < key(b); });
        return list;
    };
    const auto freeWidth = [&] { return qMax<qint64>(0, right - left); };
    const auto freeHeight = [&] { return qMax<qint64>(0, bottom - top); };
    // Top and bottom take the full width first, left and right share the height between them, and
    // alClient gets the rest. In a 200 by 100 area with a top of 20, a bottom of 10 and a left of
    // 50, the client control gets x 50, y 20, width 150, height 70.
    for (TControl *c : byPosition(A::alTop, [](TControl *c) { return c->y(); })) {
        placeControl(c, boundedRect(left, top, right - left, c->height()));
        top += c->height();
    }
    // Negating the lower edge sorts the lowest control first, so it keeps the outermost place;
    // alRight does the same with the right edge.
    for (TControl *c : byPosition(A::alBottom, [](TControl *c) { return -(qint64(c->y()) + c->height()); })) {
        placeControl(c, boundedRect(left, bottom - c->height(), right - left, c->height()));
        bottom -= c->height();
    }
    for (TControl *c : byPosition(A::alLeft, [](TControl *c) { return c->x(); })) {
        placeControl(c, boundedRect(left, top, c->width(), freeHeight()));
        left += c->width();
    }
    for (TControl *c : byPosition(A::alRight, [](TControl *c) { return -(qint64(c->x()) + c->width()); })) {
        placeControl(c, boundedRect(right - c->width(), top, c->width(), freeHeight()));
        right -= c->width();
    }
    // The free area is not reduced here, so several alClient controls all get the same rectangle.
    for (TControl *c : byPosition(A::alClient, [](TControl *c) { return c->x(); }))
        placeControl(c, boundedRect(left, top, freeWidth(), freeHeight()));
    m_aligning = false;
}

void TControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    alignControls();
}

void TControl::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit mousePressed(this, event);
    fireEvent(QStringLiteral("OnMouseDown"), event);
}

void TControl::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // An OnMouseUp handler may delete this control; the pointer then turns null and the click is
    // not reported.
    const QPointer<TControl> alive(this);
    emit mouseReleased(this, event);
    fireEvent(QStringLiteral("OnMouseUp"), event);
    if (!alive)
        return;
    // As usual for buttons, releasing outside the control cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        fireEvent(QStringLiteral("OnClick"));
    }
}

void TControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    fireEvent(QStringLiteral("OnDblClick"));
}
