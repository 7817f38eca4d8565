/*
 * Lets the user try the project in three ways: its preview picture inside a drawn imitation of the
 * Display Properties dialog, its configuration window, and the full show. Each button handler
 * first checks the file it depends on and shows a message if that is unset or not found. It then
 * prepares a local dialog, or a skin and a copy of the project, and passes it to one of three
 * replaceable static functions. The imitation is a single painted image with the preview picture
 * and two invisible click areas laid over it, so the painting and the widgets must use the same
 * coordinates.
 */
#include "creator/workspace/FPreview.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/UiSeam.h"
#include "saver/FKVConfigWindow.h"
#include "saver/FKVScrSvr.h"
#include "skins/uKVForms.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The handlers reach their last step through these three functions, so a caller can substitute
// another action for the modal dialog, the configuration window or the show while the checks
// before it still run.
std::function<void(TfmDPPreview &)> TfmPreview::ExecDisplayPreview = [](TfmDPPreview &dialog) { dialog.exec(); };
std::function<void(TKVForms &, TKVCProject &)> TfmPreview::ShowSkinPreview = [](TKVForms &skin,
                                                                                TKVCProject &project) {
    ShowConfigWindow(skin, project, QStringLiteral("MainWindow"));
};
std::function<void(TKVCProject &)> TfmPreview::RunShow = [](TKVCProject &project) {
    RunScreensaver(project, WorkFolder());
};

namespace {

constexpr int kDPClientWidth = 400;
constexpr int kDPClientHeight = 422;
const QColor kDialogFace(239, 235, 222);
// These rectangles are used twice: DisplayPropertiesPicture paints OK and Cancel in them, and the
// TfmDPPreview constructor lays the clickable labels over them. Sharing the constants keeps a
// click area on its painted button.
constexpr QRect kCloseSpot1(159, 393, 66, 19);
constexpr QRect kCloseSpot2(239, 393, 66, 19);

QString caption()
{
    return kv::programTitle();
}

// The half pixel inset puts the one pixel outline on pixel centres, which keeps straight edges
// sharp under antialiasing. For a rectangle at 214, 251 of size 74 by 19 the outline runs from
// 214.5, 251.5 to 287.5, 269.5. A disabled button differs only in its text colour.
void drawButton(QPainter &p, const QRect &r, const QString &text, bool enabled = true)
{
    p.setPen(QColor(0, 60, 116));
    p.setBrush(QColor(250, 250, 248));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(enabled ? Qt::black : QColor(160, 160, 150));
    p.drawText(r, Qt::AlignCenter, text);
}

void drawGroup(QPainter &p, const QRect &r, const QString &title)
{
    p.setPen(QColor(208, 208, 191));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // The title sits across the top border: for a group whose top is 234 this rectangle starts at
    // 227 and is 14 high. Filling it with the sheet's colour interrupts the border line behind the
    // text, so the frame has to be drawn before it.
    const QRect titleRect(r.left() + 8, r.top() - 7, p.fontMetrics().horizontalAdvance(title) + 6, 14);
    p.fillRect(titleRect, QColor(252, 252, 254));
    p.setPen(QColor(0, 70, 213));
    p.drawText(titleRect, Qt::AlignCenter, title);
}

// A section picture of the preview page: a small drawn icon.
QImage sectionPicture(int which)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting; the transparent fill
    // lets the page's white show around the icon.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 70, 110), 1.5));
    switch (which) {
    case 1: // a monitor
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(4, 6, 40, 28), 3, 3);
        p.setBrush(QColor(180, 180, 190));
        p.drawRect(QRectF(18, 34, 12, 6));
        p.drawRect(QRectF(12, 40, 24, 4));
        break;
    case 2: // a window with controls
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(QRectF(4, 6, 40, 36));
        p.setBrush(QColor(102, 123, 216));
        p.drawRect(QRectF(4, 6, 40, 7));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 18, 14, 10));
        p.drawRect(QRectF(27, 32, 12, 6));
        break;
    // Section 3 arrives here, as would any number other than 1 and 2.
    default: // a play sign
        p.setBrush(QColor(60, 170, 90));
        p.drawEllipse(QRectF(4, 4, 40, 40));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(19, 14), QPointF(34, 24), QPointF(19, 34)}));
        break;
    }
    return img;
}

} // namespace

