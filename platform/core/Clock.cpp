/*
 * Reads monotonic and wall time from Qt and hands out one process-wide clock, which setClock swaps
 * through a plain global pointer.
 */
#include "platform/core/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace kv {
namespace {

Clock *g_clock = nullptr;

} // namespace

int64_t SystemClock::tickMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The first call starts the timer and yields about 1000, not 0.
    return timer.elapsed() + 1000;
}

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleepMs(int64_t ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

Clock &clock()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void setClock(Clock *c)
{
    g_clock = c;
}

} // namespace kv
