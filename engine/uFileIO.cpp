/*
 * Reads and writes project files as one fixed sequence: magic, title, description, thumbnail, area
 * records, mask entries, picture, an older sound name, weather and sound records. TFileSaver
 * writes that sequence through TMyStream and TFileLoader::read takes it back in the same order, so
 * a change to one side needs the same change on the other. Blocks of variable length carry their
 * length in front, and the loader checks it against the bytes left before it allocates. The
 * loader's entry points differ in the ReadMode they pass, which decides where reading stops and
 * whether the picture and mask are decoded.
 */
#include "engine/uFileIO.h"

#include "engine/uKVProject.h"
#include "engine/uWaveUtil.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Bands.h"
#include "platform/core/Error.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"
#include "platform/media/JpegDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <exception>

// These records are copied byte for byte with no swapping, and so are the mask entries after the
// first two when they are read. ReadInteger and WriteInteger convert explicitly and would not need
// this.
static_assert(std::endian::native == std::endian::little,
              "wave, weather and sound records are stored as they lie in memory");

namespace {

// A stream over a device that is no file has no name, so the message then leaves it out.
kv::Error readPastEnd(const QString &name)
{
    return kv::Error(name.isEmpty() ? QStringLiteral("Read beyond end of file")
                                    : QStringLiteral("Read beyond end of file \"%1\"").arg(name));
}

} // namespace

// ---------------------------------------------------------------- TMyStream

TMyStream::TMyStream(const QString &fileName, int mode)
    : m_name(fileName)
{
    // Any other mode opens no file; the methods below test m_device for that case.
    if (mode != 0 && mode != 1)
        return;
    m_file = std::make_unique<QFile>(fileName);
    // Mode 0 empties an existing file as soon as it opens. SaveToFile does not use this mode but
    // goes through kv::saveFileAtomically.
    const QIODevice::OpenMode how = mode == 0 ? (QIODevice::WriteOnly | QIODevice::Truncate) : QIODevice::ReadOnly;
    if (!m_file->open(how)) {
        const QString message = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, m_file->errorString());
        if (mode == 0)
            throw kv::Error(message);
        // A regular file that will not open counts as Unreadable; a path with nothing there, or a
        // folder, counts as Missing.
        throw TLoadError(QFileInfo(fileName).isFile() ? TLoadResult::Unreadable : TLoadResult::Missing, message);
    }
    m_device = m_file.get();
}

// The device is borrowed: it must be open already and outlive the stream, and work starts at its
// current position.
TMyStream::TMyStream(QIODevice &device)
    : m_device(&device)
{
    // A file's errors name the file (a save file names its target).
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        m_name = file->fileName();
}

// Defined here, where QFile is a complete type, because the unique_ptr needs that to delete it.
TMyStream::~TMyStream() = default;

// Reads exactly count bytes or throws. After a short read the buffer holds what came and the
// device has moved on, so the caller must not go on from there.
void TMyStream::ReadBuffer(void *buffer, qint64 count)
{
    if (count < 0)
        throw kv::Error(QStringLiteral("Invalid read of %1 bytes").arg(count));
    // Comes before the device test, so an empty block succeeds even on a stream with nothing open.
    if (count == 0)
        return;
    if (!m_device)
        throw kv::Error(QStringLiteral("File not open"));
    if (ReadAvailable(buffer, count) != count)
        throw readPastEnd(m_name);
}

