// The creator's default skin opens in the designer with every one of its windows,
// and each window builds through the designer's classes.
#include "designer/uKVUIDesigner.h"
#include "designer/uDesignSurface.h"
#include "designer/uDesignerImages.h"

#include "platform/core/UiSeam.h"
#include "skins/uKVForms.h"
#include "tests/support/Sandbox.h"

#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Reads the skin once with TKVForms alone and once through the designer, taking the plain read as
// the measure: the window count, the list and each window's name must agree. Every window is then
// opened for design in turn and must hold at least one control.
TEST(DefaultSkinInDesigner, OpensWithEveryWindowAndNoError)
{
    kvtest::Sandbox sandbox;
    kv::ScriptedUi ui;
    kv::WriteDesignerImages(sandbox.path(QStringLiteral("designer/images")));
    QFile::copy(sandbox.path(QStringLiteral("designer/images/BlankImage.bmp")),
                sandbox.path(QStringLiteral("designer/BlankImage.bmp")));
    SetDesignerDir(sandbox.path(QStringLiteral("designer")));
    kv::setUi(&ui);

    // KV_SOURCE_DIR has to name the source tree; unset, the path would begin at /creator.
    const QString skinPath = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/creator/workspace/GUI/ViziDudo.kui");
    TKVForms onDisk;
    onDisk.LoadFromFile(skinPath);
    {
        // The inner block ends the designer while the scripted UI and the designer folder are
        // still set.
        auto d = std::make_unique<TfmKVUIDesigner>(QStringList{skinPath});
        d->show();
        ASSERT_EQ(d->FileName, skinPath);
        ASSERT_EQ(d->Forms->GetCount(), onDisk.GetCount());
        EXPECT_EQ(d->Manager()->lstWindow->count(), onDisk.GetCount());
        for (int i = 0; i < onDisk.GetCount(); ++i) {
            const QString name = onDisk.GetForm(i).Name;
            SCOPED_TRACE(name.toStdString());
            d->Manager()->OpenForDesign(name);
            ASSERT_NE(d->ActiveWindow(), nullptr);
            EXPECT_EQ(d->ActiveWindow()->getName(), name);
            EXPECT_EQ(d->ActiveWindow()->findChildren<TControl *>().isEmpty(), false);
        }
        // A message box raised while opening would be recorded here.
        EXPECT_TRUE(ui.shown.empty());
    }
    kv::setUi(nullptr);
    SetDesignerDir(QString());
}

} // namespace
