/*
 * Implements the stock controls on top of TControl. Labels, panels, shapes, images and bevels
 * paint themselves from their properties, while edits, buttons, check boxes and memos wrap a Qt
 * widget that fills them and pass properties to it. What the user does in a wrapped widget comes
 * back through signals connected in the constructor, which fire the matching event. TPageControl
 * keeps its own page list and rebuilds a QTabBar from it after changes. The m_syncing flags of
 * TPageControl and TMemo keep an update from one side from echoing back from the other.
 */
#include "platform/vcl/VclControls.h"

#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/VclGrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTabBar>

namespace {

// The light falls from the top left: a raised edge is light at the top and left, a sunken one dark
// there. The bottom and right lines are drawn last, so they set the colour of the corners they
// share.
void drawEdge(QPainter &p, QRect r, bool raised)
{
    const QColor light = Vcl::toQColor(Vcl::TColor::clBtnHighlight);
    const QColor dark = Vcl::toQColor(Vcl::TColor::clBtnShadow);
    p.setPen(raised ? light : dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? dark : light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// '&' marks the accelerator; "&&" is one '&'.
QString withoutAccel(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // "&Save && Exit" becomes "Save & Exit". A single '&' at the very end is dropped too.
        if (s.at(i) == u'&') {
            if (i + 1 < s.size() && s.at(i + 1) == u'&')
                ++i;
            else
                continue;
        }
        out += s.at(i);
    }
    return out;
}

void fillInner(QWidget *inner, QWidget *outer)
{
    inner->setGeometry(outer->rect());
}

} // namespace

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(QWidget *parent) : TControl(parent)
{
    // A window has a font of its own, not its container's.
    setParentFontDefault(false);
    // Only the stored default is set, so a new window reads as not visible until a text or code
    // says otherwise.
    setVisibleDefault(false);
    setAutoFillBackground(true);
    resize(320, 240);
    colorChanged();
}

bool TForm::isPropertyStored(const QString &flatName) const
{
    // The size is written either as the outer size or as the client size, as read.
    const bool clientSized = readNames().contains(QLatin1String("ClientWidth"))
                             || readNames().contains(QLatin1String("ClientHeight"));
    // One client name read is enough to switch both directions to the client size. A window made
    // in code has read neither, so its Width and Height are written.
    if (flatName == QLatin1String("ClientWidth") || flatName == QLatin1String("ClientHeight"))
        return clientSized;
    if (flatName == QLatin1String("Width") || flatName == QLatin1String("Height"))
        return !clientSized;
    if (flatName.startsWith(QLatin1String("Font.")) && !parentControl())
        return true;
    return TControl::isPropertyStored(flatName);
}

void TForm::captionChanged()
{
    setWindowTitle(getCaption());
}

void TForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Vcl::toQColor(getColor()));
}

TfmKVFormParent::TfmKVFormParent(QWidget *parent) : TForm(parent)
{
    resize(694, 478);
    // Adds a binding that was not read from a text. A text with its own OnCreate line replaces it,
    // since keepLine matches by name.
    setEventBinding(QStringLiteral("OnCreate"), QStringLiteral("FormCreate"));
}