// Returns how many bytes it got instead of throwing at the end of the data. The loop is needed
// because one device read may deliver less than was asked for.
qint64 TMyStream::ReadAvailable(void *buffer, qint64 count)
{
    if (!m_device || count <= 0)
        return 0;
    char *p = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const qint64 n = m_device->read(p + done, count - done);
        if (n < 0)
            throw TLoadError(TLoadResult::Unreadable,
                             QStringLiteral("Cannot read \"%1\": %2").arg(m_name, m_device->errorString()));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The four bytes 01 02 00 00 give 513, whatever the byte order of the machine.
int32_t TMyStream::ReadInteger()
{
    uchar raw[4];
    ReadBuffer(raw, 4);
    return qFromLittleEndian<int32_t>(raw);
}

QByteArray TMyStream::ReadMagic(int count)
{
    // Checked before the array is created, so a count beyond the end allocates nothing.
    if (count < 0 || count > Remaining())
        throw readPastEnd(m_name);
    QByteArray bytes(count, '\0');
    ReadBuffer(bytes.data(), count);
    return bytes;
}

// Replaces the content of stream. A refused count leaves it as it was, since the check precedes
// the resize.
void TMyStream::ReadToStream(QByteArray &stream, qint64 count)
{
    if (count < 0 || count > Remaining())
        throw readPastEnd(m_name);
    stream.resize(count);
    ReadBuffer(stream.data(), count);
}

QString TMyStream::ReadString()
{
    // The stored length counts encoded bytes, not characters.
    const int32_t n = ReadCount(1, "text length", kMaxProjectTextBytes);
    QByteArray bytes;
    ReadToStream(bytes, n);
    return kv::from8Bit(bytes);
}

// Reads a count and checks that count items of itemSize bytes still fit in the rest of the stream.
// With 20 bytes left after the count and items of 4 bytes, 5 passes and 6 is refused, as 24 > 20.
// The product is 64-bit, so a large count cannot wrap round to a small one.
int32_t TMyStream::ReadCount(qint64 itemSize, const char *what, int32_t maxCount)
{
    // Taken before the count is read, so that the messages point at the count itself.
    const qint64 at = Position();
    const int32_t count = ReadInteger();
    if (count < 0 || count * itemSize > Remaining())
        throw kv::Error(QStringLiteral("Damaged file: invalid %1 %2 at offset %3")
                            .arg(QString::fromLatin1(what))
                            .arg(count)
                            .arg(at));
    if (count > maxCount)
        throw kv::Error(QStringLiteral("Damaged file: invalid %1 %2 at offset %3 (at most %4)")
                            .arg(QString::fromLatin1(what))
                            .arg(count)
                            .arg(at)
                            .arg(maxCount));
    return count;
}

void TMyStream::Skip(qint64 count)
{
    if (count < 0 || count > Remaining())
        throw readPastEnd(m_name);
    if (count == 0)
        return;
    // A random-access device just moves its position; a sequential one cannot, so its bytes are
    // read and dropped below. Skipping 10000 bytes there takes blocks of 4096, 4096 and 1808.
    if (!m_device->isSequential()) {
        if (!m_device->seek(m_device->pos() + count))
            throw TLoadError(TLoadResult::Unreadable,
                             QStringLiteral("Cannot read \"%1\": %2").arg(m_name, m_device->errorString()));
        return;
    }
    char block[4096];
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, qint64(sizeof block));
        ReadBuffer(block, n);
        count -= n;
    }
}

void TMyStream::WriteBuffer(const void *buffer, qint64 count)
{
    if (count <= 0)
        return;
    if (!m_device)
        throw kv::Error(QStringLiteral("File not open"));
    // A partial write is treated as a failure too, since the reader would take whatever follows
    // for the missing bytes.
    if (m_device->write(static_cast<const char *>(buffer), count) != count)
        throw kv::writeError(m_name, *m_device);
}

void TMyStream::WriteInteger(int32_t value)
{
    uchar raw[4];
    qToLittleEndian(value, raw);
    WriteBuffer(raw, 4);
}

// The count is cut to the size of stream without an error, so a length written in front must not
// be larger than that size.
void TMyStream::WriteStream(const QByteArray &stream, qint64 count)
{
    WriteBuffer(stream.constData(), std::min<qint64>(count, stream.size()));
}

void TMyStream::WriteMagic(const QByteArray &magic)
{
    WriteBuffer(magic.constData(), magic.size());
}

// The limit applies to the encoded bytes and is the one ReadString enforces, so a text accepted
// here is not refused for its length on loading.
QByteArray ProjectTextBytes(const QString &text)
{
    QByteArray bytes = kv::to8Bit(text);
    if (bytes.size() > kMaxProjectTextBytes)
        throw kv::Error(QStringLiteral("The text \"%1...\" is too long to be stored: %2 bytes, at most %3")
                            .arg(text.left(40))
                            .arg(bytes.size())
                            .arg(kMaxProjectTextBytes));
    return bytes;
}

void TMyStream::WriteString(const QString &text)
{
    // Encoded before the length is written, so a text that is too long raises before any part of
    // it reaches the device.
    const QByteArray bytes = ProjectTextBytes(text);
    WriteInteger(static_cast<int32_t>(bytes.size()));
    WriteBuffer(bytes.constData(), bytes.size());
}

qint64 TMyStream::Position() const
{
    return m_device ? m_device->pos() : 0;
}

