// The creator's recent projects in KVCreator.ini and the menu made from them.
#include "creator/project/uCreatorProject.h"
#include "creator/workspace/uRecentFiles.h"
#include "platform/core/Error.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Drives the creator's recent-project list through its ini file: AddRecentFile writes a path,
// RecentFiles reads the list back, and FillRecentMenu turns it into menu actions. Each test gets
// its own sandbox folder, and SetUp points the creator directory there before anything asks for
// CreatorIniPath. The tests share no list, so order and length can be checked exactly, and
// iniBytes allows comparison of the raw file where its layout matters.
class RecentFilesTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    void SetUp() override
    {
        QDir().mkpath(box.path(QStringLiteral("Creator")));
        SetCreatorDir(box.path(QStringLiteral("Creator")));
    }
    void TearDown() override { SetCreatorDir(QString()); }
    QByteArray iniBytes() const { return kvtest::Sandbox::readFile(CreatorIniPath()); }
};

QStringList paths(std::initializer_list<const char *> names)
{
    QStringList out;
    // Names are read as UTF-8, so the hex escapes in the test table become single characters of
    // the path.
    for (const char *n : names)
        out << QStringLiteral("/home/ana/Projects/%1.kvc").arg(QString::fromUtf8(n));
    return out;
}

} // namespace

TEST_F(RecentFilesTest, MostRecentFirstAtMostTen)
{
    struct Case {
        const char *what;
        QStringList opened; // in order
        QStringList listed; // afterwards
    };
    // Example: after a, b, c, d, e, opening b again lifts it from fourth place to the front and
    // the count stays five. The split literals such as "\xb3" "d" are needed because a hex escape
    // would otherwise take the d as another digit.
    const std::vector<Case> cases{
        {"three projects", paths({"a", "b", "c"}), paths({"c", "b", "a"})},
        {"a listed project moves to the front", paths({"a", "b", "c", "d", "e", "b"}), paths({"b", "e", "d", "c", "a"})},
        {"the first one again", paths({"a", "b", "b"}), paths({"b", "a"})},
        {"an eleventh drops the oldest", paths({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}),
         paths({"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"})},
        {"a case variant is another file", paths({"Sea", "sea", "SEA"}), paths({"SEA", "sea", "Sea"})},
        {"names with = and & and blanks", paths({"a=b", "Rock & Roll", " x = y ", "a=b"}),
         paths({"a=b", " x = y ", "Rock & Roll"})},
        {"beyond Windows-1252", paths({"\xc5\x81\xc3\xb3" "d\xc5\xba", "\xe6\xb5\xb7"}),
         paths({"\xe6\xb5\xb7", "\xc5\x81\xc3\xb3" "d\xc5\xba"})},
    };
    for (const Case &c : cases) {
        // Without this, the paths of the previous case would still be listed behind the new ones.
        QFile::remove(CreatorIniPath());
        for (const QString &p : c.opened)
            AddRecentFile(p);
        EXPECT_EQ(RecentFiles(), c.listed) << c.what;
    }
}

TEST_F(RecentFilesTest, TheFileAsWritten)
{
    for (const char *p : {"/p/a.kvc", "/p/b.kvc", "/p/c.kvc"})
        AddRecentFile(QString::fromLatin1(p));
    // Each path is a key with an empty value, newest first; lines end in CRLF and a blank line
    // closes the section.
    EXPECT_EQ(iniBytes(), QByteArray("[RecentFiles]\r\n/p/c.kvc=\r\n/p/b.kvc=\r\n/p/a.kvc=\r\n\r\n"));

    // What else the file holds stays where it is; a second spelling of the section
    // is the same section.
    box.writeFile(QStringLiteral("Creator/KVCreator.ini"),
                  "; kept\n[Window]\nLeft=10\n[recentfiles]\n/p/old.kvc=\n[Other]\nx=1\n[RecentFiles]\n/p/older.kvc=\n");
    // The merged section stands where its first spelling stood, before [Other], with the new path
    // ahead of both old ones. The LF input comes back as CRLF, and é is stored as the single byte
    // E9.
    AddRecentFile(QStringLiteral("/p/Caf\u00e9.kvc"));
    EXPECT_EQ(iniBytes(), QByteArray("; kept\r\n[Window]\r\nLeft=10\r\n[RecentFiles]\r\n/p/Caf\xe9.kvc=\r\n/p/old.kvc=\r\n"
                                     "/p/older.kvc=\r\n\r\n[Other]\r\nx=1\r\n"));
}

TEST_F(RecentFilesTest, WhatCannotBeKept)
{
    EXPECT_TRUE(RecentFiles().isEmpty()); // no file yet
    // A line break would split the key over two lines; the path is refused before the file is
    // created.
    EXPECT_THROW(AddRecentFile(QStringLiteral("/p/a\nb.kvc")), kv::Error);
    EXPECT_FALSE(QFileInfo::exists(CreatorIniPath()));

    // A folder where the file belongs reads as an empty list and is never replaced.
    QDir().mkpath(CreatorIniPath());
    EXPECT_TRUE(RecentFiles().isEmpty());
    EXPECT_THROW(AddRecentFile(QStringLiteral("/p/a.kvc")), kv::Error);
    EXPECT_TRUE(QFileInfo(CreatorIniPath()).isDir());
}

TEST_F(RecentFilesTest, Menu)
{
    QMenu parent;
    QMenu *menu = parent.addMenu(QStringLiteral("Open Recent Files"));
    QStringList opened;
    // Captures opened by reference, so the list must outlive any trigger of the menu's actions.
    const auto open = [&](const QString &p) { opened << p; };

    FillRecentMenu(*menu, open);
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_FALSE(menu->menuAction()->isEnabled());

    AddRecentFile(QStringLiteral("/p/plain.kvc"));
    AddRecentFile(QStringLiteral("/p/Rock & Roll.kvc"));
    FillRecentMenu(*menu, open);
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    // Qt takes a single & in an action's text as a mnemonic mark, so it is doubled for display.
    // The data keeps the real path, and that is what the callback must receive.
    EXPECT_EQ(items[0]->text(), QStringLiteral("/p/Rock && Roll.kvc"));
    EXPECT_EQ(items[0]->data().toString(), QStringLiteral("/p/Rock & Roll.kvc"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("/p/plain.kvc"));
    items[0]->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/p/Rock & Roll.kvc")});
}

TEST_F(RecentFilesTest, AFailedWriteKeepsTheOldList)
{
    // The first add has to succeed, so that there is an existing file for the failed save to
    // preserve.
    AddRecentFile(QStringLiteral("/p/a.kvc"));
    const QString ini = CreatorIniPath();
    kvtest::expectSaveFailsKeepingTheFile(ini, [] { AddRecentFile(QStringLiteral("/p/b.kvc")); });
}
