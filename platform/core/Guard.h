#pragma once
// Exceptions never cross Qt's event loop: every event handler that can fail runs
// its body through guarded(), which catches and reports.
#include <QString>
#include <functional>

class QWidget;

namespace kv {

// How a caught failure is reported; the default shows an error message box through
// the Ui seam. Programs without a window (or tests) may install another.
using FailureReporter = std::function<void(const QString &where, const QString &message)>;
void setFailureReporter(FailureReporter reporter);
void reportFailure(const QString &where, const QString &message);

// Runs 'body'; any exception is caught and reported. Returns false when it failed.
bool guarded(const char *where, const std::function<void()> &body);

} // namespace kv