qint64 TMyStream::Size() const
{
    return m_device ? m_device->size() : 0;
}

qint64 TMyStream::Remaining() const
{
    if (!m_device)
        return 0;
    // A sequential device has no known end: the size checks built on this see just the bytes that
    // have arrived so far.
    if (m_device->isSequential())
        return m_device->bytesAvailable();
    // Held at 0 for a position beyond the end, so that callers can compare counts with it
    // directly.
    return std::max<qint64>(0, m_device->size() - m_device->pos());
}

// ---------------------------------------------------------------- images

QRect ThumbnailBox(int w, int h)
{
    // Without a size there is no ratio; the empty rectangle makes MakeThumbnail draw nothing.
    if (w <= 0 || h <= 0)
        return {};
    const double x = double(w) / double(h);
    // Pictures wider than 4:3 fill the width and are centred vertically; the others fill the
    // height and are centred horizontally. The whole-number division does no harm because w is
    // whole: for h = 100 the limit is 133, so 134 is wide and 133 is not.
    if (w > (int64_t{h} * 4) / 3) {
        // For an extremely wide picture this can round to 0, which MakeThumbnail must expect.
        const int boxH = kv::roundHalfEven(kThumbnailWidth / x);
        return QRect(0, (kThumbnailHeight - boxH) / 2, kThumbnailWidth, boxH);
    }
    const int boxW = kv::roundHalfEven(kThumbnailHeight * x);
    return QRect((kThumbnailWidth - boxW) / 2, 0, boxW, kThumbnailHeight);
}

// The result has the same size for every picture: the scaled picture lies on black, which shows as
// bars beside or above and below it. A null picture gives a wholly black thumbnail.
QImage MakeThumbnail(const QImage &picture)
{
    QImage thumb(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32);
    thumb.fill(0xFF000000u);
    const QRect box = ThumbnailBox(picture.width(), picture.height());
    if (box.width() > 0 && box.height() > 0) {
        const QImage scaled = picture.convertToFormat(QImage::Format_RGB32)
                                  .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPainter p(&thumb);
        p.drawImage(box.topLeft(), scaled);
    }
    return thumb;
}

// Returns an empty text when the size is acceptable. A size of zero passes, so callers that need a
// real picture test for it themselves.
QString PictureSizeProblem(int w, int h)
{
    // The product is taken in 64 bits: 50000 x 50000 is 2,500,000,000, which does not fit in an
    // int.
    if (int64_t{w} * h > kMaxPicturePixels || w > kMaxPictureSide || h > kMaxPictureSide)
        return QStringLiteral("The picture of %1 x %2 pixels is too large: a project picture may have at most "
                              "%3 megapixels and %4 pixels on a side")
            .arg(w)
            .arg(h)
            .arg(kMaxPicturePixels / 1'000'000)
            .arg(kMaxPictureSide);
    return {};
}

