#include "platform/core/WindowClass.h"

#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/InstanceLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QSocketNotifier>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kv {
namespace {

// One record on the wire, little-endian: magic, kind, message, reserved (0),
// wParam, lParam.
constexpr quint32 kMagic = 0x4B56574D; // "KVWM"
constexpr int kRecordSize = 4 + 4 + 4 + 4 + 8 + 8;
using Record = std::array<char, kRecordSize>;
constexpr quint32 kKindMessage = 1;
constexpr quint32 kKindRaise = 2;
// Every window of a class has its own numbered socket; more than this many
// windows of one class is a fault somewhere else.
constexpr int kMaxSlots = 256;
// How long a sender waits for a window to take its connection, and then its record.
constexpr int kConnectMs = 1000;
constexpr int kSendMs = 1000;
// How many connections a listening socket queues before senders have to wait.
constexpr int kBacklog = 64;
// What one wake-up of the event loop reads from one sender or accepts at most,
// so that a flood from one peer never keeps the window from its other work.
constexpr int kReadPerWake = 64 * 1024;
constexpr int kAcceptsPerWake = 64;

// A socket descriptor, closed when it goes.
class Socket {
public:
    explicit Socket(int fd = -1) : m_fd(fd) {}
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int newStreamSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// The socket address of 'path'; false when the path is longer than an address holds.
bool addressOf(const QString &path, sockaddr_un &addr)
{
    const QByteArray native = QFile::encodeName(path);
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    return true;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits until 'fd' can be written to, at most until 'deadline'.
bool waitWritable(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, kConnectMs)));
        if (rc > 0)
            return (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the window listening on 'path', or -1 when none takes it
// within kConnectMs. A window whose queue of connections is full is tried again
// until then; a socket nobody listens on refuses at once.
int connectTo(const QString &path)
{
    sockaddr_un addr;
    if (!addressOf(path, addr))
        return -1;
    const QDeadlineTimer deadline(kConnectMs);
    for (;;) {
        Socket s(newStreamSocket());
        if (s.fd() < 0)
            return -1;
        if (::connect(s.fd(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
            return s.release();
        const int error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            // The connection goes on by itself; its outcome comes with writability.
            int pending = 0;
            socklen_t len = sizeof pending;
            if (waitWritable(s.fd(), deadline) && ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &pending, &len) == 0 &&
                pending == 0)
                return s.release();
            return -1;
        }
        if (error != EAGAIN || deadline.hasExpired())
            return -1;
        ::poll(nullptr, 0, int(std::min<qint64>(deadline.remainingTime(), 10)));
    }
}

// Writes all of 'data', waiting for room at most kSendMs.
bool sendAll(int fd, const char *data, size_t size)
{
    const QDeadlineTimer deadline(kSendMs);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable(fd, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Makes a socket listening on 'path': its descriptor, -1 when another socket holds
// the path, or a kv::Error's reason in 'why' (and -1).
int listenAt(const QString &path, QString &why)
{
    sockaddr_un addr;
    if (!addressOf(path, addr)) {
        why = QStringLiteral("the socket path \"%1\" is too long").arg(path);
        return -1;
    }
    Socket s(newStreamSocket());
    if (s.fd() < 0) {
        why = QStringLiteral("cannot make a socket: %1").arg(systemError(errno));
        return -1;
    }
    if (::bind(s.fd(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE)
            why = QStringLiteral("cannot make the socket \"%1\": %2").arg(path, systemError(errno));
        return -1;
    }
    if (::listen(s.fd(), kBacklog) != 0) {
        why = QStringLiteral("cannot listen on the socket \"%1\": %2").arg(path, systemError(errno));
        ::unlink(addr.sun_path);
        return -1;
    }
    return s.release();
}

QString channelFolderPath()
{
    return tempDir() + QStringLiteral("windows/");
}

// The class name as a file-name part: lower case, percent-encoded so that no
// separator or dot remains; a long name is replaced by its hash so the socket path
// stays within what a local socket address can hold.
QString classKey(const QString &className)
{
    const QByteArray utf8 = className.toLower().toUtf8();
    const QByteArray encoded = utf8.toPercentEncoding(QByteArray(), QByteArrayLiteral("."));
    if (encoded.size() <= 48)
        return QString::fromLatin1(encoded);
    return QStringLiteral("~") +
           QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(32));
}

QString socketPathFor(const QString &folder, const QString &key, int slot)
{
    return folder + key + u'.' + QString::number(slot);
}

// The sockets present for a class, live or stale, in slot order.
QStringList socketsOf(const QString &className)
{
    QString folder;
    try {
        folder = channelFolderPath();
    } catch (const Error &) {
        return {};
    }
    const QString key = classKey(className);
    const QString prefix = key + u'.';
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QList<std::pair<int, QString>> found;
    for (const QString &name : dir.entryList({prefix + u'*'}, QDir::System | QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const int slot = name.mid(prefix.size()).toInt(&ok);
        if (ok && slot >= 0 && name == prefix + QString::number(slot))
            found.append({slot, folder + name});
    }
    std::sort(found.begin(), found.end());
    QStringList paths;
    for (const auto &f : found)
        paths << f.second;
    return paths;
}

bool answers(const QString &socketPath)
{
    return Socket(connectTo(socketPath)).fd() >= 0;
}

Record record(quint32 kind, quint32 message, qint64 wParam, qint64 lParam)
{
    Record out{};
    char *p = out.data();
    qToLittleEndian(kMagic, p);
    qToLittleEndian(kind, p + 4);
    qToLittleEndian(message, p + 8);
    qToLittleEndian(quint32(0), p + 12);
    qToLittleEndian(wParam, p + 16);
    qToLittleEndian(lParam, p + 24);
    return out;
}

bool deliver(const QString &socketPath, const Record &data)
{
    const Socket s(connectTo(socketPath));
    return s.fd() >= 0 && sendAll(s.fd(), data.data(), data.size());
}

bool sendToClass(const QString &className, const Record &data)
{
    bool any = false;
    for (const QString &path : socketsOf(className))
        any = deliver(path, data) || any;
    return any;
}

} // namespace

// One sender's connection: reads its records as they come and hands each to the
// registration's event loop. It ends itself when the sender closes, fails, or sends
// something that is not a record.
class WindowClassRegistration::Connection final : public QObject {
public:
    Connection(int fd, WindowClassRegistration *owner)
        : QObject(owner), m_fd(fd), m_owner(owner), m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this,
                [this] { guarded("window class", [this] { readAvailable(); }); });
    }
    ~Connection() override
    {
        delete m_notifier;
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void readAvailable()
    {
        char chunk[4096];
        for (int taken = 0; taken < kReadPerWake && m_fd >= 0;) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                // Closed by the sender (an unfinished record goes with it), or failed.
                end();
                return;
            }
            taken += int(n);
            m_pending.append(chunk, n);
            takeRecords();
        }
    }

    void takeRecords()
    {
        qsizetype at = 0;
        for (; m_pending.size() - at >= kRecordSize; at += kRecordSize) {
            const char *p = m_pending.constData() + at;
            if (qFromLittleEndian<quint32>(p) != kMagic) {
                // Not one of ours: nothing more is read from this sender.
                end();
                return;
            }
            const quint32 kind = qFromLittleEndian<quint32>(p + 4);
            const quint32 message = qFromLittleEndian<quint32>(p + 8);
            const qint64 wParam = qFromLittleEndian<qint64>(p + 16);
            const qint64 lParam = qFromLittleEndian<qint64>(p + 24);
            // Handled from the event loop, not inside the socket's notice: a handler
            // that processes events could otherwise see this connection end under the read.
            WindowClassRegistration *owner = m_owner;
            QMetaObject::invokeMethod(
                owner, [owner, kind, message, wParam, lParam] { owner->dispatch(kind, message, wParam, lParam); },
                Qt::QueuedConnection);
        }
        m_pending.remove(0, at);
    }

    void end()
    {
        m_notifier->setEnabled(false);
        ::close(std::exchange(m_fd, -1));
        m_pending.clear();
        deleteLater();
    }

    int m_fd;
    WindowClassRegistration *m_owner;
    QSocketNotifier *m_notifier;
    QByteArray m_pending;
};

WindowClassRegistration::WindowClassRegistration(QWidget *window, const QString &className)
    : m_window(window), m_className(className)
{
}

WindowClassRegistration::~WindowClassRegistration()
{
    // Removing the socket ends the class's presence at once; the connections still
    // open close with their objects. A socket that is no longer the one this
    // registration made (another window took the path over while this one hung) stays.
    if (m_listening >= 0) {
        const QByteArray native = QFile::encodeName(m_socketPath);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && st.st_dev == m_socketFile.first &&
            st.st_ino == m_socketFile.second)
            ::unlink(native.constData());
        delete m_notifier;
        ::close(m_listening);
    }
}

QString WindowClassRegistration::socketPath() const
{
    return m_socketPath;
}

void WindowClassRegistration::listenOn(int listening, const QString &path)
{
    m_listening = listening;
    m_socketPath = path;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        m_socketFile = {st.st_dev, st.st_ino};
    m_notifier = new QSocketNotifier(listening, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { guarded("window class", [this] { accept(); }); });
}

void WindowClassRegistration::accept()
{
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            new Connection(fd, this);
        else if (errno != EINTR && errno != ECONNABORTED)
            return; // none waiting (or none can be taken now: the next notice tries again)
    }
}

