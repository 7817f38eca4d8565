// The design surface with a window of 200 controls: one drag step of a selected
// control (a mouse move to the outline and the control placed and repainted, goal
// 8 ms), opening the window for design (build from text, hooks, first paint, goal
// 150 ms), choosing a palette tool on a 1000 x 800 window (goal 30 ms), and a new
// skin window made once against made and built again from its text.
#include "designer/uDesignSurface.h"
#include "designer/uDesignerImages.h"
#include "platform/vcl/ComponentStream.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 200 controls: rows of labels, panels with a shape inside, memos and buttons.
void fill(TfmForm *form)
{
    const auto add = [form](TControl *c, TControl *parent, int x, int y, int w, int h) {
        c->setOwner(form);
        form->AssignUniqueName(c);
        c->setTag(3);
        c->setEventBinding(QStringLiteral("OnMouseDown"), QStringLiteral("BindResizer"));
        c->setParentComponent(parent);
        c->setBounds(x, y, w, h);
        form->WatchControl(c);
        return c;
    };
    for (int i = 0; i < 50; ++i) {
        const int x = 8 + (i % 10) * 96;
        const int y = 8 + (i / 10) * 152;
        add(new TLabel, form, x, y, 80, 16);
        TControl *panel = add(new TPanel, form, x, y + 24, 88, 56);
        add(new TShape, panel, 8, 8, 40, 32);
        add(new TMemo, form, x, y + 88, 88, 48);
    }
}

struct Host {
    QMdiArea area;
    Host()
    {
        area.resize(1400, 1000);
        area.show();
    }
};

void BM_DragStep(benchmark::State &state)
{
    Host host;
    auto form = TfmForm::CreateFromOwnForm();
    fill(form.get());
    form->ShowInArea(&host.area, false);
    form->subWindow()->resize(1020, 840);
    QApplication::processEvents();
    TControl *panel = form->findComponent(QStringLiteral("Panel1"));
    form->SelectControl(panel);
    const QPoint start = panel->mapToGlobal(QPoint(10, 10));
    form->Resizer->ControlMouseDown(Qt::LeftButton, start);
    int step = 0;
    for (auto _ : state) {
        const QPoint at = start + QPoint(step % 40, (step / 40) % 40);
        ++step;
        QMouseEvent move(QEvent::MouseMove, panel->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        QApplication::processEvents(); // the repaint
    }
    form->Resizer->ControlMouseUp(Qt::LeftButton);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_OpenForDesign(benchmark::State &state)
{
    Host host;
    TKVForms forms;
    InstallDesignerHooks(forms, &host.area);
    {
        auto form = TfmForm::CreateFromOwnForm();
        TfmForm::SetComponentName(form.get(), QStringLiteral("MainWindow"));
        fill(form.get());
        forms.AddForm(ComponentToText(form.get()), QString());
    }
    for (auto _ : state) {
        forms.OpenWindow(QStringLiteral("MainWindow"));
        QApplication::processEvents(); // the first paint
        state.PauseTiming();
        forms.CloseWindow();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenForDesign)->Unit(benchmark::kMillisecond);

// A new skin window, as the designer makes the first one at its start: kept open as
// made (once) against made, its text taken, freed and built again from the text.
void newWindow(benchmark::State &state, bool builtAgain)
{
    Host host;
    for (auto _ : state) {
        TKVForms forms;
        InstallDesignerHooks(forms, &host.area);
        if (builtAgain) {
            forms.NewWindow(QStringLiteral("MainWindow"));
            forms.OpenWindow(QStringLiteral("MainWindow"));
        } else {
            forms.OpenNewWindow(QStringLiteral("MainWindow"));
        }
        state.PauseTiming();
        forms.CloseWindow();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
void BM_NewWindowOnce(benchmark::State &state)
{
    newWindow(state, false);
}
BENCHMARK(BM_NewWindowOnce)->Unit(benchmark::kMillisecond)->MinTime(0.5);
void BM_NewWindowBuiltAgain(benchmark::State &state)
{
    newWindow(state, true);
}
BENCHMARK(BM_NewWindowBuiltAgain)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SetTool(benchmark::State &state)
{
    Host host;
    auto form = TfmForm::CreateFromOwnForm();
    fill(form.get());
    form->ShowInArea(&host.area, false);
    form->subWindow()->resize(1000 + (form->subWindow()->width() - form->width()),
                              800 + (form->subWindow()->height() - form->height()));
    QApplication::processEvents();
    for (auto _ : state) {
        form->SetTool(TPaletteTool::Container);
        state.PauseTiming();
        form->SetTool(TPaletteTool::None);
        state.ResumeTiming();
    }
    state.counters["width"] = form->width();
    state.counters["height"] = form->height();
}
BENCHMARK(BM_SetTool)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    kv::WriteDesignerImages(folder.filePath(QStringLiteral("images")));
    SetDesignerDir(folder.path());
    SupplyDesignerClasses();
    return kvbench::runBenchmarks(argc, argv);
}
