// The class lists that skin windows are built with.
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/core/Error.h"
#include "platform/vcl/VclControls.h"
#include "skins/uKVForms.h"
#include "skins/uSkinClasses.h"

#include <gtest/gtest.h>

TEST(SkinClasses, DesignerListHasTheJetButtonAndTheRuntimeListHasNot)
{
    // The two lists differ in length by one; the checks below show that TJetButton is in the
    // designer's set and not in the runtime's.
    EXPECT_EQ(kv::designerSkinClassNames().size(), 19);
    EXPECT_EQ(kv::runtimeSkinClassNames().size(), 18);
    // The registry outlives a single test, so it is emptied first; a TJetButton left by an earlier
    // test would spoil the check that it is absent.
    kv::UnregisterAllClasses();
    RegisterRuntimeSkinClasses();
    // The lower-case spelling shows that class names are looked up without regard to case.
    EXPECT_TRUE(kv::IsClassRegistered(QStringLiteral("tpagecontrol")));
    EXPECT_FALSE(kv::IsClassRegistered(QStringLiteral("TJetButton")));
    RegisterSkinClasses();
    RegisterSkinClasses(); // again: no effect
    EXPECT_TRUE(kv::IsClassRegistered(QStringLiteral("TJetButton")));
    // TForm is registered by the runtime call and by both designer calls, yet it is listed once.
    EXPECT_EQ(kv::RegisteredClassNames().count(QStringLiteral("TForm")), 1);
}

TEST(SkinClasses, ListedClassNobodySuppliedFailsCleanly)
{
    kv::UnregisterAllClasses();
    RegisterSkinClasses();
    const QString text = QStringLiteral("object W: TForm\n  object S: TMyShape\n  end\nend\n");
    // A try block is used because the message matters too: it has to name the class that could not
    // be built.
    try {
        TextToComponent(text);
        ADD_FAILURE() << "built a class nobody supplied";
    } catch (const kv::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Class TMyShape not found"))) << e.message().toStdString();
    }
}

TEST(SkinClasses, WindowBuilderGivesALiveWindowThatWritesItsText)
{
    kv::UnregisterAllClasses();
    const QString text = QStringLiteral("object MainWindow: TForm\r\n"
                                        "  Caption = 'Settings'\r\n"
                                        "  object Label1: TLabel\r\n"
                                        "    Tag = 3\r\n"
                                        "    AutoSize = False\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    // Nothing registers classes between the emptying above and this call, so the builder has to
    // see to that itself.
    std::unique_ptr<TLiveWindow> w = DesignerWindowBuilder()(text);
    EXPECT_EQ(w->Name(), QStringLiteral("MainWindow"));
    // The comparison is exact, so property order, indent and CR LF line ends must all survive the
    // build.
    EXPECT_EQ(w->ComponentText(), text);
    // The runtime builder has no JetButton.
    kv::UnregisterAllClasses();
    EXPECT_THROW(RuntimeWindowBuilder()(QStringLiteral("object B: TJetButton\nend")), kv::Error);
}

TEST(SkinClasses, OpenWindowEditAndStoreThroughTheSkinModel)
{
    kv::UnregisterAllClasses();
    TKVForms skin;
    skin.BuildWindow = DesignerWindowBuilder();
    skin.AddForm(QStringLiteral("object MainWindow: TForm\r\n"
                                "  Caption = 'Settings'\r\n"
                                "  object Label1: TLabel\r\n"
                                "    Tag = 3\r\n"
                                "    AutoSize = False\r\n"
                                "    Caption = 'Old'\r\n"
                                "  end\r\n"
                                "end"),
                 QString());
    TLiveWindow *live = skin.OpenWindow(QStringLiteral("mainwindow"));
    ASSERT_NE(live, nullptr);
    // The static cast is unchecked. It holds because BuildWindow is the designer's builder;
    // another builder set here would need a matching type.
    auto *window = static_cast<TControlWindow *>(live)->Control();
    auto *label = qobject_cast<TLabel *>(window->findComponent(QStringLiteral("Label1")));
    ASSERT_NE(label, nullptr);
    label->setCaption(QStringLiteral("New"));
    // The edit lives only in the control until StoreWindow copies the window's component text into
    // Text; the window need not be closed for that.
    skin.FindForm(QStringLiteral("MainWindow")).StoreWindow();
    // The four blanks of indent tie the line to the label, since the window's own caption is
    // indented by two.
    EXPECT_TRUE(skin.FindForm(QStringLiteral("MainWindow")).Text.contains(QStringLiteral("    Caption = 'New'")));
}
