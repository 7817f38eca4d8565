// Keys, pointer and help overlay of the player window.
#include "player/uScrInput.h"

#include <gtest/gtest.h>

// Checks the player's input rules by calling them directly, with no window. A key press passes
// through KeyPressCharacter to a character and then through KeyCommandFor to a command that
// depends on the tag. The mouse gate carries a countdown and a position from one move to the next,
// so the order of the moves matters and each test starts with a gate of its own. Speed changes and
// the help overlay are checked on plain arrays and on an image.
TEST(ScrInput, KeyTable)
{
    struct Row {
        char16_t c;
        TKeyCommand t0, t1;
    } rows[] = {
        {u'+', TKeyCommand::SpeedUp, TKeyCommand::SpeedUp},
        {u'=', TKeyCommand::SpeedUp, TKeyCommand::SpeedUp},
        {u'-', TKeyCommand::SpeedDown, TKeyCommand::SpeedDown},
        {u's', TKeyCommand::SaveSpeeds, TKeyCommand::SaveSpeeds},
        {u'S', TKeyCommand::SaveSpeeds, TKeyCommand::SaveSpeeds},
        {u'm', TKeyCommand::ToggleSound, TKeyCommand::ToggleSound},
        {u'C', TKeyCommand::ToggleMusic, TKeyCommand::ToggleMusic},
        {u'n', TKeyCommand::NextTrack, TKeyCommand::NextTrack},
        {u' ', TKeyCommand::Skip, TKeyCommand::None},
        {u'x', TKeyCommand::Close, TKeyCommand::Close},
        {u'\x1b', TKeyCommand::Close, TKeyCommand::Close}, // Escape
        {u'\r', TKeyCommand::Close, TKeyCommand::Close},   // Enter
        {u'_', TKeyCommand::Close, TKeyCommand::Close},
        {u'1', TKeyCommand::Close, TKeyCommand::Close},
    };
    // Each character is looked up under all three tags. Space is the one row where the screensaver
    // and the settings preview differ, and the studio preview answers None even to Escape.
    for (const Row &r : rows) {
        EXPECT_EQ(KeyCommandFor(QChar(r.c), kTagScreensaver), r.t0) << int(r.c);
        EXPECT_EQ(KeyCommandFor(QChar(r.c), kTagSettingsPreview), r.t1) << int(r.c);
        EXPECT_EQ(KeyCommandFor(QChar(r.c), kTagStudioPreview), TKeyCommand::None) << int(r.c);
    }
}

