#include "platform/core/XDisplay.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// The value after a Qt option such as "-platform" (also written "--platform").
QByteArray optionValue(int argc, char **argv, const char *name)
{
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-')
            ++arg;
        if (std::strcmp(arg, name) == 0)
            value = argv[i + 1];
    }
    return value;
}

// Only the X11 platform is asked for: every entry of the list is "xcb", with or
// without options after a colon.
bool onlyXcb(const QByteArray &platforms)
{
    for (const QByteArray &entry : platforms.split(';')) {
        if (entry.split(':').first().trimmed() != "xcb")
            return false;
    }
    return true;
}

} // namespace

bool QtOpensX11(int argc, char **argv)
{
    const QByteArray platforms = [&] {
        const QByteArray option = optionValue(argc, argv, "-platform");
        return option.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : option;
    }();
    if (platforms.isEmpty()) {
        // Qt's own choice: Wayland first inside a Wayland session, else X11.
        return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland";
    }
    return onlyXcb(platforms);
}

bool XDisplayUnreachable(int argc, char **argv, QString &why)
{
    if (!QtOpensX11(argc, argv))
        return false;

    QByteArray display = optionValue(argc, argv, "-display");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        why = QStringLiteral("DISPLAY is not set");
        return true;
    }
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    const bool failed = !c || xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    if (failed)
        why = QStringLiteral("cannot connect to \"%1\"").arg(QString::fromLocal8Bit(display));
    return failed;
}
