/*
 * Decides from successive mouse positions whether to ask for closing.
 */
#include "engine/uMouseGate.h"

#include <cstdlib>

void TMouseGate::Reset()
{
    MoveCountdown = kIgnoredMoves;
    LastMouseX = -1;
    LastMouseY = -1;
}

bool TMouseGate::Move(int x, int y)
{
    if (MoveCountdown > 0) {
        --MoveCountdown;
        return false;
    }
    // -1 means no position yet, so the first counted move after Reset compares with itself and
    // returns false.
    if (LastMouseX == -1)
        LastMouseX = x;
    if (LastMouseY == -1)
        LastMouseY = y;
    const bool jumped = std::abs(x - LastMouseX) > kTolerance || std::abs(y - LastMouseY) > kTolerance;
    LastMouseX = x;
    LastMouseY = y;
    return jumped;
}
