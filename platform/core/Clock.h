#pragma once
// The time source of the suite. Programs use the system clock; tests install a
// FakeClock to make timing-dependent logic deterministic.
#include <QDateTime>
#include <cstdint>

namespace kv {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (like the platform's tick count).
    virtual int64_t tickMs() = 0;
    // Wall-clock time.
    virtual QDateTime now() = 0;
    // Blocks for the given time (fake clocks just advance).
    virtual void sleepMs(int64_t ms) = 0;
};

class SystemClock final : public Clock {
public:
    int64_t tickMs() override;
    QDateTime now() override;
    void sleepMs(int64_t ms) override;
};

class FakeClock final : public Clock {
public:
    int64_t tickMs() override { return m_tick; }
    QDateTime now() override { return m_now.addMSecs(m_tick); }
    void sleepMs(int64_t ms) override { m_tick += ms > 0 ? ms : 0; }
    void advance(int64_t ms) { m_tick += ms; }
    void setNow(const QDateTime &t) { m_now = t; }

private:
    int64_t m_tick = 1000;
    QDateTime m_now = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
};

// The clock in use; a SystemClock unless a test installed another.
Clock &clock();
// Installs 'c' (not owned) as the clock; nullptr restores the system clock.
void setClock(Clock *c);

} // namespace kv
