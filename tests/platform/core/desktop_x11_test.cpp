// The desktop's opener on a display: files and pages go to the desktop's opener
// program (xdg-open, else gio) as one argument each, and "no program" is told in a
// message box whether it is known at once or the opener gives up a moment later.
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DesktopOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        kv::setUi(&ui);
        m_path = qgetenv("PATH");
        bin = box.path(QStringLiteral("bin/"));
        QDir().mkpath(bin);
        // Only the stand-ins below can be found.
        qputenv("PATH", QFile::encodeName(bin));
        file = box.writeFile(QStringLiteral("videos/my lake.avi"), "RIFF");
    }
    void TearDown() override
    {
        // The openers that ended are let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("PATH", m_path);
        kv::setUi(nullptr);
    }
    // A stand-in opener program that writes its arguments, one a line, to its log
    // and ends with 'code'.
    QString standIn(const QString &name, int code)
    {
        const QString log = box.path(name + QStringLiteral(".log"));
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\n/bin/mv '%1.part' '%1'\nexit %2\n")
                                   .arg(log)
                                   .arg(code);
        const QString program = box.writeFile(QStringLiteral("bin/") + name, script.toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return log;
    }
    // The arguments the stand-in was given, once it has run and its end was seen.
    QStringList argumentsIn(const QString &log)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 5000)) << log.toStdString();
        QTest::qWait(300); // its end reaches the event loop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList lines = QString::fromUtf8(kvtest::Sandbox::readFile(log)).split(u'\n');
        QFile::remove(log);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList shown()
    {
        QStringList out;
        for (const auto &s : ui.shown)
            out << s.text;
        return out;
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    QString bin;
    QString file;

private:
    QByteArray m_path;
};

} // namespace

TEST_F(DesktopOpener, AFileGoesToXdgOpenAsOneArgument)
{
    const QString log = standIn(QStringLiteral("xdg-open"), 0);
    standIn(QStringLiteral("gio"), 0);
    EXPECT_TRUE(kv::OpenFile(file));
    EXPECT_EQ(argumentsIn(log), QStringList{file});
    EXPECT_TRUE(shown().isEmpty());

    // A page's address as it stands, encoded.
    EXPECT_TRUE(kv::OpenUrl(QUrl(QStringLiteral("https://example.org/a page?x=1"))));
    EXPECT_EQ(argumentsIn(log), QStringList{QStringLiteral("https://example.org/a%20page?x=1")});
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(DesktopOpener, GioOpensWhenThereIsNoXdgOpen)
{
    const QString log = standIn(QStringLiteral("gio"), 0);
    EXPECT_TRUE(kv::OpenFile(file));
    EXPECT_EQ(argumentsIn(log), (QStringList{QStringLiteral("open"), file}));
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(DesktopOpener, AnOpenerThatFindsNoProgramIsToldAMomentLater)
{
    // xdg-open ends with 3 when it knows no program for the file.
    const QString log = standIn(QStringLiteral("xdg-open"), 3);
    EXPECT_TRUE(kv::OpenFile(file));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.shown.empty(); }, 5000));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("There is no program to open \"%1\".").arg(file)});
    EXPECT_EQ(ui.shown.front().kind, kv::MsgKind::Error);
    EXPECT_EQ(ui.shown.front().caption, QCoreApplication::applicationName());
    ui.shown.clear();

    // The help page says it in its own words.
    const QString page = box.writeFile(QStringLiteral("Help.html"), "<html></html>");
    EXPECT_TRUE(kv::OpenHelpPage(page));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.shown.empty(); }, 5000));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("The help page \"%1\" could not be opened: no program to show it.")
                                       .arg(page)});
    ui.shown.clear();

    // A plain OpenUrl leaves the telling to its caller.
    EXPECT_TRUE(kv::OpenUrl(QUrl::fromLocalFile(file)));
    argumentsIn(log);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(DesktopOpener, NoOpenerAtAllIsToldAtOnce)
{
    EXPECT_FALSE(kv::OpenFile(file));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("There is no program to open \"%1\".").arg(file)});
    EXPECT_FALSE(kv::OpenUrl(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_EQ(ui.shown.size(), 1u);
}
