// Feeds arbitrary bytes to the project file reader, full and header only, and
// decodes the mask of whatever it accepts. Any crash, leak or sanitizer report is
// a finding; a kv::Error is the expected answer to damaged input.
//
// Seed corpus: "fileloader_fuzz --write-seed <folder>" writes one valid project
// file into the folder and ends.
#include "engine/uFileIO.h"
#include "fuzz/QuietQt.h"
#include "platform/core/Error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cstring>

namespace {

void loadOnce(const QByteArray &data, bool headerOnly)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TFileLoader loader;
    try {
        loader.LoadFromDevice(buffer, headerOnly);
        if (!headerOnly) {
            QImage mask;
            loader.GetMask(mask);
        }
    } catch (const kv::Error &) {
    }
}

void writeSeed(const char *folder)
{
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    QImage mask(24, 16, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    for (int x = 0; x < 24; ++x)
        mask.setPixel(x, 15, 0xFF0000FFu);
    std::array<TWaveParam, kAreaCount> waves{};
    waves[0].Amplitude = 3;
    waves[0].Ripple = 360;
    TFileSaver saver;
    saver.SetMask(mask);
    saver.SetPicture(picture);
    saver.SetWaveParams(waves);
    saver.Title = QStringLiteral("seed");
    QFile f(QString::fromLocal8Bit(folder) + QStringLiteral("/seed.kvp"));
    if (f.open(QIODevice::WriteOnly))
        f.write(saver.SaveToBytes());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    kvfuzz::quietQt();
    static int qtArgc = 1;
    static char name[] = "fileloader_fuzz";
    static char *qtArgv[] = {name, nullptr};
    static QCoreApplication app(qtArgc, qtArgv); // image plug-ins are found through it
    for (int i = 1; i + 1 < *argc; ++i)
        if (std::strcmp((*argv)[i], "--write-seed") == 0) {
            writeSeed((*argv)[i + 1]);
            std::exit(0);
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    loadOnce(bytes, false);
    loadOnce(bytes, true);
    return 0;
}
