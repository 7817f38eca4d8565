#pragma once
// Programs that play sound or music call initMediaBackend() first thing in main(),
// before the QApplication is created. It
// - selects Qt Multimedia's FFmpeg backend (which decodes MP3, WAV and WMA music)
//   unless the user chose a backend through QT_MEDIA_BACKEND;
// - gives Qt a private runtime folder when XDG_RUNTIME_DIR is not set
//   (kv::provideRuntimeDir);
// - keeps the media libraries quiet on standard error, unless the user set
//   QT_LOGGING_RULES: the backend's debug lines are switched off and FFmpeg
//   reports only errors (not the warnings it has about many ordinary files).
// The media libraries themselves are not loaded there: a program that never plays
// starts without them (they come with the audio module, AudioModuleLoader.h).
// Loading the audio module calls useMediaBackend(), which then quiets FFmpeg (once).
namespace kv {

void initMediaBackend();
void useMediaBackend();

} // namespace kv
