/*
 * Paints a picture button from three images worked out ahead and turns mouse and shortcut input
 * into clicks. Setters that alter the picture, a tint or the shadow go through rebuild, which lays
 * the picture on a ground colour, tints it and adds the shadow; the others need no new images. The
 * mouse handlers and SetDown change three flags, from which CurrentLook picks the look and
 * paintEvent the image and offsets. The colour of the bottom-left pixel marks the ground in each
 * step, so that corner must keep its colour throughout.
 */
#include "creator/workspace/uMyButton2.h"

#include "engine/uGraphicUtil.h"
#include "platform/core/Guard.h"
#include "saver/uButtonPicture.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <vector>

namespace {

constexpr QRgb kFuchsia = 0xFFFF00FFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;

QRgb bottomLeft(const QImage &image)
{
    return image.pixel(0, image.height() - 1) | 0xFF000000u;
}

// Fills the region of pixels other than 'border' that holds (x, y), four-connected,
// with 'fill'. Nothing when (x, y) has the border colour itself.
void floodFillBorder(QImage &image, int x, int y, QRgb border, QRgb fill)
{
    if (!image.rect().contains(x, y) || image.pixel(x, y) == border || border == fill)
        return;
    std::vector<QPoint> stack{QPoint(x, y)};
    // A filled pixel still differs from the border, so by colour alone neighbours would push each
    // other forever; these marks end the walk.
    std::vector<bool> seen(size_t(image.width()) * size_t(image.height()), false);
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!image.rect().contains(p))
            continue;
        const size_t at = size_t(p.y()) * size_t(image.width()) + size_t(p.x());
        if (seen[at] || image.pixel(p) == border)
            continue;
        seen[at] = true;
        image.setPixel(p, fill);
        stack.push_back(p + QPoint(1, 0));
        stack.push_back(p + QPoint(-1, 0));
        stack.push_back(p + QPoint(0, 1));
        stack.push_back(p + QPoint(0, -1));
    }
}

} // namespace

TMyButton2::TMyButton2(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    resize(10, 10);
}

QRgb TMyButton2::TintPixel(Vcl::TColor tint, QRgb pixel, int percent)
{
    return ShadeColor(Vcl::toQColor(tint), QColor::fromRgb(pixel), percent).rgb();
}

void TMyButton2::TintImage(QImage &image, Vcl::TColor tint, int percent)
{
    if (image.isNull())
        return;
    const QColor t = Vcl::toQColor(tint);
    // Read before any pixel changes. Pixels of this colour inside the figure count as ground too
    // and stay untinted, and since the corner itself is skipped, AddShadow finds the same ground
    // afterwards.
    const QRgb key = bottomLeft(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y) | 0xFF000000u;
            if (px != key)
                image.setPixel(x, y, ShadeColor(t, QColor::fromRgb(px), percent).rgb());
        }
}

void TMyButton2::AddShadow(QImage &image, Vcl::TColor shadowColor, Vcl::TColor backColor)
{
    if (image.isNull())
        return;
    QImage g = image.convertToFormat(QImage::Format_RGB32);
    // The figure's mask: its ground white, every other pixel black.
    QImage mask(image.size(), QImage::Format_RGB32);
    const QRgb ground = bottomLeft(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, (image.pixel(x, y) | 0xFF000000u) == ground ? kWhite : 0xFF000000u);
    // The farther copy is drawn first so that the nearer one covers it: b = 2 gives (80 - 40) / 2
    // + 60 = 80 percent at offset 2, b = 1 gives 60 percent at offset 1. The figure itself goes on
    // top of both.
    for (int b = 2; b >= 1; --b) {
        const int percent = (b * 40 - 40) / 2 + 60;
        const QRgb colour =
            Vcl::toQColor(BlendColor(shadowColor, backColor, percent)).rgb() | 0xFF000000u;
        // The fill stops at white and takes any other colour as inside, so the second pass
        // recolours the region the first one filled. It starts at the centre and reaches the
        // pixels connected to it.
        floodFillBorder(mask, mask.width() / 2, mask.height() / 2, kWhite, colour);
        QPainter p(&g);
        p.drawImage(b, b, KeyedBitmap(mask));
    }
    QPainter p(&g);
    p.drawImage(0, 0, KeyedBitmap(image));
    p.end();
    image = g;
}

