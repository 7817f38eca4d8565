/*
 * Publishes the state of window controls through Qt properties and a "Streamed" list of property
 * names, so that code reading or writing a window text can work by name instead of knowing each
 * class. Plain setters either just record a value, ask for a repaint, or also start a new size or
 * layout; which one a setter does shows whether the property has a visible effect at once. Edits,
 * buttons and check boxes wrap a real Qt widget, while labels, panels, shapes and the like paint
 * themselves. Object properties such as Glyph, Pen or Lines have no setter and are changed through
 * the returned object. Page controls and their sheets point at each other, so membership has to
 * change on both sides together.
 */
#pragma once
// Stand-ins for the stock control classes that skin windows hold, drawn on Qt
// widgets, with the published properties their window texts carry.
#include "platform/vcl/VclComponent.h"

// Only names are needed here because the wrapped widgets are held by pointer. As a result, methods
// that touch them can't be inline in this header, and code that calls through editor(), button(),
// box() or tabBar() has to include the Qt header itself.
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

// A window. "Visible" only records the value; showing a window is up to its user.
// Unlike a control, a window keeps its own font by default (ParentFont False).
class TForm : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,HorzScrollBar,VertScrollBar,Align,BorderIcons,"
                            "BorderStyle,Caption,ClientHeight,ClientWidth,Color,Enabled,ParentFont,Font,"
                            "FormStyle,KeyPreview,Position,ShowHint,Visible")
    Q_PROPERTY(Vcl::TBorderIcons BorderIcons READ getBorderIcons WRITE setBorderIcons)
    Q_PROPERTY(Vcl::TFormBorderStyle BorderStyle READ getBorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int ClientWidth READ getClientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ getClientHeight WRITE setClientHeight)
    Q_PROPERTY(Vcl::TFormStyle FormStyle READ getFormStyle WRITE setFormStyle)
    Q_PROPERTY(bool KeyPreview READ getKeyPreview WRITE setKeyPreview)
    Q_PROPERTY(Vcl::TPosition Position READ getPosition WRITE setPosition)
public:
    // Q_INVOKABLE puts the constructor into the meta-object, which QMetaObject::newInstance()
    // needs to create an object from a class found at run time. The constructors of the other
    // controls carry it for the same reason; a new control without it compiles but can't be
    // created that way.
    Q_INVOKABLE explicit TForm(QWidget *parent = nullptr);

    Vcl::TBorderIcons getBorderIcons() const { return m_borderIcons; }
    // Replaces the whole set of flags. To add or drop one icon, combine it with getBorderIcons()
    // first. Like the other recording setters of this class, it neither repaints nor changes the
    // window.
    void setBorderIcons(Vcl::TBorderIcons v) { m_borderIcons = v; }
    Vcl::TFormBorderStyle getBorderStyle() const { return m_borderStyle; }
    void setBorderStyle(Vcl::TFormBorderStyle v) { m_borderStyle = v; }
    // The window has no frame of its own here: the client area is the whole widget.
    int getClientWidth() const { return width(); }
    // Sets the outer width as well, since both are one value here. If a text holds Width 400 and
    // then ClientWidth 392, the second call goes to setWidth(392) and the window ends up 392 wide:
    // whichever is applied last wins. The height works the same way.
    void setClientWidth(int v) { setWidth(v); }
    int getClientHeight() const { return height(); }
    void setClientHeight(int v) { setHeight(v); }
    Vcl::TFormStyle getFormStyle() const { return m_formStyle; }
    void setFormStyle(Vcl::TFormStyle v) { m_formStyle = v; }
    bool getKeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool v) { m_keyPreview = v; }
    Vcl::TPosition getPosition() const { return m_position; }
    void setPosition(Vcl::TPosition v) { m_position = v; }

    // Lets the window decide by property name what is written to its text, on top of the
    // "Streamed" list, which only says what may be written.
    bool isPropertyStored(const QString &flatName) const override;

protected:
    void captionChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Starts as three flags joined together, so a text that doesn't mention BorderIcons leaves a
    // window with the system menu, minimize and maximize icons. The initial values of such fields
    // matter in all these classes, as they are what a property has when its line is absent.
    Vcl::TBorderIcons m_borderIcons = Vcl::TBorderIcon::biSystemMenu | Vcl::TBorderIcon::biMinimize
                                      | Vcl::TBorderIcon::biMaximize;
    Vcl::TFormBorderStyle m_borderStyle = Vcl::TFormBorderStyle::bsSizeable;
    Vcl::TFormStyle m_formStyle = Vcl::TFormStyle::fsNormal;
    bool m_keyPreview = false;
    Vcl::TPosition m_position = Vcl::TPosition::poDesigned;
};

