// Finding windows by class name and posting them messages across processes.
#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/WindowClass.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One message as a handler saw it. The defaulted comparison lets a test compare whole vectors of
// these, so that count and order are checked together with the values.
struct Received {
    quint32 message;
    qint64 wParam;
    qint64 lParam;
    bool operator==(const Received &) const = default;
};

// A registration that records what reaches it.
struct Listener {
    Listener(QWidget *window, const QString &className) : reg(kv::registerWindowClass(window, className))
    {
        // The handler captures this, so a Listener has to stay where it was built: after a move
        // the messages would still go to the old object's vector.
        reg->setHandler([this](quint32 m, qint64 w, qint64 l) { got.push_back({m, w, l}); });
    }
    // Owned here so that a test can end the registration early with reset() and still read what
    // had arrived in got.
    std::unique_ptr<kv::WindowClassRegistration> reg;
    std::vector<Received> got;
};

// Everything in the channel's folder (sockets and the lock file).
QStringList channelFiles(const QString &socketPath)
{
    // Qt lists sockets only under QDir::System, and the lock file's name starts with a dot, which
    // needs QDir::Hidden. Sorting by name makes two listings comparable.
    return QDir(QFileInfo(socketPath).absolutePath())
        .entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
}

// Lets the event loop deliver what is under way (there is nothing to wait for when
// nothing was sent, so this only runs the loop a few times).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is queued, so the wait is what gives bytes
        // and disconnects time to arrive. Five rounds take about 50 ms at the least.
        QTest::qWait(10);
    }
}

// addr{} zeroes the structure and one byte of sun_path is never written, so the path ends in a
// NUL. With the 108 bytes of Linux that leaves 107 for the path; a longer one is cut without an
// error, so callers pass only paths that fit.
sockaddr_un unixAddress(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, native.constData(), std::min(size_t(native.size()), sizeof addr.sun_path - 1));
    return addr;
}

// A socket listening on 'path' with room for 'backlog' waiting connections, made
// with plain system calls as a peer without the suite's library would; -1 on failure.
int rawListener(const sockaddr_un &addr, int backlog)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind creates the socket's file and fails when the path exists already, so the place must be
    // free. Closing the descriptor later does not remove that file; several tests depend on this.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 && listen(fd, backlog) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A plain connection to a window's socket.
class RawPeer {
public:
    // Connects at once; 'flags' adds socket type flags such as SOCK_NONBLOCK. After a failure fd
    // is -1 and 'error' tells why, so a test checks fd before it relies on the connection.
    explicit RawPeer(const QString &path, int flags = 0) : fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0))
    {
        const sockaddr_un addr = unixAddress(path);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
            // Kept before close, which may change errno.
            error = errno;
            close(fd);
            fd = -1;
        }
    }
    // Takes over a descriptor that accept returned; the destructor closes it.
    explicit RawPeer(int adopted) : fd(adopted) {}
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    ~RawPeer()
    {
        if (fd >= 0)
            close(fd);
    }
    bool send(const QByteArray &bytes) const
    {
        // With MSG_NOSIGNAL a connection the window has closed gives an error here instead of a
        // SIGPIPE that would end the test process. A send of only part of the bytes counts as a
        // failure too.
        return fd >= 0 && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Everything the other side wrote until it closed; "(still open)" when it did
    // not close within 5 s.
    QByteArray readToEnd() const
    {
        QByteArray all;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // A closed connection also wakes poll, and the read below then returns 0. The 5 s
            // start anew for each chunk, so they limit the silence between chunks and not the
            // whole read.
            if (poll(&p, 1, 5000) != 1)
                return all + "(still open)";
            char chunk[256];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return all;
            all.append(chunk, n);
        }
    }
    int fd;
    // The errno of a failed connect; 0 while none has failed.
    int error = 0;
};