TEST(ScrInput, OnlyKeysThatProduceACharacterEndTheShow)
{
    // Texts as the X server delivers them: Delete comes with DEL, the keypad's
    // cursor keys (Num Lock off) and the function keys with none.
    struct Row {
        // The key code is needed beside the text: Delete carries a character and still must not
        // close the show.
        int key;
        const char16_t *text;
        bool closes;
    } rows[] = {
        {Qt::Key_Delete, u"\x7f", false},
        {Qt::Key_Insert, u"", false},
        {Qt::Key_Left, u"", false},
        {Qt::Key_Right, u"", false},
        {Qt::Key_Up, u"", false},
        {Qt::Key_Down, u"", false},
        {Qt::Key_Home, u"", false},
        {Qt::Key_End, u"", false},
        {Qt::Key_PageUp, u"", false},
        {Qt::Key_PageDown, u"", false},
        {Qt::Key_Clear, u"", false}, // keypad 5 without Num Lock
        {Qt::Key_F1, u"", false},
        {Qt::Key_F2, u"", false},
        {Qt::Key_F12, u"", false},
        {Qt::Key_Shift, u"", false},
        {Qt::Key_Control, u"", false},
        {Qt::Key_Alt, u"", false},
        {Qt::Key_AltGr, u"", false},
        {Qt::Key_Meta, u"", false},
        {Qt::Key_CapsLock, u"", false},
        {Qt::Key_NumLock, u"", false},
        {Qt::Key_ScrollLock, u"", false},
        {Qt::Key_Pause, u"", false},
        {Qt::Key_Print, u"", false},
        {Qt::Key_Menu, u"", false},
        {Qt::Key_VolumeUp, u"", false},
        {Qt::Key_Plus, u"+", false},
        {Qt::Key_S, u"s", false},
        {Qt::Key_Space, u" ", false},
        {Qt::Key_Escape, u"\x1b", true},
        {Qt::Key_Return, u"\r", true},
        {Qt::Key_Enter, u"\r", true}, // keypad Enter
        {Qt::Key_Backspace, u"\b", true},
        {Qt::Key_Tab, u"\t", true},
        {Qt::Key_Backtab, u"\t", true},
        {Qt::Key_X, u"x", true},
        {Qt::Key_X, u"\x18", true},  // Ctrl+X
        {Qt::Key_5, u"5", true},      // keypad 5 with Num Lock
        {Qt::Key_Period, u".", true}, // keypad Delete with Num Lock
        {Qt::Key_Eacute, u"\u00e9", true},
        {Qt::Key_unknown, u"\u20ac", true},
    };
    for (const Row &r : rows) {
        // Characters without a command of their own, such as '1', close the show. A key that
        // yields no character therefore has to be sorted out by the null check before the lookup.
        const QChar c = KeyPressCharacter(r.key, QString::fromUtf16(r.text));
        const bool closes = !c.isNull() && KeyCommandFor(c, kTagScreensaver) == TKeyCommand::Close;
        EXPECT_EQ(closes, r.closes) << std::hex << r.key;
    }
    // The loop sees only whether the show closes, so these two check the character itself.
    EXPECT_EQ(KeyPressCharacter(Qt::Key_Equal, QStringLiteral("=")), QChar(u'='));
    EXPECT_EQ(KeyPressCharacter(Qt::Key_Escape, QStringLiteral("\x1b")), QChar(u'\x1b'));
}

TEST(ScrInput, FirstFiveMovesNeverClose)
{
    TMouseGate g;
    g.Reset();
    // Each jump is far beyond the tolerance, so nothing but the countdown can hold these moves
    // back.
    const int far[][2] = {{0, 0}, {900, 900}, {5, 700}, {1900, 3}, {44, 44}};
    for (auto &p : far)
        EXPECT_FALSE(g.Move(p[0], p[1]));
    EXPECT_FALSE(g.Move(100, 100)); // first counted move only sets the position
    EXPECT_TRUE(g.Move(400, 100));
}

TEST(ScrInput, TwoPixelToleranceBetweenSuccessiveMoves)
{
    // Two pixels are still within the tolerance and three are not, whatever the sign. One axis
    // over the limit is enough, as in (2, 3).
    struct Row {
        int dx, dy;
        bool closes;
    } rows[] = {{2, 0, false}, {0, 2, false}, {-2, -2, false}, {3, 0, true}, {0, -3, true}, {2, 3, true}};
    for (const Row &r : rows) {
        TMouseGate g;
        // With the countdown at 0 the first move is already a counted one: it sets the position to
        // (50, 50), and the second move is measured from there.
        g.MoveCountdown = 0;
        EXPECT_FALSE(g.Move(50, 50));
        EXPECT_EQ(g.Move(50 + r.dx, 50 + r.dy), r.closes) << r.dx << "," << r.dy;
    }
    // A slow drift is no activity.
    TMouseGate g;
    g.MoveCountdown = 0;
    // Each step is 2 pixels across and at most 1 down, yet the pointer ends 198 pixels from its
    // start. Measured from the first position instead of the previous one, the gate would close at
    // x = 4.
    for (int x = 0; x < 200; x += 2)
        EXPECT_FALSE(g.Move(x, x / 2));
}

