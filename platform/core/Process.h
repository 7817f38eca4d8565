#pragma once
// Starting other programs: always a program path and a list of arguments, never a
// shell command line, so no argument can change what runs. One starter serves the
// whole suite; tests install a recording one.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kv {

// The outcome of a start: the new process's id, or why it did not start.
struct StartResult {
    bool started = false;
    qint64 pid = 0;
    QString error;
};

// Starts 'program' with 'arguments', detached: the caller does not wait for it.
StartResult startProgram(const QString &program, const QStringList &arguments);

// True while the process 'pid' (as startProgram gave it) runs; a process that has
// ended but was not yet reaped counts as ended. False for a pid <= 0.
bool processRunning(qint64 pid);

using TProgramStarter = std::function<StartResult(const QString &program, const QStringList &arguments)>;
// Installs 'starter'; an empty one restores the real start.
void setProgramStarter(TProgramStarter starter);

// A starter for tests: records every start and answers with 'result'.
class RecordingStarter {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };
    explicit RecordingStarter(StartResult result = {true, 4242, {}});
    ~RecordingStarter();
    RecordingStarter(const RecordingStarter &) = delete;
    RecordingStarter &operator=(const RecordingStarter &) = delete;

    std::vector<Start> starts;
    StartResult result;
};

} // namespace kv
