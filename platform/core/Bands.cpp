#include "platform/core/Bands.h"

#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <latch>
#include <thread>

namespace kv {
namespace {

// Created once, never destroyed (its idle threads expire on their own).
QThreadPool &bandPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

} // namespace

void makeBandPool()
{
    bandPool();
}

int bandThreads()
{
    // Asked once: the processor count is read from a system file every time.
    static const int most = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    return most;
}

void forBands(int count, int bands, const std::function<void(int from, int to)> &fn)
{
    if (count <= 0)
        return;
    bands = std::clamp(bands, 1, count);
    if (bands == 1) {
        fn(0, count);
        return;
    }
    const auto edge = [&](int b) { return static_cast<int>(static_cast<int64_t>(count) * b / bands); };
    std::latch done(bands - 1);
    for (int b = 1; b < bands; ++b) {
        const int from = edge(b), to = edge(b + 1);
        bandPool().start([&fn, &done, from, to] {
            fn(from, to);
            done.count_down();
        });
    }
    fn(0, edge(1));
    done.wait();
}

void alongside(const std::function<void()> &here, const std::function<void()> &there)
{
    forBands(2, 2, [&](int from, int) { from == 0 ? here() : there(); });
}

} // namespace kv
