// Bounds on what is read: whole files read into memory only up to a size, and the
// image readers set to take the largest picture a project may hold.
#include "platform/core/BoundedRead.h"
#include "platform/core/Error.h"
#include "platform/core/PictureLimits.h"
#include "support/Sandbox.h"
#include "support/SparseFiles.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

TEST(BoundedRead, ReadsUpToTheBoundAndRefusesMore)
{
    kvtest::Sandbox box;
    const QString small = box.writeFile(QStringLiteral("small.txt"), "0123456789");
    const QString huge = box.path(QStringLiteral("huge.txt"));
    if (!kvtest::writeSparseFile(huge, "head", qint64(1) << 31))
        GTEST_SKIP() << "this file system cannot hold a sparse file of 2 GiB";
    struct Row {
        const char *name;
        QString path;
        qint64 skip; // bytes read before
        qint64 bound;
        const char *read; // nullptr: refused
    };
    const Row rows[] = {
        {"a file at the bound", small, 0, 10, "0123456789"},
        {"the rest of a file from its position", small, 4, 6, "456789"},
        {"an empty file", box.writeFile(QStringLiteral("empty.txt"), ""), 0, 0, ""},
        {"a file one byte above the bound", small, 0, 9, nullptr},
        // known by its size before anything is read
        {"a sparse file of 2 GiB", huge, 0, kv::kMaxTextFileBytes, nullptr},
        // a device without a size that never ends stops one piece past the bound
        {"an endless device", QStringLiteral("/dev/zero"), 0, 100'000, nullptr},
    };
    const qint64 peakBefore = kvtest::peakMemory();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QFile f(r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.read(r.skip);
        try {
            const QByteArray bytes = kv::readAllBounded(f, r.bound);
            ASSERT_NE(r.read, nullptr) << "read " << bytes.size() << " bytes";
            EXPECT_EQ(bytes, QByteArray(r.read));
        } catch (const kv::Error &e) {
            ASSERT_EQ(r.read, nullptr) << e.what();
            EXPECT_TRUE(e.message().contains(r.path)) << e.what();
            EXPECT_TRUE(e.message().contains(QString::number(r.bound))) << e.what();
        }
    }
    EXPECT_LT(kvtest::peakMemory() - peakBefore, qint64(50) << 20);
}

TEST(PictureLimits, ImageReadersTakeTheLargestPictureAndKeepAHigherLimit)
{
    const int saved = QImageReader::allocationLimit();
    // 100 megapixels at 4 bytes a pixel, in whole megabytes.
    EXPECT_EQ(kv::kPictureAllocationLimitMb, 382);
    for (const auto &[before, after] : std::initializer_list<std::pair<int, int>>{
             {128, 382}, {382, 382}, {1000, 1000}, {0, 0}}) {
        QImageReader::setAllocationLimit(before);
        kv::allowLargePictures();
        EXPECT_EQ(QImageReader::allocationLimit(), after) << before;
    }
    QImageReader::setAllocationLimit(saved);
}