// A record as it travels: "KVWM" as a little-endian 32-bit magic, the kind (1 a
// message, 2 a raise), the message, a reserved 0 and the two 64-bit parameters,
// all little-endian.
QByteArray wireRecord(quint32 kind, quint32 message, qint64 wParam, qint64 lParam, quint32 magic = 0x4B56574D)
{
    // A record has 32 bytes: four fields of 4 and two of 8. The tests that cut records into pieces
    // count on this length.
    QByteArray out;
    const auto put = [&out](quint64 value, int bytes) {
        // Lowest byte first: the default magic 0x4B56574D goes out as 4D 57 56 4B, which reads
        // "MWVK" on the wire.
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    put(magic, 4);
    put(kind, 4);
    put(message, 4);
    put(0, 4);
    // The cast keeps the bits of a negative value, so -1 travels as eight FF bytes.
    put(quint64(wParam), 8);
    put(quint64(lParam), 8);
    return out;
}

// A process that listens on 'path' and is then killed, leaving its socket behind
// as a crashed window would.
void leaveSocketOfKilledHolder(const QString &path)
{
    // Built before the fork, because encoding the path allocates memory, which the child of a
    // process with several threads must not do.
    const sockaddr_un addr = unixAddress(path);
    // The child writes one byte here once it listens, so the parent does not kill it before the
    // socket exists.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls in the child.
        if (rawListener(addr, 4) < 0)
            _exit(1);
        const char c = 'r';
        if (write(ready[1], &c, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    // Without this the parent would hold a write end itself, and the read below would wait forever
    // if the child exited without writing.
    close(ready[1]);
    char c = 0;
    const bool listening = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    // SIGKILL cannot be caught, so nothing in the child gets to remove the socket file.
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped its descriptors are closed, so from here on nobody listens behind
    // the file.
    waitpid(child, &status, 0);
    // Checked only after the child is gone, so that a failure leaves no process behind. An ASSERT
    // returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(listening);
    ASSERT_TRUE(QFileInfo(path).exists()) << "the killed holder's socket stays behind";
}

// Gives each test its own sandbox and collects in 'failures' what is reported while it runs, as
// "where: message". Most tests end by expecting that list to be empty, since a failure inside an
// event handler would otherwise pass unseen.
class WindowClassChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setFailureReporter([this](const QString &where, const QString &message) {
            failures << where + QStringLiteral(": ") + message;
        });
    }
    // The reporter captures this fixture and must not outlive it.
    void TearDown() override { kv::setFailureReporter(nullptr); }
    kvtest::Sandbox box;
    QStringList failures;
};

} // namespace

TEST_F(WindowClassChannel, RegisteredWindowReceivesMessagesFoundInAnyLetterCase)
{
    QWidget window;
    Listener settings(&window, QStringLiteral("TfmScrConfig"));
    Listener other(nullptr, QStringLiteral("TfmOther"));

    for (const char *asked : {"TfmScrConfig", "tfmscrconfig", "TFMSCRCONFIG"})
        EXPECT_TRUE(kv::findWindowClass(QString::fromLatin1(asked))) << asked;
    // One letter more and one letter less: the whole name has to match, not just its beginning.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig2")));
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfi")));

    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("tfmSCRconfig"), 1123, 99, 99));
    // -1 tests the sign and 1 << 40 needs more than 32 bits, so a parameter narrowed on the way
    // would show.
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 7, -1, qint64(1) << 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.got.size() == 2; }, 5000));
    EXPECT_EQ(settings.got[0], (Received{1123, 99, 99}));
    EXPECT_EQ(settings.got[1], (Received{7, -1, qint64(1) << 40})) << "parameters keep their full width";
    // The wait above ends as soon as two messages are there; a repeated one could still be under
    // way.
    settle();
    EXPECT_EQ(settings.got.size(), 2u) << "each message arrives once";
    EXPECT_TRUE(other.got.empty());

    // The signal carries the same.
    int signalled = 0;
    // Adds 1 only when all three values match, so a signal with wrong parameters leaves the count
    // at 0 and the wait below times out.
    QObject::connect(settings.reg.get(), &kv::WindowClassRegistration::messageReceived,
                     [&](quint32 m, qint64 w, qint64 l) { signalled += m == 5 && w == 6 && l == 7; });
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 5, 6, 7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return signalled == 1; }, 5000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

    // Gone with its registration.
    settings.reg.reset();
    // The registration ends at once: no event loop has to run between the reset and this look-up.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
}

