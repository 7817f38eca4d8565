/*
 * Builds the picture-list page: a table and a thumbnail panel that take turns in one place, a
 * larger picture below, and buttons to add, remove and clear. Five parallel lists (paths, titles,
 * small and large thumbnails, missing marks) hold the rows, and the model and delegate read them
 * through the page. Rows come from LoadFromProject, the file dialog or a drop, mostly through
 * AddFile, and SaveToProject writes the paths back to the list given to SetFileList. The thumbnail
 * control works on that project list instead of the page's rows, so the rows are saved before it
 * is reloaded. Row numbers in the page's methods start at 1, those of the model at 0.
 */
#include "creator/workspace/FFileList.h"

#include "creator/project/uCreatorProject.h"
#include "creator/workspace/uMyButton2.h"
#include "engine/uCommonUtil.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/FileDropView.h"
#include "saver/FKVScrSvr.h"
#include "saver/uKVThumbnail2.h"

#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>

namespace {

// In pixels. The first four add up to 389 of the view's 444, so the title column, where the
// delegate draws both title and path, is in view; the remaining columns show only their
// background.
constexpr int kColumnWidths[6] = {7, 20, 40, 322, 370, 878};
constexpr int kThumbCol = 2;
constexpr int kTitleCol = 3;
constexpr int kPathCol = 4;

const QColor kEvenRow(240, 240, 240);

QImage blankThumb(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Ignores the aspect ratio, so the result has exactly the requested size. A null image gives a
// white one, which keeps null pictures out of the small thumbnails.
QImage stretchedTo(const QImage &img, int w, int h)
{
    if (img.isNull())
        return blankThumb(w, h);
    return img.convertToFormat(QImage::Format_RGB32)
        .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString errorText(const std::exception &e)
{
    // The pointer form of the cast gives null for other exception types instead of throwing. A
    // kv::Error keeps its text as a QString, so it skips the 8-bit decoding used below.
    if (const auto *err = dynamic_cast<const kv::Error *>(&e))
        return err->message();
    return QString::fromLocal8Bit(e.what());
}

void showError(QWidget *parent, const QString &text)
{
    kv::ui().message(parent, text, QStringLiteral("Error"), kv::MsgKind::Error);
}

} // namespace

// The rows of the list: at least one, so that an empty list shows one empty row.
class TFileListModel : public QAbstractTableModel {
public:
    explicit TFileListModel(TfmFileList *page) : QAbstractTableModel(page), m_page(page) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table has no child rows, so a valid parent gets 0. With no files the answer is still
        // 1, which makes row 0 a placeholder without an entry in the page's lists.
        return parent.isValid() ? 0 : qMax(1, m_page->Count());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The bounds check covers the placeholder row of an empty list, where at() would be out of
        // range.
        if (role != Qt::DisplayRole || index.row() >= m_page->Count())
            return {};
        if (index.column() == kTitleCol)
            return m_page->Titles().at(index.row());
        if (index.column() == kPathCol)
            return m_page->Paths().at(index.row());
        return {};
    }
    // Announces a complete change, because the page edits its lists directly without insert or
    // remove notifications. A reset also drops the view's current cell and selection, so a row has
    // to be selected again afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TfmFileList *m_page;
};

namespace {

// Alternating white and light grey rows, the title in bold over the path, the small
// thumbnail in its own column.
class TFileListDelegate : public QStyledItemDelegate {
public:
    explicit TFileListDelegate(TfmFileList *page) : QStyledItemDelegate(page), m_page(page) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row() + 1; // rows count from 1 below the hidden header
        QColor back = row % 2 == 1 ? QColor(Qt::white) : kEvenRow;
        // The size is tested first because the placeholder row has no missing mark.
        const bool missing = index.row() < m_page->MissingRows().size() && m_page->MissingRows().at(index.row());
        QColor text = missing ? QColor(Qt::gray) : QColor(Qt::black);
        if (option.state & QStyle::State_Selected) {
            // The placeholder row can be selected like a real one; painting it white keeps an
            // empty list looking empty.
            if (m_page->Count() < 1) {
                back = Qt::white;
            } else {
                back = option.palette.color(QPalette::Active, QPalette::Highlight);
                text = option.palette.color(QPalette::Active, QPalette::HighlightedText);
            }
        }
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, back);
        // Title and path share the title column: the bold line starts 4 pixels below the row's top
        // and the path at 20, each 16 high. The placeholder row gets its background only.
        if (index.row() < m_page->Count()) {
            if (index.column() == kTitleCol) {
                QFont bold = option.font;
                bold.setBold(true);
                p->setPen(text);
                p->setFont(bold);
                p->drawText(QRect(r.left() + 4, r.top() + 4, r.width() - 4, 16), Qt::AlignLeft | Qt::AlignTop,
                            m_page->Titles().at(index.row()));
                QFont plain = option.font;
                plain.setBold(false);
                p->setFont(plain);
                p->drawText(QRect(r.left() + 4, r.top() + 20, r.width() - 4, 16), Qt::AlignLeft | Qt::AlignTop,
                            m_page->Paths().at(index.row()));
            } else if (index.column() == kThumbCol && index.row() < m_page->SmallThumb().size()) {
                p->drawImage(r.left() + 2, r.top() + 5, m_page->SmallThumb().at(index.row()));
            }
        }
        p->restore();
    }

private:
    TfmFileList *m_page;
};


