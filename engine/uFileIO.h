#pragma once
// The project file (.kvp): the byte stream under it, its writer and its reader.
//
// Layout (integers little-endian signed 32-bit; a string is a 32-bit byte count N
// and N bytes of 8-bit text):
//    1 magic "KV060697" (8 bytes)       7 mask entry count M
//    2 title (string)                   8 M mask entries (width, height, run tokens)
//    3 description (string)             9 picture: byte count N, N bytes of JPEG
//    4 thumbnail: byte count N, N bytes of an 80 x 60 JPEG
//    5 area count A (always 4)         10 legacy sound (string)
//    6 A wave records of 32 bytes      11 weather record (24 bytes)
//                                      12 eight sound records of 268 bytes (absent in old files)
#include "engine/uCommonConst.h"
#include "engine/uLoadResult.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class QIODevice;

inline constexpr char kProjectMagic[] = "KV060697";
inline constexpr int kProjectMagicLength = 8;
inline constexpr int kThumbnailWidth = 80;
inline constexpr int kThumbnailHeight = 60;
inline constexpr int kPictureJpegQuality = 90;
inline constexpr int kThumbnailJpegQuality = 50;

// Bounds on what the fields of a project file may claim, far above anything a
// writer of the format produces; the reader refuses a larger claim before it
// allocates or reads anything for it, however large the file.
// A title, a description or the legacy sound name, in bytes (the writer refuses longer).
inline constexpr int32_t kMaxProjectTextBytes = 1 << 20;
// The thumbnail, an 80 x 60 JPEG image of a few kilobytes.
inline constexpr int32_t kMaxThumbnailBytes = 1 << 20;
// The bytes of a JPEG image ahead of its image data (markers, tables, metadata):
// the picture's size must be stated within them.
inline constexpr int32_t kMaxJpegHeaderBytes = 1 << 20;
// The picture: its JPEG data beyond the header may take at most 4 bytes a pixel, as
// much as the decoded 32-bit bitmap (a picture stored at quality 90 takes about one
// byte a pixel even when it is pure noise), so reading a picture never costs more
// than a picture of kMaxPicturePixels does.
inline constexpr int32_t kMaxPictureBytes = int32_t(kMaxPicturePixels * 4 + kMaxJpegHeaderBytes);

// The 8-bit bytes a project file stores for a text; throws kv::Error for a text of
// more than kMaxProjectTextBytes, which the reader would refuse.
QByteArray ProjectTextBytes(const QString &text);

// A byte stream over a file or an open device. Every failure throws kv::Error
// carrying the reason.
class TMyStream {
public:
    // Mode 0 creates the file or empties an existing one (write only); mode 1 opens an
    // existing file for reading only; any other mode binds the name without opening.
    TMyStream(const QString &fileName, int mode);
    // Works on an open device owned by the caller.
    explicit TMyStream(QIODevice &device);
    ~TMyStream();
    TMyStream(const TMyStream &) = delete;
    TMyStream &operator=(const TMyStream &) = delete;

    void ReadBuffer(void *buffer, qint64 count);
    int32_t ReadInteger();
    QByteArray ReadMagic(int count);
    // Replaces 'stream' with the next 'count' bytes (checked against the bytes left).
    void ReadToStream(QByteArray &stream, qint64 count);
    // A 32-bit byte count, at most kMaxProjectTextBytes, and that many bytes of 8-bit text.
    QString ReadString();
    // A count of items of 'itemSize' bytes that must fit in the bytes left and be at
    // most 'maxCount'; 'what' names the item in the error message.
    int32_t ReadCount(qint64 itemSize, const char *what, int32_t maxCount = INT32_MAX);
    // Moves past 'count' bytes without keeping them.
    void Skip(qint64 count);
    // Reads up to 'count' bytes; returns how many were read (no error at the end).
    qint64 ReadAvailable(void *buffer, qint64 count);

    void WriteBuffer(const void *buffer, qint64 count);
    void WriteInteger(int32_t value);
    void WriteStream(const QByteArray &stream, qint64 count);
    void WriteMagic(const QByteArray &magic);
    // Throws kv::Error, writing nothing, for a text ProjectTextBytes refuses.
    void WriteString(const QString &text);

    qint64 Position() const;
    qint64 Size() const;
    qint64 Remaining() const;
    bool AtEnd() const { return Remaining() <= 0; }

private:
    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    QString m_name;
};

// The thumbnail box of a picture of w x h inside the 80 x 60 thumbnail.
QRect ThumbnailBox(int w, int h);
// The 80 x 60 thumbnail bitmap: black, the picture stretched into its box without smoothing.
QImage MakeThumbnail(const QImage &picture);
// Why a picture of w x h cannot be stored or read (more than kMaxPicturePixels
// pixels, or a side longer than a JPEG image can have); empty when it can.
QString PictureSizeProblem(int w, int h);
// JPEG bytes of an image at the given quality; throws kv::Error when it cannot be encoded.
QByteArray EncodeJpeg(const QImage &image, int quality);
// Decodes JPEG bytes into a Format_RGB32 image; errors name 'what'. An image whose
// header asks for more than kMaxPicturePixels throws TLoadError (TooLarge) before
// anything is allocated for it; one whose memory cannot be had throws TLoadError
// (OutOfMemory); undecodable bytes throw kv::Error.
QImage DecodeJpeg(const QByteArray &bytes, const char *what);

