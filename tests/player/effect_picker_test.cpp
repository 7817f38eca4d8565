// The effect picker both settings pages share: the two choices a page makes (whether
// the moves report a change, whether a click on the selected list needs the item
// selected). The lists' texts and the demo are tested through both pages.
#include "platform/effects/Transitions.h"
#include "player/uEffectPicker.h"

#include <QListWidget>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class EffectPicker : public ::testing::Test {
protected:
    QListWidget available;
    QListWidget selected;
    QSpinBox time;
    TEffectPicker picker{"EffectPicker.timer", QSize(8, 6), [](const QImage &) {}};

    void SetUp() override
    {
        time.setRange(0, 6000);
        time.setValue(0);
        picker.Bind(&available, &selected, &time);
        picker.ShowEffects(QStringLiteral("1,3,5"));
    }
    void choose(QListWidget &list, int row)
    {
        list.clearSelection();
        list.item(row)->setSelected(true);
    }
};

TEST_F(EffectPicker, EveryMoveReportsItsChange)
{
    struct Row {
        const char *move;
        std::function<void()> act;
        QStringList after;
    };
    const Row rows[] = {
        {">", [this] { choose(available, 1); picker.AddSelected(); }, {"Fade", "Dissolve", "Expand from left", kv::transitionName(2)}},
        {">, nothing new", [this] { choose(available, 0); picker.AddSelected(); }, {"Fade", "Dissolve", "Expand from left"}},
        {"<", [this] { choose(selected, 1); picker.RemoveSelected(); }, {"Fade", "Expand from left"}},
        {"<<", [this] { picker.RemoveAll(); }, {}},
    };
    for (const Row &r : rows) {
        picker.ShowEffects(QStringLiteral("1,3,5"));
        int changes = 0;
        picker.OnChange = [&] { ++changes; };
        r.act();
        EXPECT_EQ(changes, 1) << r.move;
        EXPECT_EQ(picker.SelectedNames(), r.after) << r.move;
    }
    int changes = 0;
    picker.OnChange = [&] { ++changes; };
    picker.AddAll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selected.count(), kv::kTransitionCount - 2);

    // Without a listener the moves work all the same.
    picker.OnChange = nullptr;
    picker.RemoveAll();
    EXPECT_FALSE(picker.EffectsText().has_value());
}

TEST_F(EffectPicker, AClickOnTheSelectedListMayNeedTheItemSelected)
{
    // The current item, not selected (a control-click took its selection away).
    for (const bool needsSelection : {false, true}) {
        picker.ClickNeedsSelection = needsSelection;
        picker.Effect = 1;
        selected.setCurrentRow(2, QItemSelectionModel::Current);
        selected.clearSelection();
        picker.SelectedClick();
        EXPECT_EQ(picker.Effect, needsSelection ? 1 : 5) << needsSelection;
        EXPECT_EQ(picker.Timer()->isActive(), !needsSelection) << needsSelection;
        picker.Stop();
    }
}

} // namespace
