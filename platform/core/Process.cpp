/*
 * Starts detached programs and tells whether a process still runs. startProgram() hands each call
 * to the installed starter, or to startForReal() when none is set; RecordingStarter installs
 * itself there for its lifetime.
 */
#include "platform/core/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace kv {
namespace {

// Created at first use, so it is ready even for a call made during static initialization.
TProgramStarter &programStarter()
{
    static TProgramStarter starter;
    return starter;
}

StartResult startForReal(const QString &program, const QStringList &arguments)
{
    StartResult r;
    const QFileInfo info(program);
    if (!info.exists()) {
        r.error = QStringLiteral("The program \"%1\" does not exist.").arg(program);
        return r;
    }
    if (!info.isFile() || !info.isExecutable()) {
        r.error = QStringLiteral("The file \"%1\" is not a program that can be started.").arg(program);
        return r;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child gets an empty input instead of sharing the caller's.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        r.error = QStringLiteral("The program \"%1\" could not be started: %2").arg(program, process.errorString());
        return r;
    }
    r.started = true;
    r.pid = pid;
    return r;
}

} // namespace

StartResult startProgram(const QString &program, const QStringList &arguments)
{
    if (programStarter())
        return programStarter()(program, arguments);
    return startForReal(program, arguments);
}

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 sends nothing and only checks the pid; EPERM means the process exists but belongs
    // to someone else.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A detached child is reaped by whoever adopted it; until then it is a zombie.
    // The state follows the command name in parentheses, which may itself hold any
    // character: read it after the last ')'.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return true;
    // In "42 (a) b) S 1" the last ')' is followed by a blank and then the state, S.
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

void setProgramStarter(TProgramStarter starter)
{
    programStarter() = std::move(starter);
}

RecordingStarter::RecordingStarter(StartResult r) : result(std::move(r))
{
    // The starter holds 'this', so the object must stay at its address while installed. 'result'
    // is read at each start, so a test may change it in between.
    setProgramStarter([this](const QString &program, const QStringList &arguments) {
        starts.push_back({program, arguments});
        return result;
    });
}

RecordingStarter::~RecordingStarter()
{
    // Restores the real start, not a starter that was installed before this one.
    setProgramStarter({});
}

} // namespace kv