// The base of skin windows: the window options that the designer edits and the
// configuration window applies.
class TfmKVFormParent : public TForm {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,HorzScrollBar,VertScrollBar,Align,BorderIcons,"
                            "BorderStyle,Caption,ClientHeight,ClientWidth,Color,Enabled,ParentFont,Font,"
                            "FormStyle,KeyPreview,Position,ShowHint,Visible,"
                            "Sizeable,NoFrame,MaximizeButton,MinimizeButton,ShowButtons,MaximizeOnShow")
    Q_PROPERTY(bool Sizeable MEMBER Sizeable)
    Q_PROPERTY(bool NoFrame MEMBER NoFrame)
    Q_PROPERTY(bool MaximizeButton MEMBER MaximizeButton)
    Q_PROPERTY(bool MinimizeButton MEMBER MinimizeButton)
    Q_PROPERTY(bool ShowButtons MEMBER ShowButtons)
    Q_PROPERTY(bool MaximizeOnShow MEMBER MaximizeOnShow)
public:
    // The "Streamed" list above repeats the names of TForm before adding its own six. Looking up
    // class info by name in Qt gives the entry of the most derived class, so a shorter list here
    // would hide the inherited one and drop those names. A name added to TForm has to be added
    // here too.
    Q_INVOKABLE explicit TfmKVFormParent(QWidget *parent = nullptr);
    // These six options are MEMBER properties: Qt reads and writes the public fields directly,
    // without a setter. Assigning one therefore runs no code and changes nothing on screen by
    // itself; whoever sets them has to apply them to the window. Nothing here ties them together
    // either, so Sizeable and NoFrame can both be true.
    bool Sizeable = false;
    bool NoFrame = false;
    bool MaximizeButton = false;
    bool MinimizeButton = false;
    bool ShowButtons = false;
    bool MaximizeOnShow = false;
    // Invokable, so it can be called by its name through the meta-object, as an event handler
    // named in a window text would be, without the caller knowing this class.
    Q_INVOKABLE void FormCreate(QObject *sender);
};

class TLabel : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,Alignment,AutoSize,Caption,Color,"
                            "Enabled,Font,ParentColor,ParentFont,ParentShowHint,ShowAccelChar,ShowHint,"
                            "Transparent,Layout,Visible,WordWrap")
    Q_PROPERTY(Vcl::TAlignment Alignment READ getAlignment WRITE setAlignment)
    Q_PROPERTY(bool AutoSize READ getAutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Transparent READ getTransparent WRITE setTransparent)
    Q_PROPERTY(Vcl::TTextLayout Layout READ getLayout WRITE setLayout)
    Q_PROPERTY(bool WordWrap READ getWordWrap WRITE setWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ getShowAccelChar WRITE setShowAccelChar)
public:
    Q_INVOKABLE explicit TLabel(QWidget *parent = nullptr);
    // Marks a control that in VCL terms has no window of its own and can't take the focus. The
    // label, shape, image and bevel answer true, and accordingly none of their "Streamed" lists
    // has a TabOrder.
    bool isGraphicControl() const override { return true; }
    Vcl::TAlignment getAlignment() const { return m_alignment; }
    void setAlignment(Vcl::TAlignment v) { m_alignment = v; update(); }
    bool getAutoSize() const { return m_autoSize; }
    // Called when AutoSize is switched off as well as on, and the setters for WordWrap and
    // ShowAccelChar call doAutoSize() without looking at the flag. The test of m_autoSize
    // therefore belongs inside doAutoSize(), not in its callers.
    void setAutoSize(bool v) { m_autoSize = v; doAutoSize(); }
    bool getTransparent() const { return m_transparent; }
    void setTransparent(bool v) { m_transparent = v; update(); }
    Vcl::TTextLayout getLayout() const { return m_layout; }
    void setLayout(Vcl::TTextLayout v) { m_layout = v; update(); }
    bool getWordWrap() const { return m_wordWrap; }
    // Wrapping changes both the size the text needs and how it is drawn. The explicit update() is
    // still needed after doAutoSize(), because with AutoSize off, or when the new size equals the
    // old one, no resize would trigger a repaint.
    void setWordWrap(bool v) { m_wordWrap = v; doAutoSize(); update(); }
    bool getShowAccelChar() const { return m_showAccelChar; }
    // Whether an ampersand marks a shortcut letter or is shown as itself changes the width of the
    // text, so the size is worked out again before the repaint.
    void setShowAccelChar(bool v) { m_showAccelChar = v; doAutoSize(); update(); }
    QString displayText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void doAutoSize() override;

