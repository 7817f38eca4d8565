#pragma once
// Value types of the streamed control properties: enumerations with the
// identifiers and ordinals that window texts use, sets as flags, colours as the
// 32-bit colour values of the texts with their identifiers.
#include <QColor>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace Vcl {
Q_NAMESPACE

constexpr qint32 kSystemColor = qint32(0xFF000000u);

// A colour: 0x00BBGGRR, or a system colour (kSystemColor | index), clNone, or any
// other 32-bit value. The enumerators are the colour identifiers.
enum class TColor : qint32 {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clScrollBar = kSystemColor | 0,
    clBackground = kSystemColor | 1,
    clActiveCaption = kSystemColor | 2,
    clInactiveCaption = kSystemColor | 3,
    clMenu = kSystemColor | 4,
    clWindow = kSystemColor | 5,
    clWindowFrame = kSystemColor | 6,
    clMenuText = kSystemColor | 7,
    clWindowText = kSystemColor | 8,
    clCaptionText = kSystemColor | 9,
    clActiveBorder = kSystemColor | 10,
    clInactiveBorder = kSystemColor | 11,
    clAppWorkSpace = kSystemColor | 12,
    clHighlight = kSystemColor | 13,
    clHighlightText = kSystemColor | 14,
    clBtnFace = kSystemColor | 15,
    clBtnShadow = kSystemColor | 16,
    clGrayText = kSystemColor | 17,
    clBtnText = kSystemColor | 18,
    clInactiveCaptionText = kSystemColor | 19,
    clBtnHighlight = kSystemColor | 20,
    cl3DDkShadow = kSystemColor | 21,
    cl3DLight = kSystemColor | 22,
    clInfoText = kSystemColor | 23,
    clInfoBk = kSystemColor | 24,
    clNone = 0x1FFFFFFF,
};
Q_ENUM_NS(TColor)

enum class TCursor : qint32 {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};
Q_ENUM_NS(TCursor)

enum class TFontCharset : qint32 {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};
Q_ENUM_NS(TFontCharset)

// Sets: one bit per element, bit n for the element of ordinal n.
enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum class TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

// Ordinals as the grid's "Options" set names them.
enum class TGridOption {
    goFixedVertLine = 0x1, goFixedHorzLine = 0x2, goVertLine = 0x4, goHorzLine = 0x8, goRangeSelect = 0x10,
    goDrawFocusSelected = 0x20, goRowSizing = 0x40, goColSizing = 0x80, goRowMoving = 0x100, goColMoving = 0x200,
    goEditing = 0x400, goTabs = 0x800, goRowSelect = 0x1000, goAlwaysShowEditor = 0x2000, goThumbTracking = 0x4000
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_FLAG_NS(TGridOptions)

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)
enum class TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)
enum class TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
Q_ENUM_NS(TFormStyle)
enum class TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
    poDesktopCenter, poMainFormCenter, poOwnerFormCenter
};
Q_ENUM_NS(TPosition)
enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
Q_ENUM_NS(TBrushStyle)
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
Q_ENUM_NS(TPenStyle)
enum class TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
Q_ENUM_NS(TPenMode)
enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
Q_ENUM_NS(TShapeType)
enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };
Q_ENUM_NS(TTabStyle)
enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
Q_ENUM_NS(TTabPosition)
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
Q_ENUM_NS(TButtonLayout)
enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
Q_ENUM_NS(TBevelShape)
enum class TBevelStyle { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
Q_ENUM_NS(TBitBtnKind)

} // namespace Vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TBorderIcons)
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TGridOptions)

namespace Vcl {

// The screen colour of a colour value (system colours in the classic Windows scheme;
// clNone is transparent).
QColor toQColor(TColor color);
// "clRed", or "$" and eight upper-case hexadecimal digits for a colour without identifier.
QString colorToString(TColor color);
// A colour identifier (any letter case), a decimal integer or "$" and hexadecimal
// digits; 'ok' false for anything else.
TColor stringToColor(const QString &text, bool *ok);
// The identifier of a colour value, or an empty string.
QString colorIdent(qint32 value);

} // namespace Vcl

// A published reference to another component of the same window ("ActivePage =
// TabSheet1"), held by name; written as an identifier.
struct ComponentRef {
    QString name;
    friend bool operator==(const ComponentRef &a, const ComponentRef &b) { return a.name == b.name; }
};
Q_DECLARE_METATYPE(ComponentRef)
