#include "platform/media/AviWriter.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __linux__
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#endif
#include <system_error>

namespace kv {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr int kSuperIndexBytes = 24 + 16 * AviWriter::kSuperIndexEntries; // 'indx' data
constexpr int kDmlhBytes = 248;
constexpr int kOdmlBytes = 4 + 8 + kDmlhBytes; // 'odml' + dmlh chunk: the LIST's data

struct Bytes {
    QByteArray b;
    Bytes &u8(uint8_t v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes &u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes &u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes &fcc(const char *s) { return u32(fourCC(s[0], s[1], s[2], s[3])); }
    Bytes &zeros(int n)
    {
        b.append(n, '\0');
        return *this;
    }
};

QByteArray u32le(uint32_t v)
{
    return Bytes().u32(v).b;
}

} // namespace

#ifdef __linux__
// The disk set to write a file's finished pages on a thread of its own: each
// round starts the pages written since the last one, then waits for the last
// round's pages and drops them from the cache. The writer only hands on how far
// the file is written, and waits when more than kStepsAhead steps are not yet
// started. A failure the waits meet must be reported by the writer: the final
// sync no longer sees it.
class AviWriter::WriteBehind {
public:
    WriteBehind(int fd, int64_t step) : m_fd(fd), m_step(step) { m_thread = std::thread([this] { run(); }); }
    ~WriteBehind() { stop(); }
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // The bytes before 'end' (whole pages) are in the file. 0, or the system's
    // error the disk met.
    int written(int64_t end)
    {
        std::unique_lock lock(m_mutex);
        m_written = std::max(m_written, end);
        if (m_written - m_started >= m_step)
            m_wake.notify_all();
        m_wake.wait(lock, [&] { return m_done || m_written - m_started <= kStepsAhead * m_step; });
        return m_error;
    }

    // Ends the thread; what is left goes with the final sync. 0, or the system's
    // error the disk met.
    int stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    static constexpr int64_t kStepsAhead = 2;

    int range(int64_t from, int64_t to, unsigned flags) const
    {
        int r;
        do
            r = ::sync_file_range(m_fd, from, to - from, flags);
        while (r != 0 && errno == EINTR);
        return r == 0 ? 0 : errno;
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || m_written - m_started >= m_step; });
            if (m_stopping)
                break;
            const int64_t settled = m_settled, from = m_started, to = m_written;
            lock.unlock();
            int error = range(from, to, SYNC_FILE_RANGE_WRITE);
            if (!error && from > settled) {
                error = range(settled, from,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                // Written, those pages need not stay in memory: a long video
                // never crowds out the rest of the cache, nor waits for room.
                if (!error)
                    ::posix_fadvise(m_fd, settled, from - settled, POSIX_FADV_DONTNEED);
            }
            lock.lock();
            m_settled = from;
            m_started = to;
            m_wake.notify_all();
            if (error) {
                // A file system that cannot do it leaves everything to the final sync.
                if (error != EINVAL && error != ENOSYS && error != ESPIPE && error != EOPNOTSUPP)
                    m_error = error;
                break;
            }
        }
        m_done = true;
        m_wake.notify_all();
    }

    const int m_fd;
    const int64_t m_step;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int64_t m_written = 0; // the writer wrote the bytes before this
    int64_t m_started = 0; // the disk was set to write those before this
    int64_t m_settled = 0; // and has written those before this
    bool m_stopping = false;
    bool m_done = false;
    int m_error = 0;
    std::thread m_thread;
};
#else
class AviWriter::WriteBehind {
public:
    WriteBehind(int, int64_t) {}
    int written(int64_t) { return 0; }
    int stop() { return 0; }
};
#endif

AviWriter::AviWriter() = default;

AviWriter::~AviWriter()
{
    discard();
}

int64_t AviWriter::rawFrameBytes(int width, int height)
{
    return int64_t(height) * ((int64_t(width) * 3 + 3) & ~int64_t(3));
}

bool AviWriter::put(const QByteArray &bytes)
{
    if (m_file->write(bytes) != bytes.size())
        return false;
    m_pos += bytes.size();
    return true;
}

bool AviWriter::putAt(int64_t pos, const QByteArray &bytes)
{
    return m_file->seek(pos) && m_file->write(bytes) == bytes.size() && m_file->seek(m_pos);
}

AviWriter::Status AviWriter::fail()
{
    if (m_file)
        m_error = writeError(m_file->fileName(), *m_file).message();
    discard();
    return Status::WriteFailed;
}

AviWriter::Status AviWriter::failWith(const QString &reason)
{
    if (m_file)
        m_error = cannotWrite(m_file->fileName(), reason).message();
    discard();
    return Status::WriteFailed;
}

// Hands on how far the file is written, starting the write-behind thread once
// the file reaches a step. 0, or the system's error the disk met.
int AviWriter::writeBehind()
{
    if (m_writeBehindStep <= 0)
        return 0;
    constexpr int64_t kPage = 4096;
    const int64_t written = (m_pos - m_file->bytesToWrite()) & ~(kPage - 1); // Qt may still hold a few bytes
    if (!m_behind) {
        if (written < m_writeBehindStep)
            return 0;
        try {
            m_behind = std::make_unique<WriteBehind>(m_file->handle(), m_writeBehindStep);
        } catch (const std::system_error &) {
            m_writeBehindStep = 0; // no thread to be had: the final sync does it all
            return 0;
        }
    }
    return m_behind->written(written);
}

