#pragma once
// The studio's full-screen preview: the project as a save would write it, played by
// the screensaver's player window in its studio mode.
#include <QString>
#include <functional>

class QWidget;
class TProject;

// The two flags of a preview mode: 1 stretch to the screen, 2 stretch keeping the
// picture's proportions, 3 the original size. Any other mode counts as 3.
struct TPreviewFlags {
    bool stretch = false;
    bool keepAspect = false;
    bool operator==(const TPreviewFlags &) const = default;
};
TPreviewFlags PreviewModeFlags(int mode);

// Plays 'project' full screen (the player window's studio mode) and returns when
// the window has closed. The window neither copies nor frees the project.
void ShowProjectPreview(TProject &project, bool stretch, bool keepAspect);

// Tests put their own previewer in place of the player window; an empty one
// restores it.
using TProjectPreviewer = std::function<void(TProject &project, bool stretch, bool keepAspect)>;
void SetProjectPreviewer(TProjectPreviewer previewer);

// Writes 'project' to a scratch file in a folder of its own inside the private
// temporary folder, loads that into a second project and previews the second one;
// the studio's project is only read. The scratch folder is removed however the
// preview ends. A save or load that fails shows "The preview could not be started:
// <reason>" and no window; what the preview itself throws passes on.
void PreviewProjectCopy(TProject &project, bool stretch, bool keepAspect, QWidget *parent = nullptr);
