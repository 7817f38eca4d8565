/*
 * Turns colour values into screen colours and text and back, derives Qt fonts from stored font
 * fields, and keeps pictures both as streamed bytes and as decoded images. Colours in the system
 * range go through a fixed palette; identifiers come from the enumeration's meta-object, so both
 * text directions share one list. Picture data set from a stream is stored first and then decoded,
 * while an image set from code is encoded to produce the bytes. Both forms are updated before
 * changed() is emitted, so a listener sees them in step. File loading decodes before it touches
 * the object, so a failed load throws and leaves the old picture in place.
 */
#include "platform/vcl/VclPersistent.h"

#include "platform/core/Error.h"
#include "platform/core/Numeric.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaEnum>
#include <QWidget>
#include <QtEndian>

#include <algorithm>

// ---------------------------------------------------------------------------
// Colours

namespace Vcl {

namespace {

// Indexed by the low byte of a system colour, so the order must follow the TColor ordinals 0 to
// 24. Entries are 0xRRGGBB, the reverse byte order of TColor.
const QRgb kSystemColors[] = {
    0xC8C8C8, // scroll bar
    0x3A6EA5, // desktop background
    0x0A246A, // active caption
    0x808080, // inactive caption
    0xD4D0C8, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xD4D0C8, // active border
    0xD4D0C8, // inactive border
    0x808080, // application workspace
    0x0A246A, // highlight
    0xFFFFFF, // highlight text
    0xD4D0C8, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xD4D0C8, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3D dark shadow
    0xD4D0C8, // 3D light
    0x000000, // info text
    0xFFFFE1, // info background
};

} // namespace

QColor toQColor(TColor color)
{
    const quint32 v = quint32(color);
    // Tested first because clNone (0x1FFFFFFF) has no system prefix and would otherwise come out
    // as opaque white.
    if (color == TColor::clNone)
        return QColor(Qt::transparent);
    // The top byte must be exactly FF. clBtnFace is 0xFF00000F, which gives index 15 and the
    // colour D4D0C8; an index past the table gives black.
    if ((v & 0xFF000000u) == quint32(kSystemColor)) {
        const quint32 index = v & 0xFFu;
        if (index < std::size(kSystemColors))
            return QColor(kSystemColors[index]);
        return QColor(Qt::black);
    }
    // Red sits in the low byte: clMaroon, 0x000080, becomes red 128 with no green or blue. The top
    // byte is ignored here.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString colorIdent(qint32 value)
{
    const QMetaEnum e = QMetaEnum::fromType<TColor>();
    const char *key = e.valueToKey(value);
    return key ? QString::fromLatin1(key) : QString();
}

QString colorToString(TColor color)
{
    const QString ident = colorIdent(qint32(color));
    if (!ident.isEmpty())
        return ident;
    // The unsigned cast keeps values with the top bit set at eight digits instead of printing a
    // minus sign.
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor stringToColor(const QString &text, bool *ok)
{
    const QMetaEnum e = QMetaEnum::fromType<TColor>();
    const QString t = text.trimmed();
    // Identifiers are tried before numbers, and the value found is returned with no range check.
    // The caller must pass a valid 'ok', which is written on every path.
    for (int i = 0; i < e.keyCount(); ++i) {
        if (t.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return TColor(e.value(i));
        }
    }
    bool good = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = qint64(t.mid(1).toULongLong(&good, 16));
    else
        v = t.toLongLong(&good, 10);
    // Accepts the signed and the unsigned spelling of the same 32 bits: -16777201 and 4278190095
    // both give clBtnFace.
    good = good && v >= qint64(INT32_MIN) && v <= qint64(UINT32_MAX);
    *ok = good;
    return good ? TColor(qint32(quint32(v))) : TColor::clBlack;
}

} // namespace Vcl

// ---------------------------------------------------------------------------
// Font

int TFont::getSize() const
{
    // Height is negative for a character height, hence the sign change: -12 pixels is 9 points. A
    // positive cell height yields a negative size.
    return -kv::mulDiv(m_height, 72, 96);
}

void TFont::setSize(int points)
{
    setHeight(-kv::mulDiv(points, 96, 72));
}

// Copies the fields directly rather than through the setters, so listeners get one changed() for
// the whole font, and none when nothing differs.
void TFont::assign(const TFont &other)
{
    if (sameAs(other))
        return;
    m_charset = other.m_charset;
    m_color = other.m_color;
    m_height = other.m_height;
    m_name = other.m_name;
    m_style = other.m_style;
    emit changed();
}

bool TFont::sameAs(const TFont &other) const
{
    return m_charset == other.m_charset && m_color == other.m_color && m_height == other.m_height
           && m_name == other.m_name && m_style == other.m_style;
}

QFont TFont::toQFont() const
{
    QFont f(m_name);
    // A negative height is the character height, a positive one the cell height. No
    // glyph is drawn taller than the tallest control.
    const qint64 h = m_height < 0 ? -qint64(m_height) : qint64(m_height) * 4 / 5;
    // Height -11 gives 11 pixels and 20 gives 16. Zero is raised to 1 because Qt needs a positive
    // pixel size; the 64-bit arithmetic lets the lowest int be negated without overflow.
    f.setPixelSize(int(std::clamp<qint64>(h, 1, QWIDGETSIZE_MAX)));
    f.setBold(m_style.testFlag(Vcl::TFontStyle::fsBold));
    f.setItalic(m_style.testFlag(Vcl::TFontStyle::fsItalic));
    f.setUnderline(m_style.testFlag(Vcl::TFontStyle::fsUnderline));
    f.setStrikeOut(m_style.testFlag(Vcl::TFontStyle::fsStrikeOut));
    return f;
}

// ---------------------------------------------------------------------------
// Pictures

namespace kv {

QByteArray bmpFileBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage img = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                               : image.convertToFormat(QImage::Format_RGB888);
    img.save(&buffer, "BMP");
    return bytes;
}

} // namespace kv

namespace {

// Returns a null image for empty or undecodable bytes. Without a format, Qt detects it from the
// content.
QImage decodeImage(const QByteArray &bytes, const char *format = nullptr)
{
    QImage image;
    if (!bytes.isEmpty())
        image.loadFromData(bytes, format);
    return image;
}

// A 32-bit size followed by that many bytes of a file; the file itself when the size
// does not fit.
QByteArray sizedFile(const QByteArray &data, qsizetype offset)
{
    // The length check keeps the four-byte read inside the data. With 10 bytes at offset 0, a size
    // of 6 returns the last 6 bytes, while a size of 7 does not fit and returns all 10.
    if (data.size() - offset >= 4) {
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + offset);
        if (qint64(size) <= data.size() - offset - 4)
            return data.mid(offset + 4, qsizetype(size));
    }
    return data.mid(offset);
}

// The inverse of sizedFile: a 6-byte file gets the prefix 06 00 00 00.
QByteArray withSize(const QByteArray &file)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(file.size()), out.data());
    return out + file;
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return f.readAll();
}

} // namespace

