#pragma once
// Changing a few fields of a project file without rewriting the project: the
// player holds a copy resized for the display, so only the speed fields of the
// stored area records are replaced; the settings window's "Edit" replaces only the
// title and description. Everything else stays byte for byte.
#include "engine/uCommonConst.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// Byte offset of each stored area's Speed field in a project file's content, for
// the areas the file holds (at most four). Throws kv::Error when the content is no
// project file or is cut short before the area records end.
std::vector<qsizetype> AreaSpeedOffsets(const QByteArray &content);

// Replaces the speed fields of the areas stored in 'path' with 'speeds' (area 1..4)
// and saves the file atomically. Throws kv::Error when the file cannot be read, is
// no project file, or cannot be written; the file is then unchanged.
void WriteAreaSpeeds(const QString &path, const std::array<int32_t, kAreaCount> &speeds);

// Replaces the title and description stored in 'path' (8-bit text by the suite's
// rule) and keeps the magic and every byte after the description as they are; the
// file is saved atomically. Throws kv::Error when the file cannot be read, is no
// project file (its magic and two text blocks do not fit), or cannot be written;
// the file is then unchanged.
void WriteProjectTexts(const QString &path, const QString &title, const QString &description);
