#pragma once
// Texts for the 8-bit text rule, each with the bytes the suite's files hold for it:
// Windows-1252 when every character fits, else UTF-8.
#include <QByteArray>
#include <QString>
#include <vector>

namespace kvtest {

struct TextSample {
    const char *name;
    QString text;
    QByteArray bytes;
};

inline const std::vector<TextSample> &textSamples()
{
    static const std::vector<TextSample> samples = {
        {"ASCII", QStringLiteral("Sunset lake 2"), QByteArray("Sunset lake 2")},
        {"Latin-1 accents", QStringLiteral("Lac \u00e0 l'aube \u2013 caf\u00e9 \u20ac5"),
         QByteArray("Lac \xe0 l'aube \x96 caf\xe9 \x80" "5")},
        // What the original programs wrote: Windows-1252 bytes that are no UTF-8.
        {"Windows-1252 bytes, not UTF-8", QStringLiteral("\u201cna\u00efve\u201d \u00c0 \u00fc"),
         QByteArray("\x93na\xefve\x94 \xc0 \xfc")},
        {"Polish", QStringLiteral("\u0141\u00f3d\u017a \u2014 Balaton \u0151szi t\u00f3"),
         QByteArray("\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x80\x94 Balaton \xc5\x91szi t\xc3\xb3")},
        {"Cyrillic", QStringLiteral("/home/ana/\u041c\u0443\u0437\u044b\u043a\u0430/bird.wav"),
         QByteArray("/home/ana/\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0/bird.wav")},
        {"CJK", QStringLiteral("https://\u4f8b.jp/\u0151"), QByteArray("https://\xe4\xbe\x8b.jp/\xc5\x91")},
        {"beyond the BMP", QString::fromUtf8("wave \xf0\x9f\x8c\x8a"), QByteArray("wave \xf0\x9f\x8c\x8a")},
    };
    return samples;
}

} // namespace kvtest
