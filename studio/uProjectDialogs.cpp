/*
 * Runs the project dialog in its two modes and moves values between it and a TProject. The
 * project's values go into the dialog before exec() and come back only after it was accepted. In
 * both functions the picture is loaded before a field is assigned, because loading is the step
 * whose kv::Error is caught; the error is reported over the parent window and becomes a false
 * result.
 */
#include "studio/uProjectDialogs.h"

#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "player/uNewProject.h"

#include <QCoreApplication>

namespace {

void reportPictureError(QWidget *parent, const kv::Error &e)
{
    kv::ui().message(parent, e.message(), QCoreApplication::applicationName(), kv::MsgKind::Error);
}

} // namespace

bool ShowNewProjectDialog(TProject &project, const QString &pictureFile, QWidget *parent)
{
    TfmNewProject dlg(parent);
    dlg.Tag = 0;
    dlg.setWindowTitle(QStringLiteral("New Project"));
    dlg.PictureFile = pictureFile;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The picture first: one that cannot be read leaves every field as it was.
    try {
        // True goes with the all-black mask of a new project; ShowPropertiesDialog passes false,
        // which keeps the painted one.
        project.LoadPicture(dlg.PictureFile, true);
    } catch (const kv::Error &e) {
        reportPictureError(parent, e);
        return false;
    }
    project.Title = dlg.Title;
    project.Description = dlg.Description;
    project.FileName = dlg.FileName;
    project.LegacySound = dlg.SoundName;
    project.AddToPlaylist = dlg.AddToPlaylist;
    return true;
}

bool ShowPropertiesDialog(TProject &project, QWidget *parent)
{
    TfmNewProject dlg(parent);
    dlg.Tag = 1;
    dlg.setWindowTitle(QStringLiteral("Properties"));
    dlg.FileName = project.FileName;
    dlg.Title = project.Title;
    dlg.Description = project.Description;
    dlg.AddToPlaylist = project.AddToPlaylist;
    dlg.SoundName = project.LegacySound;
    dlg.ShowBitmap(project.Picture);
    // Cleared after ShowBitmap, so that showing the current picture does not count as replacing
    // it.
    dlg.PictureReplaced = false;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (dlg.PictureReplaced) {
        try {
            project.LoadPicture(dlg.PictureFile, false);
        } catch (const kv::Error &e) {
            reportPictureError(parent, e);
            return false;
        }
    }
    // The file name was handed to the dialog but is not taken back, so OK does not rename the
    // project.
    project.Title = dlg.Title;
    project.Description = dlg.Description;
    project.AddToPlaylist = dlg.AddToPlaylist;
    project.LegacySound = dlg.SoundName;
    return true;
}
