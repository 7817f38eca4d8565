/*
 * Runs the dialog that collects a project's file name, title, description and picture, for a new
 * project or an existing one. FormShow copies the public fields into the controls, and
 * Button1Click checks the controls and copies them back before accepting. Pictures from the file
 * dialog and from a drop pass the same checks in takePicture and end in placeImage, which scales
 * m_picture to the panel. ShowProjectProperties does the whole round for an existing project; Tag
 * has to be set before the dialog is shown, because the mode depends on it.
 */
#include "player/uNewProject.h"

#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextLines.h"
#include "platform/core/UiSeam.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

namespace {

constexpr int kDescriptionLines = 3;

const QString kProjectFilter = QStringLiteral("Kelvara Files (*.kvp);;All Files (*)");
const QString kPictureFilter = QStringLiteral("All (*.jpg; *.bmp) (*.jpg *.jpeg *.bmp);;All Files (*)");

const QString kDropOneFile = QStringLiteral("You can drop only one image file at a time!");
const QString kNotAPicture = QStringLiteral("Unsupported image file, or not an image!");
const QString kLoadSizeDiffers = QStringLiteral("New image size must be the same with the current image size.");
const QString kDropSizeDiffers = QStringLiteral("The new image size must be the same as the current image size.");
const QString kInvalidName = QStringLiteral("File name is empty or not valid.");
const QString kNoPicture = QStringLiteral("You have to select an image before proceed !");

void warning(QWidget *parent, const QString &text)
{
    kv::ui().message(parent, text, QStringLiteral("Warning"), kv::MsgKind::Warning);
}

void error(QWidget *parent, const QString &text)
{
    kv::ui().message(parent, text, QStringLiteral("Error"), kv::MsgKind::Error);
}

void information(QWidget *parent, const QString &text)
{
    kv::ui().message(parent, text, kv::programTitle(), kv::MsgKind::Information);
}

// Only bitmaps and JPEG files by their extension: ".jpeg" is refused although the
// picture dialog lists it.
bool hasPictureExtension(const QString &path)
{
    // Upper-casing makes the test ignore letter case: "a.jpg" and "A.JPG" both pass.
    const QString ext = kv::extractFileExt(path).toUpper();
    return ext == QLatin1String(".BMP") || ext == QLatin1String(".JPG");
}

QString unsupportedFormat(const QString &path)
{
    return QStringLiteral("Unable to load ") + path +
           QStringLiteral("\r\nUnsupported image format. Please load a JPEG or a Bitmap file.");
}

QImage readPicture(const QString &path)
{
    // A file that cannot be read or decoded gives a null image, which the callers test for.
    // QImageReader does not apply a stored orientation unless told to, so the size compared in
    // takePicture is that of the pixels as stored.
    QImageReader reader(path);
    return reader.read();
}

// Blanks and control characters off both ends.
QString trimBlanks(const QString &s)
{
    // The kept text is the range from b up to but not including e: " a " ends with b = 1 and e =
    // 2. A text of blanks alone ends with b equal to e and gives an empty string.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

QFont dialogFont()
{
    const QString tahoma = QStringLiteral("Tahoma");
    QFont f = QFontDatabase::hasFamily(tahoma) ? QFont(tahoma) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    // Set for the fallback font as well, since the controls have fixed pixel sizes that do not
    // grow with the text.
    f.setPointSize(8);
    return f;
}

QLabel *label(const QString &text, QWidget *parent, int x, int y, int w, int h)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

} // namespace

TImagePanel::TImagePanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this Qt sends the panel no drag or drop events.
    setAcceptDrops(true);
}

void TImagePanel::paintEvent(QPaintEvent *event)
{
    // The frame comes first, then the caption. Child widgets are painted after their parent, so a
    // visible label or picture covers the caption.
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawText(contentsRect(), Qt::AlignCenter, Caption);
}

