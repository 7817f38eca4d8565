#pragma once
// Mouse activity: the first five moves after the start (and after each close
// request) are ignored; then a jump of more than 2 pixels on either axis between
// two successive moves asks to close.
class TMouseGate {
public:
    static constexpr int kIgnoredMoves = 5;
    static constexpr int kTolerance = 2;

    // A fresh show: moves to ignore again and no previous position.
    void Reset();
    // After a close request, granted or not: the next five moves are ignored again.
    void CloseRequested() { MoveCountdown = kIgnoredMoves; }
    // True when this move asks the window to close.
    bool Move(int x, int y);

    int MoveCountdown = kIgnoredMoves;
    int LastMouseX = -1;
    int LastMouseY = -1;
};
