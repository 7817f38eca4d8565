/*
 * Turns mouse and keyboard input into the state of a picture button and paints the look that
 * follows from it. Mouse events change m_pressed, MouseInControl and m_down and ask for a repaint;
 * paintEvent then takes the look from look() and draws its picture or a fallback. A changed
 * picture reports back through pictureChanged, which drops what was cached for it and, for the up
 * picture, fits the size. While the control is loading, fitting is skipped and a Down value is
 * stored until loaded() applies it.
 */
#include "saver/uMyButton.h"

#include "saver/uButtonPicture.h"

#include <qdrawutil.h>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

namespace {

// Positions in m_pictures, m_pictureTransparent and m_keyed. The getters in the header use the
// same numbers as literals, so both have to change together.
constexpr int kUp = 0;
constexpr int kDown = 1;
constexpr int kOver = 2;
constexpr int kDisable = 3;

constexpr int kFirstRepeatMs = 500;
constexpr int kRepeatMs = 50;

} // namespace

TMyButton::TMyButton(QWidget *parent) : TControl(parent)
{
    for (int i = 0; i < 4; ++i) {
        // Each picture is a child of the button and lives as long as it does; the setters replace
        // its data, never the object, so this connection stays valid.
        m_pictures[i] = new TPicture(this);
        connect(m_pictures[i], &TPicture::changed, this, [this, i] { pictureChanged(i); });
    }
    resize(75, 25);
}

TMyButton::~TMyButton() = default;

void TMyButton::pictureChanged(int index)
{
    // A new graphic starts opaque until its look is drawn.
    m_pictureTransparent[index] = false;
    // The cut-out copy was made from the old graphic; a null image makes drawPicture build a new
    // one when needed.
    m_keyed[index] = QImage();
    if (index == kUp)
        doAutoSize();
    update();
}

void TMyButton::setButtonUp(const TPicture *picture)
{
    m_pictures[kUp]->setData(picture ? picture->getData() : QByteArray());
}

void TMyButton::setButtonDown(const TPicture *picture)
{
    m_pictures[kDown]->setData(picture ? picture->getData() : QByteArray());
}

void TMyButton::setButtonOver(const TPicture *picture)
{
    m_pictures[kOver]->setData(picture ? picture->getData() : QByteArray());
}

void TMyButton::setButtonDisable(const TPicture *picture)
{
    m_pictures[kDisable]->setData(picture ? picture->getData() : QByteArray());
}

void TMyButton::setAutoSize(bool v)
{
    m_autoSize = v;
    doAutoSize();
    update();
}

void TMyButton::setDown(bool v)
{
    if (isLoading()) {
        m_downRead = v;
        m_downPending = true;
        return;
    }
    if (!m_allowDown)
        return;
    m_down = v;
    update();
}

void TMyButton::setAllowDown(bool v)
{
    m_allowDown = v;
    if (!v && m_down) {
        // Cleared directly, because m_allowDown is already false and setDown would ignore the
        // call.
        m_down = false;
        update();
    }
}

void TMyButton::setShowCaption(bool v)
{
    m_showCaption = v;
    update();
}

void TMyButton::setTransparent(bool v)
{
    m_transparent = v;
    // A picture takes over the new setting only when drawLook draws it, and repaint() asks for
    // that at once instead of queueing it.
    repaint();
}

void TMyButton::loaded()
{
    if (m_downPending) {
        // setDown applies the value only when isLoading() is false; otherwise it would just store
        // it again.
        m_downPending = false;
        setDown(m_downRead);
    }
    TControl::loaded();
}

void TMyButton::doAutoSize()
{
    // Calls the base class directly, since the size is already that of the up picture.
    if (m_autoSize && !isLoading() && !m_pictures[kUp]->isEmpty())
        TControl::setBounds(x(), y(), m_pictures[kUp]->width(), m_pictures[kUp]->height());
}