void TImagePanel::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasUrls())
        return;
    // One address that is not a local file refuses the whole drag, as leaving without accepting
    // turns it down.
    for (const QUrl &url : mime->urls())
        if (!url.isLocalFile())
            return;
    event->acceptProposedAction();
}

void TImagePanel::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasUrls())
        return;
    QStringList files;
    for (const QUrl &url : mime->urls()) {
        // A mixed drop is given up as a whole, so OnDropFiles does not receive part of a list.
        if (!url.isLocalFile())
            return;
        files << url.toLocalFile();
    }
    event->acceptProposedAction();
    // Calling an empty std::function would throw, so a panel without a handler ignores the drop.
    if (OnDropFiles)
        OnDropFiles(files);
}

TfmNewProject::TfmNewProject(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmNewProject"));
    setWindowTitle(QStringLiteral("New"));
    setFont(dialogFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF8, 0xF8, 0xF8));
    setPalette(pal);
    const QSize size(478, 268);
    setFixedSize(size);
    // Centres the dialog: on a 1920 by 1080 screen at the origin, center() is (959, 539), and
    // taking off (239, 134) puts the top left corner at (720, 405).
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(size.width() / 2, size.height() / 2));

    label(QStringLiteral("File Name"), this, 12, 10, 200, 16);
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFileName->setGeometry(12, 28, 240, 22);
    // textChanged also fires for setText, so the tooltip follows names set by FormShow and
    // btnLoadClick as well as typed ones. It shows a path too long for the field in full.
    connect(txtFileName, &QLineEdit::textChanged, this, [this] { txtFileNameMouseMove(); });
    btnLoad = new QPushButton(QStringLiteral("..."), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setGeometry(256, 27, 28, 24);
    connect(btnLoad, &QPushButton::clicked, this, [this] { kv::guarded("btnLoadClick", [this] { btnLoadClick(); }); });

    label(QStringLiteral("Title"), this, 12, 58, 200, 16);
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setGeometry(12, 76, 272, 22);

    label(QStringLiteral("Description"), this, 12, 106, 200, 16);
    txtDesc = new QPlainTextEdit(this);
    txtDesc->setObjectName(QStringLiteral("txtDesc"));
    txtDesc->setGeometry(12, 124, 272, 58);
    // Tab leaves the field instead of typing a tab character, which the tab order set below relies
    // on.
    txtDesc->setTabChangesFocus(true);
    connect(txtDesc, &QPlainTextEdit::textChanged, this, [this] { txtDescChange(); });

    cbCatalog = new QCheckBox(QStringLiteral("Add to Kelvara Screensaver Playlist"), this);
    cbCatalog->setObjectName(QStringLiteral("cbCatalog"));
    cbCatalog->setGeometry(12, 192, 272, 18);
    cbCatalog->setChecked(true);
    lblCatalogNote = label(QStringLiteral("(If Kelvara Screensaver installed)"), this, 30, 210, 254, 16);
    QPalette grey = lblCatalogNote->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    lblCatalogNote->setPalette(grey);

    label(QStringLiteral("Image"), this, 296, 10, 170, 16);
    pnlImage = new TImagePanel(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    pnlImage->Caption = QStringLiteral("(Click Load Image)");
    pnlImage->setGeometry(296, 28, 170, 153);
    pnlImage->OnDropFiles = [this](const QStringList &files) {
        kv::guarded("DropImageFile", [&] { DropImageFile(files); });
    };
    // The drop label lies under the picture; both let drops through to the panel.
    lblDrop = new QLabel(QStringLiteral("Click Load Image \r\nor \r\nDrop an Image File here"), pnlImage);
    lblDrop->setObjectName(QStringLiteral("lblDrop"));
    lblDrop->setAlignment(Qt::AlignCenter);
    lblDrop->setAutoFillBackground(true);
    // The panel's 170 by 153 less 2 pixels on each side, the same margin that placeImage leaves
    // around a picture.
    lblDrop->setGeometry(2, 2, 166, 149);
    // Created after lblDrop and therefore stacked above it; it stays hidden until placeImage has
    // something to show.
    imgImage = new QLabel(pnlImage);
    imgImage->setObjectName(QStringLiteral("imgImage"));
    imgImage->hide();

    btnLoadImage = new QPushButton(QStringLiteral("Load Image"), this);
    btnLoadImage->setObjectName(QStringLiteral("btnLoadImage"));
    btnLoadImage->setGeometry(296, 186, 170, 26);
    connect(btnLoadImage, &QPushButton::clicked, this,
            [this] { kv::guarded("btnLoadImageClick", [this] { btnLoadImageClick(); }); });

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(300, 230, 80, 26);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { kv::guarded("Button1Click", [this] { Button1Click(); }); });
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(386, 230, 80, 26);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    setTabOrder(txtFileName, btnLoad);
    setTabOrder(btnLoad, txtTitle);
    setTabOrder(txtTitle, txtDesc);
    setTabOrder(txtDesc, cbCatalog);
    setTabOrder(cbCatalog, btnLoadImage);
    setTabOrder(btnLoadImage, Button1);
    setTabOrder(Button1, btnCancel);
}

