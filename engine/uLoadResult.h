#pragma once
// Why a project file could not be loaded. The reader tells these cases apart so
// that a caller can treat a file that is gone or broken differently from a picture
// this machine cannot take right now.
#include "platform/core/Error.h"
#include "platform/core/PictureLimits.h" // kMaxPicturePixels, kMaxPictureSide

#include <QString>

enum class TLoadResult {
    Ok,
    Missing,     // no file under the name (or a folder there)
    Unreadable,  // the file exists but could not be opened or read
    Damaged,     // the content is no valid project file
    TooLarge,    // a picture larger than the programs take (kMaxPicturePixels)
    OutOfMemory, // the memory for the picture could not be had
};

// Short English name of a result, for logs and test messages.
inline const char *LoadResultName(TLoadResult r)
{
    switch (r) {
    case TLoadResult::Ok:
        return "Ok";
    case TLoadResult::Missing:
        return "Missing";
    case TLoadResult::Unreadable:
        return "Unreadable";
    case TLoadResult::Damaged:
        return "Damaged";
    case TLoadResult::TooLarge:
        return "TooLarge";
    case TLoadResult::OutOfMemory:
        return "OutOfMemory";
    }
    return "?";
}

// A load failure that is not damage of the file's content. Plain kv::Error from the
// reader means damage.
class TLoadError : public kv::Error {
public:
    TLoadError(TLoadResult result, const QString &message) : kv::Error(message), m_result(result) {}
    TLoadResult result() const { return m_result; }

private:
    TLoadResult m_result;
};

// What a full load gave: the result and, unless Ok, the reason in words.
struct TLoadOutcome {
    TLoadResult result = TLoadResult::Ok;
    QString message;
    bool ok() const { return result == TLoadResult::Ok; }
};
