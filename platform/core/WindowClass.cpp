#include "platform/core/WindowClass.h"

#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QUrl>
#include <QWidget>

namespace kv {
namespace {

// One record on the wire: magic, kind, message, reserved, wParam, lParam.
constexpr quint32 kMagic = 0x4B56574D; // "KVWM"
constexpr int kRecordSize = 4 + 4 + 4 + 4 + 8 + 8;
constexpr quint32 kKindMessage = 1;
constexpr quint32 kKindRaise = 2;
// Every window of a class has its own numbered socket; more than this many
// windows of one class is a fault somewhere else.
constexpr int kMaxSlots = 256;
constexpr int kConnectMs = 1000;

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
    QLocalSocket s;
    s.connectToServer(socketPath, QIODevice::WriteOnly);
    const bool ok = s.waitForConnected(kConnectMs);
    s.abort();
    return ok;
}

QByteArray record(quint32 kind, quint32 message, qint64 wParam, qint64 lParam)
{
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds << kMagic << kind << message << quint32(0) << wParam << lParam;
    return out;
}

bool deliver(const QString &socketPath, const QByteArray &data)
{
    QLocalSocket s;
    s.connectToServer(socketPath, QIODevice::WriteOnly);
    if (!s.waitForConnected(kConnectMs))
        return false;
    if (s.write(data) != data.size()) {
        s.abort();
        return false;
    }
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(kConnectMs)) {
            s.abort();
            return false;
        }
    s.disconnectFromServer();
    return true;
}

bool sendToClass(const QString &className, const QByteArray &data)
{
    bool any = false;
    for (const QString &path : socketsOf(className))
        any = deliver(path, data) || any;
    return any;
}

} // namespace

WindowClassRegistration::WindowClassRegistration(QWidget *window, const QString &className)
    : m_window(window), m_className(className), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, [this] { guarded("window class", [this] { accept(); }); });
}

WindowClassRegistration::~WindowClassRegistration()
{
    // Closing removes the socket, so the class is gone at once.
    m_server->close();
}

QString WindowClassRegistration::socketPath() const
{
    return m_server->fullServerName();
}

void WindowClassRegistration::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { guarded("window class", [&] { drain(socket); }); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            guarded("window class", [&] { drain(socket); });
            socket->deleteLater();
        });
        drain(socket);
    }
}

void WindowClassRegistration::drain(QLocalSocket *socket)
{
    while (socket->bytesAvailable() >= kRecordSize) {
        QDataStream ds(socket->read(kRecordSize));
        ds.setByteOrder(QDataStream::LittleEndian);
        quint32 magic = 0, kind = 0, message = 0, reserved = 0;
        qint64 wParam = 0, lParam = 0;
        ds >> magic >> kind >> message >> reserved >> wParam >> lParam;
        if (magic != kMagic) {
            // Not one of ours: nothing more is read from this sender.
            socket->abort();
            return;
        }
        // Handled from the event loop, not inside the socket's signal: a handler that
        // processes events could otherwise see this socket freed under the read.
        QMetaObject::invokeMethod(
            this, [this, kind, message, wParam, lParam] { dispatch(kind, message, wParam, lParam); },
            Qt::QueuedConnection);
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
    // the socket another window has just made.
    QLockFile lock(folder + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        throw Error(QStringLiteral("Cannot register the window class \"%1\": the folder \"%2\" is locked")
                        .arg(className, folder));
    std::unique_ptr<WindowClassRegistration> reg(new WindowClassRegistration(window, className));
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const QString path = socketPathFor(folder, key, slot);
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
            if (answers(path))
                continue;
            // Left by a window that ended without closing it.
            QFile::remove(path);
        }
        if (reg->m_server->listen(path))
            return reg;
        if (reg->m_server->serverError() != QAbstractSocket::AddressInUseError)
            throw Error(QStringLiteral("Cannot register the window class \"%1\": %2")
                            .arg(className, reg->m_server->errorString()));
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