// Writes one project file.
class TFileSaver {
public:
    TFileSaver() = default;

    void SetMask(const QImage &mask);
    // Encodes the picture (quality 90) and makes the thumbnail (quality 50). Throws
    // kv::Error, and keeps nothing, for a picture the reader would refuse
    // (PictureSizeProblem).
    void SetPicture(const QImage &picture);
    // Takes JPEG bytes as they are, for a picture and thumbnail that have not changed
    // since they were read: encoding them again would lose detail on every save.
    void SetEncodedPicture(const QByteArray &pictureJpeg, const QByteArray &thumbnailJpeg);
    // Keeps a reference: the records are read when the file is written.
    void SetWaveParams(const std::array<TWaveParam, kAreaCount> &params) { m_waveParams = &params; }
    void SetWeather(const TWeatherParam &weather) { m_weather = weather; }
    void SetSounds(const std::array<TSoundRecord, kSoundSlots> &sounds) { m_sounds = sounds; }

    // Writes items 1 to 12; the file is replaced only when everything was written.
    void SaveToFile(const QString &path) const;
    // Writes items 1 to 12 to an open device.
    void SaveToDevice(QIODevice &device) const;
    QByteArray SaveToBytes() const;

    QString Title;
    QString Description;
    QString LegacySound;

private:
    std::vector<int32_t> m_maskEntries{0, 0};
    QByteArray m_pictureJpeg;
    QByteArray m_thumbnailJpeg;
    const std::array<TWaveParam, kAreaCount> *m_waveParams = nullptr;
    TWeatherParam m_weather{};
    std::array<TSoundRecord, kSoundSlots> m_sounds{};
};

// Reads one project file, full or header only. Every damage gives a kv::Error:
// wrong magic ("Incorrect Project File!"), a file shorter than its items, counts
// and lengths that do not fit in the bytes left or exceed their bounds (the
// kMax... constants above, more mask entries than the mask has pixels, picture data
// longer than its stated size allows; all refused before anything is read for
// them), undecodable JPEG images, invalid mask entries or a mask whose size
// differs from the picture's. A missing or cut
// sound block is no error. A file that is not there or cannot be read, a picture
// or mask above kMaxPicturePixels and a lack of memory for it throw TLoadError instead.
class TFileLoader {
public:
    TFileLoader() = default;

    void LoadFromFile(const QString &path);
    void LoadHeader(const QString &path);
    // The header without decoding the thumbnail: its JPEG bytes (ThumbnailJpeg()) are
    // only checked as far as their own header, as a list of many projects needs.
    void LoadHeaderDeferringThumbnail(const QString &path);
    // The same from an open device (read from its current position).
    void LoadFromDevice(QIODevice &device, bool headerOnly = false);

    // The JPEG bytes of the picture and of the thumbnail as stored in the file.
    const QByteArray &PictureJpeg() const { return m_pictureJpeg; }
    const QByteArray &ThumbnailJpeg() const { return m_thumbnailJpeg; }

    void GetPicture(QImage &bitmap) const { bitmap = m_picture; }
    void GetThumbnail(QImage &bitmap) const { bitmap = m_thumbnail; }
    void GetMask(QImage &bitmap) const;
    void GetWaveParams(std::array<TWaveParam, kAreaCount> &params) const { params = m_waveParams; }
    void GetWeather(TWeatherParam &weather) const { weather = m_weather; }
    void GetSounds(std::array<TSoundRecord, kSoundSlots> &sounds) const { sounds = m_sounds; }
    const std::vector<int32_t> &MaskEntries() const { return m_maskEntries; }

    QString Title;
    QString Description;
    QString LegacySound;

    // Reads the file as LoadFromFile does, with every check of the picture's and the
    // mask's data that needs no decoding (the sizes a JPEG header states, the mask
    // entries), but decodes neither the picture nor the mask: only the title,
    // description, thumbnail, wave, weather and sound records and the legacy sound
    // are kept. For a look at a project's sounds without the cost of its picture.
    void LoadRecordsFromFile(const QString &path);

private:
    enum class ReadMode { Full, Header, HeaderDeferringThumbnail, Records };
    void read(TMyStream &in, ReadMode mode);
    void readMaskEntries(TMyStream &in);
    QSize readPictureJpeg(TMyStream &in);

    std::vector<int32_t> m_maskEntries;
    QByteArray m_pictureJpeg;
    QByteArray m_thumbnailJpeg;
    QImage m_picture;
    QImage m_mask; // decoded by a full read, beside the picture
    QImage m_thumbnail;
    TWeatherParam m_weather{};
    std::array<TWaveParam, kAreaCount> m_waveParams{};
    std::array<TSoundRecord, kSoundSlots> m_sounds{};
};

// The sound names of the used slots of the project file at 'path' (the slots before
// the first empty one), as TProject::LoadFromFile leaves them: an old file's legacy
// sound, unless it is "<NO SOUND>" in any letter case, fills the first empty slot.
// Neither the picture nor the mask is decoded (TFileLoader::LoadRecordsFromFile);
// a damaged or unreadable file throws as TFileLoader does.
QStringList ReadUsedSoundNames(const QString &path);
