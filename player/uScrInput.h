#pragma once
// The player's input rules: which character keys steer the show and which end it,
// when a pointer move counts as activity, the speed keys, and the help overlay.
#include "engine/uCommonConst.h"
#include "engine/uMouseGate.h"

#include <QChar>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

// Window tags of the player: who shows it.
inline constexpr int kTagScreensaver = 0;
inline constexpr int kTagSettingsPreview = 1;
inline constexpr int kTagStudioPreview = 2;
inline constexpr int kTagClosed = -1;

enum class TKeyCommand {
    None,        // the key does nothing here
    SpeedUp,     // "+" or "="
    SpeedDown,   // "-"
    SaveSpeeds,  // S
    ToggleSound, // M
    ToggleMusic, // C
    NextTrack,   // N
    Skip,        // Space (screensaver only)
    Close,       // any other character ends the show
};

// The command of a key that produced the character 'c' (letters in either case).
// The studio preview (tag 2) takes no character keys at all.
TKeyCommand KeyCommandFor(QChar c, int tag);

// The character a key press hands to KeyCommandFor, or a null QChar for a key that
// produces no character: modifiers, lock keys, cursor and editing keys, function
// keys and the like. These neither steer nor end the show, even where the window
// system gives them a text (Delete comes with DEL, some keypad keys with control
// codes). Escape, Enter, Backspace and Tab do produce characters.
QChar KeyPressCharacter(int qtKey, const QString &text);

// "+" / "=": every area whose loaded speed is above 0 goes one faster (no limit).
void RaiseSpeeds(std::array<TWaveParam, kAreaCount> &params, const std::array<int32_t, kAreaCount> &loaded);
// "-": every area whose speed is above 0 goes one slower.
void LowerSpeeds(std::array<TWaveParam, kAreaCount> &params);

struct THelpLine {
    int Y;
    QString Text; // always 45 characters
};
// The help overlay of the screensaver (tag 0) or the settings preview (tag 1).
std::vector<THelpLine> HelpOverlayLines(int tag);
// Draws the overlay into the top left corner of 'frame': yellow monospace text on
// navy, each line's background filled.
void DrawHelpOverlay(QImage &frame, int tag);
// Draws a one-line note (a failure the show goes on after) along the bottom of
// 'frame' in the overlay's colours, cut to the frame's width.
void DrawNoteOverlay(QImage &frame, const QString &note);
