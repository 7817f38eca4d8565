// Saves onto a real full file system: the old file stays byte for byte, and the
// failure names the file and the system's reason.
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/IniFile.h"
#include "support/FullDisk.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fills a small mounted disk, tries to save over an existing file and checks that the error
// carries the expected text while the old bytes survive. The order matters: mount the disk, write
// the old file, fill the remaining space, then save. One test runs several ways of writing through
// saveFileAtomically, and the other goes through IniFile and saves again once space is free.
QByteArray filled(qsizetype size, char c)
{
    QByteArray b(size, c);
    for (qsizetype i = 0; i < size; i += 97)
        b[i] = '\n';
    return b;
}

std::string noSpace(const QString &path)
{
    return QStringLiteral("Cannot write \"%1\": No space left on device").arg(path).toStdString();
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are included because the filler's name starts with a dot, and a leftover
    // temporary file might too. Sorting by name gives a fixed order to compare.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(FullDisk, AtomicSaveKeepsTheOldFileAndNamesTheReason)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> save;
    };
    // Small writes can be accepted into the buffer and fail only when it is flushed, so both sizes
    // are needed to cover a late and an immediate failure.
    const QByteArray small = filled(9000, 'a');  // passes Qt's write buffer
    const QByteArray large = filled(60000, 'b'); // written past the buffer at once
    const std::vector<Case> cases = {
        {"bytes through the buffer", [&](const QString &p) { kv::saveFileAtomically(p, small); }},
        {"bytes at once", [&](const QString &p) { kv::saveFileAtomically(p, large); }},
        {"a writer in small pieces",
         [&](const QString &p) {
             kv::saveFileAtomically(p, [&](QIODevice &dev) {
                 // 9000 is a multiple of 4, so the last piece ends exactly at the end of the data.
                 for (qsizetype i = 0; i < small.size(); i += 4)
                     if (dev.write(small.constData() + i, 4) != 4)
                         throw kv::writeError(p, dev);
             });
         }},
        {"a writer that never checks its writes",
         [&](const QString &p) {
             kv::saveFileAtomically(p, [&](QIODevice &dev) {
                 // Both results are ignored, so the failure has to be noticed by
                 // saveFileAtomically itself after the writer returns.
                 dev.write(small);
                 dev.write(large);
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::Sandbox box;
        const QString folder = box.path("full");
        kvtest::FullDisk disk(folder);
        // Skipping leaves the whole test, not just this case, when the disk cannot be mounted.
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        // Must be written before fill, while there is still room for it.
        const QByteArray old = filled(5000, 'o');
        const QString path = box.writeFile("full/data.bin", old);
        disk.fill();
        try {
            c.save(path);
            // This records a failure without leaving the test, so the file checks below still run.
            ADD_FAILURE() << "the save reported success";
        } catch (const kv::Error &e) {
            EXPECT_EQ(e.message().toStdString(), noSpace(path));
        }
        EXPECT_EQ(kvtest::Sandbox::readFile(path), old);
        EXPECT_EQ(filesIn(folder), (QStringList{".filler", "data.bin"})); // no temporary file left
    }
}

TEST(FullDisk, IniFileKeepsEveryKey)
{
    kvtest::Sandbox box;
    const QString folder = box.path("full");
    kvtest::FullDisk disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QByteArray old = "[CONFIG]\r\nRANDOM=1\r\nDURATION=60\r\n[CATALOG]\r\n";
    const QString path = box.writeFile("full/Kelvara.ini", old);
    disk.fill();
    kv::IniFile ini(path);
    // The key names alone are at least 30 characters each, so the new file needs over 30,000 bytes
    // and cannot fit in the little space the old one takes.
    for (int i = 0; i < 1000; ++i)
        ini.writeString(QStringLiteral("CATALOG"), QStringLiteral("/pictures/picture number %1.kvp").arg(i),
                        QString());
    try {
        ini.updateFile();
        ADD_FAILURE() << "the save reported success";
    } catch (const kv::Error &e) {
        EXPECT_EQ(e.message().toStdString(), noSpace(path));
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(path), old);

    // With room again the same save goes through.
    QFile::remove(folder + "/.filler");
    // The same object is saved again, so the failed attempt must not have lost the keys it holds
    // in memory.
    ini.updateFile();
    // A fresh IniFile reads from the disk, which shows that the old DURATION key really is in the
    // saved file.
    EXPECT_EQ(kv::IniFile(path).readString(QStringLiteral("CONFIG"), QStringLiteral("DURATION"), QString()),
              QStringLiteral("60"));
}
