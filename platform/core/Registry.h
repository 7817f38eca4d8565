#pragma once
// A small per-user store for the few registry values the suite reads and writes
// (ProgramFilesDir, TileWallpaper, ScreenSaveUsePassword). It is an ini file whose
// sections are the key paths ("HKEY_CURRENT_USER\Control Panel\Desktop").
#include <QString>
#include <optional>

namespace kv {

inline constexpr const char *kCurrentVersionKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char *kDesktopKey = "HKEY_CURRENT_USER\\Control Panel\\Desktop";

QString registryFile();
std::optional<QString> registryRead(const QString &key, const QString &name);
// Saves the store atomically; throws kv::Error on failure.
void registryWrite(const QString &key, const QString &name, const QString &value);

} // namespace kv