TEST(ScrInput, CloseRequestIgnoresTheNextFiveMovesAgain)
{
    TMouseGate g;
    g.MoveCountdown = 0;
    g.Move(10, 10);
    EXPECT_TRUE(g.Move(100, 10));
    g.CloseRequested(); // refused close: the show goes on
    // x alternates between 0 and 1000, so every move after the first is a jump that would close
    // the show without the renewed countdown.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(g.Move(1000 * (i % 2), 0));
    // Unlike after Reset, the sixth move closes at once, with no extra move needed to set a
    // position first.
    EXPECT_TRUE(g.Move(500, 500));
}

TEST(ScrInput, SpeedKeys)
{
    std::array<TWaveParam, kAreaCount> p{};
    p[0].Speed = 10;
    p[1].Speed = 0;
    p[2].Speed = 1;
    p[3].Speed = 5;
    // The last area was loaded at 0 but stands at 5 now, which shows that raising goes by the
    // loaded speed and not by the current one.
    const std::array<int32_t, kAreaCount> loaded = {10, 0, 1, 0};
    RaiseSpeeds(p, loaded);
    EXPECT_EQ(p[0].Speed, 11);
    EXPECT_EQ(p[1].Speed, 0); // loaded at 0: never raised
    EXPECT_EQ(p[2].Speed, 2);
    EXPECT_EQ(p[3].Speed, 5);
    LowerSpeeds(p);
    LowerSpeeds(p);
    LowerSpeeds(p);
    // Three steps down from the raised 11.
    EXPECT_EQ(p[0].Speed, 8);
    EXPECT_EQ(p[1].Speed, 0);
    // The three steps go 2, 1, 0 and 0 again.
    EXPECT_EQ(p[2].Speed, 0); // never below 0
    // Lowering takes no loaded speeds, so this area falls from 5 to 2 although it could not be
    // raised.
    EXPECT_EQ(p[3].Speed, 2);
}

TEST(ScrInput, HelpOverlayLines)
{
    const auto t0 = HelpOverlayLines(kTagScreensaver);
    const auto t1 = HelpOverlayLines(kTagSettingsPreview);
    ASSERT_EQ(t0.size(), 10u);
    ASSERT_EQ(t1.size(), 8u);
    for (size_t i = 0; i < t0.size(); ++i) {
        // Every line is padded with spaces to the same 45 characters.
        EXPECT_EQ(t0[i].Text.size(), 45) << i;
        EXPECT_EQ(t0[i].Y, int(i) * 15);
    }
    EXPECT_EQ(t0[8].Text, QStringLiteral("Space Bar : Skip to the next picture         "));
    EXPECT_EQ(t0[9].Text, QStringLiteral("F1        : Close this help                  "));
    EXPECT_EQ(t1[7].Text, t0[9].Text);
    // Y follows the line's place in its own list, 7 * 15 = 105, not the 135 the same text has in
    // the longer list.
    EXPECT_EQ(t1[7].Y, 105);
    for (const auto &l : t1) {
        EXPECT_EQ(l.Text.size(), 45);
        EXPECT_FALSE(l.Text.startsWith(QStringLiteral("'N'")));
        EXPECT_FALSE(l.Text.startsWith(QStringLiteral("Space")));
    }
}

TEST(ScrInput, HelpOverlayIsANavyBoxInTheTopLeftCorner)
{
    QImage frame(800, 600, QImage::Format_RGB32);
    // The background counts as neither navy nor yellow below, so both counts come from the overlay
    // alone.
    frame.fill(0x00336633);
    DrawHelpOverlay(frame, kTagScreensaver);
    int navy = 0, yellow = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb c = frame.pixel(x, y) & 0xFFFFFF;
            navy += c == 0x000080;
            yellow += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
        }
    // The box area is 200 * 140 = 28000 pixels, of which more than 14000 must be navy; the rest is
    // left to the text.
    EXPECT_GT(navy, 200 * 140 / 2);
    EXPECT_GT(yellow, 200);
    EXPECT_EQ(frame.pixel(799, 599) & 0xFFFFFF, 0x336633u); // rest untouched
    EXPECT_EQ(frame.pixel(10, 400) & 0xFFFFFF, 0x336633u);
}
