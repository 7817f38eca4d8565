#pragma once
// A FIFO for tests of code that must refuse one without opening it. Should the
// code under test open it anyway and wait for a writer, a helper thread notices
// the waiting reader, opens the write end and closes it again: the reader then
// sees an empty stream instead of hanging, and the test can fail on what the code
// did (see released()).
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kvtest {

class Fifo {
public:
    // Creates the FIFO at 'path'; ok() tells whether that worked.
    explicit Fifo(const QString &path);
    ~Fifo();
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool ok() const { return m_ok; }
    const QString &path() const { return m_path; }
    // True once a reader was found waiting on the FIFO and released.
    bool released() const { return m_released; }

private:
    void watch();

    QString m_path;
    bool m_ok = false;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace kvtest