private:
    Vcl::TAlignment m_alignment = Vcl::TAlignment::taLeftJustify;
    bool m_autoSize = true;
    bool m_transparent = false;
    Vcl::TTextLayout m_layout = Vcl::TTextLayout::tlTop;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
};

class TEdit : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,AutoSize,BorderStyle,CharCase,Color,Ctl3D,"
                            "Enabled,Font,MaxLength,ParentColor,ParentFont,ParentShowHint,PasswordChar,ReadOnly,"
                            "ShowHint,TabOrder,Text,Visible")
    Q_PROPERTY(Vcl::TBorderStyle BorderStyle READ getBorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ getCtl3D WRITE setCtl3D)
    Q_PROPERTY(int MaxLength READ getMaxLength WRITE setMaxLength)
    Q_PROPERTY(bool ReadOnly READ getReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString Text READ getText WRITE setText)
public:
    Q_INVOKABLE explicit TEdit(QWidget *parent = nullptr);
    Vcl::TBorderStyle getBorderStyle() const { return m_borderStyle; }
    // Defined out of line, unlike setCtl3D(), because the visible border belongs to the inner
    // QLineEdit and recording the value alone would not change it.
    void setBorderStyle(Vcl::TBorderStyle v);
    bool getCtl3D() const { return m_ctl3D; }
    void setCtl3D(bool v) { m_ctl3D = v; }
    int getMaxLength() const;
    // The two libraries count differently: in VCL a MaxLength of 0 means no limit, while a
    // QLineEdit with a maximum length of 0 accepts no text at all, and its own default is 32767.
    // Keep that difference in mind when changing this pair of methods.
    void setMaxLength(int v);
    bool getReadOnly() const;
    void setReadOnly(bool v);
    QString getText() const;
    void setText(const QString &v);
    // Gives direct access to the inner widget, which this control goes on using. Text, ReadOnly
    // and MaxLength have no field of their own in this class, so callers must not delete or
    // replace the widget.
    QLineEdit *editor() const { return m_edit; }

protected:
    // The line edit is a separate widget inside this one and does not follow its size by itself.
    // The same goes for the colour, hence the override of colorChanged().
    void resizeEvent(QResizeEvent *event) override;
    void colorChanged() override;

private:
    QLineEdit *m_edit;
    Vcl::TBorderStyle m_borderStyle = Vcl::TBorderStyle::bsSingle;
    bool m_ctl3D = true;
};

class TButton : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Cancel,Caption,Default,Enabled,ModalResult,"
                            "Font,ParentFont,ParentShowHint,ShowHint,TabOrder,Visible")
    Q_PROPERTY(bool Cancel READ getCancel WRITE setCancel)
    Q_PROPERTY(bool Default READ getDefault WRITE setDefault)
    Q_PROPERTY(int ModalResult READ getModalResult WRITE setModalResult)
public:
    Q_INVOKABLE explicit TButton(QWidget *parent = nullptr);
    bool getCancel() const { return m_cancel; }
    void setCancel(bool v) { m_cancel = v; }
    bool getDefault() const { return m_default; }
    // Only records the flag, as setCancel() and setModalResult() do. Reacting to Enter or Escape,
    // or closing a window with the result, is left to code that reads these values.
    void setDefault(bool v) { m_default = v; }
    int getModalResult() const { return m_modalResult; }
    void setModalResult(int v) { m_modalResult = v; }
    QPushButton *button() const { return m_button; }
    void click(); // as a click with the mouse

protected:
    void resizeEvent(QResizeEvent *event) override;
    void captionChanged() override;
    // Protected rather than private so that TBitBtn can work on the same push button instead of
    // creating a second one. It has no initial value here, so the constructor has to set it before
    // any other method runs.
    QPushButton *m_button;

private:
    bool m_cancel = false;
    bool m_default = false;
    int m_modalResult = 0;
};

class TBitBtn : public TButton {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Cancel,Caption,Default,Enabled,ModalResult,"
                            "Font,ParentFont,ParentShowHint,ShowHint,TabOrder,Visible,Glyph,Kind,Layout,Margin,"
                            "NumGlyphs,Spacing")
    Q_PROPERTY(TBitmap *Glyph READ getGlyph)
    Q_PROPERTY(Vcl::TBitBtnKind Kind READ getKind WRITE setKind)
    Q_PROPERTY(Vcl::TButtonLayout Layout READ getLayout WRITE setLayout)
    Q_PROPERTY(int Margin READ getMargin WRITE setMargin)
    Q_PROPERTY(int NumGlyphs READ getNumGlyphs WRITE setNumGlyphs)
    Q_PROPERTY(int Spacing READ getSpacing WRITE setSpacing)
