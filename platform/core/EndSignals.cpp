#include "platform/core/EndSignals.h"

#include "platform/core/Guard.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long open modal windows are closed one after another before every event
// loop is simply ended.
constexpr int kModalGraceMs = 3000;
// A modal window that stayed open after being closed is tried again after this.
constexpr int kModalRetryMs = 50;
// An event loop still running this long after the end is ended again.
constexpr int kWatchMs = 100;

// [0] is read by the event loop, [1] written by the handler.
int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;
bool g_handlersInstalled = false;

void onSignal(int sig)
{
    const int saved = errno;
    g_signal = sig;
    const char byte = char(sig);
    // The socket does not block: when it is full, bytes already wait to be read.
    [[maybe_unused]] const ssize_t written = ::write(g_fds[1], &byte, 1);
    errno = saved;
}

bool installHandlers()
{
    if (g_handlersInstalled)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_fds) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (const int s : kSignals)
        sigaddset(&sa.sa_mask, s);
    for (const int s : kSignals)
        ::sigaction(s, &sa, nullptr);
    g_handlersInstalled = true;
    return true;
}

// Ends the program in steps, each run from an event loop.
class EndDriver final : public QObject {
public:
    explicit EndDriver(QObject *parent) : QObject(parent)
    {
        m_watch.setSingleShot(true);
        connect(&m_watch, &QTimer::timeout, this, [this] { guarded("End", [this] { step(); }); });
        // The program's main event loop has ended: the end is complete.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            m_ending = false;
            m_watch.stop();
        });
    }

    void signalled()
    {
        if (!m_ending) {
            m_ending = true;
            m_clock.start();
        }
        step();
    }

private:
    void later(int ms)
    {
        QTimer::singleShot(ms, this, [this] { guarded("End", [this] { step(); }); });
    }

    void step()
    {
        if (!m_ending)
            return;
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (app && m_clock.elapsed() < kModalGraceMs)
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Its caller goes on once its event loop has a turn.
                const bool again = modal == m_lastModal;
                m_lastModal = modal;
                if (!again)
                    closeModal(modal);
                else if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                later(again ? kModalRetryMs : 0);
                return;
            }
        if (app && !m_closing) {
            m_closing = true;
            // A close handler may open a box: the step queued here closes it.
            later(0);
            QApplication::closeAllWindows();
            m_closing = false;
        }
        QCoreApplication::exit(0);
        // An event loop started after this one (QCoreApplication::exec() forgets
        // that the program is ending) is ended too.
        m_watch.start(kWatchMs);
    }

    static void closeModal(QWidget *modal)
    {
        const QPointer<QWidget> guard(modal);
        // As its close button would: a message box answers with its Escape button.
        modal->close();
        if (!guard || !guard->isVisible())
            return;
        if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
            dialog->reject();
        else
            guard->hide();
    }

    QElapsedTimer m_clock;
    QPointer<QWidget> m_lastModal;
    QTimer m_watch;
    bool m_ending = false;
    bool m_closing = false;
};

QPointer<QSocketNotifier> g_notifier;

void attachToApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_notifier)
        return;
    auto *driver = new EndDriver(app);
    g_notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, driver);
    QObject::connect(g_notifier, &QSocketNotifier::activated, driver, [driver] {
        char bytes[64];
        while (::read(g_fds[0], bytes, sizeof bytes) > 0) {
        }
        guarded("End", [driver] { driver->signalled(); });
    });
}

} // namespace

void installEndSignals()
{
    if (installHandlers())
        attachToApplication();
}

bool endRequested()
{
    return g_signal != 0;
}

int endSignal()
{
    return int(g_signal);
}

} // namespace kv
