#pragma once
// The preview image of skin windows: an image control that shows one picture file
// or the picture of one living-picture project, resampled to the control's size.
//
// ShowFile takes a ".kvp" project by its full load (its whole picture, not its
// thumbnail), a ".jpg", ".bmp" or ".gif" file by its content, and shows a blank
// picture of the control's size for any other name and for a project that cannot be
// loaded. A picture file that cannot be read raises kv::Error and the former picture
// stays. The picture is made once per ShowFile; a later resize stretches it.
#include "platform/vcl/VclControls.h"

class TKVPreview : public TImage {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TKVPreview(QWidget *parent = nullptr);

    // The file last given to ShowFile.
    QString FileName;
    void ShowFile(const QString &path);
    // Shows FileName again; nothing while it is empty.
    void Redraw();
};
