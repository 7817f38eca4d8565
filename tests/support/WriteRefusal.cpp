/*
 * Runs a callback on a short-lived thread that first puts itself under a Landlock ruleset, so the
 * calling thread stays unrestricted. The ruleset gets one rule per writable folder and is enforced
 * only in the last step, so a failure before that leaves the worker unrestricted. The callback
 * runs either way, and the result tells which case it was.
 */
#include "support/WriteRefusal.h"

#include <QFile>
#include <exception>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

namespace {

class Fd {
public:
    explicit Fd(long fd) : m_fd(int(fd)) {}
    ~Fd()
    {
        // A failed system call leaves -1 here, which is not a descriptor to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Restricts the calling thread; false when the kernel cannot.
bool refuseWritesOnThisThread(const QStringList &writableFolders)
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return false;
    landlock_ruleset_attr attr{};
    // Only rights listed here are denied by default; reading is not listed and stays allowed.
    attr.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE;
    const Fd ruleset(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset.get() < 0)
        return false;
    for (const QString &folder : writableFolders) {
        const Fd dir(::open(QFile::encodeName(folder).constData(), O_PATH | O_CLOEXEC));
        if (dir.get() < 0)
            return false;
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = LANDLOCK_ACCESS_FS_WRITE_FILE;
        beneath.parent_fd = dir.get();
        if (::syscall(SYS_landlock_add_rule, ruleset.get(), LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0)
            return false;
    }
    // Required of a thread without CAP_SYS_ADMIN; binds this thread only.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

} // namespace

bool runWithWritesRefused(const std::function<void()> &body, const QStringList &writableFolders)
{
    bool restricted = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        restricted = refuseWritesOnThisThread(writableFolders);
        try {
            body();
        } catch (...) {
            // An exception leaving the thread's function would end the process through
            // std::terminate.
            failure = std::current_exception();
        }
    });
    // The worker writes both locals without a lock, so they may be read only after this.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return restricted;
}

} // namespace kvtest