// Runs an action when the watched widget is clicked.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Acts on the release of whichever mouse button it was and consumes that event; other
        // events pass on to the widget.
        if (e->type() == QEvent::MouseButtonRelease) {
            kv::guarded("click", m_action);
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

// Draws a button's 28 x 24 symbol in code. The constructor numbers its buttons 0 to 4 in table
// order, so the cases here and that table must keep the same order; other numbers get the cross.
QImage PageButtonPicture(int which)
{
    QImage img(28, 24, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(46, 70, 140);
    // Without a pen, drawRect fills exactly the given width and height; an outline would add a
    // pixel.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (which) {
    case 0: // list view: three lines with bullets
        for (int i = 0; i < 3; ++i) {
            p.drawRect(3, 4 + i * 6, 4, 4);
            // Each bar is 2 high and starts 1 below its 4-high bullet, which centres it: for i = 1
            // the bullet is at y 10 and the bar at 11.
            p.drawRect(9, 5 + i * 6, 16, 2);
        }
        break;
    case 1: // thumbnail view: four tiles
        // i % 2 picks the column and i / 2 the row: i = 3 gives x = 4 + 11 = 15 and y = 2 + 10 =
        // 12.
        for (int i = 0; i < 4; ++i)
            p.drawRect(4 + (i % 2) * 11, 2 + (i / 2) * 10, 9, 8);
        break;
    case 2: // add: a plus
        p.drawRect(12, 4, 4, 16);
        p.drawRect(6, 10, 16, 4);
        break;
    case 3: // remove: a minus
        p.drawRect(6, 10, 16, 4);
        break;
    default: { // clear: a cross
        QPainterPath cross;
        cross.moveTo(7, 4);
        cross.lineTo(14, 11);
        cross.lineTo(21, 4);
        cross.lineTo(24, 7);
        cross.lineTo(17, 12);
        cross.lineTo(24, 17);
        cross.lineTo(21, 20);
        cross.lineTo(14, 14);
        cross.lineTo(7, 20);
        cross.lineTo(4, 17);
        cross.lineTo(11, 12);
        cross.lineTo(4, 7);
        cross.closeSubpath();
        p.drawPath(cross);
        break;
    }
    }
    return img;
}

TfmFileList::TfmFileList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfmFileList"));
    setWindowTitle(QStringLiteral("Pictures List"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    lblTitle = new QLabel(QStringLiteral("Images List"), this);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblTitle->setGeometry(16, 10, 300, 18);
    lblSubTitle = new QLabel(QStringLiteral("Add images to your screensaver project. You can add Kelvara files (.kvp) "
                                            "or other picture formats (jpg, bmp, gif)."),
                             this);
    lblSubTitle->setWordWrap(true);
    lblSubTitle->setGeometry(16, 30, 444, 32);
    lblTotalImages = new QLabel(this);
    lblTotalImages->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalImages->setGeometry(330, 10, 130, 18);

    struct ButtonSpec {
        // The address of the page's own member, so the loop below can store the new button there.
        TMyButton2 **button;
        const char *hint;
        bool shadow;
        int hoverIntensity;
        int left;
    };
    const ButtonSpec buttons[] = {
        {&btnList, "List View", true, 40, 16},
        {&btnThumb, "Thumbnails View", true, 40, 50},
        {&MyButton21, "Add Image", false, 70, 120},
        {&MyButton22, "Remove Image", false, 70, 154},
        {&MyButton23, "Clear Images", false, 70, 188},
    };
    int which = 0;
    for (const ButtonSpec &b : buttons) {
        auto *btn = new TMyButton2(this);
        btn->SetColor(Vcl::TColor::clWhite);
        btn->SetIntensity(70);
        // The three channels sit in separate bytes of one number; as they are equal, the result is
        // the same grey whichever byte is red.
        btn->SetHoverColor(Vcl::TColor(232 | 232 << 8 | 232 << 16));
        btn->SetHoverIntensity(b.hoverIntensity);
        btn->SetShadowColor(Vcl::TColor(230 | 230 << 8 | 230 << 16));
        btn->SetShadowBackColor(Vcl::TColor::clSilver);
        btn->SetShadow(b.shadow);
        // Advances once per button, which ties a button's place in the table to its picture.
        btn->SetImage(PageButtonPicture(which++));
        btn->move(b.left, 68);
        btn->setToolTip(QString::fromLatin1(b.hint));
        btn->setCursor(Qt::PointingHandCursor);
        *b.button = btn;
    }
    btnList->SetDown(true);
    btnList->OnClick = [this] { btnListClick(); };
    btnThumb->OnClick = [this] { btnThumbClick(); };
    MyButton21->OnClick = [this] { AddImageClick(); };
    MyButton22->OnClick = [this] { RemoveImageClick(); };
    MyButton23->OnClick = [this] { ClearImagesClick(); };

    Model = new TFileListModel(this);
    // The list grid takes files dropped from the file manager.
    sgFiles = new kv::TFileDropView<QTableView>(this, "TfmFileList.dropEvent", [this](const QStringList &paths) { DropFiles(paths); });
    // Has to come before the column widths and the selection connection below: the header has no
    // columns without a model, and setModel gives the view a new selection model.
    sgFiles->setModel(Model);
    sgFiles->setItemDelegate(new TFileListDelegate(this));
    sgFiles->horizontalHeader()->hide();
    sgFiles->verticalHeader()->hide();
    sgFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgFiles->verticalHeader()->setDefaultSectionSize(kFileRowHeight);
    for (int c = 0; c < 6; ++c)
        sgFiles->setColumnWidth(c, kColumnWidths[c]);
    sgFiles->setShowGrid(false);
    sgFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sgFiles->setToolTip(QStringLiteral("You can drop files from Explorer into here"));
    sgFiles->setGeometry(16, 104, 444, 240);
    // The list never scrolls sideways.
    connect(sgFiles->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Hiding the bar does not stop the view from scrolling to a wide cell, and the columns
        // total 1637 pixels. Setting 0 fires this signal again, but the test then ends it.
        if (v != 0)
            sgFiles->horizontalScrollBar()->setValue(0);
    });
    connect(sgFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The placeholder row can become current too, and it has no large picture.
                if (current.isValid() && current.row() < Count())
                    ImgThumb->setPixmap(QPixmap::fromImage(m_large.at(current.row())));
            });

    pnlThumb = new QWidget(this);
    // Lies exactly over the table; the two view buttons show one and hide the other.
    pnlThumb->setGeometry(sgFiles->geometry());
    pnlThumb->hide();
    Thumbnails = new TKVThumbnail2(pnlThumb);
    Thumbnails->setColor(Vcl::TColor::clWhite);
    Thumbnails->setShowTitle(false);
    Thumbnails->setShowCheckBox(false);
    Thumbnails->setBounds(0, 0, pnlThumb->width(), pnlThumb->height());
    // Passes a choice in the thumbnails on to the table, whose row change then updates the large
    // picture. Both views so share one current row, which Remove and Preview act on.
    Thumbnails->OnSelectItem = [this](QObject *, int item) {
        if (item >= 0 && item < Count())
            sgFiles->setCurrentIndex(Model->index(item, 0));
    };

    ImgThumb = new QLabel(this);
    ImgThumb->setGeometry(16, 352, kLargeThumbWidth, kLargeThumbHeight);
    ImgThumb->setScaledContents(true);
    ImgThumb->setCursor(Qt::PointingHandCursor);
    ImgThumb->setToolTip(QStringLiteral("Preview Image"));
    ImgThumb->installEventFilter(new ClickFilter(ImgThumb, [this] { ImgThumbClick(); }));

    lblFooter = new QLabel(QStringLiteral("You can drag and drop files from Windows Explorer into the listbox"), this);
    lblFooter->setWordWrap(true);
    lblFooter->setGeometry(110, 360, 350, 32);

    // The packaged screensaver's one-picture show, with the creator's work folder as
    // the place where bare music and sound names are looked for.
    PreviewPictureFile = [](TKVCProject &project, const QString &path) {
        ::PreviewPictureFile(project, path, WorkFolder());
    };
    UpdateCountLabel();
}