public:
    Q_INVOKABLE explicit TBitBtn(QWidget *parent = nullptr);
    // There is no setter: an image is loaded into the returned object, which stays the same one.
    // The pointer has to be valid from the constructor on, because the property is read before it
    // can be filled.
    TBitmap *getGlyph() const { return m_glyph; }
    Vcl::TBitBtnKind getKind() const { return m_kind; }
    // Recorded only: choosing a kind changes neither the caption, the glyph nor the modal result
    // of the button.
    void setKind(Vcl::TBitBtnKind v) { m_kind = v; }
    Vcl::TButtonLayout getLayout() const { return m_layout; }
    void setLayout(Vcl::TButtonLayout v) { m_layout = v; }
    int getMargin() const { return m_margin; }
    void setMargin(int v) { m_margin = v; }
    int getNumGlyphs() const { return m_numGlyphs; }
    // Out of line because the count decides which part of the bitmap is shown. For a bitmap 32
    // pixels wide, a count of 1 shows all of it, while 2 shows the left 16 pixels, the first of
    // two images.
    void setNumGlyphs(int v);
    int getSpacing() const { return m_spacing; }
    void setSpacing(int v) { m_spacing = v; }
    // The glyph shown on the enabled button: the first of NumGlyphs side-by-side images,
    // with the colour of its lower left pixel transparent.
    QImage shownGlyph() const;

private:
    void updateGlyph();
    TBitmap *m_glyph;
    Vcl::TBitBtnKind m_kind = Vcl::TBitBtnKind::bkCustom;
    Vcl::TButtonLayout m_layout = Vcl::TButtonLayout::blGlyphLeft;
    // Margin starts at -1 and setMargin() keeps negative values, unlike the panel widths below
    // that are held to a minimum. Clamping it at 0 would make it impossible to return to the
    // default.
    int m_margin = -1;
    int m_numGlyphs = 1;
    int m_spacing = 4;
};

class TPanel : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,Alignment,BevelInner,BevelOuter,"
                            "BevelWidth,BorderWidth,BorderStyle,Caption,Color,Ctl3D,Enabled,Font,ParentColor,"
                            "ParentFont,ParentShowHint,ShowHint,TabOrder,Visible")
    Q_PROPERTY(Vcl::TAlignment Alignment READ getAlignment WRITE setAlignment)
    Q_PROPERTY(Vcl::TBevelCut BevelInner READ getBevelInner WRITE setBevelInner)
    Q_PROPERTY(Vcl::TBevelCut BevelOuter READ getBevelOuter WRITE setBevelOuter)
    Q_PROPERTY(int BevelWidth READ getBevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ getBorderWidth WRITE setBorderWidth)
    Q_PROPERTY(Vcl::TBorderStyle BorderStyle READ getBorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ getCtl3D WRITE setCtl3D)
