// The preset menu with the real pointer on a private X server: "Load", pointed at
// while there are no presets yet, opens once the first preset has been added.
#include "StudioFixtures.h"

#include "platform/core/UiSeam.h"
#include "studio/FEffectsPanel.h"
#include "studio/FStudio.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kvtest::xdotool;

void pointAt(QPoint global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    QTest::qWait(400); // the menu opens a submenu after a short delay
}

QPoint itemCentre(QMenu *menu, QAction *item)
{
    return menu->mapToGlobal(menu->actionGeometry(item).center());
}

// Whether the X server shows 'menu' (Qt may count it visible while X does not).
bool shownByX(QMenu *menu)
{
    const QStringList shown =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(QCoreApplication::applicationPid())})
            .split(u'\n');
    return menu->isVisible() && shown.contains(QString::number(menu->winId()));
}

} // namespace

TEST(PresetMenuX11, LoadOpensAfterTheFirstPresetEvenWhenPointedAtWhileEmpty)
{
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    TProject p;
    kvtest::fillPlainProject(p, 64, 48);
    const QString file = box.path(QStringLiteral("work/Lake.kvp"));
    QDir().mkpath(box.path(QStringLiteral("work")));
    p.SaveToFile(file);
    {
        TfmStudio studio{QStringList{file}};
        studio.resize(900, 700);
        studio.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio, 5000));
        TEffectsPanel *fx = studio.Effects;
        QMenu *menu = fx->mnuWaveSetting;

        // No preset yet: pointing at "Load" opens nothing.
        fx->btnSetClick();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 5000));
        pointAt(itemCentre(menu, fx->mnuLoad->menuAction()));
        EXPECT_FALSE(shownByX(fx->mnuLoad));

        // "Add" the first preset.
        ui.inputs = {QStringLiteral("Storm")};
        pointAt(itemCentre(menu, fx->Add1));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(kvtest::waitFor([&] { return !fx->mnuLoad->actions().isEmpty(); }, 5000));
        ASSERT_TRUE(kvtest::waitFor([&] { return !menu->isVisible(); }, 5000));

        // Now "Load" opens, showing the preset.
        fx->btnSetClick();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 5000));
        pointAt(itemCentre(menu, fx->Add1));
        pointAt(itemCentre(menu, fx->mnuLoad->menuAction()));
        EXPECT_TRUE(kvtest::waitFor([&] { return shownByX(fx->mnuLoad); }, 3000));
        EXPECT_GT(fx->mnuLoad->height(), 1);
        menu->hide();
    }
    kv::setUi(nullptr);
}