TfmFileList::~TfmFileList()
{
    // Takes the pointer to the project's list away from the control, which as a child widget is
    // deleted only later, in the base class destructor.
    Thumbnails->SetFiles(nullptr);
}

// Keeps a pointer without taking ownership, so the list must stay alive until another one or null
// is set here. The rows do not change until LoadFromProject is called.
void TfmFileList::SetFileList(TKVCFileList *list)
{
    m_fileList = list;
    Thumbnails->SetFiles(list ? &list->Files : nullptr);
}

// Appends a row per stored path to the rows already there. It does not write to the project.
void TfmFileList::LoadFromProject()
{
    if (m_fileList) {
        // The loop runs over its own copy, so a change to the project's list while a message is
        // open cannot disturb it.
        const QStringList files = m_fileList->Files;
        for (const QString &path : files) {
            if (!QFileInfo::exists(path)) {
                // Kept where it stands (an unplugged disk, a moved folder), marked.
                m_titles << QLatin1String(kMissingTitle);
                m_paths << path;
                m_small << blankThumb(kSmallThumbWidth, kSmallThumbHeight);
                m_large << blankThumb(kLargeThumbWidth, kLargeThumbHeight);
                m_missing << true;
                continue;
            }
            // Caught per file, so one unreadable picture does not stop the rest from loading.
            try {
                AddFile(path);
            } catch (const std::exception &e) {
                showError(this, QStringLiteral("Error while adding file.\r\n") + errorText(e));
            }
        }
    }
    Model->reset();
    UpdateCountLabel();
}

