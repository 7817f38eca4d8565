#pragma once
// A folder on a real file system that is full: a small tmpfs mounted there for the
// test's lifetime (root only, as on CI). Writes into it fail with "No space left on
// device" for root as well.
#include <QString>

namespace kvtest {

class FullDisk {
public:
    // Mounts a tmpfs of 'bytes' at 'folder' (made as needed). See mounted().
    explicit FullDisk(const QString &folder, qint64 bytes = 64 * 1024);
    ~FullDisk(); // unmounts
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // False when no file system could be mounted here; why() then says why (the
    // test should skip with it).
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // Fills the file system, then frees 'left' bytes (whole pages) of it again: a
    // file may still be made and written in part, but not much more.
    void fill(qint64 left = 4096);

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace kvtest