// Paints the whole imitation in the dialog's client coordinates. The painting order matters,
// because later shapes cover earlier ones.
QImage DisplayPropertiesPicture()
{
    QImage img(398, 422, QImage::Format_RGB32);
    img.fill(kDialogFace);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    // A size in pixels rather than points keeps the texts in proportion to the fixed pixel
    // coordinates, whatever the screen's resolution setting.
    f.setPixelSize(11);
    p.setFont(f);

    // The tabs, "Screen Saver" in front.
    const char *tabs[] = {"Themes", "Desktop", "Screen Saver", "Appearance", "Settings"};
    int x = 8;
    for (int i = 0; i < 5; ++i) {
        const QString text = QLatin1String(tabs[i]);
        // A tab is as wide as its text plus 14, and the next one starts where it ends. A 40 pixel
        // text in the first tab gives a width of 54 and puts the second tab at x 62.
        const int w = p.fontMetrics().horizontalAdvance(text) + 14;
        const bool front = i == 2;
        // The front tab starts two pixels higher and is two pixels taller, so both kinds end at y
        // 28. The sheet is painted afterwards from y 27.5 and covers their lower edges.
        const QRect r(x, front ? 6 : 8, w, front ? 22 : 20);
        p.setPen(QColor(145, 155, 156));
        p.setBrush(front ? QColor(252, 252, 254) : QColor(244, 243, 238));
        p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, 0));
        if (front) {
            p.setPen(QColor(255, 200, 60));
            p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        }
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, text);
        x += w;
    }
    // The sheet.
    p.setPen(QColor(145, 155, 156));
    p.setBrush(QColor(252, 252, 254));
    p.drawRect(QRectF(6.5, 27.5, 384, 355));

    // The monitor; its screen is where the preview picture lies.
    const QRect screen(kDPPreviewImageLeft, kDPPreviewImageTop, kDPPreviewImageWidth, kDPPreviewImageHeight);
    p.setPen(QColor(90, 90, 100));
    p.setBrush(QColor(206, 206, 214));
    p.drawRoundedRect(QRectF(screen.adjusted(-14, -12, 14, 22)), 6, 6);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(QRectF(screen.adjusted(-1, -1, 0, 0)));
    p.setBrush(QColor(60, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(screen.right() + 6, screen.bottom() + 14), 2.5, 2.5);
    p.setPen(QColor(90, 90, 100));
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(screen.center().x() - 18, screen.bottom() + 23, 36, 10));
    p.drawRoundedRect(QRectF(screen.center().x() - 48, screen.bottom() + 33, 96, 8), 3, 3);

    // Screen saver group.
    drawGroup(p, QRect(16, 234, 364, 76), QStringLiteral("Screen saver"));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(26.5, 250.5, 180, 20));
    p.drawText(QRect(30, 250, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(None)"));
    drawButton(p, QRect(214, 251, 74, 19), QStringLiteral("Settings"));
    drawButton(p, QRect(294, 251, 74, 19), QStringLiteral("Preview"));
    p.setPen(Qt::black);
    p.drawText(QRect(26, 280, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Wait:   10   minutes"));

    // Monitor power group.
    drawGroup(p, QRect(16, 322, 364, 50), QStringLiteral("Monitor power"));
    p.setPen(Qt::black);
    p.drawText(QRect(26, 334, 260, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("To adjust monitor power settings and save energy, click Power."));
    drawButton(p, QRect(294, 340, 74, 19), QStringLiteral("Power..."));

    // The dialog's buttons; the first two close the mock-up.
    drawButton(p, kCloseSpot1, QStringLiteral("OK"));
    drawButton(p, kCloseSpot2, QStringLiteral("Cancel"));
    drawButton(p, QRect(319, 393, 66, 19), QStringLiteral("Apply"), false);
    return img;
}

TfmDPPreview::TfmDPPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmDPPreview"));
    setWindowTitle(QStringLiteral("Display Properties Preview"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kDPClientWidth, kDPClientHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDialogFace);
    setPalette(pal);
    // Subtracting half the client size, 200 and 211, centres the dialog on the area left free by
    // the taskbar. With 1920 by 1040 available from 0, 0 the centre is 959, 519 and the dialog
    // moves to 759, 308. Without a primary screen no position is set.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(kDPClientWidth / 2, kDPClientHeight / 2));

    // Sibling widgets stack in the order of their creation, so the background has to come first;
    // created later, it would hide the picture and take the clicks meant for the close labels.
    imgBackground = new QLabel(this);
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgBackground->setGeometry(0, 0, 398, 422);
    imgBackground->setPixmap(QPixmap::fromImage(DisplayPropertiesPicture()));
    ImgPreview = new QLabel(this);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    ImgPreview->setGeometry(kDPPreviewImageLeft, kDPPreviewImageTop, kDPPreviewImageWidth, kDPPreviewImageHeight);
    ImgPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop); // own size, cut from the top left
    ImgPreview->setScaledContents(false);
    ImgPreview->setMargin(0);
    lblClose1 = new QLabel(this);
    lblClose1->setObjectName(QStringLiteral("lblClose1"));
    lblClose1->setGeometry(kCloseSpot1);
    lblClose2 = new QLabel(this);
    lblClose2->setObjectName(QStringLiteral("lblClose2"));
    lblClose2->setGeometry(kCloseSpot2);
    // The labels have no text or picture, so the painted buttons show through. QLabel has no
    // clicked signal, which is why the dialog filters their events.
    for (QLabel *l : {lblClose1, lblClose2}) {
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
}

// Decodes the file and shows it unscaled. The error is thrown before the label is touched, so a
// failed load leaves the label's previous content in place.
void TfmDPPreview::LoadPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw kv::Error(QStringLiteral("Cannot load the picture '%1'.\r\n%2").arg(path, reader.errorString()));
    ImgPreview->setPixmap(QPixmap::fromImage(picture));
}

// A mouse button released on either label ends the dialog with reject, and returning true stops
// the event there. OK and Cancel act alike, because the imitation has no settings to accept. Other
// events go on to QDialog.
bool TfmDPPreview::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == lblClose1 || watched == lblClose2) && event->type() == QEvent::MouseButtonRelease) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TfmPreview::TfmPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfmPreview"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 10, 16, 10);
    auto *header = new QLabel(QStringLiteral("Preview Screensaver"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    grid->addWidget(header, 0, 0, 1, 2);
    auto *intro = new QLabel(QStringLiteral("Here you can preview what the users would see or how your screensaver "
                                            "will reacts based on several actions or conditions."),
                             this);
    intro->setWordWrap(true);
    grid->addWidget(intro, 1, 0, 1, 2);

    // Builds one section and returns its button for connecting. The number selects the icon and
    // also the grid row, which is one higher: sections 1 to 3 occupy rows 2 to 4, below the header
    // in row 0 and the introduction in row 1. Row 5 stays empty to absorb spare height.
    const auto section = [&](int which, const QString &title, const QString &buttonText) {
        auto *picture = new QLabel(this);
        picture->setPixmap(QPixmap::fromImage(sectionPicture(which)));
        picture->setFixedSize(48, 48);
        auto *column = new QVBoxLayout;
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setFont(bold);
        auto *b = new QPushButton(buttonText, this);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(titleLabel);
        column->addWidget(b);
        const int row = 1 + which;
        grid->addWidget(picture, row, 0);
        grid->addLayout(column, row, 1);
        return b;
    };
    JetButton1 = section(1, QStringLiteral("Display Properties"), QStringLiteral("Preview Display Properties"));
    JetButton2 = section(2, QStringLiteral("Screensaver Settings"), QStringLiteral("Preview Screensaver Settings"));
    JetButton3 = section(3, QStringLiteral("Run Screensaver"), QStringLiteral("Preview Run Screensaver"));
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    // The handlers can throw, as LoadPicture does for an unreadable picture, so each click runs
    // through kv::guarded instead of letting the exception pass into Qt's event loop.
    connect(JetButton1, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmPreview.JetButton1Click", [this] { JetButton1Click(); }); });
    connect(JetButton2, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmPreview.JetButton2Click", [this] { JetButton2Click(); }); });
    connect(JetButton3, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmPreview.JetButton3Click", [this] { JetButton3Click(); }); });
}

// Only the position is set here, once. No project data is loaded, because the handlers read
// Project afresh at each click.
void TfmPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        move(0, 0);
    }
}

void TfmPreview::JetButton1Click()
{
    if (!Project)
        return;
    const QString path = Project->Setting.PreviewFile;
    // A path that names a folder is refused along with one that does not exist. The emptiness test
    // is repeated below only to choose between the two messages.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        kv::ui().message(this,
                         path.isEmpty() ? QStringLiteral("You have not specified the preview image.\r\nPlease go "
                                                         "to Settings page to configure it.")
                                        : QStringLiteral("Invalid preview file.\r\nPlease configure it in Settings "
                                                         "page."),
                         caption(), kv::MsgKind::Information);
        return;
    }
    TfmDPPreview dialog(this);
    dialog.LoadPicture(path); // a picture that does not load is reported; no dialog
    ExecDisplayPreview(dialog);
}

// Returns the path of an existing skin file, or an empty string after telling the user why, so
// callers just stop on an empty result. A null Project gives an empty file name and ends the same
// way; a non-empty result therefore also proves that Project is set, which both callers rely on
// when they dereference it.
QString TfmPreview::CheckSkin()
{
    const QString uiFile = Project ? Project->UI.UIFile : QString();
    if (uiFile.isEmpty()) {
        kv::ui().message(this,
                         QStringLiteral("You have not selected a GUI file.\r\nYou can select a GUI file in User "
                                        "Interface page!"),
                         caption(), kv::MsgKind::Question);
        return QString();
    }
    QString skin = uiFile;
    // A bare file name is looked up in the creator's GUI folder, while one with a folder part is
    // used as it stands. No separator is inserted, so CreatorDir() has to end with one. The
    // message below quotes the name as stored in the project, not the resolved path.
    if (kv::extractFilePath(skin).isEmpty())
        skin = CreatorDir() + QStringLiteral("GUI/") + uiFile;
    if (!QFileInfo(skin).isFile()) {
        kv::ui().message(this,
                         QStringLiteral("GUI file '") + uiFile +
                             QStringLiteral("' not found.\r\nPlease configure it in User Interface page!"),
                         caption(), kv::MsgKind::Question);
        return QString();
    }
    return skin;
}

// Reads the skin from disk at each click, so a changed file shows up at the next preview. The skin
// and the copy are locals passed by reference, so ShowSkinPreview must be finished with them when
// it returns.
void TfmPreview::JetButton2Click()
{
    const QString skinPath = CheckSkin();
    if (skinPath.isEmpty())
        return;
    TKVForms skin;
    skin.LoadFromFile(skinPath);
    // The window applies the stored display settings to what it is given: a copy.
    TKVCProject copy;
    copy.Assign(*Project);
    ShowSkinPreview(skin, copy);
}

// The skin path serves only as a condition for starting and is not passed on; RunShow receives
// just the project copy. That copy is local too and lasts only until RunShow returns.
void TfmPreview::JetButton3Click()
{
    const QString skinPath = CheckSkin();
    if (skinPath.isEmpty())
        return;
    // The show enables every picture and applies the stored settings: on a copy.
    TKVCProject copy;
    copy.Assign(*Project);
    RunShow(copy);
}
