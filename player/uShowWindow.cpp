/*
 * Turns Qt's key and mouse events into calls of a derived window's Form* handlers and does the
 * geometry and drawing that a frame needs. Each input event runs inside a guarded call and is
 * dropped while inputPaused() holds. For partial updates, rippleRects yields areas in bitmap
 * coordinates, and screenBand maps such an area to the screen.
 */
#include "player/uShowWindow.h"

#include "engine/uCommonConst.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Guard.h"
#include "player/uScrInput.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

TShowWindow::TShowWindow(QWidget *parent, const QString &objectName, const QString &title, const char *guardName)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_keyPressName(QByteArray(guardName) + ".KeyPress"),
      m_mouseMoveName(QByteArray(guardName) + ".MouseMove"),
      m_mouseDownName(QByteArray(guardName) + ".MouseDown")
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Qt then erases nothing before a paint event, so painting has to cover every pixel of the
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Without tracking, Qt reports moves only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The timer fires once per start, so the derived window has to start it again for each further
    // frame.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { onFrameTimer(); });
}

QSize TShowWindow::ScreenSize() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(800, 600);
}

void TShowWindow::showOverScreen()
{
    setGeometry(QRect(QPoint(0, 0), ScreenSize()));
    showFullScreen();
    raise();
    activateWindow();
}

void TShowWindow::keyPressEvent(QKeyEvent *event)
{
    kv::guarded(m_keyPressName.constData(), [&] {
        if (inputPaused())
            return;
        // F1 doesn't end the handler: the character check below still runs for it.
        if (event->key() == Qt::Key_F1)
            FormKeyDown(helpKeyCode());
        const QChar c = KeyPressCharacter(event->key(), event->text());
        if (!c.isNull())
            FormKeyPress(c);
    });
}

void TShowWindow::mouseMoveEvent(QMouseEvent *event)
{
    kv::guarded(m_mouseMoveName.constData(), [&] {
        if (!inputPaused())
            FormMouseMove(qRound(event->position().x()), qRound(event->position().y()));
    });
}

void TShowWindow::mousePressEvent(QMouseEvent *)
{
    kv::guarded(m_mouseDownName.constData(), [&] {
        if (!inputPaused())
            FormMouseDown();
    });
}

// Overridden empty so that the release stays accepted; QWidget's own handler would ignore it and
// pass it on to a parent.
void TShowWindow::mouseReleaseEvent(QMouseEvent *) {}

QImage TShowWindow::composeOnScreen(const QImage &bitmap, const QRect &target, bool scaled) const
{
    QImage screen(ScreenSize(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    if (bitmap.isNull())
        return screen;
    QPainter p(&screen);
    if (scaled) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, bitmap);
    } else {
        p.drawImage(target.topLeft(), bitmap);
    }
    return screen;
}

QVector<QRect> TShowWindow::rippleRects(const TWaveGenerator &generator, const QRect &all)
{
    QVector<QRect> rects;
    // An area whose first row or column lies past its last adds no rectangle.
    for (size_t k = 0; k < size_t(kAreaCount); ++k)
        if (generator.FirstRow[k] <= generator.LastRow[k] && generator.FirstColumn[k] <= generator.LastColumn[k])
            rects << QRect(QPoint(generator.FirstColumn[k], generator.FirstRow[k]),
                           QPoint(generator.LastColumn[k], generator.LastRow[k]))
                         .intersected(all);
    return rects;
}

QRect TShowWindow::screenBand(const QRect &changed, const QRect &target, int bitmapHeight, bool scaled)
{
    if (!scaled)
        return changed.translated(target.topLeft()).intersected(target);
    // 'bitmapHeight' must not be 0 here. With 600 rows shown 1200 high from y = 0, k is 2, and
    // changed rows 10 to 19 give screen rows 18 to 42 at the target's full width.
    const double k = double(target.height()) / bitmapHeight;
    const int top = target.top() + int(std::floor((changed.top() - 1) * k));
    const int bottom = target.top() + int(std::ceil((changed.bottom() + 2) * k));
    return QRect(target.left(), top, target.width(), bottom - top + 1).intersected(target);
}