void TMyButton::setBounds(int left, int top, int width, int height)
{
    // The position is taken as given but the size is replaced: with a 40 x 20 up picture, a
    // request for 100 x 30 still gives 40 x 20.
    if (m_autoSize && !isLoading() && !m_pictures[kUp]->isEmpty()) {
        width = m_pictures[kUp]->width();
        height = m_pictures[kUp]->height();
    }
    TControl::setBounds(left, top, width, height);
}

TMyButton::Look TMyButton::look() const
{
    if (!isEnabled())
        return Look::Disabled;
    // A latched button looks down wherever the mouse is. A merely pressed one goes back to the up
    // look while the mouse is dragged off it.
    if (m_down || (MouseInControl && m_pressed))
        return Look::Down;
    if (MouseInControl)
        return Look::Over;
    return Look::Up;
}

// --- painting

void TMyButton::drawPicture(QPainter &p, int index)
{
    const TPicture *picture = m_pictures[index];
    if (m_pictureTransparent[index] && picture->graphicClass() == QLatin1String("TBitmap")) {
        // The cut-out copy is made at the first transparent paint and reused until the picture
        // changes.
        if (m_keyed[index].isNull())
            m_keyed[index] = KeyedBitmap(picture->image());
        p.drawImage(0, 0, m_keyed[index]);
        return;
    }
    p.drawImage(0, 0, picture->image());
}

void TMyButton::drawLook(QPainter &p, int index)
{
    m_pictureTransparent[index] = m_transparent;
    drawPicture(p, index);
}

void TMyButton::drawButtonFrame(QPainter &p)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect();
    option.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
}

void TMyButton::drawSunkenEdge(QPainter &p)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Light, Vcl::toQColor(Vcl::TColor::clBtnHighlight));
    pal.setColor(QPalette::Dark, Vcl::toQColor(Vcl::TColor::clBtnShadow));
    // No fill brush is passed, so the container stays visible inside the edge.
    qDrawShadePanel(&p, rect(), pal, true, 1, nullptr);
}

void TMyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const auto has = [this](int index) { return !m_pictures[index]->isEmpty(); };
    switch (look()) {
    case Look::Disabled:
        if (has(kDisable))
            drawLook(p, kDisable);
        else
            drawButtonFrame(p);
        return; // no caption
    case Look::Up:
        if (has(kUp))
            drawLook(p, kUp);
        else
            drawButtonFrame(p);
        break;
    case Look::Down:
        // The fallback uses drawPicture rather than drawLook, which leaves the up picture's stored
        // transparency untouched.
        if (has(kDown))
            drawLook(p, kDown);
        else if (has(kUp))
            drawPicture(p, kUp);
        else
            drawSunkenEdge(p);
        break;
    case Look::Over:
        if (has(kOver))
            drawLook(p, kOver);
        else if (has(kUp))
            drawPicture(p, kUp);
        else
            drawButtonFrame(p);
        break;
    }
    if (m_showCaption) {
        // The caption as it stands, '&' included, centred by its extent.
        p.setFont(font());
        p.setPen(Vcl::toQColor(getFont()->getColor()));
        const QFontMetrics fm(font());
        const QString text = getCaption();
        // A text 41 wide on a button 75 wide starts at 17. A text wider than the button gives a
        // negative start and overhangs on both sides.
        const int x = (width() - fm.horizontalAdvance(text)) / 2;
        const int y = (height() - fm.height()) / 2;
        // drawText takes the baseline, so the ascent is added to the top of the text.
        p.drawText(x, y + fm.ascent(), text);
    }
}

// --- mouse, timer and accelerator

