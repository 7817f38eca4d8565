#pragma once
// Finding a program's window by its class name and posting it a message, between
// processes of one user.
//
// A window that others look for registers its class name; while the registration
// lives, the window listens on a local socket in the private temporary folder
// (Folders.h, subfolder "windows/"). Several windows may hold one class, each with
// its own socket. Class names compare without regard to letter case. A socket left
// behind by a window that crashed answers nobody: it counts as no window, and the
// next registration of that class takes its place.
//
// Messages arrive on the receiving window's event loop, as posted messages do: the
// sender does not wait for them to be handled. The sockets are plain Unix-domain
// stream sockets; each message is one 32-byte record (WindowClass.cpp), so a peer
// needs no library of ours to post one.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QSocketNotifier;
class QWidget;

namespace kv {

// One window's registration. Destroying it (or the window) ends it.
class WindowClassRegistration final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(quint32 message, qint64 wParam, qint64 lParam)>;

    ~WindowClassRegistration() override;

    const QString &className() const { return m_className; }
    // The socket this registration listens on.
    QString socketPath() const;

    // Called for each message, guarded: an exception is caught and reported (Guard.h).
    void setHandler(Handler handler) { m_handler = std::move(handler); }

signals:
    // Emitted after the handler ran. Receivers must not throw.
    void messageReceived(quint32 message, qint64 wParam, qint64 lParam);
    // A raise request arrived; the window has been raised and asked to activate.
    void raiseRequested();

private:
    friend std::unique_ptr<WindowClassRegistration> registerWindowClass(QWidget *, const QString &);
    class Connection;
    WindowClassRegistration(QWidget *window, const QString &className);
    // Takes over 'listening', a socket bound to 'path' and listening on it.
    void listenOn(int listening, const QString &path);
    void accept();
    void dispatch(quint32 kind, quint32 message, qint64 wParam, qint64 lParam);

    QPointer<QWidget> m_window;
    QString m_className;
    QString m_socketPath;
    // The socket file made for it (device, inode), so that only that one is removed.
    std::pair<quint64, quint64> m_socketFile;
    int m_listening = -1;
    QSocketNotifier *m_notifier = nullptr;
    Handler m_handler;
};

// Registers 'window' (may be nullptr for a listener without a window) under
// 'className' and starts listening. Throws kv::Error when the socket cannot be made.
std::unique_ptr<WindowClassRegistration> registerWindowClass(QWidget *window, const QString &className);

// True when a window of the class answers.
bool findWindowClass(const QString &className);
// Posts the message to every window of the class; false when there is none.
bool postToWindowClass(const QString &className, quint32 message, qint64 wParam, qint64 lParam);
// Asks every window of the class to come to the front and activate itself (the
// window manager may still keep the focus elsewhere); false when there is none.
bool raiseWindowClass(const QString &className);

} // namespace kv
