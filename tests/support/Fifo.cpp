/*
 * Creates a named pipe and polls it from a helper thread, which frees a reader blocked on it,
 * until the destructor stops and joins that thread.
 */
#include "support/Fifo.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

Fifo::Fifo(const QString &path) : m_path(path)
{
    m_ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_ok)
        m_thread = std::thread([this] { watch(); });
}

Fifo::~Fifo()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Not joinable when mkfifo failed, as no thread was started.
    if (m_thread.joinable())
        m_thread.join();
}

void Fifo::watch()
{
    const QByteArray native = QFile::encodeName(m_path);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait gives up the mutex while it sleeps, letting the destructor set m_stop.
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; })) {
        // Opening the write end without blocking succeeds only while a reader
        // holds the FIFO open.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_released = true;
            ::close(fd);
        }
    }
}

} // namespace kvtest