void TfmNewProject::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Filling the controls again then would overwrite what the user has typed.
    if (!event->spontaneous())
        kv::guarded("FormShow", [this] { FormShow(); });
}

void TfmNewProject::FormShow()
{
    pnlImage->setAcceptDrops(true);
    if (!isProperties()) {
        const QString folder = GetCommonDir() + QStringLiteral("Files/");
        int n = 1;
        // Looks for the first free number: with Noname1.kvp and Noname2.kvp present the loop stops
        // at n = 3, and the title gets the same number.
        while (QFileInfo::exists(folder + QStringLiteral("Noname%1.kvp").arg(n)))
            ++n;
        txtFileName->setText(folder + QStringLiteral("Noname%1.kvp").arg(n));
        txtTitle->setText(QStringLiteral("Noname%1").arg(n));
        // A picture handed in by the caller goes through LoadImageFile, which tests only that it
        // decodes; the extension test of takePicture does not apply here.
        if (!PictureFile.isEmpty() && !LoadImageFile(PictureFile)) {
            // Not taken: "OK" asks for a picture instead of failing after the dialog
            // has closed with what the user typed.
            error(this, kNotAPicture);
            PictureFile.clear();
        }
        return;
    }
    txtFileName->setText(FileName);
    txtTitle->setText(Title);
    setDescriptionText(Description);
    txtFileName->setReadOnly(true);
    // The field is made to look disabled but stays enabled, so the path can still be selected and
    // copied. With ClickFocus the Tab key passes it by.
    QPalette pal = txtFileName->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Button));
    pal.setColor(QPalette::Text, Qt::darkGray);
    txtFileName->setPalette(pal);
    txtFileName->setFocusPolicy(Qt::ClickFocus);
    btnLoadImage->setEnabled(true);
    cbCatalog->setChecked(AddToPlaylist);
    btnLoad->setEnabled(false);
}

void TfmNewProject::setDescriptionText(const QString &text)
{
    // The editor separates lines by a single line feed, while Description uses CR LF; Button1Click
    // converts back. Setting the text fires txtDescChange, so a longer description is cut to three
    // lines here too.
    txtDesc->setPlainText(kv::splitLines(text).join(u'\n'));
}

bool TfmNewProject::LoadImageFile(const QString &path)
{
    const QImage picture = readPicture(path);
    if (picture.isNull())
        return false;
    showPicture(picture);
    return true;
}

void TfmNewProject::showPicture(const QImage &picture)
{
    // A fitted picture can leave a margin in the panel, where the drop label would show through.
    lblDrop->hide();
    m_picture = picture;
    FitImage();
}

