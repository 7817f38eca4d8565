/*
 * Turns a series of equally sized images into an AVI file and translates the codec codes and error
 * codes that go with it. Open checks the options, picks an encoder, possibly through the dialog,
 * and opens the writer with a format taken from that encoder. WriteFrame encodes each image into a
 * buffer and hands it to the writer, and Close commits the file. Encoder and writer live and end
 * together: a failed frame drops both, and later frames are refused until Open succeeds again.
 */
#include "studio/AVICompression.h"

#include "platform/core/Error.h"
#include "platform/media/CompressorDialog.h"

#include <algorithm>

void SetDefaultAVIOptions(TAVIOptions &options)
{
    // The caller must fill in the size before Open, which refuses a width or height below 1.
    options.Width = 0;
    options.Height = 0;
    options.Codec = QStringLiteral("CVID");
    options.Quality = 5000;
    options.Rate = 18;
    options.Name.clear();
    options.KeyFrameEvery = 18;
    options.BytesPerSecond = 153600;
    options.CompressFlags = 6;
    options.Compress = true;
    options.ShowCompressorDialog = true;
}

uint32_t FourCCToInt(const QString &codec)
{
    const QByteArray bytes = codec.left(4).toLatin1();
    uint32_t code = 0;
    // "CVID" gives 0x44495643, with 'C' (0x43) in the lowest byte. The cast to uint8_t keeps a
    // character above 0x7F from being sign-extended into the higher bytes.
    for (int i = 0; i < int(bytes.size()); ++i)
        code |= uint32_t(uint8_t(bytes[i])) << (8 * i);
    return code;
}

QString IntToFourCC(uint32_t code)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char(uint8_t(code >> (8 * i))));
    // Zero bytes are removed from the end only; one between characters stays, or the later
    // characters would move to lower positions when the text is converted back.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return QString::fromLatin1(bytes);
}

QString AVIErrorText(int32_t code)
{
    // The codes are negative as int32_t, so they are compared as unsigned to match the hexadecimal
    // labels.
    switch (uint32_t(code)) {
    case 0x80040154u: return QStringLiteral("file type not recognised");
    case 0x80044065u: return QStringLiteral("compression is not supported for this type of data");
    case 0x80044066u: return QStringLiteral("corrupt file or unrecognized format");
    case 0x80044067u: return QStringLiteral("insufficient memory");
    case 0x80044068u: return QStringLiteral("internal error");
    case 0x80044069u: return QStringLiteral("AVIERR_BADFLAGS");
    case 0x8004406Au: return QStringLiteral("AVIERR_BADPARAM");
    case 0x8004406Bu: return QStringLiteral("AVIERR_BADSIZE");
    case 0x8004406Cu: return QStringLiteral("AVIERR_BADHANDLE");
    case 0x8004406Du: return QStringLiteral("disk error while reading file");
    case 0x8004406Eu: return QStringLiteral("disk error while writing file");
    case 0x8004406Fu: return QStringLiteral("disk error while opening file");
    case 0x80044070u: return QStringLiteral("AVIERR_COMPRESSOR");
    case 0x80044071u: return QStringLiteral("a suitable compressor could not be found");
    case 0x80044072u: return QStringLiteral("file is read-only");
    case 0x80044073u: return QStringLiteral("AVIERR_NODATA");
    case 0x80044074u: return QStringLiteral("AVIERR_BUFFERTOOSMALL");
    case 0x80044075u: return QStringLiteral("AVIERR_CANTCOMPRESS");
    case 0x800440C6u: return QStringLiteral("AVIERR_USERABORT");
    case 0x800440C7u: return QStringLiteral("AVIERR_ERROR");
    default:
        // The number is padded to eight digits, so 5 reads "error 0x00000005"; toUpper applies to
        // the digits alone and leaves the "0x" as it is.
        return QStringLiteral("error 0x") +
               QString::number(uint32_t(code), 16).rightJustified(8, QLatin1Char('0')).toUpper();
    }
}

QString AVIErrorReport(int32_t code, const QString &fileError)
{
    // A file that could not be created or written has nothing to do with codec or resolution, so
    // the advice below is left out when the writer's reason is known.
    if ((code == AVIERR_FILEOPEN || code == AVIERR_FILEWRITE) && !fileError.isEmpty())
        return QStringLiteral("Building video failed.\r\n") + fileError;
    return QStringLiteral("Building video failed.\r\nError message: ") + AVIErrorText(code) +
           QStringLiteral("\r\n") + QStringLiteral("This error can be due to:\r\n") +
           QStringLiteral("- The resolution that you set is beyond the min and max resolution allowed by codec.\r\n") +
           QStringLiteral("- The codec that you choose is not compatible with the image format.\r\n") +
           QStringLiteral("Please try changing the resolution first, if the error still occurs use different codec.");
}

