/*
 * Works out export sizes and keeps a width and a height field consistent. A validator and an event
 * filter restrict what can be typed. WidthChanged and HeightChanged then check the limit, derive
 * the other side when proportions are kept, write it back with signals blocked and end in apply(),
 * which records the size and passes it to OnApply. The class connects no signals itself, so its
 * owner must call these methods when a field changes.
 */
#include "studio/uVideoSize.h"

#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <algorithm>

QSize FitVideoSize(QSize picture, QSize box)
{
    const int w = std::max(1, picture.width()), h = std::max(1, picture.height());
    int vw, vh;
    // Compares the two aspect ratios by cross-multiplying in 64 bits, which avoids division and
    // overflow. A 300x400 picture in an 800x600 box gives 180000 < 320000, so the height fills the
    // box and the width is 300 * 600 / 400 = 450.
    if (int64_t(w) * box.height() < int64_t(box.width()) * h) { // narrower than the box
        vw = kv::roundHalfEven(double(w) * box.height() / h);
        vh = box.height();
    } else {
        vw = box.width();
        vh = kv::roundHalfEven(double(h) * box.width() / w);
    }
    // The short side of a very thin picture can round to 0: 1x2000 in 800x600 gives a width of
    // 0.3, raised here to 1.
    return QSize(std::max(1, vw), std::max(1, vh));
}

TVideoSizeFields::TVideoSizeFields(QLineEdit *width, QLineEdit *height, QCheckBox *proportional,
                                   QWidget *messageParent, TVideoSizeLimits limits)
    : QObject(messageParent), m_width(width), m_height(height), m_proportional(proportional), m_parent(messageParent),
      m_limits(std::move(limits))
{
    for (QLineEdit *field : {m_width, m_height}) {
        // The validator also stops pasted text with other characters, which the key filter does
        // not check.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
        field->installEventFilter(this);
    }
}

bool TVideoSizeFields::KeyAllowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == QChar(8);
}

bool TVideoSizeFields::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without a printable character, such as arrows and Tab, pass on to the field.
        if (text.size() == 1 && text[0].isPrint() && !KeyAllowed(text[0]))
            return true; // swallowed
    }
    return QObject::eventFilter(watched, event);
}

int TVideoSizeFields::fieldValue(QLineEdit *field, int fallback) const
{
    bool ok = false;
    const qlonglong v = field->text().toLongLong(&ok);
    // Empty text and numbers beyond 64 bits end here; larger values that do parse are cut to 2^30
    // below, so they fit an int.
    if (!ok)
        return fallback;
    return int(std::min<qlonglong>(v, 1 << 30));
}

void TVideoSizeFields::apply(int width, int height)
{
    m_applied = QSize(width, height);
    if (OnApply)
        OnApply(width, height);
}

void TVideoSizeFields::SetFields(int width, int height)
{
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setText(QString::number(width));
    m_height->setText(QString::number(height));
}

void TVideoSizeFields::WidthChanged()
{
    // The user may clear the field before typing a new number; the last applied size stands
    // meanwhile.
    if (m_width->text().isEmpty())
        return;
    // The fallback lies one above the limit, so a number too long to parse is reported as too
    // large.
    int w = fieldValue(m_width, m_limits.MaxWidth + 1);
    if (w > m_limits.MaxWidth) {
        kv::ui().message(m_parent, m_limits.WidthMessage, Caption, kv::MsgKind::Information);
        m_width->setText(QString::number(m_limits.MaxWidth)); // runs the rule again
        return;
    }
    w = std::max(1, w);
    if (m_proportional->isChecked()) {
        const int pw = std::max(1, Picture.width()), ph = std::max(1, Picture.height());
        int h = kv::roundHalfEven(double(w) * ph / pw);
        if (h > m_limits.MaxHeight) { // the derived side keeps its limit too
            // With a 300x400 picture and the default limits, width 600 asks for height 800; the
            // height is held at 600 and the width goes back to 450.
            h = m_limits.MaxHeight;
            w = std::clamp(kv::roundHalfEven(double(h) * pw / ph), 1, m_limits.MaxWidth);
            // Blocked so that the corrected width does not run this rule again.
            const QSignalBlocker b(m_width);
            m_width->setText(QString::number(w));
        }
        h = std::max(1, h);
        {
            const QSignalBlocker b(m_height);
            m_height->setText(QString::number(h));
        }
        apply(w, h);
    } else {
        // An empty height field falls back to the last applied height; before a first apply that
        // is -1, which the clamp raises to 1.
        apply(w, std::clamp(fieldValue(m_height, m_applied.height()), 1, m_limits.MaxHeight));
    }
}

// Mirrors WidthChanged with the sides swapped: the height leads and the width is derived.
void TVideoSizeFields::HeightChanged()
{
    if (m_height->text().isEmpty())
        return;
    int h = fieldValue(m_height, m_limits.MaxHeight + 1);
    if (h > m_limits.MaxHeight) {
        kv::ui().message(m_parent, m_limits.HeightMessage, Caption, kv::MsgKind::Information);
        m_height->setText(QString::number(m_limits.MaxHeight));
        return;
    }
    h = std::max(1, h);
    if (m_proportional->isChecked()) {
        const int pw = std::max(1, Picture.width()), ph = std::max(1, Picture.height());
        int w = kv::roundHalfEven(double(h) * pw / ph);
        if (w > m_limits.MaxWidth) {
            // With a 400x100 picture and the default limits, height 300 asks for width 1200; the
            // width is held at 800 and the height becomes 200.
            w = m_limits.MaxWidth;
            h = std::clamp(kv::roundHalfEven(double(w) * ph / pw), 1, m_limits.MaxHeight);
            const QSignalBlocker b(m_height);
            m_height->setText(QString::number(h));
        }
        w = std::max(1, w);
        {
            const QSignalBlocker b(m_width);
            m_width->setText(QString::number(w));
        }
        apply(w, h);
    } else {
        apply(std::clamp(fieldValue(m_width, m_applied.width()), 1, m_limits.MaxWidth), h);
    }
}

// Unlike the change handlers, this shows no message, ignores the "Proportional" tick and leaves
// the field texts alone; values out of range are only clamped.
void TVideoSizeFields::ApplyFields()
{
    const int w = std::clamp(fieldValue(m_width, m_applied.width()), 1, m_limits.MaxWidth);
    const int h = std::clamp(fieldValue(m_height, m_applied.height()), 1, m_limits.MaxHeight);
    apply(w, h);
}