// Does nothing without a list. Paths of missing files are written back as well, so they survive a
// save; titles and thumbnails are not stored.
void TfmFileList::SaveToProject()
{
    if (!m_fileList)
        return;
    m_fileList->Files = m_paths;
    // Rebuilt from nothing so that it has one entry per path; earlier values are not kept.
    m_fileList->Enabled.clear();
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        m_fileList->Enabled << QStringLiteral("TRUE");
}

// Also empties the attached project list through SaveToProject, so calling this just before
// LoadFromProject would leave nothing to load.
void TfmFileList::ClearList()
{
    while (Count() > 0)
        DeleteRow(1);
    Model->reset();
    SaveToProject();
}

// Adds one row for a project file or picture, chosen by extension in either letter case, and
// returns false without a row for other extensions. Throws for a line break in the name or an
// unreadable picture, in both cases before a list is touched, so the lists stay aligned. It
// neither looks for duplicates nor writes to the project.
bool TfmFileList::AddFile(const QString &path)
{
    if (path.contains(u'\n') || path.contains(u'\r'))
        throw kv::Error(QStringLiteral("The file name holds a line break, which a project cannot keep: ") + path);
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("KVP")) {
        QImage small = blankThumb(kSmallThumbWidth, kSmallThumbHeight);
        QImage large = blankThumb(kLargeThumbWidth, kLargeThumbHeight);
        QString title;
        try {
            TProject header;
            if (header.LoadHeader(path)) { // reports a bad file itself
                title = header.Title;
                if (!header.Thumbnail.isNull()) {
                    // Keeps the thumbnail's own size; the label below the list scales its contents
                    // to fit.
                    large = header.Thumbnail.convertToFormat(QImage::Format_RGB32);
                    small = stretchedTo(header.Thumbnail, kSmallThumbWidth, kSmallThumbHeight);
                }
            }
        } catch (const std::exception &e) {
            showError(this, QStringLiteral("Error while adding file.\r\n") + errorText(e));
        }
        // The row is kept even for a header that cannot be read, so the rows and both
        // thumbnail lists stay one to one.
        m_titles << title;
        m_paths << path;
        m_small << small;
        m_large << large;
        m_missing << false;
        Model->reset();
        return true;
    }
    if (ext == QLatin1String("JPG") || ext == QLatin1String("BMP") || ext == QLatin1String("GIF")) {
        // Decoded by content (the first frame of a GIF), a JPEG at a reduced scale.
        const QImage large = LoadThumbnailPicture(path, kLargeThumbWidth, kLargeThumbHeight);
        if (large.isNull()) {
            // Opened only to word the error, and like the decoding above it goes by content,
            // because an extension may not match the data.
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            const QString why = reader.canRead() ? reader.errorString() : QStringLiteral("Unknown picture format");
            throw kv::Error(QStringLiteral("Cannot read the picture '%1': %2").arg(path, why));
        }
        // Made from the reduced picture, so the file does not have to be decoded a second time.
        m_small << stretchedTo(large, kSmallThumbWidth, kSmallThumbHeight);
        m_large << large.convertToFormat(QImage::Format_RGB32);
        m_titles << QString();
        m_paths << path;
        m_missing << false;
        Model->reset();
        return true;
    }
    return false;
}

