/*
 * Starts small shell scripts as real programs and checks what reaches them, what is reported when
 * a start is impossible, and how long a process counts as running. The scripts and the tests meet
 * through files in a sandbox folder: a script writes its output there or waits for a file to
 * appear. Since startProgram returns while the program is still running, the tests poll with a
 * time limit. One test puts a recording starter in place of the real one and checks that the real
 * one is back afterwards.
 */
#include "platform/core/Process.h"

#include "support/Sandbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Waits (bounded) for a file the started script writes.
QByteArray waitForFile(const QString &path)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            // The script appends line by line, so an early read may find only part of the output.
            // The last line END shows that it is complete.
            if (b.endsWith("END\n"))
                return b;
        }
        QThread::msleep(20);
    }
    // After ten seconds the result is empty, which fails the caller's comparison instead of
    // hanging the test.
    return {};
}

} // namespace

TEST(StartProgram, ArgumentsReachTheProgramWholeWhateverTheyHold)
{
    kvtest::Sandbox box;
    const QString out = box.path("out.txt");
    // A stand-in program in a folder with blanks that writes each argument on a line.
    const QString script = box.writeFile("my tools/stand in.sh",
                                         "#!/bin/sh\nout=\"$1\"; shift\n"
                                         "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                                         "echo END >> \"$out\"\n");
    // A script can only be started as a program with its execute bit set.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    // The first argument is the output path, which the script shifts away. The others hold quotes,
    // a command substitution and a wildcard: a shell on the way would split or expand them, while
    // a direct start passes each one whole.
    const QStringList args = {out, "/tmp/a b/\"quoted\"; rm -rf x", "$(touch pwned)", "*"};
    const kv::StartResult r = kv::startProgram(script, args);
    ASSERT_TRUE(r.started) << r.error.toStdString();
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(waitForFile(out), QByteArray("[/tmp/a b/\"quoted\"; rm -rf x]\n[$(touch pwned)]\n[*]\nEND\n"));
    // This file would appear if the substitution had been run in the script's folder.
    EXPECT_FALSE(QFile::exists(box.path("my tools/pwned")));
}

TEST(StartProgram, WhatCannotStartGivesTheReason)
{
    kvtest::Sandbox box;
    const QString plain = box.writeFile("notes.txt", "not a program");
    // Read and write only: without an execute bit the file exists but cannot be started.
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    struct Row {
        const char *what;
        QString program;
        const char *reasonHolds;
    } rows[] = {
        {"missing", box.path("nothing/here"), "does not exist"},
        {"a folder", box.path(""), "not a program"},
        {"not executable", plain, "not a program"},
    };
    for (const Row &row : rows) {
        // Failure is reported in the result and not thrown. Only a part of the reason is compared,
        // so the rest of the wording stays free.
        const kv::StartResult r = kv::startProgram(row.program, {});
        EXPECT_FALSE(r.started) << row.what;
        EXPECT_TRUE(r.error.contains(row.reasonHolds)) << row.what << ": " << r.error.toStdString();
    }
}

TEST(StartProgram, TheRecordingStarterTakesOverAndLetsGo)
{
    {
        // While this object lives, startProgram records the call and returns the result given
        // here; nothing is started. The inner block ends its life before the last check.
        kv::RecordingStarter fake({false, 0, "refused"});
        const kv::StartResult r = kv::startProgram("/no/such/program", {"/C"});
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.error, "refused");
        ASSERT_EQ(fake.starts.size(), 1u);
        EXPECT_EQ(fake.starts[0].program, "/no/such/program");
        EXPECT_EQ(fake.starts[0].arguments, QStringList{"/C"});
    }
    // Once the fake is gone the real start answers again.
    EXPECT_TRUE(kv::startProgram("/no/such/program", {}).error.contains("does not exist"));
}

TEST(ProcessRunning, FollowsAStartedProgramUntilItEnds)
{
    kvtest::Sandbox box;
    const QString go = box.path("go");
    // Runs until the file 'go' appears.
    const QString script = box.writeFile("waiter.sh", "#!/bin/sh\nwhile [ ! -e \"$1\" ]; do sleep 0.02; done\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    const kv::StartResult r = kv::startProgram(script, {go});
    ASSERT_TRUE(r.started) << r.error.toStdString();
    // Time for a script that fails at once to be gone, so that the next check sees one that is
    // really waiting.
    QThread::msleep(200);
    EXPECT_TRUE(kv::processRunning(r.pid));
    box.writeFile("go", "");
    QElapsedTimer t;
    t.start();
    // The script looks for the file only every 0.02 seconds, so its end is awaited, with a limit
    // in case it never comes.
    while (kv::processRunning(r.pid) && t.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_FALSE(kv::processRunning(r.pid));
    // Zero and negative numbers are no single process; POSIX calls such as kill take them for
    // groups. The answer must be false.
    EXPECT_FALSE(kv::processRunning(0));
    EXPECT_FALSE(kv::processRunning(-1));
}
