// How long reading and writing a large window text takes: 200 controls and a
// 64 KB picture, as a busy skin window holds.
#include "platform/vcl/FormText.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks start from the same generated text. The first times parseFormText on it; the
// second parses it once before its loop and times writeFormText on the resulting object, so the
// writer works on just what the reader produced.
QString bigWindowText()
{
    QString t = QStringLiteral("object MainWindow: TfmForm\r\n  Caption = 'Main'\r\n");
    for (int i = 0; i < 200; ++i) {
        // %1 is filled in twice, in the name and in the caption. Label7 gets Left = 21 and Top =
        // 35.
        t += QStringLiteral("  object Label%1: TLabel\r\n    Tag = 3\r\n    Left = %2\r\n    Top = %3\r\n"
                            "    Caption = 'Label number %1 with '#39'quotes'#39\r\n    Font.Style = [fsBold]\r\n"
                            "    OnMouseDown = BindResizer\r\n  end\r\n")
                 .arg(i)
                 .arg(i * 3)
                 .arg(i * 5);
    }
    QByteArray picture(64 * 1024, '\0');
    // The product is cut to a byte, and as 7 is odd all 256 values occur.
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    t += QStringLiteral("  object Image1: TImage\r\n    Picture.Data = ")
         + kv::form::writeFormValue(kv::form::FormValue::makeBinary(picture), 2) + QStringLiteral("\r\n  end\r\n");
    t += QStringLiteral("end\r\n");
    return t;
}

void BM_ParseWindowText(benchmark::State &state)
{
    const QString text = bigWindowText();
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::form::parseFormText(text));
    // Counts a byte for each character, though a QString holds two.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseWindowText);

void BM_WriteWindowText(benchmark::State &state)
{
    const kv::form::FormObject object = kv::form::parseFormText(bigWindowText());
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::form::writeFormText(object));
}
BENCHMARK(BM_WriteWindowText);

} // namespace

BENCHMARK_MAIN();