// Does nothing itself; it is the method the OnCreate binding of the constructor names.
void TfmKVFormParent::FormCreate(QObject *)
{
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(QWidget *parent) : TControl(parent)
{
    setParentColor(true);
    resize(65, 17);
}

QString TLabel::displayText() const
{
    return m_showAccelChar ? withoutAccel(getCaption()) : getCaption();
}

void TLabel::doAutoSize()
{
    // While a text is read the label keeps the size given there; loaded() calls this again once
    // reading is over.
    if (!m_autoSize || isLoading())
        return;
    const QFontMetrics fm(font());
    QRect r;
    // An empty caption is measured as a space, so the label keeps the height of one line instead
    // of collapsing.
    const QString text = displayText().isEmpty() ? QStringLiteral(" ") : displayText();
    // With word wrap the width is fixed and only the height follows the text; without it both do.
    // The large limits just keep the measured rectangle from being cut short.
    if (m_wordWrap)
        r = fm.boundingRect(QRect(0, 0, qMax(1, width()), 100000), Qt::TextWordWrap, text);
    else
        r = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
    setBounds(x(), y(), m_wordWrap ? width() : r.width(), r.height());
}

// Draws the same string in the same font that doAutoSize measures; a change to one has to be made
// in the other, or an automatically sized label no longer fits its text.
void TLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), Vcl::toQColor(getColor()));
    int flags = 0;
    switch (m_alignment) {
    case Vcl::TAlignment::taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case Vcl::TAlignment::taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case Vcl::TAlignment::taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    switch (m_layout) {
    case Vcl::TTextLayout::tlTop:
        flags |= Qt::AlignTop;
        break;
    case Vcl::TTextLayout::tlCenter:
        flags |= Qt::AlignVCenter;
        break;
    case Vcl::TTextLayout::tlBottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    p.setFont(font());
    p.setPen(isEnabled() ? Vcl::toQColor(getFont()->getColor()) : Vcl::toQColor(Vcl::TColor::clGrayText));
    p.drawText(rect(), flags, displayText());
}

// ---------------------------------------------------------------------------
// TEdit

TEdit::TEdit(QWidget *parent) : TControl(parent), m_edit(new QLineEdit(this))
{
    setColorDefault(Vcl::TColor::clWindow);
    resize(121, 21);
    // setColorDefault only stores the value; this call carries it into the inner edit's palette.
    colorChanged();
    // QLineEdit sends textChanged for changes from code as well, so setText with a different text
    // also fires OnChange.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { fireEvent(QStringLiteral("OnChange")); });
}

void TEdit::setBorderStyle(Vcl::TBorderStyle v)
{
    m_borderStyle = v;
    m_edit->setFrame(v == Vcl::TBorderStyle::bsSingle);
}

// 32767 is QLineEdit's own default limit and is read as 0, meaning no limit. A limit of exactly
// 32767 set by a caller therefore also reads back as 0.
int TEdit::getMaxLength() const
{
    const int m = m_edit->maxLength();
    return m == 32767 ? 0 : m;
}

void TEdit::setMaxLength(int v)
{
    // Qt cuts a text that is already longer than the new limit.
    m_edit->setMaxLength(v <= 0 ? 32767 : v);
}

bool TEdit::getReadOnly() const
{
    return m_edit->isReadOnly();
}

void TEdit::setReadOnly(bool v)
{
    m_edit->setReadOnly(v);
}

QString TEdit::getText() const
{
    return m_edit->text();
}

void TEdit::setText(const QString &v)
{
    m_edit->setText(v);
}

void TEdit::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    fillInner(m_edit, this);
}

void TEdit::colorChanged()
{
    QPalette pal = m_edit->palette();
    // Base is the role in which Qt's text widgets paint their background.
    pal.setColor(QPalette::Base, Vcl::toQColor(getColor()));
    m_edit->setPalette(pal);
}

// ---------------------------------------------------------------------------
// TButton, TBitBtn

TButton::TButton(QWidget *parent) : TControl(parent), m_button(new QPushButton(this))
{
    resize(75, 25);
    // The inner button covers the control and takes the left clicks itself, so TControl's mouse
    // handling does not see them and the click is passed on from here.
    connect(m_button, &QPushButton::clicked, this, [this] {
        emit clicked();
        fireEvent(QStringLiteral("OnClick"));
    });
}

void TButton::click()
{
    // Goes through Qt's button, so a disabled button does nothing and an enabled one takes the
    // same path as a click by the user.
    m_button->click();
}

void TButton::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    fillInner(m_button, this);
}

void TButton::captionChanged()
{
    // The caption goes over with its '&' marks, because QPushButton understands them itself.
    m_button->setText(getCaption());
}

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent), m_glyph(new TBitmap(this))
{
    connect(m_glyph, &TBitmap::changed, this, &TBitBtn::updateGlyph);
}

void TBitBtn::setNumGlyphs(int v)
{
    // At least 1 because shownGlyph divides by it.
    m_numGlyphs = qBound(1, v, 4);
    updateGlyph();
}