QByteArray EncodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        throw kv::Error(QStringLiteral("There is no picture to store"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    // The conversion gives the writer one pixel format whatever the source had; transparency is
    // lost, as JPEG stores none.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        throw kv::Error(QStringLiteral("Cannot encode the picture as JPEG: %1").arg(writer.errorString()));
    return bytes;
}

// Tries libjpeg first and Qt's reader second, and returns an RGB32 image from either path. The
// text in what goes into the messages.
QImage DecodeJpeg(const QByteArray &bytes, const char *what)
{
    const QString name = QString::fromLatin1(what);
    // The header tells the size: refuse what is too large before allocating for it,
    // then allocate the bitmap the reader fills, so that a lack of memory is told
    // apart from a damaged image.
    const auto checkedBitmap = [&name](QSize size, QImage::Format format) {
        const QString problem = PictureSizeProblem(size.width(), size.height());
        if (!problem.isEmpty())
            throw TLoadError(TLoadResult::TooLarge, QStringLiteral("The %1 cannot be read: %2").arg(name, problem));
        QImage image(size, format);
        if (image.isNull())
            throw TLoadError(TLoadResult::OutOfMemory, QStringLiteral("Not enough memory for the %1 of %2 x %3 pixels")
                                                           .arg(name)
                                                           .arg(size.width())
                                                           .arg(size.height()));
        return image;
    };
    // The plain pictures straight through libjpeg; the rest (and any damage)
    // through Qt's reader, which tells what is wrong.
    {
        kv::JpegDecoder decoder(bytes);
        QSize size;
        // A false result from readHeader or readInto falls through to Qt's reader, which starts
        // again from the bytes. A TLoadError from checkedBitmap leaves the function at once, since
        // a second decoder would not help with size or memory.
        if (decoder.readHeader(size)) {
            QImage image = checkedBitmap(size, QImage::Format_RGB32);
            if (decoder.readInto(image))
                return image;
        }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    reader.setDecideFormatFromContent(false);

    const QSize size = reader.size();
    QImage image;
    // With no size stated the image stays null, and the read below reports the failure or
    // allocates for itself.
    if (size.isValid()) {
        const QImage::Format format = reader.imageFormat();
        image = checkedBitmap(size, format == QImage::Format_Invalid ? QImage::Format_RGB32 : format);
    }
    // Qt's allocation limit takes a picture of kMaxPicturePixels: every program raises
    // it at its start (kv::allowLargePictures).
    if (!reader.read(&image) || image.isNull())
        throw kv::Error(QStringLiteral("The %1 cannot be decoded: %2").arg(name, reader.errorString()));
    // Other formats, such as grey, are converted, because callers get RGB32 from the libjpeg path
    // as well.
    if (image.format() == QImage::Format_RGB32)
        return image;
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        throw TLoadError(TLoadResult::OutOfMemory, QStringLiteral("Not enough memory for the %1 of %2 x %3 pixels")
                                                       .arg(name)
                                                       .arg(image.width())
                                                       .arg(image.height()));
    return rgb;
}

// ---------------------------------------------------------------- TFileSaver

void TFileSaver::SetMask(const QImage &mask)
{
    // Just the encoded entries are kept, so later changes to the image have no effect on what is
    // saved.
    m_maskEntries = EncodeMaskRuns(mask);
}

void TFileSaver::SetPicture(const QImage &picture)
{
    const QString problem = PictureSizeProblem(picture.width(), picture.height());
    if (!problem.isEmpty())
        throw kv::Error(problem);
    // Held in a local until the thumbnail is encoded too: if either step throws, the previous
    // picture and thumbnail both stay and still belong together.
    QByteArray pictureJpeg = EncodeJpeg(picture, kPictureJpegQuality);
    m_thumbnailJpeg = EncodeJpeg(MakeThumbnail(picture), kThumbnailJpegQuality);
    m_pictureJpeg = std::move(pictureJpeg);
}

// Takes data that is already encoded as it is; nothing here checks that the two belong together or
// are within the size limits.
void TFileSaver::SetEncodedPicture(const QByteArray &pictureJpeg, const QByteArray &thumbnailJpeg)
{
    m_pictureJpeg = pictureJpeg;
    m_thumbnailJpeg = thumbnailJpeg;
}

// Writes from the device's current position. SetPicture or SetEncodedPicture must come first:
// empty image data is written with length 0, but read() cannot decode it.
void TFileSaver::SaveToDevice(QIODevice &device) const
{
    TMyStream out(device);
    out.WriteMagic(QByteArray(kProjectMagic, kProjectMagicLength));
    out.WriteString(Title);
    out.WriteString(Description);
    out.WriteInteger(static_cast<int32_t>(m_thumbnailJpeg.size()));
    out.WriteStream(m_thumbnailJpeg, m_thumbnailJpeg.size());
    out.WriteInteger(kAreaCount);
    // Stands in when no wave parameters were set, so that the file holds kAreaCount records either
    // way, matching the count just written.
    const std::array<TWaveParam, kAreaCount> zero{};
    const auto &waves = m_waveParams ? *m_waveParams : zero;
    for (const TWaveParam &w : waves)
        out.WriteBuffer(&w, sizeof w);
    // The count includes the two leading entries, width and height, not just the runs.
    out.WriteInteger(static_cast<int32_t>(m_maskEntries.size()));
    for (int32_t e : m_maskEntries)
        out.WriteInteger(e);
    out.WriteInteger(static_cast<int32_t>(m_pictureJpeg.size()));
    out.WriteStream(m_pictureJpeg, m_pictureJpeg.size());
    out.WriteString(LegacySound);
    out.WriteBuffer(&m_weather, sizeof m_weather);
    // Every slot is written, used or not; a NameLength of 0 marks a free one for the reader.
    for (const TSoundRecord &s : m_sounds)
        out.WriteBuffer(&s, sizeof s);
}

// Runs the same SaveToDevice into memory, so the layout is that of a saved file.
QByteArray TFileSaver::SaveToBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToDevice(buffer);
    return bytes;
}

void TFileSaver::SaveToFile(const QString &path) const
{
    kv::saveFileAtomically(path, [&](QIODevice &device) { SaveToDevice(device); });
}

// ---------------------------------------------------------------- TFileLoader

void TFileLoader::LoadFromFile(const QString &path)
{
    TMyStream in(path, 1);
    read(in, ReadMode::Full);
}

// Stops after the decoded thumbnail; the picture, mask, sounds and other later members are not
// touched.
void TFileLoader::LoadHeader(const QString &path)
{
    TMyStream in(path, 1);
    read(in, ReadMode::Header);
}

// Keeps the thumbnail as JPEG bytes and checks just the size in its frame header, which spares the
// decoding.
void TFileLoader::LoadHeaderDeferringThumbnail(const QString &path)
{
    TMyStream in(path, 1);
    read(in, ReadMode::HeaderDeferringThumbnail);
}

// Reads through to the sound records and checks the mask and the picture's stated size, but
// decodes neither and drops their data.
void TFileLoader::LoadRecordsFromFile(const QString &path)
{
    TMyStream in(path, 1);
    read(in, ReadMode::Records);
}

void TFileLoader::LoadFromDevice(QIODevice &device, bool headerOnly)
{
    TMyStream in(device);
    read(in, headerOnly ? ReadMode::Header : ReadMode::Full);
}

namespace {

// The size a JPEG image states in its header, checked as DecodeJpeg checks it,
// without decoding the image. The plain images' header is read by libjpeg; Qt's
// reader (whose first use loads the image plugins) only sees the others, and says
// what is wrong with them.
QSize jpegSize(const QByteArray &bytes, const char *what)
{
    QSize size;
    if (!kv::JpegDecoder(bytes).readHeader(size)) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        reader.setDecideFormatFromContent(false);
        size = reader.size();
        if (!size.isValid() || size.isEmpty())
            throw kv::Error(QStringLiteral("The %1 cannot be decoded: %2")
                                .arg(QString::fromLatin1(what), reader.errorString()));
    }
    const QString problem = PictureSizeProblem(size.width(), size.height());
    if (!problem.isEmpty())
        throw TLoadError(TLoadResult::TooLarge,
                         QStringLiteral("The %1 cannot be read: %2").arg(QString::fromLatin1(what), problem));
    return size;
}

// The size in the frame header of a JPEG image, found by walking its markers without
// a decoder (a list of many projects reads thousands of thumbnails); throws when the
// bytes are no JPEG image or state no size.
QSize jpegFrameSize(const QByteArray &bytes, const char *what)
{
    // Unsigned, because a plain char may be signed and 0xFF would then never compare equal.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto damaged = [&] {
        return kv::Error(QStringLiteral("The %1 cannot be decoded: it is no JPEG image.").arg(QString::fromLatin1(what)));
    };
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        throw damaged();
    qsizetype i = 2;
    // Two bytes of marker and two of length must be there before they are looked at.
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            throw damaged();
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone; reading a length after them would take the next marker's
        // bytes for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame before
            break;
        // The length is big-endian and counts its own two bytes, hence the minimum of 2. With 00
        // 10 it is 16, and the next marker lies 18 bytes after this one.
        const int length = (p[i + 2] << 8) | p[i + 3];
        if (length < 2)
            throw damaged();
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length, precision, height and width take 7 bytes, the last of them at p[i + 8].
            if (length < 7 || i + 9 > n)
                throw damaged();
            // Height is stored before width, while QSize takes width first: 00 F0 01 40 gives 320
            // x 240.
            const QSize size((p[i + 7] << 8) | p[i + 8], (p[i + 5] << 8) | p[i + 6]);
            if (size.isEmpty())
                throw damaged();
            return size;
        }
        i += 2 + length;
    }
    throw damaged();
}

} // namespace

