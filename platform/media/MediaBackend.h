#pragma once
// Programs that play sound or music call initMediaBackend() first thing in main(),
// before the QApplication is created: it selects Qt Multimedia's FFmpeg backend
// (which decodes MP3, WAV and WMA music) unless the user chose a backend through
// QT_MEDIA_BACKEND.
namespace kv {

void initMediaBackend();

} // namespace kv
