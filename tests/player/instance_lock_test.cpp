// The single-instance guard refuses a second holder, lets previews look without
// taking it, and is freed by a crash.
#include "platform/core/InstanceLock.h"

#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    kvtest::Sandbox box;
    const QString path = TInstanceLock::DefaultPath();
    EXPECT_TRUE(path.startsWith(box.root()));
    TInstanceLock first(path);
    TInstanceLock second(path);
    ASSERT_EQ(first.TryAcquire(), TInstanceLock::Result::Acquired);
    EXPECT_EQ(second.TryAcquire(), TInstanceLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.TryAcquire(), TInstanceLock::Result::Acquired);
}

// A probe sees a holder but never takes the guard, and two probes at the same
// moment do not refuse each other (the probe's own look is a shared lock).
TEST(InstanceLock, AProbeSeesAHolderAndLeavesTheGuardFree)
{
    kvtest::Sandbox box;
    const QString path = TInstanceLock::DefaultPath();
    TInstanceLock probe(path);
    EXPECT_EQ(probe.Probe(), TInstanceLock::Result::Acquired);
    EXPECT_FALSE(probe.Held());

    const QByteArray name = QFile::encodeName(path);
    const struct {
        int mode;
        TInstanceLock::Result seen;
    } rows[] = {{LOCK_SH, TInstanceLock::Result::Acquired}, {LOCK_EX, TInstanceLock::Result::HeldElsewhere}};
    for (const auto &r : rows) {
        const int other = ::open(name.constData(), O_RDWR);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, r.mode | LOCK_NB), 0);
        EXPECT_EQ(probe.Probe(), r.seen) << r.mode;
        ::close(other);
    }

    // Probing took nothing: a show can still start.
    TInstanceLock show(path);
    EXPECT_EQ(show.TryAcquire(), TInstanceLock::Result::Acquired);
    EXPECT_EQ(probe.Probe(), TInstanceLock::Result::HeldElsewhere);
}

TEST(InstanceLock, KilledHolderLeavesNoStuckGuard)
{
    kvtest::Sandbox box;
    const QString path = TInstanceLock::DefaultPath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TInstanceLock lock(path);
        const char c = lock.TryAcquire() == TInstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    TInstanceLock mine(path);
    EXPECT_EQ(mine.TryAcquire(), TInstanceLock::Result::HeldElsewhere);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(mine.TryAcquire(), TInstanceLock::Result::Acquired);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceLock, UnusableLockFileDoesNotStopTheStart)
{
    kvtest::Sandbox box;
    TInstanceLock lock(box.path("no/such/folder/lock"));
    EXPECT_EQ(lock.TryAcquire(), TInstanceLock::Result::Unavailable);
}
