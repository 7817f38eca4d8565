/*
 * Converts between QString and 8-bit text that is either Windows-1252 or UTF-8, with no label
 * saying which. Reading decides by content: bytes that form valid UTF-8 with at least one
 * multi-byte sequence are UTF-8, the rest Windows-1252. to8Bit applies the same test to its own
 * output, so what it writes is read back by from8Bit under the same encoding. The file variants
 * add the handling of a leading byte order mark, and holds8Bit tells beforehand whether a text can
 * survive the trip.
 */
#include "platform/core/TextCodec.h"

#include <QStringDecoder>

#include <array>

namespace kv {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// 0x80..0x9F of Windows-1252; the holes keep their own value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString fromAnsi(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Outside the table the byte is the character's code: 0x80 becomes U+20AC, while 0xE9
        // stays U+00E9.
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QString fromAnsi(const QByteArray &bytes)
{
    return fromAnsi(bytes.constData(), bytes.size());
}

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
static int ansiByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The holes are found here too, so U+0081 gives 0x81. U+0080 is not in the table and gives -1,
    // since byte 0x80 stands for U+20AC.
    for (int k = 0; k < 32; ++k)
        if (kHigh[size_t(k)] == c)
            return 0x80 + k;
    return -1;
}

QByteArray toAnsi(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = ansiByte(text.at(i).unicode());
        out[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool fitsAnsi(const QString &text)
{
    for (const QChar c : text)
        if (ansiByte(c.unicode()) < 0)
            return false;
    return true;
}

// Plain ASCII and empty input give false, as both encodings read them alike. A single malformed
// sequence makes the whole text count as not UTF-8.
bool isMultiByteUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    bool multi = false;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char lo = 0x80; // bounds of the second byte
        unsigned char hi = 0xBF;
        // C0 and C1 could only begin overlong forms. They fall through to the refusal below, as
        // does a continuation byte without a lead.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0)
                lo = 0xA0; // overlong
            else if (b == 0xED)
                hi = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0)
                lo = 0x90; // overlong
            else if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Keeps the reads below inside the buffer: E2 82 at the very end has 2 bytes left and
        // needs 2 more after the first, so it is refused.
        if (size - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        multi = true;
        i += extra + 1;
    }
    return multi;
}

QByteArray to8Bit(const QString &text)
{
    if (fitsAnsi(text)) {
        // "Ã©" would be C3 A9 in Windows-1252, which reads back as "é"; it is therefore stored as
        // C3 83 C2 A9.
        QByteArray ansi = toAnsi(text);
        // Bytes that would read back as UTF-8 are written as UTF-8 in the first place.
        if (!isMultiByteUtf8(ansi.constData(), ansi.size()))
            return ansi;
    }
    return text.toUtf8();
}

QString from8Bit(const char *data, qsizetype size)
{
    if (isMultiByteUtf8(data, size)) {
        // A leading EF BB BF is the character U+FEFF of the text, not a mark to drop.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(data, size));
    }
    return fromAnsi(data, size);
}

QString from8Bit(const QByteArray &bytes)
{
    return from8Bit(bytes.constData(), bytes.size());
}

QByteArray to8BitFile(const QString &text)
{
    // from8BitFile strips one mark, so a text that itself begins with U+FEFF gets an extra one in
    // front to keep its own.
    if (text.startsWith(QChar(0xFEFF)))
        return QByteArray(kUtf8Bom) + text.toUtf8();
    return to8Bit(text);
}

QString from8BitFile(const QByteArray &bytes)
{
    // The mark is dropped but does not settle the encoding: the bytes after it still go through
    // the test in from8Bit.
    const qsizetype skip = bytes.startsWith(kUtf8Bom) ? 3 : 0;
    return from8Bit(bytes.constData() + skip, bytes.size() - skip);
}

// An unpaired surrogate has no UTF-8 form and would be replaced on writing; proper pairs are
// stepped over as one character.
bool holds8Bit(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace kv
