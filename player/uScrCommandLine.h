#pragma once
// What one start of KVScr does, decided from its first two command-line arguments
// and the extension of its own file name. Pure: the program's main block carries
// the decision out.
#include "platform/core/StillPreview.h"

#include <QString>
#include <QStringList>

enum class TScrMode {
    InstallSamples, // "/INSTALL": seed the shared settings, then end
    InstallPackage, // a ".kvi" package path: the package installer
    ChangePassword, // switch A: the Windows 9x screensaver password (nothing elsewhere)
    Preview,        // switch P: still picture into the window named by the second argument
    Show,           // switch S: the full-screen show
    Settings,       // switch C or no argument: the settings window
    Nothing,        // any other switch: end at once
    Help,           // "--help", "-h" or "/?": print the switches and end
};

struct TScrDispatch {
    TScrMode Mode = TScrMode::Nothing;
    // The first two characters of the upper-cased first argument ("" without one).
    QString Switch;
    // The upper-cased second argument (a window id in the preview and password modes).
    QString SecondArg;
    // The single-instance guard is taken before the mode runs.
    bool UsesInstanceLock = false;
    // The settings window opens after the mode (always for Settings; after the show
    // or an unknown switch when started under a name ending in ".EXE").
    bool SettingsAfter = false;
};

// 'args' are the command-line arguments without the program itself; 'ownFileName'
// is the program's own file name (the first entry of the command line).
TScrDispatch DispatchScrCommandLine(const QStringList &args, const QString &ownFileName);

// The switch letter recognised in "/X", "-X" or "X" (a single-letter argument);
// returns the switch text unchanged when it is none of those forms.
QString ScrSwitchLetter(const QString &switchText);

// The switches, one line each, printed for "--help", "-h" and "/?".
QString ScrUsageText();