// Ends the write-behind thread. 0, or the system's error the disk met.
int AviWriter::stopWriteBehind()
{
    if (!m_behind)
        return 0;
    const int error = m_behind->stop();
    m_behind.reset();
    return error;
}

AviWriter::Status AviWriter::open(const QString &path, const AviStreamFormat &format)
{
    discard();
    m_error.clear();
    if (format.width < 1 || format.height < 1 || format.width > 16384 || format.height > 16384 || format.rate < 1)
        return Status::BadFormat;
    m_format = format;
    m_chunkId = format.compressed ? fourCC('0', '0', 'd', 'c') : fourCC('0', '0', 'd', 'b');
    m_part.clear();
    m_first.clear();
    m_superIndex.clear();
    m_totalFrames = m_firstPartFrames = 0;
    m_largest = 0;
    m_pos = 0;

    // A folder at the path, or no folder to write in, cannot become the video.
    if (QFileInfo(path).isDir()) {
        m_error = cannotWrite(path, QString::fromLocal8Bit(std::strerror(EISDIR))).message();
        return Status::CannotCreate;
    }
    m_file = std::make_unique<SaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = cannotWrite(path, m_file->errorString()).message();
        m_file.reset();
        return Status::CannotCreate;
    }

    const uint32_t imageSize = uint32_t(rawFrameBytes(format.width, format.height));
    QByteArray name = format.name.toUtf8();
    name.append('\0');
    if (name.size() % 2)
        name.append('\0');
    const int strlBytes = 4 + (8 + 56) + (8 + 40) + (8 + kSuperIndexBytes) + (format.name.isEmpty() ? 0 : 8 + int(name.size()));
    const int hdrlBytes = 4 + (8 + 56) + (8 + strlBytes) + (8 + kOdmlBytes);

    Bytes h;
    h.fcc("RIFF").u32(0).fcc("AVI ");
    h.fcc("LIST").u32(uint32_t(hdrlBytes)).fcc("hdrl");
    m_avihPos = h.b.size();
    h.fcc("avih").u32(56);
    h.u32(uint32_t(std::max<int64_t>(1, (1000000 + format.rate / 2) / format.rate))); // microseconds per frame
    h.u32(0);              // max bytes per second (patched)
    h.u32(0);              // padding granularity
    h.u32(kAvifHasIndex);  // flags
    h.u32(0);              // total frames of the first part (patched)
    h.u32(0);              // initial frames
    h.u32(1);              // streams
    h.u32(imageSize);      // suggested buffer size (patched)
    h.u32(uint32_t(format.width)).u32(uint32_t(format.height));
    h.zeros(16);

    h.fcc("LIST").u32(uint32_t(strlBytes)).fcc("strl");
    m_strhPos = h.b.size();
    h.fcc("strh").u32(56).fcc("vids").u32(format.handler);
    h.u32(0);                                   // flags
    h.u16(0).u16(0);                            // priority, language
    h.u32(0);                                   // initial frames
    h.u32(1).u32(uint32_t(format.rate));        // scale, rate
    h.u32(0);                                   // start
    h.u32(0);                                   // length (patched)
    h.u32(imageSize);                           // suggested buffer size (patched)
    h.u32(uint32_t(format.quality));
    h.u32(0);                                   // sample size
    h.u16(0).u16(0).u16(uint16_t(format.width - 1)).u16(uint16_t(format.height - 1)); // frame rectangle

    h.fcc("strf").u32(40);
    h.u32(40).u32(uint32_t(format.width)).u32(uint32_t(format.height)); // positive height: bottom-up
    h.u16(1).u16(24).u32(format.compression).u32(imageSize);
    h.zeros(16);

    m_indxPos = h.b.size();
    h.fcc("JUNK").u32(kSuperIndexBytes).zeros(kSuperIndexBytes);
    if (!format.name.isEmpty()) {
        h.fcc("strn").u32(uint32_t(name.size()));
        h.b.append(name);
    }
    m_odmlPos = h.b.size();
    h.fcc("JUNK").u32(kOdmlBytes).zeros(kOdmlBytes);

    m_moviStart = h.b.size();
    h.fcc("LIST").u32(0).fcc("movi");
    m_partStart = 0;
    if (!put(h.b))
        return fail();
    return Status::Ok;
}

int64_t AviWriter::partIndexBytes(size_t frames) const
{
    int64_t bytes = 8 + 24 + 8 * int64_t(frames); // ix00
    if (m_superIndex.empty())
        bytes += 8 + 16 * int64_t(frames); // idx1 of the first part
    return bytes;
}

