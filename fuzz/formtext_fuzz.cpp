// Window texts from anywhere: the form text reader must reject bad input with an
// error, never crash or hang; what it reads must write and read back the same, and
// building controls from it must fail cleanly too.
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/core/Error.h"
#include "platform/vcl/FormText.h"
#include "platform/core/TextCodec.h"
#include "platform/vcl/VclControls.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

namespace {

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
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
    // What the writer gives reads back and writes the same again (numbers may lose
    // digits beyond what the writer keeps on the first pass, not after).
    const QString written = kv::form::writeFormText(object);
    const kv::form::FormObject again = kv::form::parseFormText(written);
    if (kv::form::writeFormText(again) != written)
        std::abort();
    try {
        std::unique_ptr<TControl> window = kv::formObjectToComponent(object);
        ComponentToText(window.get());
    } catch (const kv::Error &) {
    }
    return 0;
}
