#pragma once
// Small projects and mouse helpers for the studio's tests.
#include "engine/uCommonConst.h"
#include "engine/uKVProject.h"
#include "platform/core/UiSeam.h"
#include "studio/FWorkSheet.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <set>

namespace kvtest {

// A picture of distinct grey-blue shades (never touching the mask colours' bits in a
// way the tests depend on) and an all-black mask.
inline void fillPlainProject(TProject &p, int w, int h)
{
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Picture.setPixel(x, y, qRgb((x * 7) % 200, (y * 5) % 200, 90));
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(Qt::black);
    p.Title = QStringLiteral("Plain");
    p.Loaded = true;
}

inline uint32_t rgbAt(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFFu;
}

// The distinct low-24-bit values of an image.
inline std::set<uint32_t> valuesOf(const QImage &img)
{
    std::set<uint32_t> out;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            out.insert(line[x] & 0xFFFFFFu);
    }
    return out;
}

// The texts of the messages and questions 'ui' has shown since the last call, in order.
inline QStringList takeMessages(kv::ScriptedUi &ui)
{
    QStringList out;
    for (const auto &s : ui.shown)
        out << s.text;
    ui.shown.clear();
    return out;
}

// Mouse events sent straight to a widget, with the button state a real mouse has.
struct Mouse {
    QWidget *target;
    Qt::MouseButtons held;
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
    {
        QMouseEvent e(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held, mods);
        QApplication::sendEvent(target, &e);
    }
    void press(QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        held |= b;
        send(QEvent::MouseButtonPress, pos, b, mods);
    }
    void move(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseMove, pos, Qt::NoButton, mods);
    }
    void release(QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        held &= ~Qt::MouseButtons(b);
        send(QEvent::MouseButtonRelease, pos, b, Qt::NoModifier);
    }
    void stroke(const std::vector<QPoint> &path, Qt::MouseButton b = Qt::LeftButton,
                Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(path.front(), b, mods);
        for (size_t i = 1; i < path.size(); ++i)
            move(path[i], mods);
        release(path.back(), b);
    }
};

// Runs 'act' once on the first modal dialog of type T that a command opens (the
// command's own exec() keeps the event loop going while the dialog is up). Made
// before the command runs; 'seen' tells whether the dialog came.
template <typename T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T &)> act) : m_act(std::move(act))
    {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
                m_poll.stop();
                seen = true;
                m_act(*dlg);
            }
        });
        m_poll.start();
    }
    bool seen = false;

private:
    std::function<void(T &)> m_act;
    QTimer m_poll;
};

} // namespace kvtest