AviWriter::Status AviWriter::writeFrame(const char *data, int64_t size)
{
    if (!m_file)
        return Status::WriteFailed;
    if (size < 0 || size > 0x7FFFFFF0)
        return fail();
    const int64_t chunk = 8 + ((size + 1) & ~int64_t(1));
    if (!m_part.empty() && m_pos + chunk + partIndexBytes(m_part.size() + 1) - m_partStart > m_partLimit) {
        if (int(m_superIndex.size()) + 1 >= kSuperIndexEntries || !endPart(false) || !beginExtraPart())
            return fail();
    }
    m_part.push_back({m_pos, uint32_t(size)});
    Bytes head;
    head.u32(m_chunkId).u32(uint32_t(size));
    if (!put(head.b) || m_file->write(data, size) != size)
        return fail();
    m_pos += size;
    if (size % 2 && !put(QByteArray(1, '\0')))
        return fail();
    ++m_totalFrames;
    m_largest = std::max(m_largest, uint32_t(size));
    if (const int error = writeBehind())
        return failWith(QString::fromLocal8Bit(std::strerror(error)));
    return Status::Ok;
}

bool AviWriter::writeStandardIndex()
{
    Bytes ix;
    ix.fcc("ix00").u32(uint32_t(24 + 8 * m_part.size()));
    ix.u16(2).u8(0).u8(1).u32(uint32_t(m_part.size())).u32(m_chunkId);
    ix.u64(uint64_t(m_partStart)).u32(0);
    for (const Entry &e : m_part)
        ix.u32(uint32_t(e.pos + 8 - m_partStart)).u32(e.size); // top bit clear: key frame
    m_superIndex.push_back({m_pos, uint32_t(ix.b.size()), uint32_t(m_part.size())});
    return put(ix.b);
}

bool AviWriter::writeOldIndex()
{
    Bytes idx;
    idx.fcc("idx1").u32(uint32_t(16 * m_first.size()));
    for (const Entry &e : m_first)
        idx.u32(m_chunkId).u32(kAviifKeyFrame).u32(uint32_t(e.pos - (m_moviStart + 8))).u32(e.size);
    return put(idx.b);
}

// Closes the current part: its index(es), then the movi and RIFF sizes. 'last' when
// no part follows.
bool AviWriter::endPart(bool last)
{
    const bool firstPart = m_partStart == 0;
    const bool odml = !firstPart || !last;
    if (firstPart) {
        m_first = m_part;
        m_firstPartFrames = int64_t(m_part.size());
    }
    if (odml && !writeStandardIndex())
        return false;
    if (!putAt(m_moviStart + 4, u32le(uint32_t(m_pos - m_moviStart - 8))))
        return false;
    if (firstPart && !writeOldIndex())
        return false;
    if (!putAt(m_partStart + 4, u32le(uint32_t(m_pos - m_partStart - 8))))
        return false;
    m_part.clear();
    return true;
}

bool AviWriter::beginExtraPart()
{
    m_partStart = m_pos;
    Bytes h;
    h.fcc("RIFF").u32(0).fcc("AVIX");
    m_moviStart = m_pos + h.b.size();
    h.fcc("LIST").u32(0).fcc("movi");
    return put(h.b);
}

AviWriter::Status AviWriter::commit()
{
    if (!m_file)
        return Status::WriteFailed;
    if (const int error = stopWriteBehind())
        return failWith(QString::fromLocal8Bit(std::strerror(error)));
    if (!endPart(true))
        return fail();
    const bool odml = !m_superIndex.empty();
    const uint32_t largest = std::max<uint32_t>(m_largest, 1);
    const uint32_t firstFrames = uint32_t(odml ? m_firstPartFrames : m_totalFrames);
    bool ok = putAt(m_avihPos + 8 + 4, u32le(uint32_t(std::min<uint64_t>(0xFFFFFFFFu, uint64_t(largest) * uint64_t(m_format.rate))))) &&
              putAt(m_avihPos + 8 + 16, u32le(firstFrames)) && putAt(m_avihPos + 8 + 28, u32le(largest)) &&
              putAt(m_strhPos + 8 + 32, u32le(uint32_t(m_totalFrames))) &&
              putAt(m_strhPos + 8 + 36, u32le(largest));
    if (ok && odml) {
        Bytes indx;
        indx.fcc("indx").u32(kSuperIndexBytes);
        indx.u16(4).u8(0).u8(0).u32(uint32_t(m_superIndex.size())).u32(m_chunkId).zeros(12);
        for (const SuperEntry &e : m_superIndex)
            indx.u64(uint64_t(e.offset)).u32(e.size).u32(e.duration);
        Bytes odmlList;
        odmlList.fcc("LIST").u32(kOdmlBytes).fcc("odml").fcc("dmlh").u32(kDmlhBytes).u32(uint32_t(m_totalFrames));
        ok = putAt(m_indxPos, indx.b) && putAt(m_odmlPos, odmlList.b);
    }
    if (!ok)
        return fail();
    std::unique_ptr<SaveFile> file = std::move(m_file);
    try {
        commitSave(*file);
    } catch (const Error &e) {
        m_error = e.message();
        return Status::WriteFailed;
    }
    return Status::Ok;
}

void AviWriter::discard()
{
    stopWriteBehind(); // before the file closes
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

} // namespace kv
