#pragma once
// The creator's picture button: a small picture tinted in a colour, with a soft
// two-step shadow, a lighter look under the mouse, a pressed look shifted by one
// pixel, an optional latching "down" state and an optional centred caption.
//
// The three looks (normal, hover, pressed) are prepared as whole images whenever the
// picture or a look property changes, so painting only draws one of them. Every
// image is drawn with its ground (the colour of its bottom-left pixel) see-through.
#include "platform/vcl/VclTypes.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QShortcut;

class TMyButton2 : public QWidget {
    Q_OBJECT
public:
    explicit TMyButton2(QWidget *parent = nullptr);

    enum class Look { Normal, Hover, Pressed, Disabled };

    const QImage &Image() const { return m_image; }
    // The control becomes the picture's size + 2 each way; the looks are rebuilt.
    // An empty image leaves the button painting nothing.
    void SetImage(const QImage &image);

    bool Down() const { return m_down; }
    void SetDown(bool v);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool v);
    int Intensity() const { return m_intensity; }
    void SetIntensity(int v);
    Vcl::TColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(Vcl::TColor v);
    int HoverIntensity() const { return m_hoverIntensity; }
    void SetHoverIntensity(int v);
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool v);
    Vcl::TColor ShadowBackColor() const { return m_shadowBackColor; }
    void SetShadowBackColor(Vcl::TColor v);
    Vcl::TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Vcl::TColor v);
    // The tint of the normal look.
    Vcl::TColor Color() const { return m_color; }
    void SetColor(Vcl::TColor v);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

    // The prepared looks (RGB, ground in the bottom-left pixel's colour).
    const QImage &NormalImage() const { return m_normal; }
    const QImage &HoverImage() const { return m_hover; }
    const QImage &PressedImage() const { return m_pressedImage; }

    // What a paint draws now: the look, where its image goes and the caption's offset.
    Look CurrentLook() const;
    QPoint ImageOffset() const;
    int CaptionOffset() const;

    bool MouseInside() const { return m_mouseInside; }
    bool Pressed() const { return m_pressed; }

    // The accelerator: the character marked with '&' in the caption (letter case
    // ignored) clicks an enabled, visible button whose window is showing; true when
    // it did.
    bool DialogChar(QChar ch);
    void Click();

    // Fired by a click (mouse, accelerator or Click()).
    std::function<void()> OnClick;

    // One pixel colour tinted by (tint, percent): ShadeColor.
    static QRgb TintPixel(Vcl::TColor tint, QRgb pixel, int percent);
    // Every pixel but the bottom-left pixel's colour tinted.
    static void TintImage(QImage &image, Vcl::TColor tint, int percent);
    // The two-step shadow one and two pixels down and right of the figure.
    static void AddShadow(QImage &image, Vcl::TColor shadowColor, Vcl::TColor backColor);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void rebuildAndUpdate();

    QImage m_image;
    QImage m_source;
    QImage m_normal;
    QImage m_hover;
    QImage m_pressedImage;
    bool m_down = false;
    bool m_showCaption = true;
    int m_intensity = 60;
    bool m_mouseInside = false;
    Vcl::TColor m_hoverColor = Vcl::TColor::clBtnHighlight;
    int m_hoverIntensity = 60;
    bool m_pressed = false;
    bool m_shadow = true;
    Vcl::TColor m_shadowBackColor = Vcl::TColor::clBlack;
    Vcl::TColor m_shadowColor = Vcl::TColor::clBtnFace;
    Vcl::TColor m_color = Vcl::TColor::clWindow;
    QString m_caption;
    QShortcut *m_shortcut = nullptr;
};
