#include "platform/core/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace kv {
namespace {

// Watches every event of the application for the first paint of a widget in a
// visible window, then writes its line once the event loop comes back (the
// painted window has been put on the screen by then) and goes away.
class FirstPaintReporter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (!static_cast<QWidget *>(watched)->window()->isVisible())
            return false;
        m_seen = true;
        QTimer::singleShot(0, this, [this] {
            QTextStream(stdout) << "first paint" << Qt::endl;
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        });
        return false;
    }

private:
    bool m_seen = false;
};

void installReporter()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintReporter(app));
}

} // namespace

void reportFirstPaint()
{
    if (qEnvironmentVariableIntValue("KV_REPORT_PAINT") != 1)
        return;
    // Runs as the application object is made, or at once when it exists.
    qAddPreRoutine(installReporter);
}

} // namespace kv