QImage TBitBtn::shownGlyph() const
{
    if (m_glyph->isEmpty())
        return {};
    const QImage &all = m_glyph->image();
    // The bitmap holds its images side by side and the first one is used: 32 by 16 with two glyphs
    // gives 16 by 16. A bitmap narrower than the glyph count gives a null image, caught below. The
    // format needs an alpha channel for the transparent pixels.
    QImage g = all.copy(0, 0, all.width() / m_numGlyphs, all.height()).convertToFormat(QImage::Format_ARGB32);
    if (g.isNull() || g.height() == 0)
        return g;
    // The bottom left pixel names the transparent colour. Alpha is masked out here and in the
    // comparison, so only red, green and blue count.
    const QRgb key = g.pixel(0, g.height() - 1) & 0xFFFFFF;
    for (int y = 0; y < g.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return g;
}

void TBitBtn::updateGlyph()
{
    const QImage g = shownGlyph();
    m_button->setIcon(g.isNull() ? QIcon() : QIcon(QPixmap::fromImage(g)));
    // The icon size follows the glyph, so that Qt does not scale it down to its default icon size.
    if (!g.isNull())
        m_button->setIconSize(g.size());
}

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(QWidget *parent) : TControl(parent)
{
    resize(185, 41);
}

void TPanel::frameChanged()
{
    // The frame's thickness decides alignRect, so the children have to be laid out again, not only
    // the frame repainted.
    alignControls();
    update();
}

TPanel::Frame TPanel::frame() const
{
    // Every ring of the frame takes one pixel from each side. Rings are given while
    // the area inside them is not empty, in drawing order; whatever the properties
    // ask for beyond that is not drawn and takes nothing from the client area.
    int rings = (qMin(width(), height()) + 1) / 2;
    // Hands out rings from what is left, so the order of the calls below decides who goes short. A
    // panel 20 by 9 has 5 rings: a single border takes 1, an outer bevel of width 2 takes 2, a
    // border width of 4 gets the remaining 2, and the inner bevel gets none.
    const auto take = [&rings](int wanted) {
        const int n = qBound(0, wanted, rings);
        rings -= n;
        return n;
    };
    Frame f;
    f.single = m_borderStyle == Vcl::TBorderStyle::bsSingle ? take(1) : 0;
    f.outer = m_bevelOuter != Vcl::TBevelCut::bvNone ? take(m_bevelWidth) : 0;
    f.border = take(m_borderWidth);
    f.inner = m_bevelInner != Vcl::TBevelCut::bvNone ? take(m_bevelWidth) : 0;
    return f;
}

QRect TPanel::alignRect()
{
    const Frame f = frame();
    const int inset = f.single + f.outer + f.border + f.inner;
    // Takes its inset from the same frame() that paintEvent draws. At the limit it can go below
    // zero: 5 rings on a height of 9 leave a height of -1, which alignControls treats as 0.
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Vcl::toQColor(getColor()));
    const Frame f = frame();
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (f.single > 0) {
        p.setPen(Qt::black);
        // QPainter draws a one-pixel outline one pixel beyond the rectangle's width and height, so
        // the shrunk rectangle puts the right and bottom lines on the last column and row.
        p.drawRect(r);
        r.adjust(1, 1, -1, -1);
    }
    // A bvSpace bevel takes up its rings without drawing them. Any other cut that is not raised is
    // drawn sunken.
    auto bevel = [&](Vcl::TBevelCut cut, int rings) {
        for (int i = 0; i < rings; ++i) {
            if (cut != Vcl::TBevelCut::bvSpace)
                drawEdge(p, r, cut == Vcl::TBevelCut::bvRaised);
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(m_bevelOuter, f.outer);
    r.adjust(f.border, f.border, -f.border, -f.border);
    bevel(m_bevelInner, f.inner);
    int flags = Qt::AlignVCenter;
    flags |= m_alignment == Vcl::TAlignment::taLeftJustify    ? Qt::AlignLeft
             : m_alignment == Vcl::TAlignment::taRightJustify ? Qt::AlignRight
                                                              : Qt::AlignHCenter;
    p.setFont(font());
    p.setPen(Vcl::toQColor(getFont()->getColor()));
    // What is left of r lies inside the frame, so the caption is aligned within that area and not
    // within the whole panel.
    p.drawText(r, flags, withoutAccel(getCaption()));
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(QWidget *parent) : TControl(parent), m_brush(new TBrush(this)), m_pen(new TPen(this))
{
    resize(65, 65);
    connect(m_brush, &TBrush::changed, this, qOverload<>(&QWidget::update));
    connect(m_pen, &TPen::changed, this, qOverload<>(&QWidget::update));
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int pw = m_pen->getWidth();
    QPen pen(Vcl::toQColor(m_pen->getColor()), pw);
    switch (m_pen->getStyle()) {
    case Vcl::TPenStyle::psDash:
        pen.setStyle(Qt::DashLine);
        break;
    case Vcl::TPenStyle::psDot:
        pen.setStyle(Qt::DotLine);
        break;
    case Vcl::TPenStyle::psDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case Vcl::TPenStyle::psDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    case Vcl::TPenStyle::psClear:
        pen.setStyle(Qt::NoPen);
        break;
    default:
        break;
    }
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // Indexed by the number of the brush style, so the order has to match the declaration of that
    // enum, and a style added there needs an entry here.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,        Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern,   Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    p.setBrush(QBrush(Vcl::toQColor(m_brush->getColor()), styles[int(m_brush->getStyle())]));
    // The outline is centred on its path, so the path moves in by half the pen width to keep the
    // stroke inside the control.
    int x = pw / 2;
    int y = pw / 2;
    // With a width of 65, pen 1 gives x 0 and w 64, which paints columns 0 to 64; pen 3 gives x 1
    // and w 62, again filling 0 to 64. Qt draws a pen of width 0 one pixel wide, and the extra 1
    // makes it come out as w 64 like pen 1.
    int w = width() - pw + 1 - (pw == 0 ? 1 : 0) - 1;
    int h = height() - pw + 1 - (pw == 0 ? 1 : 0) - 1;
    using S = Vcl::TShapeType;
    // The square kinds use the shorter side and are centred: at 80 by 40 with pen 1, w is 79 and h
    // 39, so the side is 39 and x moves to 20.
    if (m_shape == S::stSquare || m_shape == S::stRoundSquare || m_shape == S::stCircle) {
        const int side = qMin(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    const QRect r(x, y, w, h);
    switch (m_shape) {
    case S::stRectangle:
    case S::stSquare:
        p.drawRect(r);
        break;
    case S::stRoundRect:
    case S::stRoundSquare:
        // The corner radius is an eighth of the shorter side.
        p.drawRoundedRect(r, qMin(w, h) / 8.0, qMin(w, h) / 8.0);
        break;
    case S::stEllipse:
    case S::stCircle:
        p.drawEllipse(r);
        break;
    }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(QWidget *parent) : TControl(parent), m_picture(new TPicture(this))
{
    resize(105, 105);
    connect(m_picture, &TPicture::changed, this, [this] {
        doAutoSize();
        update();
    });
}

void TImage::doAutoSize()
{
    // Without a picture the control keeps its size, and while a text is read the size given there
    // stands until loaded() comes back here.
    if (m_autoSize && !isLoading() && !m_picture->isEmpty())
        setBounds(x(), y(), m_picture->width(), m_picture->height());
}

QRect TImage::destRect() const
{
    const int pw = m_picture->width();
    const int ph = m_picture->height();
    if (pw <= 0 || ph <= 0)
        return {};
    int w = pw;
    int h = ph;
    // Proportional alone only shrinks a picture that is too large; with stretch it is enlarged as
    // well. With neither, the picture keeps its own size.
    if (m_stretch || (m_proportional && (pw > width() || ph > height()))) {
        if (m_proportional && pw > 0 && ph > 0) {
            // Compares the two aspect ratios by cross-multiplying, in 64 bits so that large
            // pictures do not overflow. A 200 by 100 picture in a 100 by 100 control compares
            // 10000 with 20000, so the width limits it and the result is 100 by 50, at y 25 when
            // centred.
            if (qint64(width()) * ph > qint64(height()) * pw) {
                h = height();
                w = int(qint64(h) * pw / ph);
            } else {
                w = width();
                h = int(qint64(w) * ph / pw);
            }
        } else {
            w = width();
            h = height();
        }
    }
    int x = 0;
    int y = 0;
    if (m_center) {
        // Negative when the picture is larger than the control; the middle of the picture is shown
        // then.
        x = (width() - w) / 2;
        y = (height() - h) / 2;
    }
    return {x, y, w, h};
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture->isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(destRect(), m_picture->image());
}

// ---------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(QWidget *parent) : TControl(parent), m_box(new QCheckBox(this))
{
    resize(97, 17);
    // Qt sends clicked for the user's action but not for setCheckState, so setChecked and setState
    // do not fire OnClick.
    connect(m_box, &QCheckBox::clicked, this, [this] {
        emit clicked();
        fireEvent(QStringLiteral("OnClick"));
    });
}

void TCheckBox::setAlignment(Vcl::TAlignment v)
{
    m_alignment = v;
    // Left justified text has the box on its right, which Qt gives for a right-to-left direction.
    m_box->setLayoutDirection(v == Vcl::TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

bool TCheckBox::getAllowGrayed() const
{
    return m_box->isTristate();
}

void TCheckBox::setAllowGrayed(bool v)
{
    m_box->setTristate(v);
}

bool TCheckBox::getChecked() const
{
    // The grayed state counts as not checked; getState tells the two apart.
    return m_box->checkState() == Qt::Checked;
}

void TCheckBox::setChecked(bool v)
{
    m_box->setCheckState(v ? Qt::Checked : Qt::Unchecked);
}

Vcl::TCheckBoxState TCheckBox::getState() const
{
    switch (m_box->checkState()) {
    case Qt::Checked:
        return Vcl::TCheckBoxState::cbChecked;
    case Qt::PartiallyChecked:
        return Vcl::TCheckBoxState::cbGrayed;
    default:
        return Vcl::TCheckBoxState::cbUnchecked;
    }
}

void TCheckBox::setState(Vcl::TCheckBoxState v)
{
    // Setting the grayed state also switches AllowGrayed on.
    if (v == Vcl::TCheckBoxState::cbGrayed && !m_box->isTristate())
        m_box->setTristate(true);
    m_box->setCheckState(v == Vcl::TCheckBoxState::cbChecked  ? Qt::Checked
                         : v == Vcl::TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
}

bool TCheckBox::isPropertyStored(const QString &flatName) const
{
    return TControl::isPropertyStored(flatName);
}

void TCheckBox::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    fillInner(m_box, this);
}

void TCheckBox::captionChanged()
{
    m_box->setText(getCaption());
}

// ---------------------------------------------------------------------------
// TPageControl, TTabSheet

TPageControl::TPageControl(QWidget *parent) : TControl(parent), m_tabBar(new QTabBar(this))
{
    resize(289, 193);
    m_tabBar->setDrawBase(false);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int tab) {
        // syncTabs rebuilds the bar under this flag, so switching the page from code does not fire
        // OnChange; a choice by the user does.
        if (m_syncing)
            return;
        int n = -1;
        // The bar has tabs only for pages whose tab is visible, so its index has to be translated.
        // With pages A, B and C and B's tab hidden, tab 1 is C.
        for (TTabSheet *p : std::as_const(m_pages)) {
            if (p->m_tabVisible)
                ++n;
            if (n == tab) {
                setActivePage(p);
                fireEvent(QStringLiteral("OnChange"));
                return;
            }
        }
    });
}

TPageControl::~TPageControl()
{
    // The pages are deleted later, as Qt children, when this object is no longer whole. Clearing
    // the link keeps ~TTabSheet from calling removePage on it.
    for (TTabSheet *p : std::as_const(m_pages))
        p->m_pageControl = nullptr;
}

int TPageControl::tabRowHeight() const
{
    // A tab height of its own is never taller than the control.
    return m_tabHeight > 0 ? qMin(m_tabHeight, height()) : m_tabBar->sizeHint().height();
}

QRect TPageControl::pageRect() const
{
    const int tabH = tabRowHeight();
    QRect r = rect().adjusted(4, 4, -4, -4);
    switch (m_tabPosition) {
    case Vcl::TTabPosition::tpTop:
        r.setTop(tabH + 4);
        break;
    case Vcl::TTabPosition::tpBottom:
        // QRect's bottom is the last row inside. At height 193 with tabs 20 high the page ends at
        // row 168 and the tabs begin at 173, which leaves the same four pixels as on the other
        // sides.
        r.setBottom(height() - tabH - 5);
        break;
    default:
        break;
    }
    return r;
}

void TPageControl::layoutPages()
{
    const int tabH = tabRowHeight();
    if (m_tabPosition == Vcl::TTabPosition::tpBottom)
        m_tabBar->setGeometry(2, height() - tabH, width() - 4, tabH);
    else
        m_tabBar->setGeometry(2, 0, width() - 4, tabH);
    // Hidden pages are placed as well, so they already have their size and layout when they are
    // switched to.
    const QRect r = pageRect();
    for (TTabSheet *p : std::as_const(m_pages))
        placeControl(p, r);
}

void TPageControl::sizeChanged()
{
    // Needed besides resizeEvent, which Qt holds back while the control is hidden.
    layoutPages();
    TControl::sizeChanged();
}

void TPageControl::syncTabs()
{
    // Removing and adding tabs moves the bar's current index and sends currentChanged, which must
    // not be taken for a choice by the user.
    m_syncing = true;
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(0);
    int activeTab = -1;
    for (TTabSheet *p : std::as_const(m_pages)) {
        if (!p->m_tabVisible)
            continue;
        const int t = m_tabBar->addTab(p->getCaption());
        if (p == m_active)
            activeTab = t;
    }
    if (activeTab >= 0)
        m_tabBar->setCurrentIndex(activeTab);
    m_syncing = false;
    // The natural height of the tab row depends on its tabs, so the pages are placed again after a
    // rebuild.
    layoutPages();
}

void TPageControl::updateTab(TTabSheet *)
{
    syncTabs();
}

void TPageControl::insertPage(TTabSheet *page, int index)
{
    // A page already in the list is left where it is; movePage changes its position.
    if (!page || m_pages.contains(page))
        return;
    if (index < 0 || index > m_pages.size())
        index = int(m_pages.size());
    m_pages.insert(index, page);
    page->m_pageControl = this;
    page->setParent(this);
    placeControl(page, pageRect());
    // Calls Qt's method directly: hiding a page that is not active must not change its stored
    // Visible property.
    page->QWidget::setVisible(false);
    // The pages are siblings of the tab bar, and a newly added one would otherwise lie above it.
    m_tabBar->raise();
    // The first page added becomes the active one.
    if (!m_active)
        setActivePage(page);
    syncTabs();
}

void TPageControl::removePage(TTabSheet *page)
{
    if (!m_pages.removeOne(page))
        return;
    page->m_pageControl = nullptr;
    if (m_active == page) {
        // Also reached from ~TTabSheet, so no pointer to the page may remain. The first page left
        // takes over, or none when the list is empty.
        m_active = nullptr;
        if (!m_pages.isEmpty())
            setActivePage(m_pages.first());
    }
    syncTabs();
}

void TPageControl::movePage(TTabSheet *page, int newIndex)
{
    const qsizetype from = m_pages.indexOf(page);
    if (from < 0)
        return;
    // Out of range positions go to the nearest end: with three pages, 9 becomes 2. The active page
    // stays the same, only its tab moves.
    newIndex = qBound(0, newIndex, int(m_pages.size()) - 1);
    m_pages.move(from, newIndex);
    syncTabs();
}

void TPageControl::setActivePage(TTabSheet *page)
{
    // A page of another control is ignored, while null is accepted and hides all pages.
    if (page && !m_pages.contains(page))
        return;
    m_active = page;
    for (TTabSheet *p : std::as_const(m_pages))
        p->QWidget::setVisible(p == page);
    syncTabs();
}

int TPageControl::activePageIndex() const
{
    // Counts pages with hidden tabs too, so it can differ from the tab bar's index. Without an
    // active page it is -1.
    return int(m_pages.indexOf(m_active));
}

ComponentRef TPageControl::getActivePageRef() const
{
    return {m_active ? m_active->objectName() : QString()};
}

void TPageControl::setActivePageRef(const ComponentRef &ref)
{
    // An empty reference matches no page: it leaves the active page alone and clears a name still
    // waiting.
    for (TTabSheet *p : std::as_const(m_pages))
        if (!ref.name.isEmpty() && p->objectName().compare(ref.name, Qt::CaseInsensitive) == 0) {
            setActivePage(p);
            m_pendingActive.clear();
            return;
        }
    // The page may come later in the text.
    m_pendingActive = ref.name;
}

void TPageControl::loaded()
{
    // By now the pages of the text have been added, so a name that came before its page can be
    // found. If none matches, the active page stays.
    if (!m_pendingActive.isEmpty()) {
        const QString name = m_pendingActive;
        m_pendingActive.clear();
        for (TTabSheet *p : std::as_const(m_pages))
            if (p->objectName().compare(name, Qt::CaseInsensitive) == 0)
                setActivePage(p);
    }
    syncTabs();
    TControl::loaded();
}

QList<TControl *> TPageControl::streamedChildren() const
{
    QList<TControl *> result;
    // Pages go first and in tab order; Qt's child order would be wrong here, since movePage does
    // not change it.
    for (TTabSheet *p : m_pages)
        result.append(p);
    for (TControl *c : TControl::streamedChildren())
        if (!qobject_cast<TTabSheet *>(c))
            result.append(c);
    return result;
}

void TPageControl::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    layoutPages();
}

void TPageControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = pageRect().adjusted(-2, -2, 1, 1);
    p.fillRect(r, Vcl::toQColor(Vcl::TColor::clBtnFace));
    drawEdge(p, r, true);
}

TTabSheet::TTabSheet(QWidget *parent) : TControl(parent)
{
    setParentColor(true);
}

TTabSheet::~TTabSheet()
{
    // The link is already null when the page control was destroyed first.
    if (m_pageControl)
        m_pageControl->removePage(this);
}

void TTabSheet::setPageControl(TPageControl *pc)
{
    if (pc == m_pageControl)
        return;
    if (m_pageControl)
        m_pageControl->removePage(this);
    // insertPage sets both the link and the Qt parent. Without a page control the sheet is left
    // with no Qt parent at all.
    if (pc)
        pc->insertPage(this);
    else
        setParent(nullptr);
}

void TTabSheet::setParentComponent(TControl *parent)
{
    // On a page control the sheet joins the page list. parentChanged is left out on purpose, as it
    // would apply the stored Visible property and show a page that is not active.
    if (auto *pc = qobject_cast<TPageControl *>(parent)) {
        setPageControl(pc);
        propagateParentFont();
        return;
    }
    TControl::setParentComponent(parent);
}

void TTabSheet::setTabVisible(bool v)
{
    // Affects only the tab; the page stays in the list and keeps its page index.
    m_tabVisible = v;
    if (m_pageControl)
        m_pageControl->updateTab(this);
}

int TTabSheet::getPageIndex() const
{
    return m_pageControl ? int(m_pageControl->pages().indexOf(const_cast<TTabSheet *>(this))) : -1;
}

void TTabSheet::setPageIndex(int v)
{
    if (m_pageControl)
        m_pageControl->movePage(this, v);
}

void TTabSheet::captionChanged()
{
    if (m_pageControl)
        m_pageControl->updateTab(this);
}

void TTabSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Vcl::toQColor(getColor()));
}

// ---------------------------------------------------------------------------
// TJetButton

TJetButton::TJetButton(QWidget *parent) : TControl(parent)
{
    resize(75, 25);
}

void TJetButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Vcl::toQColor(getColor()));
    drawEdge(p, rect().adjusted(0, 0, -1, -1), true);
    p.setFont(font());
    p.setPen(Vcl::toQColor(getFont()->getColor()));
    p.drawText(rect(), Qt::AlignCenter, withoutAccel(getCaption()));
}

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(QWidget *parent) : TControl(parent)
{
    resize(50, 50);
}

