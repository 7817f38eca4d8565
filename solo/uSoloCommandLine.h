#pragma once
// What one start of an exported standalone screensaver does, decided from its
// first argument and its own file name. Pure: the main block carries it out.
#include <QString>
#include <QStringList>

enum class TSoloMode {
    Nothing,        // an unknown switch: end at once
    ChangePassword, // switch A: the Windows 9x password (nothing on this system)
    Preview,        // switch P: still picture into the window of the second argument
    Player,         // switch S, or any switch under a name ending in ".EXE"
    Config,         // no switch or C under a name ending in ".SCR": the dialog
    Help,           // "--help", "-h" or "/?": print the switches
};

struct TSoloDispatch {
    TSoloMode Mode = TSoloMode::Nothing;
    // The first two characters of the upper-cased first argument ("" without one).
    QString Switch;
    // The second argument (the window id of the preview).
    QString SecondArg;
    // Started under a name ending in ".EXE" (any case): the player runs in a window.
    bool Windowed = false;
};

// 'args' without the program itself; 'ownFile' the program's own file.
TSoloDispatch DispatchSoloCommandLine(const QStringList &args, const QString &ownFile);

// The switches, printed for "--help", "-h" and "/?".
QString SoloUsageText(const QString &programName);