// Row 1 is index 0 in the lists; numbers outside 1 to Count() are ignored. All five lists must
// shrink together, or later rows would show another file's picture. Saving and the count label are
// left to the caller.
void TfmFileList::DeleteRow(int r)
{
    if (r < 1 || r > Count())
        return;
    m_paths.removeAt(r - 1);
    m_titles.removeAt(r - 1);
    m_small.removeAt(r - 1);
    m_large.removeAt(r - 1);
    m_missing.removeAt(r - 1);
    Model->reset();
}

// Returns the path itself when a row already has it, otherwise an empty string.
QString TfmFileList::existingRowPath(const QString &path) const
{
    // Names differing in letter case are two files here.
    return m_paths.contains(path) ? path : QString();
}

// Shared end of adding by dialog and by drop.
void TfmFileList::afterAdding()
{
    const int row = CurrentRow();
    Model->reset();
    sgFiles->viewport()->update();
    SelectRow(row);
    // Must precede the thumbnail reload, which works on the project's list.
    SaveToProject();
    UpdateCountLabel();
    if (ThumbnailViewShown())
        ReloadThumbnails();
}

void TfmFileList::AddImageClick()
{
    const QStringList files = kv::ui().openFileNames(
        this, QStringLiteral("Open"), GetCommonDir() + QStringLiteral("Files/"),
        QStringLiteral("All Files (*.jpg *.kvp *.gif *.bmp);;Picture Files (*.jpg *.gif *.bmp);;"
                       "Kelvara Files (*.kvp)"));
    // A cancelled dialog gives no names, and then nothing is touched or saved.
    if (files.isEmpty())
        return;
    for (const QString &path : files) {
        // Rows added earlier in this loop count too, because AddFile appends at once.
        if (!existingRowPath(path).isEmpty()) {
            showError(this, QStringLiteral("File '") + path + QStringLiteral("' already exist in the list."));
            continue;
        }
        // A picture that fails is reported; the others are still added.
        try {
            AddFile(path);
        } catch (const std::exception &e) {
            showError(this, QStringLiteral("Error while adding file.\r\n") + errorText(e));
        }
    }
    afterAdding();
}

void TfmFileList::DropFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        try {
            AddFile(path);
        } catch (const std::exception &e) {
            showError(this, QStringLiteral("Error while adding file.\r\n") + errorText(e));
        }
    }
    afterAdding();
}