void TfmNewProject::FitImage()
{
    // Held in 64 bits so that h * 198 cannot overflow. Multiplying before dividing keeps the
    // precision: for 640 by 400 the limit is 400 * 198 / 178 = 444, and 640 is above it, so the
    // picture is fitted to the width.
    const qint64 w = m_picture.width();
    const qint64 h = m_picture.height();
    placeImage(w > h * 198 / 178);
}

void TfmNewProject::ShowBitmap(const QImage &bitmap)
{
    m_picture = bitmap.copy();
    placeImage(m_picture.width() > m_picture.height());
}

void TfmNewProject::placeImage(bool fitToWidth)
{
    const int w = m_picture.width();
    const int h = m_picture.height();
    if (w <= 0 || h <= 0) {
        // Nothing to show (and nothing to divide by).
        imgImage->clear();
        imgImage->setGeometry(0, 0, 0, 0);
        imgImage->hide();
        return;
    }
    const int pw = pnlImage->width();
    const int ph = pnlImage->height();
    int iw;
    int ih;
    // The chosen side fills the panel less 4 pixels and the other follows the picture's
    // proportions. For 640 by 400 fitted to the width, iw = 166 and ih = 400 * 166 / 640 = 103.75,
    // rounded to 104; the top left corner is then (2, 24).
    if (fitToWidth) {
        iw = pw - 4;
        ih = kv::roundHalfEven(double(h) * (pw - 4) / w);
    } else {
        ih = ph - 4;
        iw = kv::roundHalfEven(double(w) * (ph - 4) / h);
    }
    imgImage->setGeometry((pw - iw) / 2, (ph - ih) / 2, iw, ih);
    // An extreme shape can round to nothing: 1000 by 1 gives a height of 0.166, so 0, and there is
    // no pixmap to make.
    if (iw > 0 && ih > 0)
        imgImage->setPixmap(
            QPixmap::fromImage(m_picture.scaled(iw, ih, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    else
        imgImage->clear();
    imgImage->show();
}

void TfmNewProject::btnLoadImageClick()
{
    const QString path = kv::ui().openFileName(this, QString(), QString(), kPictureFilter);
    if (path.isEmpty())
        return;
    takePicture(path, kLoadSizeDiffers);
}

void TfmNewProject::DropImageFile(const QStringList &files)
{
    if (files.size() > 1) {
        information(this, kDropOneFile);
        return;
    }
    if (files.isEmpty())
        return;
    takePicture(files.first(), kDropSizeDiffers);
}

void TfmNewProject::takePicture(const QString &path, const QString &sizeDiffers)
{
    // Tested before the file is read, so a refused type is not decoded at all.
    if (!hasPictureExtension(path)) {
        error(this, unsupportedFormat(path));
        return;
    }
    const QImage picture = readPicture(path);
    if (picture.isNull()) {
        error(this, kNotAPicture);
        return;
    }
    if (isProperties()) {
        // m_picture is the project's picture or a replacement accepted earlier. Each accepted one
        // has the same size, so repeated replacements cannot drift away from the original size.
        if (picture.size() != m_picture.size()) {
            error(this, sizeDiffers);
            return;
        }
        PictureReplaced = true;
    }
    showPicture(picture);
    // Taken last, after the checks have passed, so a refused picture leaves both the former path
    // and the shown picture in place.
    PictureFile = path;
}

void TfmNewProject::btnLoadClick()
{
    QString path = kv::ui().saveFileName(this, QString(), txtFileName->text(), kProjectFilter);
    if (path.isEmpty())
        return;
    // A name without an extension gets the project one: "show" becomes "show.kvp", while
    // "show.txt" stays as chosen.
    if (kv::extractFileExt(path).isEmpty())
        path += QStringLiteral(".kvp");
    txtFileName->setText(path);
}

void TfmNewProject::txtDescChange()
{
    // Removing the surplus text below fires textChanged again and re-enters this method; the flag
    // ends that inner call at once.
    if (m_cappingDescription)
        return;
    // Blocks are paragraphs, so a long line that wraps on screen counts as one.
    QTextDocument *doc = txtDesc->document();
    if (doc->blockCount() <= kDescriptionLines)
        return;
    // Everything after the third line goes in one edit, so a pasted block of many
    // lines is cut as well as one typed line break.
    QScopedValueRollback<bool> capping(m_cappingDescription, true);
    // Block numbers start at 0, so this is the third line. The selection starts at its end and
    // takes in the line break after it, which leaves exactly three blocks.
    QTextCursor cut(doc->findBlockByNumber(kDescriptionLines - 1));
    cut.movePosition(QTextCursor::EndOfBlock);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

void TfmNewProject::txtFileNameMouseMove()
{
    txtFileName->setToolTip(txtFileName->text());
}

void TfmNewProject::Button1Click()
{
    const QString name = txtFileName->text();
    // Applies in both modes; the remaining checks concern a new project. Each failed check returns
    // with the dialog still open and the input intact.
    if (!FolderExists(name)) {
        warning(this, QStringLiteral("Directory ") + kv::extractFilePath(name) +
                          QStringLiteral(" doesn't exist.\r\nPlease create a folder or change to an existing one."));
        txtFileName->setFocus();
        return;
    }
    if (!isProperties()) {
        // The folder is known to exist by now, so what fails here is a path that ends in its
        // folder or a file name made of blanks.
        if (!IsValidProjectFileName(name)) {
            warning(this, kInvalidName);
            txtFileName->setFocus();
            return;
        }
        // The picture may have been moved or deleted since it was chosen, so its presence is
        // tested again.
        if (PictureFile.isEmpty() || !QFileInfo(PictureFile).isFile()) {
            warning(this, kNoPicture);
            return;
        }
        if (QFileInfo::exists(name)) {
            const kv::Answer a = kv::ui().ask(
                this, QStringLiteral("File %1 already exists.\r\nDo you want to overwrite ?").arg(name),
                QStringLiteral("Confirm"), true);
            // Anything but a clear Yes keeps the dialog open for another name.
            if (a != kv::Answer::Yes) {
                txtFileName->setFocus();
                return;
            }
        }
    }
    // Title, Description, FileName and AddToPlaylist change only once the checks have passed, so
    // Cancel leaves them as handed in. PictureFile and PictureReplaced are set earlier, when a
    // picture is taken, and Cancel does not undo them.
    Title = txtTitle->text();
    Description = txtDesc->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
    FileName = name;
    AddToPlaylist = cbCatalog->isChecked();
    accept();
}

void TfmNewProject::btnCancelClick()
{
    reject();
}

bool TfmNewProject::FolderExists(const QString &path)
{
    const QString folder = kv::extractFilePath(path);
    // A bare "a.kvp" has no folder part and is refused, not looked up in the current directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool TfmNewProject::IsValidProjectFileName(const QString &path)
{
    return FolderExists(path) && !trimBlanks(kv::extractFileName(path)).isEmpty();
}

bool ShowProjectProperties(TProject &project, QWidget *parent)
{
    TfmNewProject dlg(parent);
    // Has to come before exec, as FormShow, takePicture and Button1Click choose their path by it.
    dlg.Tag = 1;
    dlg.setWindowTitle(QStringLiteral("Properties"));
    dlg.FileName = project.FileName;
    dlg.Title = project.Title;
    dlg.Description = project.Description;
    dlg.SoundName = project.LegacySound;
    dlg.cbCatalog->setEnabled(false);
    // Gives m_picture its size before the dialog opens; takePicture measures a replacement against
    // it.
    dlg.ShowBitmap(project.Picture);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Reached after OK alone, so Cancel leaves the project untouched. The changes are made to the
    // object in memory; nothing is written to disk here, and the file name, read-only in this
    // mode, is not copied back.
    project.Title = dlg.Title;
    project.Description = dlg.Description;
    project.AddToPlaylist = dlg.AddToPlaylist;
    project.LegacySound = dlg.SoundName;
    return true;
}