void TBitmap::setData(const QByteArray &data)
{
    m_data = data;
    m_image = decodeImage(sizedFile(data, 0), "BMP");
    emit changed();
}

void TBitmap::setImage(const QImage &image)
{
    // clear() emits changed() itself, so returning here avoids a second signal.
    if (image.isNull()) {
        clear();
        return;
    }
    m_data = withSize(kv::bmpFileBytes(image));
    m_image = image;
    emit changed();
}

void TBitmap::loadFromFile(const QString &path)
{
    // No format is named, so any image Qt can read is accepted; setImage then stores it as a BMP.
    const QImage image = decodeImage(readWholeFile(path));
    if (image.isNull())
        throw kv::Error(QStringLiteral("Bitmap image is not valid: \"%1\"").arg(path));
    setImage(image);
}

void TBitmap::clear()
{
    m_data.clear();
    m_image = QImage();
    emit changed();
}

void TPicture::setData(const QByteArray &data)
{
    m_data = data;
    m_graphicClass.clear();
    m_image = QImage();
    if (!data.isEmpty()) {
        // Read as unsigned so that a name length above 127 does not turn negative.
        const int nameLength = quint8(data.at(0));
        // A name running past the end leaves the class name empty and the image null, though the
        // bytes are still kept.
        if (nameLength + 1 <= data.size()) {
            m_graphicClass = QString::fromLatin1(data.mid(1, nameLength));
            const qsizetype offset = 1 + nameLength;
            if (m_graphicClass == QLatin1String("TBitmap"))
                m_image = decodeImage(sizedFile(data, offset), "BMP");
            else if (m_graphicClass == QLatin1String("TJPEGImage"))
                m_image = decodeImage(sizedFile(data, offset), "JPEG");
            else {
                // Icons, GIF pictures and others: the file itself, or a size and the file.
                m_image = decodeImage(data.mid(offset));
                // The size-prefixed reading is tried only after the bytes directly behind the name
                // fail to decode.
                if (m_image.isNull())
                    m_image = decodeImage(sizedFile(data, offset));
            }
        }
    }
    emit changed();
}

void TPicture::setImage(const QImage &image)
{
    if (image.isNull()) {
        clear();
        return;
    }
    const QByteArray name = "TBitmap";
    // The result is the byte 7, the name TBitmap, a four-byte size and the BMP file, so setData
    // finds the size at offset 8.
    m_data = QByteArray(1, char(name.size())) + name + withSize(kv::bmpFileBytes(image));
    m_graphicClass = QString::fromLatin1(name);
    m_image = image;
    emit changed();
}

void TPicture::loadFromFile(const QString &path)
{
    const QByteArray bytes = readWholeFile(path);
    const QImage image = decodeImage(bytes);
    if (image.isNull())
        throw kv::Error(QStringLiteral("Unknown picture file extension or invalid picture: \"%1\"").arg(path));
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        const QByteArray name = "TJPEGImage";
        // Keeps the file's own bytes, which avoids encoding the picture again.
        m_data = QByteArray(1, char(name.size())) + name + withSize(bytes);
        m_graphicClass = QString::fromLatin1(name);
        m_image = image;
        emit changed();
        return;
    }
    setImage(image);
}

void TPicture::clear()
{
    m_data.clear();
    m_graphicClass.clear();
    m_image = QImage();
    emit changed();
}