TAVICompressor::TAVICompressor() = default;

TAVICompressor::~TAVICompressor()
{
    Discard();
}

int32_t TAVICompressor::Open(const QString &path, TAVIOptions &options, QWidget *dialogParent)
{
    // Comes before the checks, so a video still in progress is dropped even when the new options
    // are refused.
    Discard();
    if (options.Width < 1 || options.Height < 1 || options.Width > 16384 || options.Height > 16384)
        return AVIERR_BADSIZE;
    if (options.Rate < 1)
        return AVIERR_BADPARAM;
    // The encoder works in 0..10000; the stream header carries the asked quality
    // as it stands (the export asks 100000) unless the dialog picks another.
    const int quality = std::clamp(options.Quality, 0, kMaxAVIQuality);
    // A quality of 100000 without the dialog gives the encoder 10000 and the header 100000.
    int streamQuality = options.Quality;
    if (!options.Compress) {
        m_encoder = kv::makeRawEncoder(FourCCToInt(options.Codec));
    } else if (options.ShowCompressorDialog) {
        const auto choice = kv::chooseCompressor(dialogParent, FourCCToInt(options.Codec), quality);
        if (!choice)
            return AVIERR_CANCELLED;
        // The chosen codec goes back to the caller, but options.Quality keeps its value; the
        // chosen quality reaches only the encoder and the stream header.
        options.Codec = IntToFourCC(choice->fourcc);
        streamQuality = std::clamp(choice->quality, 0, kMaxAVIQuality);
        m_encoder = kv::makeVideoEncoder(choice->fourcc, streamQuality);
    } else {
        m_encoder = kv::makeVideoEncoder(FourCCToInt(options.Codec), quality);
    }
    if (!m_encoder)
        return AVIERR_NOCOMPRESSOR;

    kv::AviStreamFormat format;
    format.width = options.Width;
    format.height = options.Height;
    // Handler, compression and the compressed flag come from the encoder, so the header describes
    // what the frames will really contain.
    format.handler = m_encoder->handler();
    format.compression = m_encoder->compression();
    format.compressed = m_encoder->compressed();
    format.rate = options.Rate;
    format.quality = streamQuality;
    format.name = options.Name.left(63);
    switch (m_writer.open(path, format)) {
    case kv::AviWriter::Status::Ok:
        break;
    case kv::AviWriter::Status::CannotCreate:
        // Without a file the encoder is of no use; releasing it leaves the object as it was before
        // Open.
        m_encoder.reset();
        return AVIERR_FILEOPEN;
    case kv::AviWriter::Status::BadFormat:
        m_encoder.reset();
        return AVIERR_BADSIZE;
    case kv::AviWriter::Status::WriteFailed:
        m_encoder.reset();
        return AVIERR_FILEWRITE;
    }
    m_width = options.Width;
    m_height = options.Height;
    return AVIERR_OK;
}

int32_t TAVICompressor::WriteFrame(const QImage &frame)
{
    if (!m_writer.isOpen() || !m_encoder)
        return AVIERR_FILEWRITE;
    // The header already states one size for the whole stream, so a frame of another size ends the
    // video.
    if (frame.width() != m_width || frame.height() != m_height) {
        Discard();
        return AVIERR_BADSIZE;
    }
    try {
        // The encoder reports failure by throwing; the exception is turned into a result code
        // here, so callers have only codes to check.
        m_encoder->encode(frame, m_buffer);
    } catch (const kv::Error &) {
        Discard();
        return AVIERR_COMPRESSOR;
    }
    if (m_writer.writeFrame(m_buffer) != kv::AviWriter::Status::Ok) {
        Discard();
        return AVIERR_FILEWRITE;
    }
    return AVIERR_OK;
}

int32_t TAVICompressor::Close()
{
    if (!m_writer.isOpen())
        return AVIERR_OK;
    const auto status = m_writer.commit();
    m_encoder.reset();
    return status == kv::AviWriter::Status::Ok ? AVIERR_OK : AVIERR_FILEWRITE;
}

void TAVICompressor::Discard()
{
    m_writer.discard();
    m_encoder.reset();
}