TEST_F(WindowClassChannel, EveryWindowOfAClassGetsThePost)
{
    Listener a(nullptr, QStringLiteral("TfmKVUIDesigner"));
    // The same class in another spelling. The two registrations share the name, yet each needs a
    // socket path of its own, or one would displace the other.
    Listener b(nullptr, QStringLiteral("tfmkvuidesigner"));
    EXPECT_NE(a.reg->socketPath(), b.reg->socketPath());
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TFMKVUIDESIGNER"), 1, 2, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.got.size() == 1 && b.got.size() == 1; }, 5000));
    EXPECT_EQ(a.got[0], (Received{1, 2, 3}));
    EXPECT_EQ(b.got[0], (Received{1, 2, 3}));

    // One window closing leaves the other reachable.
    a.reg.reset();
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmKVUIDesigner")));
    // The return value alone would not tell which window was reached, so the test also waits for
    // b's second message.
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmKVUIDesigner"), 4, 5, 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.got.size() == 2; }, 5000));
}

TEST_F(WindowClassChannel, WithNoWindowNothingIsFoundAndNothingHappens)
{
    // Ensures that the channel's folder exists and holds a live socket of another class, so the
    // look-ups below have something to pass over. Its path also tells where the folder is.
    Listener bystander(nullptr, QStringLiteral("TfmBystander"));
    const QStringList before = channelFiles(bystander.reg->socketPath());

    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    EXPECT_FALSE(kv::raiseWindowClass(QStringLiteral("TfmScrConfig")));
    settle();
    EXPECT_TRUE(bystander.got.empty());
    // Asking for a class without windows leaves no file behind and removes none of the others.
    EXPECT_EQ(channelFiles(bystander.reg->socketPath()), before);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(WindowClassChannel, NoChannelFolderYetFindsNothingAndMakesNone)
{
    const QString tmp = box.path(QStringLiteral("tmp"));
    // Entries already there are not the look-ups' doing and are left out of the check below.
    const QStringList before = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    for (const QString &entry : QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!before.contains(entry)) { // the private folder itself may appear, nothing in it
            EXPECT_TRUE(QDir(tmp + u'/' + entry).isEmpty()) << entry.toStdString();
        }
}

TEST_F(WindowClassChannel, RaiseRequestBringsTheWindowToTheFrontAndActivatesIt)
{
    QWidget target;
    target.setWindowTitle(QStringLiteral("target"));
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    Listener l(&target, QStringLiteral("TfmKVUIDesigner"));
    int raises = 0;
    QObject::connect(l.reg.get(), &kv::WindowClassRegistration::raiseRequested, [&] { ++raises; });

    target.show();
    // Shown first and then minimized, so the raise request has to restore the window and not
    // merely activate it.
    target.showMinimized();
    other.show();
    other.activateWindow();
    // The other window must really be active first; otherwise the target could be active at the
    // end without the request having done anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    ASSERT_TRUE(kv::raiseWindowClass(QStringLiteral("tfmkvuidesigner")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return raises == 1; }, 5000));
    EXPECT_FALSE(target.isMinimized());
    EXPECT_TRUE(target.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&target));
    EXPECT_TRUE(l.got.empty()) << "a raise request is no message";
}

TEST_F(WindowClassChannel, HandlerFailureIsReportedAndTheWindowListensOn)
{
    auto reg = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
    std::vector<quint32> handled;
    reg->setHandler([&](quint32 m, qint64, qint64) {
        // Recorded before the throw, so message 1 is in the list although its handling fails.
        handled.push_back(m);
        if (m == 1)
            throw std::runtime_error("reload failed");
    });
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1, 0, 0));
    // The exception has to be caught between the handler and Qt's event loop, which does not
    // support exceptions passing through it. The reporter receives its text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 5000));
    EXPECT_TRUE(failures.first().contains(QStringLiteral("reload failed"))) << failures.first().toStdString();
    // A second message, handled without a throw, shows that the failure did not end the listening.
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 2, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 2; }, 5000));
    EXPECT_EQ(handled, (std::vector<quint32>{1, 2}));
}

