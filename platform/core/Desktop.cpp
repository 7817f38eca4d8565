#include "platform/core/Desktop.h"

#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace kv {
namespace {

TUrlOpener &urlOpener()
{
    static TUrlOpener opener;
    return opener;
}

// The desktop's opener program and its arguments for 'url': xdg-open (which knows
// every desktop), else gio.
std::optional<std::pair<QString, QStringList>> openerProgram(const QUrl &url)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    QString exe = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!exe.isEmpty())
        return std::make_pair(exe, QStringList{target});
    exe = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!exe.isEmpty())
        return std::make_pair(exe, QStringList{QStringLiteral("open"), target});
    return std::nullopt;
}

// Starts the opener program without waiting for it (it may run the program it
// found until that ends). Ending in failure within kOpenerWatchMs means it found no
// program: 'onFailure' runs then. False when it could not be started.
bool startOpener(const QString &program, const QStringList &arguments, const std::function<void()> &onFailure)
{
    // Not parented: the opened program is not ended with the window that opened it.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer since;
    since.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, since, onFailure](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         const bool failed = status != QProcess::NormalExit || code != 0;
                         if (failed && since.elapsed() < kOpenerWatchMs && onFailure)
                             guarded("Open", onFailure);
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    return true;
}

bool openWithDesktop(const QUrl &url, const std::function<void()> &onFailure)
{
    // Without a display (Qt's offscreen platform) no program could show anything.
    const QString platform = QGuiApplication::platformName();
    const bool display = !platform.isEmpty() && platform != QLatin1String("offscreen") &&
                         platform != QLatin1String("minimal");
    if (display) {
        if (const auto opener = openerProgram(url))
            if (startOpener(opener->first, opener->second, onFailure))
                return true;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace

void SetUrlOpener(TUrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool OpenUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return openWithDesktop(url, {});
}

bool OpenUrl(const QUrl &url, const QString &noProgram)
{
    const auto report = [noProgram] {
        ui().message(nullptr, noProgram, QCoreApplication::applicationName(), MsgKind::Error);
    };
    const bool opened = urlOpener() ? urlOpener()(url) : openWithDesktop(url, report);
    if (!opened)
        report();
    return opened;
}

bool OpenFile(const QString &path)
{
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                   QStringLiteral("There is no program to open \"%1\".").arg(QDir::toNativeSeparators(path)));
}

bool OpenHelpPage(const QString &path)
{
    const QFileInfo page(path);
    if (!page.isFile()) {
        ui().message(nullptr, QStringLiteral("The help page \"%1\" cannot be found.").arg(path),
                     QCoreApplication::applicationName(), MsgKind::Error);
        return false;
    }
    return OpenUrl(QUrl::fromLocalFile(page.absoluteFilePath()),
                   QStringLiteral("The help page \"%1\" could not be opened: no program to show it.").arg(path));
}

} // namespace kv