void TBevel::paintEvent(QPaintEvent *)
{
    if (m_shape == Vcl::TBevelShape::bsSpacer)
        return;
    QPainter p(this);
    const QColor light = Vcl::toQColor(Vcl::TColor::clBtnHighlight);
    const QColor dark = Vcl::toQColor(Vcl::TColor::clBtnShadow);
    const bool raised = m_style == Vcl::TBevelStyle::bsRaised;
    // Lines and frames are made of two strokes one pixel apart in these colours; swapping them
    // turns a groove into a ridge.
    const QColor first = raised ? light : dark;
    const QColor second = raised ? dark : light;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    switch (m_shape) {
    case Vcl::TBevelShape::bsBox:
        drawEdge(p, r, raised);
        break;
    case Vcl::TBevelShape::bsFrame:
        p.setPen(first);
        // At 50 by 50 the first outline covers pixels 0 to 48 and the second 1 to 49, so together
        // they reach both edges.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(second);
        p.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    case Vcl::TBevelShape::bsTopLine:
        p.setPen(first);
        p.drawLine(0, 0, width(), 0);
        p.setPen(second);
        p.drawLine(0, 1, width(), 1);
        break;
    case Vcl::TBevelShape::bsBottomLine:
        p.setPen(first);
        // The pair lies on the last two rows, 48 and 49 at a height of 50; the right line uses the
        // last two columns in the same way.
        p.drawLine(0, height() - 2, width(), height() - 2);
        p.setPen(second);
        p.drawLine(0, height() - 1, width(), height() - 1);
        break;
    case Vcl::TBevelShape::bsLeftLine:
        p.setPen(first);
        p.drawLine(0, 0, 0, height());
        p.setPen(second);
        p.drawLine(1, 0, 1, height());
        break;
    case Vcl::TBevelShape::bsRightLine:
        p.setPen(first);
        p.drawLine(width() - 2, 0, width() - 2, height());
        p.setPen(second);
        p.drawLine(width() - 1, 0, width() - 1, height());
        break;
    case Vcl::TBevelShape::bsSpacer:
        break;
    }
}

