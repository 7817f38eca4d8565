/*
 * Plays a project through the player window, or through a previewer set in its place.
 * PreviewProjectCopy sends the project through a save and a load and hands the second project to
 * ShowProjectPreview, which picks the previewer. The scratch folder and the copy are locals, so
 * they last until the preview returns and are cleaned up on every way out.
 */
#include "studio/uStudioPreview.h"

#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "player/uScrSvr.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// The static is built on first use, so SetProjectPreviewer does not depend on the order in which
// source files are initialised.
TProjectPreviewer &previewerSlot()
{
    static TProjectPreviewer previewer;
    return previewer;
}

void cannotStart(QWidget *parent, const QString &reason)
{
    kv::ui().message(parent, QStringLiteral("The preview could not be started: ") + reason,
                     QCoreApplication::applicationName(), kv::MsgKind::Error);
}

} // namespace

TPreviewFlags PreviewModeFlags(int mode)
{
    switch (mode) {
    case 1:
        return {true, false};
    case 2:
        return {true, true};
    default:
        return {false, false};
    }
}

void ShowProjectPreview(TProject &project, bool stretch, bool keepAspect)
{
    if (previewerSlot()) {
        previewerSlot()(project, stretch, keepAspect);
        return;
    }
    ShowStudioPreview(&project, stretch, keepAspect);
}

void SetProjectPreviewer(TProjectPreviewer previewer)
{
    previewerSlot() = std::move(previewer);
}

void PreviewProjectCopy(TProject &project, bool stretch, bool keepAspect, QWidget *parent)
{
    QString folder;
    try {
        folder = kv::tempDir();
    } catch (const kv::Error &e) {
        cannotStart(parent, e.message());
        return;
    }
    // Qt replaces XXXXXX with random characters, so two previews at once get separate folders.
    QTemporaryDir scratch(folder + QStringLiteral("preview-XXXXXX"));
    if (!scratch.isValid()) {
        cannotStart(parent, scratch.errorString());
        return;
    }
    const QString file = scratch.filePath(QStringLiteral("~KVPreview.KVP"));
    // Declared after scratch, so it is destroyed before the folder is deleted.
    TProject copy;
    try {
        project.SaveToFile(file);
    } catch (const kv::Error &e) {
        cannotStart(parent, e.message());
        return;
    }
    // Loading tells of a failure through its result, while the save above throws.
    const TLoadOutcome loaded = copy.TryLoadFromFile(file);
    if (!loaded.ok()) {
        cannotStart(parent, loaded.message);
        return;
    }
    ShowProjectPreview(copy, stretch, keepAspect);
}
