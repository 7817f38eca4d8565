// The project writer and the container writers on a real full file system: the
// old file stays byte for byte, and the failure names the file and the reason.
#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "player/PlayerFixtures.h"
#include "support/FullDisk.h"
#include "support/Sandbox.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString noSpace(const QString &path)
{
    return QStringLiteral("Cannot write \"%1\": No space left on device").arg(path);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(FullDisk, AProjectSaveKeepsTheOldProject)
{
    kvtest::Sandbox box;
    const QString folder = box.path("full");
    kvtest::FullDisk disk(folder, 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString path = kvtest::writeTestProject(folder + "/lake.kvp");
    const QByteArray old = kvtest::Sandbox::readFile(path);
    ASSERT_GT(old.size(), 16384); // more than one buffer: the picture goes out at once
    TProject project;
    ASSERT_TRUE(project.LoadFromFile(path));
    project.Title = QStringLiteral("A longer title than the one stored");
    project.WaveParams[0].Speed += 5;

    for (const qint64 room : {0, 4096, 16384}) {
        SCOPED_TRACE(room);
        disk.fill(room);
        try {
            project.SaveToFile(path);
            ADD_FAILURE() << "the save reported success";
        } catch (const kv::Error &e) {
            EXPECT_EQ(e.message().toStdString(), noSpace(path).toStdString());
        }
        EXPECT_EQ(kvtest::Sandbox::readFile(path), old);
        EXPECT_EQ(filesIn(folder), (QStringList{".filler", "lake.kvp"}));
        QFile::remove(folder + "/.filler");
    }
    project.SaveToFile(path); // with room again
    TProject back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Title, project.Title);
}

TEST(FullDisk, ContainerWritersKeepTheOldContainer)
{
    struct Case {
        const char *name;
        std::function<void(const QString &target, const QStringList &files)> write;
    };
    const std::vector<Case> cases = {
        {"appending to the container", [](const QString &t, const QStringList &f) { AppendFiles(QString(), t, f); }},
        {"a fresh container from memory",
         [](const QString &t, const QStringList &f) {
             QList<QByteArray> entries;
             for (const QString &file : f)
                 entries << kvtest::Sandbox::readFile(file);
             WriteContainerEntries(t, entries);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::Sandbox box;
        const QStringList files = {box.writeFile("in/a.bin", QByteArray(30000, 'a')),
                                   box.writeFile("in/b.bin", QByteArray(30000, 'b'))};
        const QString folder = box.path("full");
        kvtest::FullDisk disk(folder);
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        const QString target = folder + "/pack.res";
        AppendFiles(QString(), target, {box.writeFile("in/old.bin", QByteArray(5000, 'o'))});
        const QByteArray old = kvtest::Sandbox::readFile(target);
        disk.fill();
        try {
            c.write(target, files);
            ADD_FAILURE() << "the write reported success";
        } catch (const kv::Error &e) {
            EXPECT_EQ(e.message().toStdString(), noSpace(target).toStdString());
        }
        EXPECT_EQ(kvtest::Sandbox::readFile(target), old);
        EXPECT_EQ(filesIn(folder), (QStringList{".filler", "pack.res"}));
    }
}
