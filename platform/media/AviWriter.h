#pragma once
// Our AVI file writer: one video stream, frame by frame, into a RIFF 'AVI ' file.
//
// Layout: RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf, indx (reserved
// as JUNK), strn when named }, odml (reserved as JUNK) }, LIST 'movi' { 00db|00dc ... },
// idx1 }. Every frame is a key frame; chunks are padded to even sizes. When a part
// would grow past the part limit (1 GiB) the file goes on as OpenDML: the first part
// gets an 'ix00' standard index at the end of its 'movi' and keeps its 'idx1', further
// parts are RIFF 'AVIX' { LIST 'movi' { frames, ix00 } }, and the reserved chunks
// become the super index 'indx' and LIST 'odml' { dmlh } with the total frame count.
//
// The file is written to a temporary file beside the target and renamed over the
// target only by commit(); discard() (or destroying an uncommitted writer) removes
// it, so a failure or a cancel never leaves a partial file and never touches an
// existing one. A long video goes to the disk while it is written, a few MiB
// behind the frames (see setWriteBehindStep).
#include "platform/core/AtomicSave.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

struct AviStreamFormat {
    int width = 0;
    int height = 0;
    uint32_t handler = 0;     // the stream header's codec FourCC
    uint32_t compression = 0; // the bitmap header's biCompression: 0 for 24-bit bottom-up rows
    bool compressed = false;  // frames are '00dc' chunks (else '00db')
    int rate = 1;             // frames per second (scale 1)
    int quality = 0;          // the stream header's quality
    QString name;             // stream name ('strn'), none when empty
};

class AviWriter {
public:
    enum class Status { Ok, CannotCreate, WriteFailed, BadFormat };

    AviWriter();
    ~AviWriter(); // discards an uncommitted file
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // Bytes of one uncompressed frame: height x (3 x width rounded up to 4).
    static int64_t rawFrameBytes(int width, int height);

    // Starts a new file for 'path'. BadFormat when the size or rate is out of range.
    Status open(const QString &path, const AviStreamFormat &format);
    // Appends one frame's data as the next chunk.
    Status writeFrame(const char *data, int64_t size);
    Status writeFrame(const QByteArray &data) { return writeFrame(data.constData(), data.size()); }
    // Completes the headers and indexes and replaces the target with the file.
    Status commit();
    // Drops the unfinished file; the target stays as it was.
    void discard();

    bool isOpen() const { return bool(m_file); }
    // Why the last open, write or commit failed: the path and the system's reason.
    const QString &errorString() const { return m_error; }
    int64_t frames() const { return m_totalFrames; }
    int parts() const { return int(m_superIndex.size()) + 1; }
    // The largest size a RIFF part may reach before the next one starts.
    void setPartLimit(int64_t bytes) { m_partLimit = bytes; }
    // Super index entries reserved in the header (each part takes one).
    static constexpr int kSuperIndexEntries = 256;
    // Once this many bytes were written since the disk was last set to work, a
    // thread of the writer sets it going on them, waits for the step before and
    // drops that step's pages from the cache, while the next frames are made. The
    // file then takes only a few steps of the cache, and commit's sync has only
    // the last steps left. Set before the first frame; 0 leaves all of it to
    // commit's sync.
    void setWriteBehindStep(int64_t bytes) { m_writeBehindStep = bytes; }
    static constexpr int64_t kWriteBehindStep = int64_t(8) << 20;

private:
    struct Entry {
        int64_t pos;   // absolute offset of the chunk header
        uint32_t size; // data bytes without header and pad
    };
    class WriteBehind;
    struct SuperEntry {
        int64_t offset;    // absolute offset of the part's ix00 chunk
        uint32_t size;     // its size with header
        uint32_t duration; // frames in the part
    };

    bool put(const QByteArray &bytes);
    bool putAt(int64_t pos, const QByteArray &bytes);
    int64_t partIndexBytes(size_t frames) const;
    bool endPart(bool last);
    bool beginExtraPart();
    bool writeStandardIndex();
    bool writeOldIndex();
    int writeBehind();
    int stopWriteBehind();
    Status fail();
    Status failWith(const QString &reason);

    std::unique_ptr<SaveFile> m_file;
    QString m_error;
    AviStreamFormat m_format;
    int64_t m_partLimit = int64_t(1) << 30;
    int64_t m_writeBehindStep = kWriteBehindStep;
    std::unique_ptr<WriteBehind> m_behind; // started once the file reaches a step
    uint32_t m_chunkId = 0;
    int64_t m_pos = 0;           // current end of the file
    int64_t m_partStart = 0;     // RIFF header of the current part
    int64_t m_moviStart = 0;     // LIST header of the current part's movi
    int64_t m_avihPos = 0, m_strhPos = 0, m_indxPos = 0, m_odmlPos = 0;
    std::vector<Entry> m_part; // frames of the current part
    std::vector<Entry> m_first; // frames of the first part, for idx1 (kept once it ended)
    std::vector<SuperEntry> m_superIndex;
    int64_t m_totalFrames = 0;
    int64_t m_firstPartFrames = 0;
    uint32_t m_largest = 0;
};

} // namespace kv
