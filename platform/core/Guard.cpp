/*
 * Runs a callback and turns what it throws into one report and a false result. The report goes to
 * the installed reporter, or else to the log and a message box.
 */
#include "platform/core/Guard.h"

#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"

#include <QCoreApplication>
#include <exception>

namespace kv {
namespace {

FailureReporter &reporterSlot()
{
    static FailureReporter r;
    return r;
}

} // namespace

void setFailureReporter(FailureReporter reporter)
{
    reporterSlot() = std::move(reporter);
}

void reportFailure(const QString &where, const QString &message)
{
    if (reporterSlot()) {
        reporterSlot()(where, message);
        return;
    }
    qWarning("%s: %s", qPrintable(where), qPrintable(message));
    ui().message(nullptr, message, QCoreApplication::applicationName(), MsgKind::Error);
}

bool guarded(const char *where, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const Error &e) {
        // This catch must stay ahead of std::exception, from which Error derives; there the
        // message would be rebuilt from what() in the local encoding.
        reportFailure(QString::fromUtf8(where), e.message());
    } catch (const std::exception &e) {
        reportFailure(QString::fromUtf8(where), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportFailure(QString::fromUtf8(where), QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace kv
