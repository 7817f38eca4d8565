#pragma once
// The skin's picture button: a control without a window of its own, drawn over its
// container from up to four pictures, one per look (up, pressed, under the mouse,
// disabled), with an optional centred caption, an optional latching "down" state and
// an event that repeats while the left button is held on it.
//
// Looks, enabled: "down" while Down, or while pressed with the mouse over it; "over"
// with the mouse over it, neither pressed nor down; "up" otherwise. A missing picture
// falls back to ButtonUp, and without that to the style's push-button bevel (up and
// over) or a sunken one-pixel edge (down). Disabled: ButtonDisable, else the bevel.
//
// Transparent is given to each look's own picture when that look is drawn: a bitmap
// then shows its container where it has the colour of its lower-left pixel. ButtonUp
// drawn in place of a missing picture keeps the setting it got when it was last
// drawn as the up look (none, so opaque, since it was last set).
//
// OnMousePressed fires at the left press (sender: the button), then from the repeat
// timer 500 ms later and every 50 ms after (sender: the timer) while the button is held
// with the mouse over it; leaving stops the timer, coming back starts it again.
#include "platform/vcl/VclComponent.h"

#include <array>

class QShortcut;
class QTimer;

class TMyButton : public TControl {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Caption,Font,ButtonUp,ButtonDown,ButtonOver,"
                            "ButtonDisable,AutoSize,Down,AllowDown,MouseInControl,ShowCaption,Enabled,Transparent")
    Q_PROPERTY(TPicture *ButtonUp READ getButtonUp)
    Q_PROPERTY(TPicture *ButtonDown READ getButtonDown)
    Q_PROPERTY(TPicture *ButtonOver READ getButtonOver)
    Q_PROPERTY(TPicture *ButtonDisable READ getButtonDisable)
    Q_PROPERTY(bool AutoSize READ getAutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Down READ getDown WRITE setDown)
    Q_PROPERTY(bool AllowDown READ getAllowDown WRITE setAllowDown)
    Q_PROPERTY(bool MouseInControl MEMBER MouseInControl)
    Q_PROPERTY(bool ShowCaption READ getShowCaption WRITE setShowCaption)
    Q_PROPERTY(bool Transparent READ getTransparent WRITE setTransparent)
public:
    Q_INVOKABLE explicit TMyButton(QWidget *parent = nullptr);
    ~TMyButton() override;
    bool isGraphicControl() const override { return true; }

    enum class Look { Up, Down, Over, Disabled };

    TPicture *getButtonUp() const { return m_pictures[0]; }
    TPicture *getButtonDown() const { return m_pictures[1]; }
    TPicture *getButtonOver() const { return m_pictures[2]; }
    TPicture *getButtonDisable() const { return m_pictures[3]; }
    // Copy the given picture (nullptr or an empty one empties the button's).
    void setButtonUp(const TPicture *picture);
    void setButtonDown(const TPicture *picture);
    void setButtonOver(const TPicture *picture);
    void setButtonDisable(const TPicture *picture);
    bool getAutoSize() const { return m_autoSize; }
    void setAutoSize(bool v);
    bool getDown() const { return m_down; }
    // Only while AllowDown; otherwise ignored. A value read from a window text is
    // applied once the whole text is read, so that AllowDown (written after Down) is
    // known by then.
    void setDown(bool v);
    bool getAllowDown() const { return m_allowDown; }
    // Switching it off releases Down.
    void setAllowDown(bool v);
    bool getShowCaption() const { return m_showCaption; }
    void setShowCaption(bool v);
    bool getTransparent() const { return m_transparent; }
    void setTransparent(bool v);

    bool MouseInControl = false;
    bool pressed() const { return m_pressed; }
    // The look a paint shows now.
    Look look() const;
    // Created at the first left press; nullptr before.
    QTimer *RepeatTimer() const { return m_timer; }
    // What the repeat timer does when it fires (tests call it to drive the timer).
    void RepeatTimerTick();
    // A click, as with the mouse: fires OnClick.
    void Click();
    // The accelerator: the character after '&' in the caption (letter case ignored)
    // clicks an enabled, visible button whose container is showing; true when it did.
    // Alt and that character on the button's window come here.
    bool DialogChar(QChar ch);
    QShortcut *accelerator() const { return m_shortcut; }

    void setBounds(int left, int top, int width, int height) override;
    void loaded() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void captionChanged() override;
    void doAutoSize() override;

private:
    void press(QMouseEvent *event);
    void mouseEntered();
    void mouseLeft();
    void pictureChanged(int index);
    // Draws picture 'index' at (0, 0) as its own transparency setting says.
    void drawPicture(QPainter &p, int index);
    void drawLook(QPainter &p, int index); // gives the picture Transparent first
    void drawButtonFrame(QPainter &p);
    void drawSunkenEdge(QPainter &p);

    std::array<TPicture *, 4> m_pictures{};
    // Each picture's own transparency setting and its picture with the key colour cut.
    std::array<bool, 4> m_pictureTransparent{};
    std::array<QImage, 4> m_keyed;
    bool m_autoSize = true;
    bool m_down = false;
    bool m_allowDown = false;
    bool m_showCaption = false;
    bool m_transparent = true;
    bool m_pressed = false;
    bool m_downRead = false;
    bool m_downPending = false;
    QTimer *m_timer = nullptr;
    QShortcut *m_shortcut = nullptr;
};