void TMyButton::press(QMouseEvent *event)
{
    // A press shows that the mouse is over the button, even if no enter event came before it.
    MouseInControl = true;
    if (event->button() == Qt::LeftButton && !m_pressed) {
        if (!m_timer) {
            m_timer = new QTimer(this);
            connect(m_timer, &QTimer::timeout, this, &TMyButton::RepeatTimerTick);
        }
        // The last hold may have left the short repeat interval on the timer, so each press sets
        // the long first delay again.
        m_timer->setInterval(kFirstRepeatMs);
        m_timer->start();
        // Fired before m_pressed is set, so a handler still sees pressed() as false.
        fireEvent(QStringLiteral("OnMousePressed"));
        m_pressed = true;
        update();
    }
}

void TMyButton::mousePressEvent(QMouseEvent *event)
{
    press(event);
    TControl::mousePressEvent(event);
}

void TMyButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press as well.
    press(event);
    TControl::mouseDoubleClickEvent(event);
}

void TMyButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        if (m_timer)
            m_timer->stop();
        // Down flips before the base class handles the release, so whatever that triggers sees the
        // new state.
        if (m_allowDown)
            m_down = !m_down;
        m_pressed = false;
        update();
    }
    TControl::mouseReleaseEvent(event);
}

void TMyButton::mouseMoveEvent(QMouseEvent *event)
{
    // While the button holds the mouse, crossing its edge counts as leaving and
    // coming back.
    if (m_pressed) {
        // Both calls return early when nothing has changed, so making one on every move does not
        // restart the timer.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside)
            mouseEntered();
        else
            mouseLeft();
    }
    TControl::mouseMoveEvent(event);
    fireEvent(QStringLiteral("OnMouseMove"), event);
}

void TMyButton::enterEvent(QEnterEvent *event)
{
    TControl::enterEvent(event);
    mouseEntered();
}

void TMyButton::leaveEvent(QEvent *event)
{
    TControl::leaveEvent(event);
    mouseLeft();
}

void TMyButton::mouseEntered()
{
    if (MouseInControl)
        return;
    // Coming back before the first repeat waits 500 ms again; after it, 50 ms.
    if (m_pressed && m_timer)
        m_timer->start(); // at the interval it had
    MouseInControl = true;
    update();
}

void TMyButton::mouseLeft()
{
    if (!MouseInControl)
        return;
    // m_pressed stays set, which lets mouseEntered resume the repeats if the mouse returns while
    // still held.
    if (m_timer)
        m_timer->stop();
    MouseInControl = false;
    update();
}

void TMyButton::RepeatTimerTick()
{
    // The first tick switches from the long delay to the short one: repeats come 500, 550 and 600
    // ms after the press.
    if (m_timer)
        m_timer->setInterval(kRepeatMs);
    fireEvent(QStringLiteral("OnMousePressed"), nullptr, m_timer);
}

void TMyButton::Click()
{
    emit clicked();
    fireEvent(QStringLiteral("OnClick"));
}

bool TMyButton::DialogChar(QChar ch)
{
    // False tells the caller that the character was not used here; a matching one is also refused
    // while the button is disabled or hidden.
    if (!IsCaptionAccel(getCaption(), ch))
        return false;
    if (!isEnabled() || !getVisible() || !parentWidget() || !parentWidget()->isVisible())
        return false;
    Click();
    return true;
}

void TMyButton::captionChanged()
{
    // "&Save" gives Alt+S; changing the caption to "Save" deletes the shortcut.
    const QChar accel = CaptionAccelChar(getCaption());
    if (accel.isNull()) {
        delete m_shortcut;
        m_shortcut = nullptr;
    } else {
        if (!m_shortcut) {
            m_shortcut = new QShortcut(this);
            m_shortcut->setContext(Qt::WindowShortcut);
            connect(m_shortcut, &QShortcut::activated, this, [this] {
                // Read from the caption at the moment of the key press, so the one connection
                // serves later captions too.
                const QChar c = CaptionAccelChar(getCaption());
                if (!c.isNull())
                    DialogChar(c);
            });
        }
        m_shortcut->setKey(QKeySequence(QStringLiteral("Alt+") + accel.toUpper()));
    }
    update();
}