void TMyButton2::SetImage(const QImage &image)
{
    // The resize must precede the rebuild, which takes the drawn size from the control: a 20 x 16
    // picture makes the control 22 x 18, and rebuild subtracts the 2 again.
    if (!image.isNull())
        resize(image.width() + 2, image.height() + 2);
    m_image = image;
    rebuildAndUpdate();
}

void TMyButton2::rebuild()
{
    if (m_image.isNull()) {
        m_source = m_normal = m_hover = m_pressedImage = QImage();
        return;
    }
    const int w = width();
    const int h = height();
    m_source = QImage(m_image.size(), QImage::Format_RGB32);
    // Transparent parts of the picture show this colour, so a transparent bottom-left corner makes
    // fuchsia the ground; an opaque corner makes its own colour the ground.
    m_source.fill(kFuchsia);
    {
        QPainter p(&m_source);
        p.drawImage(0, 0, m_image);
    }
    const QRgb k = bottomLeft(m_source);
    const QSize size = m_image.size() + QSize(2, 2);
    // The two extra columns and rows leave room for the shadow. In a control of the picture's size
    // + 2 the bottom row stays free of the picture, even when shifted by one, so the corner keeps
    // the ground colour k.
    const auto stretchedOnGround = [&](const QRect &target) {
        QImage out(size, QImage::Format_RGB32);
        out.fill(k);
        if (target.width() > 0 && target.height() > 0) {
            QPainter p(&out);
            p.drawImage(target, m_source);
        }
        return out;
    };
    m_normal = stretchedOnGround(QRect(0, 0, w - 2, h - 2));
    TintImage(m_normal, m_color, m_intensity);
    if (m_shadow)
        AddShadow(m_normal, m_shadowColor, m_shadowBackColor);
    m_hover = stretchedOnGround(QRect(0, 0, w - 2, h - 2));
    TintImage(m_hover, m_hoverColor, m_hoverIntensity);
    // The hover look gets its shadow even when m_shadow is off, so a flat button rises under the
    // mouse.
    AddShadow(m_hover, m_shadowColor, m_shadowBackColor);
    m_pressedImage = stretchedOnGround(QRect(1, 1, w - 2, h - 2));
    TintImage(m_pressedImage, m_hoverColor, m_hoverIntensity);
    resize(m_normal.size());
}

void TMyButton2::rebuildAndUpdate()
{
    rebuild();
    update();
}

// The pressed image is already prepared, so latching needs a paint but no rebuild.
void TMyButton2::SetDown(bool v)
{
    m_down = v;
    update();
}

void TMyButton2::SetShowCaption(bool v)
{
    m_showCaption = v;
    update();
}

void TMyButton2::SetIntensity(int v)
{
    m_intensity = v;
    rebuildAndUpdate();
}

void TMyButton2::SetHoverColor(Vcl::TColor v)
{
    m_hoverColor = v;
    rebuild();
    repaint();
}

void TMyButton2::SetHoverIntensity(int v)
{
    m_hoverIntensity = v;
    rebuildAndUpdate();
}

void TMyButton2::SetShadow(bool v)
{
    m_shadow = v;
    rebuildAndUpdate();
}

void TMyButton2::SetShadowBackColor(Vcl::TColor v)
{
    m_shadowBackColor = v;
    rebuildAndUpdate();
}

void TMyButton2::SetShadowColor(Vcl::TColor v)
{
    m_shadowColor = v;
    rebuildAndUpdate();
}

void TMyButton2::SetColor(Vcl::TColor v)
{
    m_color = v;
    rebuildAndUpdate();
}

void TMyButton2::SetCaption(const QString &caption)
{
    m_caption = caption;
    // The old shortcut answers to the previous caption's letter, so it goes first; a caption
    // without a marked letter leaves the button with none.
    delete m_shortcut;
    m_shortcut = nullptr;
    const QChar accel = CaptionAccelChar(caption);
    if (!accel.isNull()) {
        // Alt and the marked letter anywhere in the button's window.
        m_shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + accel.toUpper()), this);
        m_shortcut->setContext(Qt::WindowShortcut);
        connect(m_shortcut, &QShortcut::activated, this, [this, accel] { DialogChar(accel); });
    }
    update();
}

