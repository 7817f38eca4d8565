/*
 * Maps key presses to show commands, applies the speed steps and paints the help and note text
 * straight into a frame image. A pressed key goes through KeyPressCharacter first, and the
 * character it yields goes to KeyCommandFor, whose answer depends on the window tag passed in.
 * Nothing here keeps state between calls. Because the text replaces pixels of the caller's image,
 * the caller has to restore the picture when the text goes away.
 */
#include "player/uScrInput.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

TKeyCommand KeyCommandFor(QChar c, int tag)
{
    // kTagClosed is -1 and passes this test, so the caller has to turn away keys for a closed
    // window, as FormKeyPress does.
    if (tag >= kTagStudioPreview)
        return TKeyCommand::None;
    switch (c.toUpper().unicode()) {
    case u'+':
    case u'=':
        return TKeyCommand::SpeedUp;
    case u'-':
        return TKeyCommand::SpeedDown;
    case u'S':
        return TKeyCommand::SaveSpeeds;
    case u'M':
        return TKeyCommand::ToggleSound;
    case u'C':
        return TKeyCommand::ToggleMusic;
    case u'N':
        return TKeyCommand::NextTrack;
    // Space needs its own case: under default it would close the settings preview instead of doing
    // nothing there.
    case u' ':
        return tag == kTagScreensaver ? TKeyCommand::Skip : TKeyCommand::None;
    default:
        return TKeyCommand::Close;
    }
}

QChar KeyPressCharacter(int qtKey, const QString &text)
{
    if (text.isEmpty())
        return {};
    // Qt numbers every key without a character of its own from Key_Escape on.
    // Of those only these produce one (Escape, Tab, Backspace and Enter, from the
    // main block or the keypad); the rest are cursor, editing, function, modifier,
    // lock and media keys.
    switch (qtKey) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_unknown: // a key Qt has no name for, with the text it typed
        return text[0];
    default:
        // Key_unknown also lies above Key_Escape, so without its case above, this test would throw
        // its text away.
        return qtKey >= Qt::Key_Escape ? QChar() : text[0];
    }
}

void RaiseSpeeds(std::array<TWaveParam, kAreaCount> &params, const std::array<int32_t, kAreaCount> &loaded)
{
    // The loaded speed decides, not the current one: an area loaded at 3 and lowered to 0 rises to
    // 1 again, while one loaded at 0 stays still. The INT32_MAX test keeps the increment from
    // overflowing.
    for (int i = 0; i < kAreaCount; ++i)
        if (loaded[i] > 0 && params[i].Speed < INT32_MAX)
            ++params[i].Speed;
}

void LowerSpeeds(std::array<TWaveParam, kAreaCount> &params)
{
    for (auto &p : params)
        if (p.Speed > 0)
            --p.Speed;
}

std::vector<THelpLine> HelpOverlayLines(int tag)
{
    std::vector<THelpLine> lines = {
        {0, QStringLiteral("Available commands                           ")},
        {15, QStringLiteral("---------------------------------------------")},
        {30, QStringLiteral("'+'       : Increase speed of current picture")},
        {45, QStringLiteral("'-'       : Decrease speed of current picture")},
        {60, QStringLiteral("'S'       : Save speed setting permanently   ")},
        {75, QStringLiteral("'M'       : Mute/Unmute sound                ")},
        {90, QStringLiteral("'C'       : Mute/Unmute music                ")},
    };
    if (tag == kTagScreensaver) {
        lines.push_back({105, QStringLiteral("'N'       : Skip music                       ")});
        lines.push_back({120, QStringLiteral("Space Bar : Skip to the next picture         ")});
        lines.push_back({135, QStringLiteral("F1        : Close this help                  ")});
    } else {
        lines.push_back({105, QStringLiteral("F1        : Close this help                  ")});
    }
    return lines;
}

namespace {

QFont helpFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(10);
    return f;
}

} // namespace

void DrawHelpOverlay(QImage &frame, int tag)
{
    if (frame.isNull())
        return;
    QPainter p(&frame);
    const QFont font = helpFont();
    p.setFont(font);
    // Measured for the image as paint device, so the boxes fit the text at the resolution the
    // painter uses.
    const QFontMetrics fm(font, &frame);
    const QColor navy(0, 0, 128);
    const QColor yellow(255, 255, 0);
    for (const THelpLine &line : HelpOverlayLines(tag)) {
        const QRect box(0, line.Y, fm.horizontalAdvance(line.Text), fm.height());
        p.fillRect(box, navy);
        p.setPen(yellow);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.Text);
    }
}

void DrawNoteOverlay(QImage &frame, const QString &note)
{
    if (frame.isNull() || note.isEmpty())
        return;
    QPainter p(&frame);
    const QFont font = helpFont();
    p.setFont(font);
    const QFontMetrics fm(font, &frame);
    // Eliding in the middle keeps the start of the message and its end, where a path or reason
    // often stands.
    const QString text = fm.elidedText(note, Qt::ElideMiddle, frame.width());
    const QRect box(0, frame.height() - fm.height(), fm.horizontalAdvance(text), fm.height());
    p.fillRect(box, QColor(0, 0, 128));
    p.setPen(QColor(255, 255, 0));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}