void WindowClassRegistration::dispatch(quint32 kind, quint32 message, qint64 wParam, qint64 lParam)
{
    if (kind == kKindMessage) {
        if (m_handler)
            guarded("window message", [&] { m_handler(message, wParam, lParam); });
        emit messageReceived(message, wParam, lParam);
    } else if (kind == kKindRaise) {
        if (m_window) {
            if (m_window->isMinimized())
                m_window->showNormal();
            else
                m_window->show();
            m_window->raise();
            m_window->activateWindow();
        }
        emit raiseRequested();
    }
}

std::unique_ptr<WindowClassRegistration> registerWindowClass(QWidget *window, const QString &className)
{
    const QString folder = channelFolderPath();
    ensureFolder(folder);
    const QString key = classKey(className);
    // One registration at a time, so that replacing a stale socket never removes
    // the socket another window has just made. A kernel lock on the file: nothing is
    // written or flushed to the disk for it, and a registering process that dies
    // drops it at once.
    TInstanceLock lock(folder + QStringLiteral(".lock"));
    for (QDeadlineTimer limit(5000);;) {
        const TInstanceLock::Result got = lock.TryAcquire();
        if (got == TInstanceLock::Result::Acquired)
            break;
        if (got == TInstanceLock::Result::Unavailable || limit.hasExpired())
            throw Error(QStringLiteral("Cannot register the window class \"%1\": the folder \"%2\" is locked")
                            .arg(className, folder));
        QThread::msleep(2);
    }
    std::unique_ptr<WindowClassRegistration> reg(new WindowClassRegistration(window, className));
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const QString path = socketPathFor(folder, key, slot);
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
            if (answers(path))
                continue;
            // Left by a window that ended without closing it.
            QFile::remove(path);
        }
        QString why;
        const int listening = listenAt(path, why);
        if (listening >= 0) {
            reg->listenOn(listening, path);
            return reg;
        }
        if (!why.isEmpty())
            throw Error(QStringLiteral("Cannot register the window class \"%1\": %2").arg(className, why));
    }
    throw Error(QStringLiteral("Cannot register the window class \"%1\": too many windows of that class")
                    .arg(className));
}

bool findWindowClass(const QString &className)
{
    for (const QString &path : socketsOf(className))
        if (answers(path))
            return true;
    return false;
}

bool postToWindowClass(const QString &className, quint32 message, qint64 wParam, qint64 lParam)
{
    return sendToClass(className, record(kKindMessage, message, wParam, lParam));
}

bool raiseWindowClass(const QString &className)
{
    return sendToClass(className, record(kKindRaise, 0, 0, 0));
}

} // namespace kv
