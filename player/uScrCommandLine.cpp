/*
 * Maps the command line to one decision without side effects. The first argument is upper-cased
 * once and compared as a whole with the long forms, then by its extension, and last by its switch
 * letter. That order matters because the letter comes from two characters alone, which would turn
 * "/INSTALL" into an unknown switch "I".
 */
#include "player/uScrCommandLine.h"

#include "platform/core/FilePaths.h"

// "/S" and "-S" give "S"; "S" itself and a longer text such as "SX" come back unchanged, and the
// latter matches no switch.
QString ScrSwitchLetter(const QString &switchText)
{
    if (switchText.size() == 2 && (switchText[0] == u'/' || switchText[0] == u'-'))
        return switchText.mid(1);
    return switchText;
}

TScrDispatch DispatchScrCommandLine(const QStringList &args, const QString &ownFileName)
{
    TScrDispatch d;
    const QString first = args.isEmpty() ? QString() : args[0].toUpper();
    d.SecondArg = args.size() > 1 ? args[1].toUpper() : QString();
    // Whatever follows the first two characters is ignored, so "/s:123" acts as "/S".
    d.Switch = first.left(2);

    if (first == QStringLiteral("--HELP") || first == QStringLiteral("-H") || first == QStringLiteral("/?")) {
        d.Mode = TScrMode::Help;
        return d;
    }
    if (first == QStringLiteral("/INSTALL")) {
        d.Mode = TScrMode::InstallSamples;
        return d;
    }
    if (kv::extractFileExt(first) == QStringLiteral(".KVI")) {
        d.Mode = TScrMode::InstallPackage;
        return d;
    }

    const bool underExe = kv::extractFileExt(ownFileName).toUpper() == QStringLiteral(".EXE");
    const QString letter = ScrSwitchLetter(d.Switch);
    // Leaves before UsesInstanceLock is set, as the help and install modes above do.
    if (letter == QStringLiteral("A")) {
        d.Mode = TScrMode::ChangePassword;
        return d;
    }
    d.UsesInstanceLock = true;
    if (letter == QStringLiteral("P")) {
        d.Mode = TScrMode::Preview;
        return d;
    }
    if (letter == QStringLiteral("S")) {
        d.Mode = TScrMode::Show;
        d.SettingsAfter = underExe;
        return d;
    }
    if (letter.isEmpty() || letter == QStringLiteral("C")) {
        d.Mode = TScrMode::Settings;
        d.SettingsAfter = true;
        return d;
    }
    // An unknown "/X" opens the settings window when the program runs as "KVScr.exe" and does
    // nothing when it runs as "KVScr".
    d.Mode = underExe ? TScrMode::Settings : TScrMode::Nothing;
    d.SettingsAfter = underExe;
    return d;
}

QString ScrUsageText()
{
    return QStringLiteral(
        "Usage: KVScr [switch [window id]]\n"
        "  /S               run the screensaver show full screen\n"
        "  /P <window id>   draw the still preview into that X window (decimal, or hexadecimal after 0x)\n"
        "  /C               open the settings window (also with no switch)\n"
        "  /A <window id>   change the screensaver password (nothing to change on this system)\n"
        "  /INSTALL         put the sample pictures in the playlist and the default music in the music list\n"
        "  <package>.kvi    install a picture package\n"
        "  --help, -h, /?   print these switches\n"
        "A switch may also be written with '-' (-S) or as its letter alone (S).\n");
}
