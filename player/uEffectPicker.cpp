/*
 * Manages the two effect lists and plays a clicked effect as a demo. A click records the effect,
 * asks the current run to stop and starts the timer; when that fires, the effect plays at once or
 * is left pending for the end of the run. Bind has to come before the list and click methods,
 * since they use its pointers unchecked.
 */
#include "player/uEffectPicker.h"

#include "platform/core/Guard.h"
#include "platform/effects/Transitions.h"

#include <QListWidget>
#include <QSpinBox>

TEffectPicker::TEffectPicker(const char *where, QSize size, std::function<void(const QImage &frame)> show)
    : m_where(where), m_size(size)
{
    m_demo.OnShow = std::move(show);
    m_demo.OnEnd = [this] {
        if (!m_pending)
            return;
        // The timer fired while the previous run was ending: the clicked effect
        // starts now, from the event loop.
        m_pending = false;
        // Deferred so the new run does not start inside the old one's end callback. With m_timer
        // as context, the call is dropped if the picker is destroyed first; Busy() is asked again
        // because another run may have begun meanwhile.
        QTimer::singleShot(0, &m_timer, [this] {
            kv::guarded(m_where, [this] {
                if (!Busy())
                    Play(Effect, m_time->value());
            });
        });
    };
    m_timer.setSingleShot(true);
    m_timer.setInterval(kClickDelayMs);
    m_timer.callOnTimeout([this] { kv::guarded(m_where, [this] { TimerFired(); }); });
}

TEffectPicker::~TEffectPicker()
{
    Stop();
}

void TEffectPicker::Bind(QListWidget *available, QListWidget *selected, QSpinBox *time)
{
    m_available = available;
    m_selected = selected;
    m_time = time;
    for (QListWidget *l : {available, selected})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int n = 1; n <= kv::kTransitionCount; ++n)
        available->addItem(kv::transitionName(n));
}

// ---- the selected list ----

QStringList TEffectPicker::SelectedNames() const
{
    QStringList names;
    for (int i = 0; i < m_selected->count(); ++i)
        names << m_selected->item(i)->text();
    return names;
}

void TEffectPicker::ShowEffects(const QString &text)
{
    // OnChange is not called here, so showing a stored selection does not count as an edit.
    m_selected->clear();
    m_selected->addItems(kv::effectNamesFromText(text));
}

std::optional<QString> TEffectPicker::EffectsText() const
{
    if (m_selected->count() == 0)
        return std::nullopt;
    return kv::effectTextFromNames(SelectedNames());
}

void TEffectPicker::AddAll()
{
    // Every name once: two pairs of effects share a name.
    QStringList names;
    for (int n = 1; n <= kv::kTransitionCount; ++n) {
        const QString name = kv::transitionName(n);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    m_selected->clear();
    m_selected->addItems(names);
    if (OnChange)
        OnChange();
}

void TEffectPicker::AddSelected()
{
    QStringList names = SelectedNames();
    for (int i = 0; i < m_available->count(); ++i) {
        const QListWidgetItem *item = m_available->item(i);
        if (item->isSelected() && !names.contains(item->text(), Qt::CaseInsensitive)) {
            // Adding to 'names' as well keeps two chosen rows with the same name from both being
            // listed.
            names << item->text();
            m_selected->addItem(item->text());
        }
    }
    if (OnChange)
        OnChange();
}

void TEffectPicker::RemoveSelected()
{
    // Runs backwards because takeItem shifts later rows up; it also hands over ownership, hence
    // the delete.
    for (int i = m_selected->count() - 1; i >= 0; --i)
        if (m_selected->item(i)->isSelected())
            delete m_selected->takeItem(i);
    if (OnChange)
        OnChange();
}

void TEffectPicker::RemoveAll()
{
    m_selected->clear();
    if (OnChange)
        OnChange();
}

// ---- the demo ----

void TEffectPicker::request(int effect)
{
    Effect = effect;
    m_demo.RequestStop();
    // Starting a running timer restarts it: clicks at 0 and 150 ms cause one firing at 350 ms,
    // with the later effect.
    m_timer.start();
}

void TEffectPicker::AvailableClick(int row)
{
    if (row < 0 || row >= m_available->count())
        return;
    // Bind adds the names in number order from 1, so row 0 is effect 1; sorting the list would
    // break this.
    request(row + 1);
}

void TEffectPicker::SelectedClick()
{
    const QListWidgetItem *item = m_selected->currentItem();
    if (!item || (ClickNeedsSelection && !item->isSelected()))
        return;
    const int effect = kv::lastTransitionNamed(item->text());
    if (effect == 0)
        return;
    request(effect);
}

void TEffectPicker::TimerFired()
{
    m_timer.stop();
    if (Busy()) {
        // The running demo stops after its stage; this effect starts when it has ended.
        m_pending = true;
        return;
    }
    Play(Effect, m_time->value());
}

void TEffectPicker::Play(int effect, int durationMs)
{
    // Both pictures are chosen before Flip changes. Each run therefore starts from the picture the
    // previous one was heading for.
    const QImage &from = Flip ? Second : First;
    const QImage &to = Flip ? First : Second;
    Flip = !Flip;
    m_demo.Start(m_size, from, to, effect, durationMs);
}

void TEffectPicker::Stop()
{
    m_timer.stop();
    // Cleared before Cancel, so an OnEnd raised by the cancelling finds nothing to start.
    m_pending = false;
    m_demo.Cancel();
}
