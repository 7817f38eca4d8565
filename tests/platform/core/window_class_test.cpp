// Finding windows by class name and posting them messages across processes.
#include "platform/core/Guard.h"
#include "platform/core/WindowClass.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
        reg->setHandler([this](quint32 m, qint64 w, qint64 l) { got.push_back({m, w, l}); });
    }
    std::unique_ptr<kv::WindowClassRegistration> reg;
    std::vector<Received> got;
};

// Everything in the channel's folder (sockets and the lock file).
QStringList channelFiles(const QString &socketPath)
{
    return QDir(QFileInfo(socketPath).absolutePath())
        .entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
}

// Lets the event loop deliver what is under way (there is nothing to wait for when
// nothing was sent, so this only runs the loop a few times).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
}

// A process that listens on 'path' and is then killed, leaving its socket behind
// as a crashed window would.
void leaveSocketOfKilledHolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls in the child.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, native.constData(), size_t(native.size()));
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0)
            _exit(1);
        const char c = 'r';
        if (write(ready[1], &c, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    const bool listening = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(listening);
    ASSERT_TRUE(QFileInfo(path).exists()) << "the killed holder's socket stays behind";
}

class WindowClassChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setFailureReporter([this](const QString &where, const QString &message) {
            failures << where + QStringLiteral(": ") + message;
        });
    }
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
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig2")));
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfi")));

    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("tfmSCRconfig"), 1123, 99, 99));
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 7, -1, qint64(1) << 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.got.size() == 2; }, 5000));
    EXPECT_EQ(settings.got[0], (Received{1123, 99, 99}));
    EXPECT_EQ(settings.got[1], (Received{7, -1, qint64(1) << 40})) << "parameters keep their full width";
    settle();
    EXPECT_EQ(settings.got.size(), 2u) << "each message arrives once";
    EXPECT_TRUE(other.got.empty());

    // The signal carries the same.
    int signalled = 0;
    QObject::connect(settings.reg.get(), &kv::WindowClassRegistration::messageReceived,
                     [&](quint32 m, qint64 w, qint64 l) { signalled += m == 5 && w == 6 && l == 7; });
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 5, 6, 7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return signalled == 1; }, 5000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

    // Gone with its registration.
    settings.reg.reset();
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
}

TEST_F(WindowClassChannel, EveryWindowOfAClassGetsThePost)
{
    Listener a(nullptr, QStringLiteral("TfmKVUIDesigner"));
    Listener b(nullptr, QStringLiteral("tfmkvuidesigner"));
    EXPECT_NE(a.reg->socketPath(), b.reg->socketPath());
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TFMKVUIDESIGNER"), 1, 2, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.got.size() == 1 && b.got.size() == 1; }, 5000));
    EXPECT_EQ(a.got[0], (Received{1, 2, 3}));
    EXPECT_EQ(b.got[0], (Received{1, 2, 3}));

    // One window closing leaves the other reachable.
    a.reg.reset();
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmKVUIDesigner")));
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmKVUIDesigner"), 4, 5, 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.got.size() == 2; }, 5000));
}

TEST_F(WindowClassChannel, WithNoWindowNothingIsFoundAndNothingHappens)
{
    Listener bystander(nullptr, QStringLiteral("TfmBystander"));
    const QStringList before = channelFiles(bystander.reg->socketPath());

    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    EXPECT_FALSE(kv::raiseWindowClass(QStringLiteral("TfmScrConfig")));
    settle();
    EXPECT_TRUE(bystander.got.empty());
    EXPECT_EQ(channelFiles(bystander.reg->socketPath()), before);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(WindowClassChannel, NoChannelFolderYetFindsNothingAndMakesNone)
{
    const QString tmp = box.path(QStringLiteral("tmp"));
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
    target.showMinimized();
    other.show();
    other.activateWindow();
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
        handled.push_back(m);
        if (m == 1)
            throw std::runtime_error("reload failed");
    });
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 5000));
    EXPECT_TRUE(failures.first().contains(QStringLiteral("reload failed"))) << failures.first().toStdString();
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 2, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 2; }, 5000));
    EXPECT_EQ(handled, (std::vector<quint32>{1, 2}));
}

TEST_F(WindowClassChannel, SocketOfAKilledHolderIsReplaced)
{
    // Where a window of the class listens first.
    QString path;
    {
        auto first = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
        path = first->socketPath();
    }
    ASSERT_FALSE(QFileInfo(path).exists()) << "a closed registration removes its socket";

    leaveSocketOfKilledHolder(path);
    EXPECT_FALSE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    EXPECT_FALSE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));

    Listener fresh(nullptr, QStringLiteral("TfmScrConfig"));
    EXPECT_EQ(fresh.reg->socketPath(), path) << "the stale socket's place is taken over";
    EXPECT_TRUE(kv::findWindowClass(QStringLiteral("TfmScrConfig")));
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.got.size() == 1; }, 5000));
    EXPECT_EQ(fresh.got[0], (Received{1123, 99, 99}));
    const QStringList sockets = channelFiles(path).filter(QRegularExpression(QStringLiteral("^tfmscrconfig")));
    EXPECT_EQ(sockets.size(), 1) << sockets.join(' ').toStdString();
}

TEST_F(WindowClassChannel, ForeignBytesOnTheSocketAreDropped)
{
    Listener l(nullptr, QStringLiteral("TfmScrConfig"));
    {
        QLocalSocket s;
        s.connectToServer(l.reg->socketPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(QByteArray(64, 'x'));
        ASSERT_TRUE(s.waitForBytesWritten(2000));
        s.disconnectFromServer();
    }
    settle();
    EXPECT_TRUE(l.got.empty());
    ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmScrConfig"), 1123, 99, 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.got.size() == 1; }, 5000));
}

TEST_F(WindowClassChannel, AHandlerThatRunsTheEventLoopIsSafe)
{
    // A window that reloads on a message may process events meanwhile (a progress
    // paint, a modal box): the sender's socket closes during that time.
    QWidget window;
    auto reg = kv::registerWindowClass(&window, QStringLiteral("TfmBusy"));
    std::vector<Received> got;
    reg->setHandler([&](quint32 m, qint64 w, qint64 l) {
        got.push_back({m, w, l});
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
    });
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmBusy"), 1123, 99, round));
        ASSERT_TRUE(kv::postToWindowClass(QStringLiteral("TfmBusy"), 1123, 99, 100 + round));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 10; }, 10000)) << got.size();
    settle();
    EXPECT_EQ(got.size(), 10u);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}