// The mask entries: their count may exceed neither the number of pixels the first
// two entries (width and height) state, since every run covers at least one, nor
// what a picture may hold.
void TFileLoader::readMaskEntries(TMyStream &in)
{
    const qint64 at = in.Position();
    const int32_t entries = in.ReadCount(4, "mask entry count");
    // Room is made for the width and height alone; the rest waits until the count has been
    // compared with the size they state.
    m_maskEntries.assign(static_cast<size_t>(std::min<int32_t>(entries, 2)), 0);
    for (int32_t &e : m_maskEntries)
        e = in.ReadInteger();
    if (entries < 2)
        return; // a mask without a size fails its check
    const int32_t w = m_maskEntries[0];
    const int32_t h = m_maskEntries[1];
    // A size below 1 counts as no pixels, so any run after it is refused below; with no runs it is
    // left to CheckMaskRuns.
    const int64_t pixels = w >= 1 && h >= 1 ? int64_t{w} * h : 0;
    if (pixels > 0) {
        const QString tooLarge = PictureSizeProblem(w, h);
        if (!tooLarge.isEmpty())
            throw TLoadError(TLoadResult::TooLarge, QStringLiteral("The mask cannot be read: %1").arg(tooLarge));
    }
    // A mask of 4 x 3 has 12 pixels and so at most 14 entries, counting the two for its size.
    if (entries - 2 > pixels)
        throw kv::Error(QStringLiteral("Damaged file: invalid mask entry count %1 at offset %2 for a mask of %3 x %4")
                            .arg(entries)
                            .arg(at)
                            .arg(w)
                            .arg(h));
    m_maskEntries.resize(static_cast<size_t>(entries));
    in.ReadBuffer(m_maskEntries.data() + 2, qint64(entries - 2) * 4);
}

