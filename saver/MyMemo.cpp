/*
 * Maps one string onto the memo's line list and back; an unterminated last line comes back with CR
 * LF.
 */
#include "saver/MyMemo.h"

#include "platform/core/TextLines.h"

QString TMyMemo::getText() const
{
    QString text;
    for (const QString &line : getLines()->getStrings())
        text += line + QStringLiteral("\r\n");
    return text;
}

void TMyMemo::setText(const QString &text)
{
    getLines()->setStrings(kv::splitLines(text));
}
