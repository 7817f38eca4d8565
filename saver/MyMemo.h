#pragma once
// The skin memo: its whole text is one published property, so that the text
// travels in a window text.
#include "platform/vcl/VclControls.h"

class TMyMemo : public TMemo {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,Alignment,BorderStyle,Color,Ctl3D,Enabled,"
                            "Font,Lines,MaxLength,ParentColor,ParentCtl3D,ParentFont,ParentShowHint,ReadOnly,"
                            "ScrollBars,ShowHint,TabOrder,Visible,WantReturns,WantTabs,WordWrap,Text")
    Q_PROPERTY(QString Text READ getText WRITE setText)
public:
    Q_INVOKABLE explicit TMyMemo(QWidget *parent = nullptr) : TMemo(parent) {}
    // The lines, each followed by CR LF.
    QString getText() const;
    // The lines of the text split at CR, LF or CR LF.
    void setText(const QString &text);
};
