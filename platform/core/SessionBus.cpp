#include "platform/core/SessionBus.h"

#include "platform/core/XDisplay.h"

#include <QDBusConnection>
#include <QThread>
#include <system_error>

TSessionBusAhead::TSessionBusAhead(int argc, char **argv)
{
    if (!QtOpensX11(argc, argv))
        return;
    // Qt takes the first thread that asks for its thread data as the program's main
    // thread; the bus's own threads must not be the first.
    QThread::currentThread();
    try {
        m_thread = std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error &) {
        // No thread: Qt joins the bus itself, as it would anyway.
    }
}

TSessionBusAhead::~TSessionBusAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}
