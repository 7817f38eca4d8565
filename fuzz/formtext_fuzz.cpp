// Window texts from anywhere: the form text reader must reject bad input with an
// error, never crash or hang; what it reads must write and read back the same, and
// building controls from it must fail cleanly too; a window it builds paints.
#include "fuzz/QuietQt.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/core/Error.h"
#include "platform/vcl/FormText.h"
#include "platform/core/TextCodec.h"
#include "platform/vcl/VclControls.h"

#include <QApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

namespace {

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kvfuzz::quietQt();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "formtext_fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    RegisterStockControls();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    const QString text = kv::fromAnsi(reinterpret_cast<const char *>(data), qsizetype(size));
    kv::form::FormObject object;
    try {
        object = kv::form::parseFormText(text);
    } catch (const kv::Error &) {
        return 0;
    }
    // What the writer gives reads back and writes the same again (an integer may
    // change its spelling on the first pass, "$FF" to 255, not after).
    const QString written = kv::form::writeFormText(object);
    const kv::form::FormObject again = kv::form::parseFormText(written);
    if (kv::form::writeFormText(again) != written)
        std::abort();
    try {
        std::unique_ptr<TControl> window = kv::formObjectToComponent(object);
        // Whatever sizes and widths the text gives, laying out and painting finish.
        QImage image(64, 48, QImage::Format_ARGB32);
        window->render(&image, QPoint(), QRegion(0, 0, 64, 48));
        ComponentToText(window.get());
    } catch (const kv::Error &) {
    }
    return 0;
}