TEST_F(WindowClassChannel, SocketOfAKilledHolderIsReplaced)
{
    // Where a window of the class listens first.
    QString path;
    {
        // Registered only to learn the path. The block's end destroys the registration, which
        // frees the place for the killed holder's socket.
        auto first = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
        path = first->socketPath();
    }
    ASSERT_FALSE(QFileInfo(path).exists()) << "a closed registration removes its socket";

    leaveSocketOfKilledHolder(path);
    // The file exists but nobody listens, so a connection is refused. A file in the folder is
    // therefore not enough to count as a window.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));

    Listener fresh(nullptr, QStringLiteral("TfmScrConfig"));
    EXPECT_EQ(fresh.reg->socketPath(), path) << "the stale socket's place is taken over";
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.got.size() == 1; }, 5000));
    EXPECT_EQ(fresh.got[0], (Received{1123, 99, 99}));
    // Looks at the lower-cased class name that starts the socket's name, which leaves out the lock
    // file. Exactly one means the stale file was replaced and not kept beside the new one.
    const QStringList sockets = channelFiles(path).filter(QRegularExpression(QStringLiteral("^tfmscrconfig")));
    EXPECT_EQ(sockets.size(), 1) << sockets.join(' ').toStdString();
}

TEST_F(WindowClassChannel, ARegistrationWaitsForAnotherRegistrationOfTheFolder)
{
    // Another process in the middle of registering holds the folder's lock; the
    // registration goes ahead only once that one lets go.
    const QString folder = kv::tempDir() + QStringLiteral("windows/");
    ASSERT_TRUE(QDir().mkpath(folder));
    TInstanceLock other(folder + QStringLiteral(".lock"));
    // Taken before the thread starts, so that the registration below meets a lock already held;
    // the thread lets go of it after 300 ms.
    ASSERT_EQ(other.TryAcquire(), TInstanceLock::Result::Acquired);
    std::atomic<bool> released = false;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        other.Release();
    });
    Listener l(nullptr, QStringLiteral("TfmScrConfig"));
    holder.join();
    EXPECT_TRUE(released) << "registered while the folder was locked";
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    // QFileInfo gives size 0 for a missing file as well, so this holds whether or not the lock
    // file is still there.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral(".lock")).size() > 0) << "nothing is written for the lock";
}

