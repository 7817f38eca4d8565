#pragma once
// The project dialog. In new-project mode (Tag 0) it proposes a file name in the
// common "Files/" folder and lets the user choose the file name, title,
// description and picture of a new project; in properties mode (Tag 1) it edits the
// title and description of an existing project, shows its file name read-only and
// accepts only a replacement picture of the same size. The caller hands values in
// through the public fields, shows the dialog modally and reads them back after OK.
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TProject;

// The picture panel of the dialog: paints its caption under the picture and hands
// local files dropped on it (or on the labels it holds) to its owner.
class TImagePanel : public QFrame {
    Q_OBJECT
public:
    explicit TImagePanel(QWidget *parent = nullptr);

    QString Caption;
    std::function<void(const QStringList &)> OnDropFiles;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class TfmNewProject : public QDialog {
    Q_OBJECT
public:
    explicit TfmNewProject(QWidget *parent = nullptr);

    // 0: new project; 1: properties of an existing project.
    int Tag = 0;

    // Handed in by the caller and given back after OK.
    QString Title;
    QString Description; // lines joined by CR LF, at most three
    QString PictureFile; // new mode: the chosen picture; properties mode: the replacing one
    QString FileName;
    QString SoundName; // no control of its own: given back as it was handed in
    bool AddToPlaylist = false;
    bool PictureReplaced = false; // properties mode: a picture of the same size was chosen

    QLineEdit *txtFileName = nullptr;
    QPushButton *btnLoad = nullptr;
    QLineEdit *txtTitle = nullptr;
    QPlainTextEdit *txtDesc = nullptr;
    QCheckBox *cbCatalog = nullptr;
    QLabel *lblCatalogNote = nullptr;
    TImagePanel *pnlImage = nullptr;
    QLabel *lblDrop = nullptr;
    QLabel *imgImage = nullptr;
    QPushButton *btnLoadImage = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *btnCancel = nullptr;

    // Fills the controls for the mode; runs each time the dialog is shown.
    void FormShow();
    void Button1Click();
    void btnCancelClick();
    void btnLoadClick();
    void btnLoadImageClick();
    void txtDescChange();
    void txtFileNameMouseMove();
    // Files dropped on the picture panel.
    void DropImageFile(const QStringList &files);

    // Reads the picture file and shows it fitted to the panel. A file that does not
    // decode changes nothing and gives false.
    bool LoadImageFile(const QString &path);
    // Shows a copy of the bitmap, landscape pictures fitted to the panel's width.
    void ShowBitmap(const QImage &bitmap);
    // Sizes and centres the image control for the shown picture.
    void FitImage();
    // The picture the image control shows (empty when none).
    const QImage &ShownPicture() const { return m_picture; }

    // Whether the folder part of the path exists; a path without one fails.
    static bool FolderExists(const QString &path);
    // The folder part exists and the rest, trimmed of blanks, is not empty.
    static bool IsValidProjectFileName(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isProperties() const { return Tag == 1; }
    void placeImage(bool fitToWidth);
    void showPicture(const QImage &picture);
    // Shows the picture of 'path' (the picture chosen or dropped) and takes its
    // path; in the properties a picture of another size is refused with
    // 'sizeDiffers'.
    void takePicture(const QString &path, const QString &sizeDiffers);
    void setDescriptionText(const QString &text);

    QImage m_picture;
    bool m_cappingDescription = false;
};

// KVScr's "Edit" command: shows the project's properties and, on OK, takes over
// the title, description and sound name (and the disabled playlist mark, which
// is always off). A replacing picture is not applied. Returns whether OK was
// pressed.
bool ShowProjectProperties(TProject &project, QWidget *parent = nullptr);
