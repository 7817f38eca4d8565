// No program of ours may hold the container marker in its shifted form: an engine
// searches its own file for it and must find only the container appended to it.
// This walks every program, library and object file of the build and fails when
// one contains the 13 shifted bytes (for example because the compiler folded the
// run-time shift into a constant).
#include "engine/uProjectExtractor.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool isBinary(const QFileInfo &info)
{
    if (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return true;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    return head.startsWith("\x7f" "ELF") || head.startsWith("!<arch>\n");
}

bool containsMarker(const QString &path, const QByteArray &marker)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < marker.size())
        return false;
    const uchar *data = f.map(0, f.size());
    if (!data) {
        const QByteArray all = f.readAll();
        return all.contains(marker);
    }
    const char *begin = reinterpret_cast<const char *>(data);
    const char *end = begin + f.size();
    const auto searcher = std::boyer_moore_horspool_searcher(marker.cbegin(), marker.cend());
    const bool found = std::search(begin, end, searcher) != end;
    f.unmap(const_cast<uchar *>(data));
    return found;
}

struct ScanResult {
    QStringList scanned;
    QStringList offenders;
};

ScanResult scan(const QString &root)
{
    const QByteArray marker = ContainerMarker();
    ScanResult r;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!isBinary(info))
            continue;
        r.scanned << info.absoluteFilePath();
        if (containsMarker(info.filePath(), marker))
            r.offenders << info.absoluteFilePath();
    }
    return r;
}

TEST(MarkerScanTest, ScannerFindsAPlantedMarker)
{
    kvtest::Sandbox box;
    const QByteArray marker = ContainerMarker();
    box.writeFile(QStringLiteral("clean/prog"), QByteArray(100000, 'x'));
    const QString planted = box.writeFile(QStringLiteral("dirty/lib.a"),
                                          QByteArray("!<arch>\n") + QByteArray(4090, 'y') + marker + "rest");
    QFile::setPermissions(box.path(QStringLiteral("clean/prog")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const ScanResult r = scan(box.root());
    EXPECT_EQ(r.scanned.size(), 2);
    EXPECT_EQ(r.offenders, QStringList{QFileInfo(planted).absoluteFilePath()});
}

// The build folder: KV_BINARY_DIR as CTest sets it, else the nearest folder above
// this program that holds a CMakeCache.txt.
QString buildFolder()
{
    QString root = qEnvironmentVariable("KV_BINARY_DIR");
    if (!root.isEmpty())
        return root;
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return dir.absolutePath();
    } while (dir.cdUp());
    return QString();
}

TEST(MarkerScanTest, NoBuiltProgramHoldsTheShiftedMarker)
{
    const QString root = buildFolder();
    ASSERT_FALSE(root.isEmpty()) << "cannot tell the build folder: KV_BINARY_DIR is not set";

    const ScanResult r = scan(root);
    // The scan must have seen this very program and the engine library it links.
    EXPECT_TRUE(r.scanned.contains(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath()))
        << "the scan missed " << QCoreApplication::applicationFilePath().toStdString();
    EXPECT_TRUE(std::any_of(r.scanned.cbegin(), r.scanned.cend(),
                            [](const QString &p) { return p.endsWith(QLatin1String("libkv_engine.a")); }));
    EXPECT_TRUE(r.offenders.isEmpty()) << "shifted marker found in:\n"
                                       << r.offenders.join(u'\n').toStdString();
    RecordProperty("scanned", static_cast<int>(r.scanned.size()));
}

} // namespace