public:
    Q_INVOKABLE explicit TPanel(QWidget *parent = nullptr);
    Vcl::TAlignment getAlignment() const { return m_alignment; }
    // Alignment only moves the caption, so a repaint is enough. The five setters that call
    // frameChanged() instead alter the thickness of the frame, and with it the room left inside.
    void setAlignment(Vcl::TAlignment v) { m_alignment = v; update(); }
    Vcl::TBevelCut getBevelInner() const { return m_bevelInner; }
    void setBevelInner(Vcl::TBevelCut v) { m_bevelInner = v; frameChanged(); }
    Vcl::TBevelCut getBevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(Vcl::TBevelCut v) { m_bevelOuter = v; frameChanged(); }
    int getBevelWidth() const { return m_bevelWidth; }
    // A bevel width is at least 1, so setBevelWidth(0) stores 1. To have no bevel, set BevelInner
    // or BevelOuter to bvNone rather than the width to 0. The border width below may be 0, and a
    // negative value becomes 0.
    void setBevelWidth(int v) { m_bevelWidth = qMax(1, v); frameChanged(); }
    int getBorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int v) { m_borderWidth = qMax(0, v); frameChanged(); }
    Vcl::TBorderStyle getBorderStyle() const { return m_borderStyle; }
    void setBorderStyle(Vcl::TBorderStyle v) { m_borderStyle = v; frameChanged(); }
    bool getCtl3D() const { return m_ctl3D; }
    void setCtl3D(bool v) { m_ctl3D = v; }
    QRect alignRect() override;
    // The one-pixel rings of the frame as drawn, from the outside in: the single
    // border line, the outer bevel, the border width and the inner bevel. Each takes
    // what its property asks for, but no more than is left of the control.
    struct Frame {
        int single = 0;
        int outer = 0;
        int border = 0;
        int inner = 0;
    };
    // With the default properties only the outer bevel asks for room, giving outer 1 and zeros
    // elsewhere. With BorderWidth 3 and an inner bevel as well, the rings are 1 + 3 + 1, so 5
    // pixels on each side, as long as the control is large enough.
    Frame frame() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The one place that the frame setters go through, so anything that depends on the thickness
    // of the frame is brought up to date here and not in each setter.
    void frameChanged();
    Vcl::TAlignment m_alignment = Vcl::TAlignment::taCenter;
    Vcl::TBevelCut m_bevelInner = Vcl::TBevelCut::bvNone;
    Vcl::TBevelCut m_bevelOuter = Vcl::TBevelCut::bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    Vcl::TBorderStyle m_borderStyle = Vcl::TBorderStyle::bsNone;
    bool m_ctl3D = true;
};

class TShape : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,Brush,Enabled,ParentShowHint,Pen,Shape,"
                            "ShowHint,Visible")
    Q_PROPERTY(TBrush *Brush READ getBrush)
    Q_PROPERTY(TPen *Pen READ getPen)
    Q_PROPERTY(Vcl::TShapeType Shape READ getShape WRITE setShape)
public:
    Q_INVOKABLE explicit TShape(QWidget *parent = nullptr);
    bool isGraphicControl() const override { return true; }
    // Brush and pen are separate objects that are changed in place, so setting a colour or width
    // on them does not pass through a setter of the shape. The shape needs to hear of such changes
    // some other way to repaint.
    TBrush *getBrush() const { return m_brush; }
    TPen *getPen() const { return m_pen; }
    Vcl::TShapeType getShape() const { return m_shape; }
    void setShape(Vcl::TShapeType v) { m_shape = v; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBrush *m_brush;
    TPen *m_pen;
    Vcl::TShapeType m_shape = Vcl::TShapeType::stRectangle;
};

class TImage : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,AutoSize,Center,Enabled,"
                            "IncrementalDisplay,ParentShowHint,Picture,Proportional,ShowHint,Stretch,Transparent,"
                            "Visible")
    Q_PROPERTY(bool AutoSize READ getAutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Center READ getCenter WRITE setCenter)
    Q_PROPERTY(TPicture *Picture READ getPicture)
    Q_PROPERTY(bool Proportional READ getProportional WRITE setProportional)
    Q_PROPERTY(bool Stretch READ getStretch WRITE setStretch)
    Q_PROPERTY(bool Transparent READ getTransparent WRITE setTransparent)
public:
    Q_INVOKABLE explicit TImage(QWidget *parent = nullptr);
    bool isGraphicControl() const override { return true; }
    bool getAutoSize() const { return m_autoSize; }
    // Changes the size of the control, whereas Center, Proportional, Stretch and Transparent only
    // change how the picture is drawn in the size it has and therefore just ask for a repaint.
    void setAutoSize(bool v) { m_autoSize = v; doAutoSize(); }
    bool getCenter() const { return m_center; }
    void setCenter(bool v) { m_center = v; update(); }
    // Never replaced through a property: a picture is loaded into this object. Its size is what
    // AutoSize and destRect() have to work from.
    TPicture *getPicture() const { return m_picture; }
    bool getProportional() const { return m_proportional; }
    void setProportional(bool v) { m_proportional = v; update(); }
    bool getStretch() const { return m_stretch; }
    void setStretch(bool v) { m_stretch = v; update(); }
    bool getTransparent() const { return m_transparent; }
    void setTransparent(bool v) { m_transparent = v; update(); }
    // Where the picture is drawn inside the control.
    QRect destRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void doAutoSize() override;

private:
    TPicture *m_picture;
    bool m_autoSize = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_stretch = false;
    bool m_transparent = false;
};