// The picture's JPEG data. The header comes first: the size it states must be one a
// project may hold, and the data no longer than such a picture's, before the rest is read.
QSize TFileLoader::readPictureJpeg(TMyStream &in)
{
    const qint64 at = in.Position();
    const int32_t bytes = in.ReadCount(1, "picture size", kMaxPictureBytes);
    // Reads no more than the header allowance at first, so a large stated length costs little
    // until the size is known.
    in.ReadToStream(m_pictureJpeg, std::min(bytes, kMaxJpegHeaderBytes));
    const QSize size = jpegSize(m_pictureJpeg, "picture");
    // Four bytes a pixel plus the header allowance: for 100 x 50 that is 20000 +
    // kMaxJpegHeaderBytes.
    const qint64 most = qint64(size.width()) * size.height() * 4 + kMaxJpegHeaderBytes;
    if (bytes > most)
        throw kv::Error(QStringLiteral("Damaged file: invalid picture size %1 at offset %2 for a picture of %3 x %4")
                            .arg(bytes)
                            .arg(at)
                            .arg(size.width())
                            .arg(size.height()));
    const qsizetype head = m_pictureJpeg.size();
    // Data no longer than the allowance has been read completely by now; otherwise the resize
    // keeps the head and the rest is read in behind it.
    if (bytes > head) {
        m_pictureJpeg.resize(bytes);
        in.ReadBuffer(m_pictureJpeg.data() + head, bytes - head);
    }
    return size;
}