TEST_F(WindowClassChannel, RawSendersGetWholeRecordsOnlyAndForeignBytesAreDropped)
{
    Listener l(nullptr, QStringLiteral("TfmScrConfig"));
    // 32 bytes, cut below at 5 and 20 into pieces of 5, 15 and 12 bytes. The first cut falls
    // inside the kind, the second inside the first parameter.
    const QByteArray first = wireRecord(1, 1123, 99, 99);
    const QByteArray second = wireRecord(1, 7, -1, qint64(1) << 40);
    struct Case {
        const char *what;
        std::vector<QByteArray> writes; // each sent after the window read the ones before
        std::vector<Received> got;
    };
    // The cases differ in what a bad record costs. A wrong magic ends the whole connection: after
    // 32 foreign bytes, just one record's length, the valid second record is lost too. An unknown
    // kind under the right magic, here 9, costs only its own 32 bytes and the record after it
    // arrives. Of a record one byte short, 31 of 32, nothing is delivered.
    const std::vector<Case> cases = {
        {"foreign bytes", {QByteArray(64, 'x')}, {}},
        {"one record in three pieces", {first.left(5), first.mid(5, 15), first.mid(20)}, {{1123, 99, 99}}},
        {"two records in one write", {first + second}, {{1123, 99, 99}, {7, -1, qint64(1) << 40}}},
        {"a record, foreign bytes, a record", {first + QByteArray(32, 'x') + second}, {{1123, 99, 99}}},
        {"a record with another magic", {wireRecord(1, 5, 5, 5, 0x4B56574E) + second}, {}},
        {"an unknown kind is passed over", {wireRecord(9, 5, 5, 5) + second}, {{7, -1, qint64(1) << 40}}},
        {"an unfinished record when the sender closes", {first.left(31)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        l.got.clear();
        {
            RawPeer peer(l.reg->socketPath());
            ASSERT_GE(peer.fd, 0) << strerror(peer.error);
            for (const QByteArray &bytes : c.writes) {
                ASSERT_TRUE(peer.send(bytes));
                // Lets the window read this piece before the next is sent; otherwise the pieces
                // could arrive joined and the case would not test reassembly.
                settle();
            }
        }
        // The peer closed at the end of the block above, so the window now also handles the
        // disconnect with whatever was left unread or unfinished.
        settle();
        EXPECT_EQ(l.got, c.got);
        // The window listens on for everyone else.
        l.got.clear();
        // Sent over a new connection, so what the raw peer left behind must not affect it.
        ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 42, 0, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return l.got.size() == 1; }, 5000));
        EXPECT_EQ(l.got[0], (Received{42, 0, 0}));
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(WindowClassChannel, SilentSendersHoldNothingUpAndCloseWithTheRegistration)
{
    Listener l(nullptr, QStringLiteral("TfmScrConfig"));
    const QString path = l.reg->socketPath();
    // Connects and never sends a byte, while 'halfway' stops after 10 of a record's 32. Both stay
    // open through the posts that follow.
    RawPeer silent(path);
    RawPeer halfway(path);
    ASSERT_GE(silent.fd, 0);
    ASSERT_TRUE(halfway.send(wireRecord(1, 3, 4, 5).left(10)));
    settle();

    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1, 2, 3));
    // The post comes over a third connection and is delivered while the other two are still
    // waiting, so each connection needs a buffer of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.got.size() == 1; }, 5000));
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    // The unfinished record waits for its rest.
    ASSERT_TRUE(halfway.send(wireRecord(1, 3, 4, 5).mid(10)));
    // The remaining 22 bytes complete the record begun before the post. It is therefore the second
    // to arrive, although it was started first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.got.size() == 2; }, 5000));
    EXPECT_EQ(l.got[1], (Received{3, 4, 5}));

    // Ending the registration removes the socket and closes the connections still open.
    l.reg.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    // Empty means two things: the window wrote nothing to its senders, and it closed within the 5
    // s, as "(still open)" would be returned otherwise.
    EXPECT_EQ(silent.readToEnd(), QByteArray());
    EXPECT_EQ(halfway.readToEnd(), QByteArray());
    settle();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(WindowClassChannel, PostsReachAPlainSocketOfTheClassAsRecords)
{
    // A peer built without this library listens where a window of class
    // "Tfm Raw.1" with slot 3 does: the class name lower-cased and percent-encoded,
    // dots included, then the slot number.
    const QString folder = kv::tempDir() + QStringLiteral("windows/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The space becomes %20 and the dot %2E, so the one plain dot left separates the class from
    // the slot. The backlog of 8 holds the three connections made below: connecting to a Unix
    // socket succeeds before accept is called, so one thread can play both sides.
    const int listening = rawListener(unixAddress(folder + QStringLiteral("tfm%20raw%2E1.3")), 8);
    ASSERT_GE(listening, 0) << strerror(errno);

    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TFM RAW.1")));
    EXPECT_TRUE(kv::postToWindowClass(QStringLiteral("Tfm Raw.1"), 0x01020304, -2, 0x1122334455667788));
    EXPECT_TRUE(kv::raiseWindowClass(QStringLiteral("tfm raw.1")));
    // The encoded name begins like the listening socket's, tfm%20raw, but the class goes on after
    // it, so this must not match.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("Tfm Raw")));

    std::vector<QByteArray> received;
    // The connections are accepted in the order they were made: the look-up, the message, the
    // raise. A fourth one would not be noticed here.
    for (int i = 0; i < 3; ++i) {
        const int fd = accept(listening, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        const RawPeer peer(fd);
        received.push_back(peer.readToEnd());
    }
    close(listening);
    // The bytes are written out rather than made with wireRecord, so the format is checked on its
    // own: 0x01020304 travels as 04 03 02 01 and -2 as FE followed by seven FF. The lengths are
    // given because the text holds zero bytes.
    const QByteArray message = QByteArray("MWVK\x01\0\0\0\x04\x03\x02\x01\0\0\0\0", 16) +
                               QByteArray("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x88\x77\x66\x55\x44\x33\x22\x11", 16);
    // 4 bytes of magic, the kind 2 and 27 zeros make 32: a raise is a full record too, with
    // message and parameters 0.
    const QByteArray raise = QByteArray("MWVK\x02", 5) + QByteArray(27, '\0');
    EXPECT_EQ(received, (std::vector<QByteArray>{QByteArray(), message, raise}))
        << "the look-up only connects; each post is one record on a connection of its own";
}

TEST_F(WindowClassChannel, ASocketThatTakesNoConnectionCountsAsNoWindow)
{
    // Its holder hangs: its queue of waiting connections is full and nothing takes them.
    QString path;
    {
        auto first = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
        path = first->socketPath();
    }
    // Even with a backlog of 0 Linux lets a connection wait, so the queue has to be filled before
    // further ones are turned away.
    const int stuck = rawListener(unixAddress(path), 0);
    ASSERT_GE(stuck, 0) << strerror(errno);
    // Keeps the connections open, since they are what fills the queue. Pointers, because a RawPeer
    // cannot be copied.
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 16; ++i) {
        // On a full queue a blocking connect would wait without end; with SOCK_NONBLOCK it fails
        // with EAGAIN. The loop stops at that first failure, and 16 is only an upper bound.
        waiting.push_back(std::make_unique<RawPeer>(path, SOCK_NONBLOCK));
        if (waiting.back()->fd < 0)
            break;
    }
    ASSERT_EQ(waiting.back()->error, EAGAIN) << "the queue filled up";

    // Both calls have to return although the holder never answers, so they cannot use a connect
    // that waits for room in the queue.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));

    Listener fresh(nullptr, QStringLiteral("TfmScrConfig"));
    // The new window gets the stuck holder's path, although that socket is still open.
    EXPECT_EQ(fresh.reg->socketPath(), path);
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.got.size() == 1; }, 5000));
    // Closed only now, so the old holder was alive during the whole takeover.
    close(stuck);
}