class TCheckBox : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Alignment,AllowGrayed,Caption,Checked,Color,"
                            "Ctl3D,Enabled,Font,ParentColor,ParentFont,ParentShowHint,ShowHint,State,TabOrder,"
                            "Visible")
    Q_PROPERTY(Vcl::TAlignment Alignment READ getAlignment WRITE setAlignment)
    Q_PROPERTY(bool AllowGrayed READ getAllowGrayed WRITE setAllowGrayed)
    Q_PROPERTY(bool Checked READ getChecked WRITE setChecked)
    Q_PROPERTY(bool Ctl3D READ getCtl3D WRITE setCtl3D)
    Q_PROPERTY(Vcl::TCheckBoxState State READ getState WRITE setState)
public:
    Q_INVOKABLE explicit TCheckBox(QWidget *parent = nullptr);
    Vcl::TAlignment getAlignment() const { return m_alignment; }
    void setAlignment(Vcl::TAlignment v);
    bool getAllowGrayed() const;
    void setAllowGrayed(bool v);
    // Checked, State and AllowGrayed have no fields in this class. Checked is a two-valued view of
    // the same mark that State describes with three values, so setting one also changes what the
    // other returns, and a grayed mark can't be expressed by Checked alone.
    bool getChecked() const;
    void setChecked(bool v);
    bool getCtl3D() const { return m_ctl3D; }
    void setCtl3D(bool v) { m_ctl3D = v; }
    Vcl::TCheckBoxState getState() const;
    void setState(Vcl::TCheckBoxState v);
    bool isPropertyStored(const QString &flatName) const override;
    QCheckBox *box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void captionChanged() override;

private:
    QCheckBox *m_box;
    // For a check box the VCL alignment says on which side of the box the caption stands, not how
    // text is justified: taRightJustify, the default, puts the caption to the right of the box.
    Vcl::TAlignment m_alignment = Vcl::TAlignment::taRightJustify;
    bool m_ctl3D = true;
};

// Named ahead because the page control and the sheet refer to each other. The inline methods of
// TPageControl may pass sheet pointers around but can't call anything on a sheet.
class TTabSheet;

class TPageControl : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,ActivePage,Align,Enabled,Font,HotTrack,"
                            "MultiLine,ParentFont,ParentShowHint,ShowHint,Style,TabHeight,TabOrder,TabPosition,"
                            "TabWidth,Visible")
    Q_PROPERTY(ComponentRef ActivePage READ getActivePageRef WRITE setActivePageRef)
    Q_PROPERTY(bool HotTrack READ getHotTrack WRITE setHotTrack)
    Q_PROPERTY(bool MultiLine READ getMultiLine WRITE setMultiLine)
    Q_PROPERTY(Vcl::TTabStyle Style READ getStyle WRITE setStyle)
    Q_PROPERTY(int TabHeight READ getTabHeight WRITE setTabHeight)
    Q_PROPERTY(Vcl::TTabPosition TabPosition READ getTabPosition WRITE setTabPosition)
    Q_PROPERTY(int TabWidth READ getTabWidth WRITE setTabWidth)