// Members are filled as the stream is read, so after an exception the loader may hold a mixture of
// new and earlier values and should not be used until a load succeeds.
void TFileLoader::read(TMyStream &in, ReadMode mode)
{
    const bool headerOnly = mode == ReadMode::Header;
    if (in.ReadMagic(kProjectMagicLength) != QByteArray(kProjectMagic, kProjectMagicLength))
        throw kv::Error(QStringLiteral("Incorrect Project File!"));
    Title = in.ReadString();
    Description = in.ReadString();

    in.ReadToStream(m_thumbnailJpeg, in.ReadCount(1, "thumbnail size", kMaxThumbnailBytes));
    if (mode == ReadMode::HeaderDeferringThumbnail) {
        // Clears the image a previous load may have left, which would not match the new bytes.
        m_thumbnail = QImage();
        const QSize size = jpegFrameSize(m_thumbnailJpeg, "thumbnail");
        const QString problem = PictureSizeProblem(size.width(), size.height());
        if (!problem.isEmpty())
            throw TLoadError(TLoadResult::TooLarge, QStringLiteral("The thumbnail cannot be read: %1").arg(problem));
        return;
    }
    m_thumbnail = DecodeJpeg(m_thumbnailJpeg, "thumbnail");
    if (headerOnly)
        return;

    // Area records: at most four are kept; further ones (never written) are skipped.
    const int32_t areas = in.ReadCount(sizeof(TWaveParam), "area count");
    // Reset first, so that areas missing from a file with fewer records are zero and not left from
    // an earlier load.
    m_waveParams = {};
    for (int32_t i = 0; i < std::min<int32_t>(areas, kAreaCount); ++i)
        in.ReadBuffer(&m_waveParams[i], sizeof(TWaveParam));
    // The surplus must be passed over, or the mask count would be read from the middle of an area
    // record.
    if (areas > kAreaCount)
        in.Skip(qint64(areas - kAreaCount) * qint64(sizeof(TWaveParam)));

    readMaskEntries(in);

    const QSize pictureSize = readPictureJpeg(in);
    m_picture = QImage();
    m_mask = QImage();
    // The order matters: CheckMaskRuns refuses entries without a size, so the first two can be
    // indexed afterwards. It changes no member, and so can run beside the picture's decoding.
    const auto checkMask = [&] {
        const QString maskProblem = CheckMaskRuns(m_maskEntries);
        if (!maskProblem.isEmpty())
            throw kv::Error(QStringLiteral("Invalid mask: %1").arg(maskProblem));
        if (m_maskEntries[0] != pictureSize.width() || m_maskEntries[1] != pictureSize.height())
            throw kv::Error(QStringLiteral("Invalid mask: its size %1 x %2 differs from the picture's %3 x %4")
                                .arg(m_maskEntries[0])
                                .arg(m_maskEntries[1])
                                .arg(pictureSize.width())
                                .arg(pictureSize.height()));
    };
    if (mode == ReadMode::Records) {
        checkMask();
    } else {
        // The picture, the longer of the two, decodes here at once, while the mask
        // is checked and decoded on another thread (which may take a while to get
        // going). A damaged picture is told first, as when the two ran one after
        // the other.
        std::exception_ptr pictureFailed, maskFailed;
        // Each function catches its own exception and stores it, because one that left a thread's
        // function would end the program. They write different members, m_picture and m_mask, and
        // so need no lock; the stream is not used by either.
        kv::alongside(
            [&] {
                try {
                    m_picture = DecodeJpeg(m_pictureJpeg, "picture");
                } catch (...) {
                    pictureFailed = std::current_exception();
                }
            },
            [&] {
                try {
                    checkMask();
                    DecodeMaskRuns(m_maskEntries, m_mask);
                } catch (...) {
                    maskFailed = std::current_exception();
                }
            });
        if (pictureFailed)
            std::rethrow_exception(pictureFailed);
        if (maskFailed)
            std::rethrow_exception(maskFailed);
    }
    // Done after the check, which still needs the entries. After such a load GetMask has nothing
    // to decode.
    if (mode == ReadMode::Records) {
        m_pictureJpeg.clear();
        m_maskEntries.clear();
    }

    LegacySound = in.ReadString();
    in.ReadBuffer(&m_weather, sizeof m_weather);

    // Old files end here; a cut sound block keeps what was read, zeros after it.
    m_sounds = {};
    if (!in.AtEnd()) {
        try {
            // ReadAvailable and not ReadBuffer, since a short block is accepted here and
            // ReadBuffer would throw.
            in.ReadAvailable(m_sounds.data(), sizeof m_sounds);
        } catch (const kv::Error &) {
            // a read error inside the sound block is no error of the file
        }
    }
}

// A full load has decoded the mask already; otherwise it is decoded from the entries on each call.
void TFileLoader::GetMask(QImage &bitmap) const
{
    if (!m_mask.isNull())
        bitmap = m_mask;
    else
        DecodeMaskRuns(m_maskEntries, bitmap);
}

// Lists the sound names a project uses, without decoding its picture or mask.
QStringList ReadUsedSoundNames(const QString &path)
{
    TFileLoader loader;
    loader.LoadRecordsFromFile(path);
    std::array<TSoundRecord, kSoundSlots> sounds{};
    loader.GetSounds(sounds);
    QStringList names;
    for (const TSoundRecord &rec : sounds) {
        // The first free slot ends the list, so records behind a gap are not reported: slots A, B,
        // free, C give A and B.
        if (rec.NameLength == 0)
            break;
        names << SoundFileName(rec);
    }
    const QString legacy = loader.LegacySound;
    // The older single sound counts as one more name if it is not the placeholder, compared
    // without regard to case, and if a slot is still free for it.
    if (!legacy.isEmpty() && legacy.toUpper() != QLatin1String("<NO SOUND>") && names.size() < kSoundSlots) {
        // Stored the way the load stores it, so that the name is cut alike.
        TSoundRecord rec{};
        SetSoundFileName(rec, legacy);
        names << SoundFileName(rec);
    }
    return names;
}
