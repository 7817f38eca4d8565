// The real save chooser asks about replacing a file only when its caller does not.
#include "platform/core/UiSeam.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the real save chooser with 'overwrite', cancels it as soon as it is up and
// returns whether it would have asked before replacing a file.
bool chooserAsks(kv::Overwrite overwrite)
{
    bool seen = false, asks = false;
    std::function<void()> look;
    look = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, look);
            return;
        }
        seen = true;
        asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    kv::QtUi ui;
    EXPECT_TRUE(ui.saveFileName(nullptr, QStringLiteral("Save As"), QString(), QStringLiteral("AVI Files (*.avi)"),
                                overwrite)
                    .isEmpty());
    EXPECT_TRUE(seen) << "no save chooser";
    return asks;
}

} // namespace

TEST(SaveChooser, AsksAboutReplacingOnlyWhenTheCallerDoesNot)
{
    EXPECT_TRUE(chooserAsks(kv::Overwrite::ChooserAsks));
    EXPECT_FALSE(chooserAsks(kv::Overwrite::CallerAsks));

    kv::ScriptedUi scripted;
    scripted.saveFileName(nullptr, {}, {}, {});
    scripted.saveFileName(nullptr, {}, {}, {}, kv::Overwrite::CallerAsks);
    EXPECT_EQ(scripted.saveOverwrites,
              (std::deque<kv::Overwrite>{kv::Overwrite::ChooserAsks, kv::Overwrite::CallerAsks}));
}