// The order of the tests matters: disabled wins over a latched button, and a latched button looks
// pressed wherever the mouse is. A held press whose mouse has left falls through to Normal.
TMyButton2::Look TMyButton2::CurrentLook() const
{
    if (!isEnabled())
        return Look::Disabled;
    if ((m_mouseInside && m_pressed) || m_down)
        return Look::Pressed;
    if (m_mouseInside)
        return Look::Hover;
    return Look::Normal;
}

// Without a shadow the normal picture rests at (2, 2), where the far shadow would lie, and jumps
// to (0, 0) on hover. The two rows and columns cut off at the right and bottom hold ground.
QPoint TMyButton2::ImageOffset() const
{
    return CurrentLook() == Look::Normal && !m_shadow ? QPoint(2, 2) : QPoint(0, 0);
}

int TMyButton2::CaptionOffset() const
{
    return CurrentLook() == Look::Pressed ? 1 : 0;
}

void TMyButton2::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const Look look = CurrentLook();
    const QImage &img = look == Look::Pressed ? m_pressedImage : look == Look::Hover ? m_hover : m_normal;
    QPainter p(this);
    p.drawImage(ImageOffset(), KeyedBitmap(img));
    if (!m_showCaption || m_caption.isEmpty())
        return;
    // The caption on a white ground, combined by AND: the text darkens the image,
    // the ground leaves it as it is.
    QString plain = m_caption;
    plain.remove(u'&');
    const QFontMetrics fm(font());
    // A caption of just "&" measures zero wide, and a painter cannot work on an image without
    // pixels, hence the minimum of 1.
    const QSize textSize(qMax(1, fm.horizontalAdvance(plain)), qMax(1, fm.height()));
    QImage text(textSize, QImage::Format_RGB32);
    text.fill(Qt::white);
    {
        QPainter tp(&text);
        tp.setFont(font());
        tp.setPen(look == Look::Disabled ? QColor(Qt::gray) : QColor(Qt::black));
        tp.drawText(text.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, m_caption);
    }
    const int d = CaptionOffset();
    // Per colour channel, white 0xFF AND 0x5A leaves 0x5A, while black 0x00 gives 0x00.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(d + (width() - textSize.width()) / 2, d + (height() - textSize.height()) / 2, text);
}

void TMyButton2::mousePressEvent(QMouseEvent *event)
{
    if (!m_mouseInside)
        m_mouseInside = true;
    if (event->button() == Qt::LeftButton && !m_pressed) {
        m_pressed = true;
        update();
    }
}

// Letting go outside the button cancels the click. The flag is cleared before Click, so the
// handler finds the button released.
void TMyButton2::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TMyButton2::enterEvent(QEnterEvent *)
{
    if (m_mouseInside)
        return;
    // The flag is kept for a disabled button too, without a paint; changeEvent repaints on
    // enabling, and the look is then right.
    m_mouseInside = true;
    if (isEnabled()) {
        if (m_pressed)
            update();
        else
            repaint();
    }
}

void TMyButton2::leaveEvent(QEvent *)
{
    if (!m_mouseInside)
        return;
    m_mouseInside = false;
    if (isEnabled()) {
        if (!m_pressed && m_shadow)
            repaint();
        else
            update();
    }
}

void TMyButton2::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

bool TMyButton2::DialogChar(QChar ch)
{
    if (!IsCaptionAccel(m_caption, ch))
        return false;
    if (!isEnabled() || !isVisible() || !parentWidget() || !parentWidget()->isVisible())
        return false;
    Click();
    return true;
}

// Does not test whether the button is enabled; DialogChar does that for the shortcut. OnClick may
// be empty, and it runs before the signal, which is outside the guard.
void TMyButton2::Click()
{
    kv::guarded("TMyButton2::Click", [this] {
        if (OnClick)
            OnClick();
    });
    emit clicked();
}
