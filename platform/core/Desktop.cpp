/*
 * Passes URLs and files to the user's programs and sets the desktop background by running
 * command-line tools. Opening goes to the installed opener if there is one, else to a helper
 * process that is not waited for, else to Qt; a failure shows in the return value or later, when
 * the helper exits. The background half writes a registry value, picks a tool from
 * XDG_CURRENT_DESKTOP and waits for it to finish. Both halves keep a replaceable hook in a
 * function-local static, where an empty function means the real desktop.
 */
#include "platform/core/Desktop.h"

#include "platform/core/Guard.h"
#include "platform/core/Registry.h"
#include "platform/core/UiSeam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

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
    // A local file goes out as a plain path, where %20 is a space again; any other URL stays
    // percent-encoded.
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
    // The process has no owner, so this handler frees it when the program ends. The time limit
    // tells the opener's own failure from that of a viewer it kept running: exit code 3 after 2000
    // ms runs onFailure, the same code after 15000 ms does not.
    QObject::connect(process, &QProcess::finished, process,
                     [process, since, onFailure](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         const bool failed = status != QProcess::NormalExit || code != 0;
                         if (failed && since.elapsed() < kOpenerWatchMs && onFailure)
                             guarded("Open", onFailure);
                     });
    process->start();
    // A program that never starts emits no finished signal, so the process is deleted here
    // instead.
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
    // onFailure is not run on this path; the caller has only the return value to go by.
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
    // Holds a copy of the text, because the opener process may run it after this function has
    // returned.
    const auto report = [noProgram] {
        ui().message(nullptr, noProgram, QCoreApplication::applicationName(), MsgKind::Error);
    };
    // The message appears at most once: the delayed report can only run when startOpener returned
    // true, and then opened is true too.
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
    // Checked up front because an opener can start even for a missing page, and its later failure
    // would be blamed on a missing program. A folder is refused as well.
    const QFileInfo page(path);
    if (!page.isFile()) {
        ui().message(nullptr, QStringLiteral("The help page \"%1\" cannot be found.").arg(path),
                     QCoreApplication::applicationName(), MsgKind::Error);
        return false;
    }
    return OpenUrl(QUrl::fromLocalFile(page.absoluteFilePath()),
                   QStringLiteral("The help page \"%1\" could not be opened: no program to show it.").arg(path));
}

// ---------------------------------------------------------------------------
// Desktop background

namespace {

// Blocks the caller, up to 5 s for the start and 10 s for the run. Success with no output is an
// empty array, not nullopt, which is why callers test has_value().
std::optional<QByteArray> runCommand(const TWallpaperCommand &cmd)
{
    const QString exe = QStandardPaths::findExecutable(cmd.program);
    if (exe.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProgram(exe);
    process.setArguments(cmd.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

TWallpaperRunner &wallpaperRunner()
{
    static TWallpaperRunner r;
    return r;
}

// The background code starts its tools through here, so an installed runner sees each command and
// none really runs.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments)
{
    const TWallpaperCommand cmd{program, arguments};
    return wallpaperRunner() ? wallpaperRunner()(cmd) : runCommand(cmd);
}

bool desktopIs(const QStringList &desktops, std::initializer_list<const char *> names)
{
    // Whole names are compared, ignoring case: "gnome" matches "GNOME", but "GNOME-Flashback" does
    // not, so such variants are listed by the caller.
    for (const QString &d : desktops)
        for (const char *n : names)
            if (d.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// Makes 'path' the background of the running desktop; false when it offers no way.
bool setDesktopBackground(const QString &path)
{
    // The variable may name several desktops: "ubuntu:GNOME" gives two entries and the GNOME
    // branch takes it. The first matching branch decides; if its tool fails, the later ones are
    // not tried.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    // The picture-uri keys take this encoded URI; MATE's picture-filename and the other tools take
    // the bare path.
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QString gsettings = QStringLiteral("gsettings");
    if (desktopIs(desktops, {"X-Cinnamon", "Cinnamon"}))
        return run(gsettings, {QStringLiteral("set"), QStringLiteral("org.cinnamon.desktop.background"),
                               QStringLiteral("picture-uri"), uri})
            .has_value();
    if (desktopIs(desktops, {"MATE"}))
        return run(gsettings, {QStringLiteral("set"), QStringLiteral("org.mate.background"),
                               QStringLiteral("picture-filename"), path})
            .has_value();
    if (desktopIs(desktops, {"GNOME", "Unity", "Budgie", "Pantheon", "GNOME-Flashback", "GNOME-Classic"})) {
        const bool ok = run(gsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                        QStringLiteral("picture-uri"), uri})
                            .has_value();
        if (ok) // the dark-style key exists only on newer desktops
            run(gsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                            QStringLiteral("picture-uri-dark"), uri});
        return ok;
    }
    if (desktopIs(desktops, {"KDE"}))
        return run(QStringLiteral("plasma-apply-wallpaperimage"), {path}).has_value();
    if (desktopIs(desktops, {"LXQt"}))
        return run(QStringLiteral("pcmanfm-qt"), {QStringLiteral("--set-wallpaper"), path}).has_value();
    if (desktopIs(desktops, {"LXDE"}))
        return run(QStringLiteral("pcmanfm"), {QStringLiteral("--set-wallpaper"), path}).has_value();
    if (desktopIs(desktops, {"XFCE"})) {
        const QString xfconf = QStringLiteral("xfconf-query");
        const std::optional<QByteArray> list = run(xfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                                            QStringLiteral("-l")});
        if (!list)
            return false;
        bool any = false;
        // Xfce keeps a last-image property per monitor and workspace, so the picture is written to
        // each one listed. A name such as /backdrop/screen0/monitor0/workspace0/last-image passes
        // the filter; the empty piece after the final newline does not.
        for (const QByteArray &line : list->split('\n')) {
            const QString prop = QString::fromUtf8(line.trimmed());
            if (!prop.startsWith(u'/') || !prop.endsWith(QLatin1String("/last-image")))
                continue;
            if (run(xfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), prop,
                             QStringLiteral("-s"), path}))
                any = true;
        }
        // One property set is enough for success; a list without such properties gives false.
        return any;
    }
    return false;
}

} // namespace

void SetWallpaperRunner(TWallpaperRunner r)
{
    wallpaperRunner() = std::move(r);
}

bool SetDesktopWallpaper(const QString &path)
{
    // Written first: if this throws, the background is untouched. The value stays stored even when
    // no desktop tool works.
    registryWrite(QString::fromLatin1(kDesktopKey), QStringLiteral("TileWallpaper"), QStringLiteral("0"));
    return setDesktopBackground(path);
}

} // namespace kv
