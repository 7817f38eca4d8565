#pragma once
// The studio's video writer: one stream of frames into an AVI file, stored as full
// frames or passed through a codec the user picks in the compressor dialog.
//
// Results are the codes of the video file interface the studio's messages are
// written for (0 success, -1 the compressor dialog was cancelled). The file is
// written beside the target and replaces it only when Close completes it; a writer
// destroyed without Close, or one whose write failed, leaves no file behind and the
// earlier file at the path untouched.
#include "platform/media/AviWriter.h"
#include "platform/media/VideoEncoder.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

// Result codes.
constexpr int32_t AVIERR_OK = 0;
constexpr int32_t AVIERR_CANCELLED = -1; // the compressor dialog was cancelled
constexpr int32_t AVIERR_BADPARAM = int32_t(0x8004406Au);
constexpr int32_t AVIERR_BADSIZE = int32_t(0x8004406Bu);
constexpr int32_t AVIERR_FILEWRITE = int32_t(0x8004406Eu);
constexpr int32_t AVIERR_FILEOPEN = int32_t(0x8004406Fu);
constexpr int32_t AVIERR_COMPRESSOR = int32_t(0x80044070u);
constexpr int32_t AVIERR_NOCOMPRESSOR = int32_t(0x80044071u);

// The largest stream quality; larger values are taken as this.
constexpr int kMaxAVIQuality = 10000;

struct TAVIOptions {
    int32_t Width = 0;
    int32_t Height = 0;
    QString Codec;          // at most 4 characters
    int32_t Quality = 0;    // the stream header's quality; the encoder takes it as 0..10000
    int32_t Rate = 0;       // frames per second
    QString Name;           // stream name, at most 63 characters
    int32_t KeyFrameEvery = 0;
    int32_t BytesPerSecond = 0;
    int32_t CompressFlags = 0;
    bool Compress = false;
    bool ShowCompressorDialog = false;
};

// Width 0, Height 0, Codec "CVID", Quality 5000, Rate 18, Name "", KeyFrameEvery 18,
// BytesPerSecond 153600, CompressFlags 6, Compress and ShowCompressorDialog on.
void SetDefaultAVIOptions(TAVIOptions &options);

// Up to four characters as a little-endian code, the first character lowest;
// missing characters are zero bytes ("" gives 0).
uint32_t FourCCToInt(const QString &codec);
// The code's four characters, lowest byte first; trailing zero bytes are dropped
// so that FourCCToInt(IntToFourCC(c)) == c.
QString IntToFourCC(uint32_t code);

// The error box text for an Open or WriteFrame code (not for 0 or -1).
QString AVIErrorText(int32_t code);
// 'fileError' is the writer's reason for AVIERR_FILEOPEN and AVIERR_FILEWRITE (the
// path and the system's reason); the report then names it, not the codec.
QString AVIErrorReport(int32_t code, const QString &fileError = QString());

class TAVICompressor {
public:
    TAVICompressor();
    ~TAVICompressor(); // an unclosed file is dropped
    TAVICompressor(const TAVICompressor &) = delete;
    TAVICompressor &operator=(const TAVICompressor &) = delete;

    // Starts the video at 'path'. With Compress and ShowCompressorDialog the
    // compressor dialog is shown over 'dialogParent' and the options' Codec becomes
    // the chosen one. Returns 0, -1 (dialog cancelled, no file) or an error code.
    int32_t Open(const QString &path, TAVIOptions &options, QWidget *dialogParent = nullptr);
    // Appends 'frame' (any pixel format, the options' size) as the next frame.
    // Returns 0 or an error code; after an error the video is dropped.
    int32_t WriteFrame(const QImage &frame);
    // Completes the file and puts it at the path. Returns 0 or an error code;
    // closing twice (or without Open) is harmless and returns 0.
    int32_t Close();
    // Drops an unfinished video; the path keeps what it held.
    void Discard();

    bool IsOpen() const { return m_writer.isOpen(); }
    int64_t FramesWritten() const { return m_writer.frames(); }
    // Why the file could not be created or written (the path and the system's reason).
    const QString &FileError() const { return m_writer.errorString(); }
    // Size of a RIFF part before the file goes on in the next (tests use small ones).
    void SetPartLimit(int64_t bytes) { m_writer.setPartLimit(bytes); }

private:
    kv::AviWriter m_writer;
    std::unique_ptr<kv::VideoEncoder> m_encoder;
    QByteArray m_buffer;
    int m_width = 0, m_height = 0;
};