public:
    Q_INVOKABLE explicit TPageControl(QWidget *parent = nullptr);
    ~TPageControl() override;

    // The cast is there because the size of a QList is wider than int in Qt 6, while page indexes
    // are int throughout.
    int pageCount() const { return int(m_pages.size()); }
    // QList::value() returns a null pointer for an index outside the list, so page(-1) or
    // page(pageCount()) is harmless here, but the caller has to test the result.
    TTabSheet *page(int index) const { return m_pages.value(index); }
    // Refers to the live list, not a copy. Inserting, removing or moving pages while looping over
    // it disturbs the loop, so take a copy first when the pages are to be changed.
    const QList<TTabSheet *> &pages() const { return m_pages; }
    // Null as long as no page has been made active, for example in a control without pages.
    TTabSheet *activePage() const { return m_active; }
    void setActivePage(TTabSheet *page);
    int activePageIndex() const;
    // The default of -1 is no position in the list and stands for a call that names none. Adding a
    // page has to keep the list, the tab bar and the sheet's own pointer in agreement, as do
    // removePage() and setPageControl().
    void insertPage(TTabSheet *page, int index = -1);
    void removePage(TTabSheet *page);
    void movePage(TTabSheet *page, int newIndex);

    // Held as the page's name; a name that is no page of this control leaves the
    // active page as it is. An unnamed active page is not written.
    ComponentRef getActivePageRef() const;
    void setActivePageRef(const ComponentRef &ref);
    bool getHotTrack() const { return m_hotTrack; }
    void setHotTrack(bool v) { m_hotTrack = v; }
    bool getMultiLine() const { return m_multiLine; }
    void setMultiLine(bool v) { m_multiLine = v; }
    Vcl::TTabStyle getStyle() const { return m_style; }
    void setStyle(Vcl::TTabStyle v) { m_style = v; }
    int getTabHeight() const { return m_tabHeight; }
    // The height and position of the tabs decide how much room the pages get, so both setters lay
    // the pages out again. HotTrack, MultiLine, Style and TabWidth are only recorded.
    void setTabHeight(int v) { m_tabHeight = v; layoutPages(); }
    Vcl::TTabPosition getTabPosition() const { return m_tabPosition; }
    void setTabPosition(Vcl::TTabPosition v) { m_tabPosition = v; layoutPages(); }
    int getTabWidth() const { return m_tabWidth; }
    void setTabWidth(int v) { m_tabWidth = v; }

    // Lets the page control itself say which children are written and in what order, which matters
    // because the order of the pages is that of its own list.
    QList<TControl *> streamedChildren() const override;
    void loaded() override;
    void sizeChanged() override;
    QTabBar *tabBar() const { return m_tabBar; }
    void updateTab(TTabSheet *page);
    QRect pageRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int tabRowHeight() const;
    void layoutPages();
    void syncTabs();
    QTabBar *m_tabBar;
    QList<TTabSheet *> m_pages;
    TTabSheet *m_active = nullptr;
    // Kept as a name and not as a pointer, so it can refer to a page that isn't in the list yet.
    // In a window text the ActivePage line comes before the sheets it may name.
    QString m_pendingActive;
    bool m_hotTrack = false;
    bool m_multiLine = false;
    Vcl::TTabStyle m_style = Vcl::TTabStyle::tsTabs;
    int m_tabHeight = 0;
    Vcl::TTabPosition m_tabPosition = Vcl::TTabPosition::tpTop;
    int m_tabWidth = 0;
    bool m_syncing = false;
};

class TTabSheet : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,BorderWidth,Caption,Enabled,Font,ImageIndex,ParentFont,ParentShowHint,ShowHint,"
                            "TabVisible")
    Q_PROPERTY(int BorderWidth READ getBorderWidth WRITE setBorderWidth)
    Q_PROPERTY(int ImageIndex READ getImageIndex WRITE setImageIndex)
    Q_PROPERTY(bool TabVisible READ getTabVisible WRITE setTabVisible)
    Q_PROPERTY(int PageIndex READ getPageIndex WRITE setPageIndex)
public:
    Q_INVOKABLE explicit TTabSheet(QWidget *parent = nullptr);
    ~TTabSheet() override;
    TPageControl *pageControl() const { return m_pageControl; }
    // Membership has two sides, this sheet's pointer and the control's list of pages. Change it
    // through this method or the control's page methods; altering one side alone leaves a sheet
    // that is listed nowhere or a list that points to a sheet belonging elsewhere.
    void setPageControl(TPageControl *pc);
    // Accepts any TControl, so the parent isn't bound to be a page control. The override ties the
    // general step of giving a component its parent to the page list, which plain Qt parenting
    // would not fill.
    void setParentComponent(TControl *parent) override;
    int getBorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int v) { m_borderWidth = v; }
    int getImageIndex() const { return m_imageIndex; }
    void setImageIndex(int v) { m_imageIndex = v; }
    bool getTabVisible() const { return m_tabVisible; }
    // Out of line because the tab is drawn by the page control and has to follow the flag.
    // BorderWidth and ImageIndex are only recorded.
    void setTabVisible(bool v);
    // Not held here, since it is the position in the control's list and shifts when other pages
    // move. It is a property but is left out of "Streamed", as are Left, Top, Width and Height:
    // the page control places its sheets.
    int getPageIndex() const;
    void setPageIndex(int v);

protected:
    void captionChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Lets the page control set the sheet's pointer directly while it changes its list, without
    // going back through setPageControl().
    friend class TPageControl;
    TPageControl *m_pageControl = nullptr;
    int m_borderWidth = 0;
    int m_imageIndex = 0;
    bool m_tabVisible = true;
};

// The button of the JetButton pack: it keeps every property line of its text and
// shows a flat button with its caption.
class TJetButton : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Caption,Enabled,Font,ParentFont,ParentShowHint,"
                            "ShowHint,Visible")
public:
    Q_INVOKABLE explicit TJetButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A bevel: a framed box or a line (the base of the skin bevel).
class TBevel : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,ParentShowHint,Shape,ShowHint,Style,Visible")
    Q_PROPERTY(Vcl::TBevelShape Shape READ getShape WRITE setShape)
    Q_PROPERTY(Vcl::TBevelStyle Style READ getStyle WRITE setStyle)