TEST_F(WindowClassChannel, EndingARegistrationLeavesASocketThatTookItsPlace)
{
    // A window that hung long enough to count as gone had its socket replaced by
    // another window's; when it ends at last, the newer socket stays reachable.
    auto hung = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
    const QString path = hung->socketPath();
    // Does what a takeover does: the old socket goes on listening, but its name is free for a new
    // file.
    ASSERT_TRUE(QFile::remove(path));
    const int newer = rawListener(unixAddress(path), 8);
    ASSERT_GE(newer, 0) << strerror(errno);
    // The registration has to notice that the file at its path is no longer the one it made.
    // Removing it by name alone would cut off the newer window.
    hung.reset();
    EXPECT_TRUE(QFileInfo(path).exists());
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    close(newer);
}

TEST_F(WindowClassChannel, ASocketPathTooLongForAnAddressIsAnError)
{
    // The private folder deep enough that no socket address holds the path.
    const QString deep = box.path(QStringLiteral("tmp/") + QString(100, u'd'));
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("KV_TEMP_DIR", QFile::encodeName(deep)); // the sandbox puts it back
    try {
        kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
        // Reached only when the registration did not throw.
        ADD_FAILURE() << "registered";
    } catch (const kv::Error &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot register the window class \"TfmScrConfig\": ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("too long"))) << e.message().toStdString();
    }
    // Asking is no error here: the same unusable path that makes a registration throw means "no
    // window" to a look-up or a post. An exception would fail the test.
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    const QDir channel(kv::tempDir() + QStringLiteral("windows/"));
    EXPECT_TRUE(channel.entryList({QStringLiteral("tfm*")}, QDir::System).isEmpty()) << "no socket was left";
}

TEST_F(WindowClassChannel, AHandlerThatRunsTheEventLoopIsSafe)
{
    // A window that reloads on a message may process events meanwhile (a progress
    // paint, a modal box): the sender's socket closes during that time.
    QWidget window;
    auto reg = kv::registerWindowClass(&window, QStringLiteral("TfmBusy"));
    std::vector<Received> got;
    // Each call runs the event loop for at least 50 ms, during which the next message may be
    // delivered inside this call. It therefore records its message first, and the test checks only
    // how many came, not their order.
    reg->setHandler([&](quint32 m, qint64 w, qint64 l) {
        got.push_back({m, w, l});
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
    });
    // Two posts a round give 10 in all, with last parameters 0 to 4 and 100 to 104. They are sent
    // without running the loop here, so several connections are waiting when it starts.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmBusy"), 1123, 99, round));
        ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmBusy"), 1123, 99, 100 + round));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 10; }, 10000)) << got.size();
    // Gives a message delivered twice, for instance after its sender's disconnect was handled
    // inside the handler, time to show up in the count.
    settle();
    EXPECT_EQ(got.size(), 10u);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}
