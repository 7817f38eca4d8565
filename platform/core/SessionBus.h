#pragma once
// The desktop's session bus, joined ahead of the first window.
//
// Qt's X11 platform joins the session bus (for its accessibility bridge) when the
// first widget announces itself, and the GUI thread waits until that is done.
// Without a bus to join, libdbus first tries to start one, which forks the whole
// program: the later in the start, the larger the program and the dearer the fork,
// and the GUI thread waits for all of it. Made before the application object, a
// TSessionBusAhead joins the bus on a thread of its own while Qt sets itself up, so
// that the connection (or the news that there is none) is ready when the first
// widget asks. Qt keeps one session-bus connection for the process, so nothing is
// joined twice; on any platform but X11 nothing is started.
#include <thread>

class TSessionBusAhead {
public:
    // Starts the thread when Qt, started with these arguments, will open its X11
    // platform. The calling thread must be the program's main thread.
    TSessionBusAhead(int argc, char **argv);
    // Waits for the thread.
    ~TSessionBusAhead();
    TSessionBusAhead(const TSessionBusAhead &) = delete;
    TSessionBusAhead &operator=(const TSessionBusAhead &) = delete;

    bool Started() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};