public:
    Q_INVOKABLE explicit TBevel(QWidget *parent = nullptr);
    bool isGraphicControl() const override { return true; }
    Vcl::TBevelShape getShape() const { return m_shape; }
    void setShape(Vcl::TBevelShape v) { m_shape = v; update(); }
    Vcl::TBevelStyle getStyle() const { return m_style; }
    void setStyle(Vcl::TBevelStyle v) { m_style = v; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Vcl::TBevelShape m_shape = Vcl::TBevelShape::bsBox;
    Vcl::TBevelStyle m_style = Vcl::TBevelStyle::bsLowered;
};

// A multi-line edit whose lines are written as "Lines.Strings" (the base of the skin memo).
class TMemo : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,Alignment,BorderStyle,Color,Ctl3D,Enabled,"
                            "Font,Lines,MaxLength,ParentColor,ParentCtl3D,ParentFont,ParentShowHint,ReadOnly,"
                            "ScrollBars,ShowHint,TabOrder,Visible,WantReturns,WantTabs,WordWrap")
    Q_PROPERTY(Vcl::TAlignment Alignment READ getAlignment WRITE setAlignment)
    Q_PROPERTY(Vcl::TBorderStyle BorderStyle READ getBorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ getCtl3D WRITE setCtl3D)
    Q_PROPERTY(TStrings *Lines READ getLines)
    Q_PROPERTY(int MaxLength READ getMaxLength WRITE setMaxLength)
    Q_PROPERTY(bool ReadOnly READ getReadOnly WRITE setReadOnly)
    Q_PROPERTY(Vcl::TScrollStyle ScrollBars READ getScrollBars WRITE setScrollBars)
    Q_PROPERTY(bool WantReturns READ getWantReturns WRITE setWantReturns)
    Q_PROPERTY(bool WantTabs READ getWantTabs WRITE setWantTabs)
    Q_PROPERTY(bool WordWrap READ getWordWrap WRITE setWordWrap)
public:
    Q_INVOKABLE explicit TMemo(QWidget *parent = nullptr);
    Vcl::TAlignment getAlignment() const { return m_alignment; }
    void setAlignment(Vcl::TAlignment v) { m_alignment = v; }
    Vcl::TBorderStyle getBorderStyle() const { return m_borderStyle; }
    void setBorderStyle(Vcl::TBorderStyle v);
    bool getCtl3D() const { return m_ctl3D; }
    void setCtl3D(bool v) { m_ctl3D = v; }
    // The lines live in an object of their own beside the text of the editor, so the same text
    // exists twice and a change on either side has to be carried to the other.
    TStrings *getLines() const { return m_lines; }
    int getMaxLength() const { return m_maxLength; }
    // Kept in a field because QPlainTextEdit has no length limit to hand it to, unlike the line
    // edit of TEdit. A negative value becomes 0, and text already present isn't shortened by the
    // call.
    void setMaxLength(int v) { m_maxLength = qMax(0, v); }
    bool getReadOnly() const;
    void setReadOnly(bool v);
    Vcl::TScrollStyle getScrollBars() const { return m_scrollBars; }
    // Out of line, like setWordWrap(), because the scroll bars and the wrapping belong to the
    // inner editor. WantReturns, WantTabs and Alignment are only recorded.
    void setScrollBars(Vcl::TScrollStyle v);
    bool getWantReturns() const { return m_wantReturns; }
    void setWantReturns(bool v) { m_wantReturns = v; }
    bool getWantTabs() const { return m_wantTabs; }
    void setWantTabs(bool v) { m_wantTabs = v; }
    bool getWordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v);
    QPlainTextEdit *editor() const { return m_edit; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void colorChanged() override;

private:
    // Neither this pointer nor m_lines has an initial value here, so the constructor has to create
    // both before a property is set.
    QPlainTextEdit *m_edit;
    TStrings *m_lines;
    bool m_syncing = false;
    Vcl::TAlignment m_alignment = Vcl::TAlignment::taLeftJustify;
    Vcl::TBorderStyle m_borderStyle = Vcl::TBorderStyle::bsSingle;
    bool m_ctl3D = true;
    int m_maxLength = 0;
    Vcl::TScrollStyle m_scrollBars = Vcl::TScrollStyle::ssNone;
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    bool m_wordWrap = true;
};

// Registers every stock stand-in above by its class name (tools and tests that
// read any window text; programs register only the classes their skins may hold).
void RegisterStockControls();
