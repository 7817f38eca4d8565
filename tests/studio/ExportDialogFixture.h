#pragma once
// What the tests of the two export dialogs (video and animated GIF) share: a project
// handed to a wave generator, the dialog made on it, scripted message boxes, and the
// waiting for an export that runs from the event loop.
#include "StudioFixtures.h"

#include "engine/uWaveGenerator.h"
#include "platform/core/UiSeam.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

template <typename Dialog>
class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override { kv::setUi(&ui); }
    void TearDown() override
    {
        dlg.reset();
        gen.SetProject(nullptr);
        kv::setUi(nullptr);
    }
    // Hands 'project' to the generator; with 'weatherKind' not 0, 40 flakes or drops of
    // that kind at speed 5, switched on.
    void prepare(int weatherKind)
    {
        if (weatherKind) {
            project.Weather.Kind = weatherKind;
            project.Weather.Count = 40;
            project.Weather.Speed = 5;
        }
        gen.SetProject(&project);
        gen.Prepare();
        if (weatherKind)
            gen.SetWeather(true);
    }
    void showDialog()
    {
        dlg = std::make_unique<Dialog>(gen);
        dlg->show();
    }
    // A custom size, proportions off.
    void custom(int w, int h)
    {
        dlg->RadioButton4->click();
        dlg->cbProportional->setChecked(false);
        dlg->Edit1->setText(QString::number(w));
        dlg->Edit2->setText(QString::number(h));
    }
    void waitFor(const std::function<bool()> &done)
    {
        for (int i = 0; i < 1000000 && !done(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(done());
    }
    void waitForExport()
    {
        waitFor([this] { return !dlg->Exporting(); });
    }
    QStringList messages() { return takeMessages(ui); }

    Sandbox box;
    kv::ScriptedUi ui;
    TProject project;
    TWaveGenerator gen;
    std::unique_ptr<Dialog> dlg;
};

} // namespace kvtest
