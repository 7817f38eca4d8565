#include "engine/uProjectPreload.h"

#include "platform/core/Bands.h"

#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

void TProjectPreload::ClaimMainThread()
{
    // Qt takes the first thread that uses its objects for the main thread, and
    // keeps a thread pool (Qt's shared one, which image scaling uses, and ours of
    // the bands) in the thread that first asks for it. A preload may start before
    // the application object exists: the caller's thread makes itself known first
    // and takes the pools, so that none belongs to the reading thread, which ends
    // soon (a pool left to it held up the main thread's start now and then).
    QThread::currentThread();
    QThreadPool::globalInstance();
    kv::makeBandPool();
}

namespace {

// Starts the shared pool's threads: one task a thread, each held until all have
// begun (so that none is taken twice), but never for more than a moment, so that
// a pool busy with other work is not held up.
void startSharedPoolThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    struct Start {
        std::mutex lock;
        std::condition_variable all;
        int waiting;
    };
    const auto start = std::make_shared<Start>();
    start->waiting = pool->maxThreadCount();
    for (int i = start->waiting; i > 0; --i)
        pool->start([start] {
            std::unique_lock<std::mutex> hold(start->lock);
            if (--start->waiting == 0)
                start->all.notify_all();
            else
                start->all.wait_for(hold, std::chrono::milliseconds(20), [&] { return start->waiting <= 0; });
        });
}

} // namespace

TProjectPreload::TProjectPreload(const QString &path, std::function<QImage(const TProject &)> derive,
                                 bool warmSharedPool)
    : m_path(path), m_derive(std::move(derive)), m_warm(warmSharedPool)
{
    ClaimMainThread();
    m_thread = std::thread([this] {
        // Starting the pool's threads takes a while: a thread of its own does it
        // while this one reads.
        if (m_warm)
            m_warmer = std::thread(startSharedPoolThreads);
        m_outcome = m_project.TryLoadFromFile(m_path);
        if (!m_outcome.ok() || !m_derive)
            return;
        try {
            m_derived = m_derive(m_project);
        } catch (...) {
            m_derived = QImage(); // the caller makes it itself
        }
    });
}

TProjectPreload::~TProjectPreload()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_warmer.joinable())
        m_warmer.join();
}

TLoadOutcome TProjectPreload::TakeInto(TProject &project)
{
    if (m_taken)
        return project.TryLoadFromFile(m_path);
    if (m_thread.joinable())
        m_thread.join();
    m_taken = true;
    // A failed read is repeated into the project itself, which then fails the
    // same way and is left as such a failure leaves it.
    if (!m_outcome.ok())
        return project.TryLoadFromFile(m_path);
    project.TakeLoadedContentFrom(m_project);
    return m_outcome;
}
