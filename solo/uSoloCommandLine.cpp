/*
 * Turns the first argument and the extension of the program's own file into one start mode. The
 * tests run in order of precedence: help, then A and P, then the player for S or any .EXE name,
 * and last the dialog, which needs an .SCR name. When none applies, the mode stays Nothing.
 */
#include "solo/uSoloCommandLine.h"

#include "platform/core/FilePaths.h"

namespace {

// "/X", "-X" or "X" for the letter 'x'.
bool isSwitch(const QString &sw, QChar letter)
{
    // The comparison is case-sensitive, so 'letter' must be upper case like the switch it is held
    // against.
    return sw == QString(letter) || sw == QStringLiteral("/") + letter || sw == QStringLiteral("-") + letter;
}

} // namespace

TSoloDispatch DispatchSoloCommandLine(const QStringList &args, const QString &ownFile)
{
    TSoloDispatch d;
    const QString first = args.isEmpty() ? QString() : args[0].toUpper();
    // Text attached to a slashed letter is dropped: "/p:123" gives "/P". Without the slash,
    // "P:123" gives "P:", which matches no switch.
    d.Switch = first.left(2);
    d.SecondArg = args.value(1);
    const QString ext = kv::extractFileExt(ownFile).toUpper();
    d.Windowed = ext == QStringLiteral(".EXE");

    // Help is compared with the whole argument, since the two-character cut would leave only "--"
    // of "--HELP".
    if (first == QStringLiteral("--HELP") || first == QStringLiteral("-H") || first == QStringLiteral("/?"))
        d.Mode = TSoloMode::Help;
    else if (isSwitch(d.Switch, u'A'))
        d.Mode = TSoloMode::ChangePassword;
    else if (isSwitch(d.Switch, u'P'))
        d.Mode = TSoloMode::Preview;
    else if (isSwitch(d.Switch, u'S') || d.Windowed)
        d.Mode = TSoloMode::Player;
    else if ((d.Switch.isEmpty() || isSwitch(d.Switch, u'C')) && ext == QStringLiteral(".SCR"))
        d.Mode = TSoloMode::Config;
    return d;
}

QString SoloUsageText(const QString &programName)
{
    return QStringLiteral("Usage: %1 [switch [window id]]\n"
                          "  /S               run the screensaver full screen\n"
                          "  /P <window id>   draw the still preview into that X window (decimal, or hexadecimal "
                          "after 0x)\n"
                          "  /C               open the configuration dialog (also with no switch)\n"
                          "  /A <window id>   change the screensaver password (nothing to change on this system)\n"
                          "  --help, -h, /?   print these switches\n"
                          "A switch may also be written with '-' (-S) or as its letter alone (S).\n"
                          "Named *.exe, the program plays in a window whatever the switch (but /A and /P).\n")
        .arg(programName);
}