void TfmFileList::RemoveImageClick()
{
    if (Count() == 0)
        return;
    // The range is worked out before deleting, because DeleteRow resets the model and the
    // selection goes with it. Without a selection the current row is the one removed.
    int top = CurrentRow();
    int bottom = top;
    const QModelIndexList rows = sgFiles->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        // Starts from a selected row, not the current one, which may lie outside the selection.
        top = bottom = rows.first().row() + 1;
        for (const QModelIndex &i : rows) {
            top = qMin(top, i.row() + 1);
            bottom = qMax(bottom, i.row() + 1);
        }
    }
    bottom = qMin(bottom, Count());
    // Deletes at the same number each time because later rows move up: for rows 3 to 5,
    // DeleteRow(3) runs three times.
    for (int i = top; i <= bottom; ++i)
        DeleteRow(top);
    Model->reset();
    SaveToProject();
    // SelectRow leaves the picture alone when the list is empty, so the last one has to be cleared
    // here.
    if (Count() == 0)
        ImgThumb->clear();
    // Selects the row that moved into the gap, or the last one: removing rows 4 and 5 of 5 leaves
    // 3, so top goes from 4 to 3. An empty list gives 1, the placeholder.
    const int lastRow = qMax(1, Count());
    if (top > lastRow)
        top = lastRow;
    if (top > 0)
        SelectRow(top);
    UpdateCountLabel();
    if (ThumbnailViewShown()) {
        Thumbnails->SelectItem(CurrentRow() - 1);
        ReloadThumbnails();
    }
}

void TfmFileList::ClearImagesClick()
{
    // Runs first because it also saves the empty list, which the thumbnail reload then works on.
    ClearList();
    ImgThumb->clear();
    UpdateCountLabel();
    ReloadThumbnails();
}

// Takes a row number from 1 and clamps it: with 3 rows, 7 becomes 3 and 0 becomes 1. An empty list
// selects the placeholder.
void TfmFileList::SelectRow(int r)
{
    r = qBound(1, r, qMax(1, Count()));
    sgFiles->setCurrentIndex(Model->index(r - 1, 0));
    // Set here as well because the view's signal comes only when the row number changes, and the
    // same number may now stand for another file.
    if (Count() > 0)
        ImgThumb->setPixmap(QPixmap::fromImage(m_large.at(r - 1)));
}

// Gives 1 when nothing is current, even for an empty list, so callers that need a real row check
// Count() or look the row up with a default.
int TfmFileList::CurrentRow() const
{
    const QModelIndex current = sgFiles->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TfmFileList::ImgThumbClick()
{
    if (Count() == 0 || !Project)
        return;
    // value() gives an empty string for a row outside the list, which the next test turns away
    // along with missing files.
    const QString path = m_paths.value(CurrentRow() - 1);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The preview runs on a copy, so nothing it does reaches the edited project.
    TKVCProject copy;
    // Saved before the copy is made, so that the rows on the page have reached the project's list
    // by then.
    SaveToProject();
    copy.Assign(*Project);
    if (PreviewPictureFile)
        PreviewPictureFile(copy, path);
}

void TfmFileList::btnListClick()
{
    SaveToProject();
    sgFiles->show();
    pnlThumb->hide();
    btnList->SetDown(true);
    btnThumb->SetDown(false);
    sgFiles->setFocus();
}

void TfmFileList::btnThumbClick()
{
    // Saving comes before the reload so that the thumbnails match the rows, and the panel is shown
    // only once it is filled and has its item selected.
    SaveToProject();
    ReloadThumbnails();
    Thumbnails->SelectItem(CurrentRow() - 1);
    pnlThumb->show();
    sgFiles->hide();
    btnThumb->SetDown(true);
    btnList->SetDown(false);
    Thumbnails->setFocus();
}

bool TfmFileList::ThumbnailViewShown() const
{
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the whole page is not on screen, and the thumbnails would then miss a reload.
    return !pnlThumb->isHidden();
}

// Expects the rows to be saved already, since the control was given the project's list and not the
// page's.
void TfmFileList::ReloadThumbnails()
{
    Thumbnails->LoadThumbnails();
    Thumbnails->UpdateLayout();
    Thumbnails->update();
}

void TfmFileList::UpdateCountLabel()
{
    lblTotalImages->setText(QStringLiteral("Images : ") + QString::number(Count()));
}