// ---------------------------------------------------------------------------
// TMemo

TMemo::TMemo(QWidget *parent) : TControl(parent), m_edit(new QPlainTextEdit(this)), m_lines(new TStrings(this))
{
    setColorDefault(Vcl::TColor::clWindow);
    resize(185, 89);
    colorChanged();
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Carries changes of the line list into the editor. Under the flag the editor's textChanged is
    // ignored, so the lines are not split and stored again and no OnChange is fired.
    connect(m_lines, &TStrings::changed, this, [this] {
        if (m_syncing)
            return;
        m_syncing = true;
        m_edit->setPlainText(m_lines->getStrings().join(u'\n'));
        m_syncing = false;
    });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        m_syncing = true;
        const QString text = m_edit->toPlainText();
        // Splitting an empty text would give one empty line, so an empty editor is stored as an
        // empty list instead.
        m_lines->setStrings(text.isEmpty() ? QStringList() : text.split(u'\n'));
        m_syncing = false;
        // Comes after the flag is cleared, so a handler that changes the lines still updates the
        // editor.
        fireEvent(QStringLiteral("OnChange"));
    });
}

void TMemo::setBorderStyle(Vcl::TBorderStyle v)
{
    m_borderStyle = v;
    m_edit->setFrameShape(v == Vcl::TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool TMemo::getReadOnly() const
{
    return m_edit->isReadOnly();
}

void TMemo::setReadOnly(bool v)
{
    m_edit->setReadOnly(v);
}

void TMemo::setScrollBars(Vcl::TScrollStyle v)
{
    m_scrollBars = v;
    const bool h = v == Vcl::TScrollStyle::ssHorizontal || v == Vcl::TScrollStyle::ssBoth;
    const bool vert = v == Vcl::TScrollStyle::ssVertical || v == Vcl::TScrollStyle::ssBoth;
    // Bars are either always shown or always hidden; none appears by itself when the text grows.
    m_edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::setWordWrap(bool v)
{
    m_wordWrap = v;
    m_edit->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    TControl::resizeEvent(event);
    fillInner(m_edit, this);
}

void TMemo::colorChanged()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Vcl::toQColor(getColor()));
    m_edit->setPalette(pal);
}

// Enters the control classes by type in the class registry; a control added to this group needs a
// line of its own here.
void RegisterStockControls()
{
    kv::RegisterClass<TForm>();
    kv::RegisterClass<TfmKVFormParent>();
    kv::RegisterClass<TEdit>();
    kv::RegisterClass<TLabel>();
    kv::RegisterClass<TButton>();
    kv::RegisterClass<TPanel>();
    kv::RegisterClass<TShape>();
    kv::RegisterClass<TBitBtn>();
    kv::RegisterClass<TPageControl>();
    kv::RegisterClass<TTabSheet>();
    kv::RegisterClass<TImage>();
    kv::RegisterClass<TCheckBox>();
    kv::RegisterClass<TJetButton>();
    kv::RegisterClass<TMemo>();
    kv::RegisterClass<TBevel>();
    kv::RegisterClass<TStringGrid>();
}
