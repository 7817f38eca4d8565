// SIGTERM, SIGINT and SIGHUP end a program through its event loop: raised in this
// process, they close the windows as their close buttons would and end the loop;
// work under way finishes first, and open modal boxes and dialogs do not hold the
// end up.
#include "platform/core/EndSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A top-level window that logs its close and may refuse it or ask on closing.
class LoggingWindow final : public QWidget {
public:
    explicit LoggingWindow(QStringList &log) : m_log(log) {}
    bool refuse = false;
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        m_log << QStringLiteral("close");
        if (onClose)
            onClose();
        if (refuse)
            e->ignore();
        else
            e->accept();
    }

private:
    QStringList &m_log;
};

// Runs the application's event loop with 'start' queued in it; the loop's result,
// or 99 when the signal did not end it within ten seconds.
int runLoop(const std::function<void()> &start)
{
    kv::installEndSignals();
    QTimer::singleShot(0, start);
    QTimer overdue;
    overdue.setSingleShot(true);
    QObject::connect(&overdue, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    overdue.start(10000);
    return QCoreApplication::exec();
}

} // namespace

TEST(EndSignals, EachSignalClosesTheWindowsAndEndsTheLoop)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QStringList log;
        LoggingWindow w(log);
        w.show();
        EXPECT_EQ(runLoop([sig] { std::raise(sig); }), 0) << sig;
        EXPECT_EQ(log.join(u','), QStringLiteral("close")) << sig;
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(kv::endRequested());
        EXPECT_EQ(kv::endSignal(), sig);
    }
}

TEST(EndSignals, WorkUnderWayFinishesBeforeTheEnd)
{
    QStringList log;
    LoggingWindow w(log);
    w.show();
    const int rc = runLoop([&] {
        log << QStringLiteral("save begins");
        std::raise(SIGTERM);
        // The handler has run by now; the rest of the save still comes first.
        EXPECT_TRUE(kv::endRequested());
        log << QStringLiteral("save ends");
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.join(u','), QStringLiteral("save begins,save ends,close"));
}

TEST(EndSignals, OpenModalBoxesAndDialogsCloseAndTheirCallersGoOn)
{
    QStringList log;
    LoggingWindow w(log);
    w.show();
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int dialogResult = -2;
    bool loopReturned = false;
    const int rc = runLoop([&] {
        // A caller deep in a modal box, which then opens a dialog of its own, under a
        // loop of its own waiting for something that never comes.
        QEventLoop waiting;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(50, [] { std::raise(SIGTERM); });
            answer = QMessageBox::question(&w, QStringLiteral("Question"), QStringLiteral("Save the changes?"),
                                           QMessageBox::Yes | QMessageBox::No);
            log << QStringLiteral("answered");
            QDialog dialog(&w);
            dialogResult = dialog.exec();
            log << QStringLiteral("dialog returned");
        });
        waiting.exec();
        loopReturned = true;
    });
    EXPECT_EQ(rc, 0);
    // The box closes as Escape would close it: with its No.
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(dialogResult, QDialog::Rejected);
    EXPECT_TRUE(loopReturned);
    EXPECT_EQ(log.join(u','), QStringLiteral("answered,dialog returned,close"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(EndSignals, AWindowThatAsksOrRefusesToCloseDoesNotHoldTheEndUp)
{
    QStringList log;
    LoggingWindow w(log);
    w.refuse = true;
    w.onClose = [&] {
        const auto a = QMessageBox::question(&w, QStringLiteral("Question"), QStringLiteral("Leave?"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        log << (a == QMessageBox::Cancel ? QStringLiteral("cancelled") : QStringLiteral("answered"));
    };
    w.show();
    EXPECT_EQ(runLoop([] { std::raise(SIGTERM); }), 0);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("close"));
    EXPECT_TRUE(log.contains(QStringLiteral("cancelled"))) << log.join(u' ').toStdString();
    w.onClose = nullptr;
    w.refuse = false;
}

TEST(EndSignals, AnEventLoopStartedAfterTheEndIsEndedToo)
{
    kv::installEndSignals();
    QStringList log;
    LoggingWindow w(log);
    w.show();
    // The signal comes while a loop of its own runs before the program's main loop
    // started (a show waiting for its window to close, say).
    QEventLoop waiting;
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    waiting.exec();
    EXPECT_EQ(log.join(u','), QStringLiteral("close"));
    // The main loop starting now ends by itself, without a further signal.
    QWidget later;
    later.show();
    EXPECT_EQ(runLoop([] {}), 0);
    EXPECT_FALSE(later.isVisible());
}
