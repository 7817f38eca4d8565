// The single-instance guard refuses a second holder and is freed by a crash.
#include "platform/core/InstanceLock.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <csignal>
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
