#pragma once
// Step 2 of the creator: the pictures and living pictures the screensaver shows, in
// showing order. They are added through a dialog or dropped from the file manager,
// removed, cleared, shown as a list with small thumbnails or as a thumbnail grid, and
// one of them can be previewed as the screensaver would show it.
//
// Rows, both thumbnail lists and (after every SaveToProject) the project's file list
// correspond one to one, in the same order.
#include "creator/workspace/uCreatorPage.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTableView;
class TFileListModel;
class TKVCFileList;
class TKVCProject;
class TKVThumbnail2;
class TMyButton2;

inline constexpr int kSmallThumbWidth = 34;
inline constexpr int kSmallThumbHeight = 25;
inline constexpr int kLargeThumbWidth = 80;
inline constexpr int kLargeThumbHeight = 60;
inline constexpr int kFileRowHeight = 36;
// The title of a row whose file was missing when the project was loaded.
inline constexpr char kMissingTitle[] = "missing";

// Shows one file of the project as the packaged screensaver would.
using TPreviewPictureFile = std::function<void(TKVCProject &project, const QString &path)>;

// The page's own pictures of its five buttons: 0 list view, 1 thumbnail view, 2 add,
// 3 remove, 4 clear.
QImage PageButtonPicture(int which);

class TfmFileList : public QWidget, public ICreatorPage {
    Q_OBJECT
public:
    explicit TfmFileList(QWidget *parent = nullptr);
    ~TfmFileList() override;

    // The project's file list the page edits and the project (neither owned); the
    // thumbnail grid is given the list's Files.
    void SetFileList(TKVCFileList *list);
    TKVCFileList *FileList() const { return m_fileList; }
    TKVCProject *Project = nullptr;

    // Runs the preview of one file (on a copy of the project). Until the packaged
    // screensaver's one-picture show is connected here, it tells that the command is
    // not available.
    TPreviewPictureFile PreviewPictureFile;

    int Count() const { return int(m_paths.size()); }
    const QStringList &Paths() const { return m_paths; }
    const QStringList &Titles() const { return m_titles; }
    const QList<QImage> &SmallThumb() const { return m_small; }
    const QList<QImage> &LargeThumb() const { return m_large; }
    // Per row: the file was missing when the row was loaded from the project. Such a
    // row keeps its place (and its path in the project) with blank thumbnails and
    // the title kMissingTitle, drawn greyed; the build leaves it out with a warning.
    const QList<bool> &MissingRows() const { return m_missing; }

    QTableView *sgFiles = nullptr;
    TFileListModel *Model = nullptr;
    QWidget *pnlThumb = nullptr;
    TKVThumbnail2 *Thumbnails = nullptr;
    TMyButton2 *btnList = nullptr;
    TMyButton2 *btnThumb = nullptr;
    TMyButton2 *MyButton21 = nullptr; // add
    TMyButton2 *MyButton22 = nullptr; // remove
    TMyButton2 *MyButton23 = nullptr; // clear
    QLabel *lblTotalImages = nullptr;
    QLabel *ImgThumb = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblSubTitle = nullptr;
    QLabel *lblFooter = nullptr;

    // Every path of the file list is added in order, a missing one as a missing row;
    // the rows are not emptied first.
    void LoadFromProject() override;
    // The file list becomes the rows' paths, all enabled.
    void SaveToProject() override;
    // Deletes every row, then SaveToProject.
    void ClearList();

    // Appends one row by the path's upper-cased extension: ".KVP" through the
    // project header, ".JPG", ".BMP", ".GIF" through the picture reader; any other
    // adds nothing. Returns whether a row was added. Throws kv::Error, adding
    // nothing, for a picture that cannot be read and for a path with a line break;
    // an unreadable ".kvp" is reported and still gets its row with blank thumbnails.
    bool AddFile(const QString &path);
    // Deletes row r (1..Count) with its thumbnails.
    void DeleteRow(int r);

    // "Add Image": the open dialog, then every chosen file not yet listed.
    void AddImageClick();
    // Files dropped on the list, in the drop's order, without the duplicate test.
    void DropFiles(const QStringList &paths);
    // "Remove Image": the selected rows.
    void RemoveImageClick();
    // "Clear Images".
    void ClearImagesClick();
    // Makes row r (1-based) current and shows its large thumbnail.
    void SelectRow(int r);
    // The grid's current row, 1-based (1 when none is current).
    int CurrentRow() const;
    // The preview image was clicked.
    void ImgThumbClick();
    void btnListClick();
    void btnThumbClick();
    bool ThumbnailViewShown() const;
    void ReloadThumbnails();
    void UpdateCountLabel();

private:
    void afterAdding();
    QString existingRowPath(const QString &path) const;

    TKVCFileList *m_fileList = nullptr;
    QStringList m_paths;
    QStringList m_titles;
    QList<QImage> m_small;
    QList<QImage> m_large;
    QList<bool> m_missing;
};
