/*
 * Runs the dialog that makes a setup program for a built screensaver, and the build page's handler
 * that opens it. CustomizedBuild1Click fills the widgets with defaults, lays stored settings over
 * them, runs the dialog and saves afterwards. The widgets hold the state: Values and SetValues
 * copy between them and a TInstallerValues, while the two rich text documents travel beside it as
 * RTF. BuildSetup writes a script and the texts to the temporary folder and starts the installer
 * compiler on it. Both text pages share one set of toolbar handlers, told apart by the
 * TRichEditBar they receive.
 */
#include "creator/publish/FInstaller.h"

#include "creator/publish/FBuild.h"
#include "creator/publish/GradientBar.h"
#include "creator/project/uCreatorProject.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/Guard.h"
#include "platform/core/Process.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/RichText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both for the editors' default font and for the toolbar's first display, so that the two
// agree before the first SelectionChange.
const QString kDefaultFontName = QStringLiteral("MS Sans Serif");
constexpr int kDefaultFontSize = 8;
// The panel around the preview is 172 x 130 and its contents start at (1, 1), which leaves a frame
// one pixel wide on all sides.
constexpr QSize kPreviewSize(170, 128);

// Holds the replaceable colour dialog. It is returned by reference so that SetColorChooser can
// assign to it; while it is empty, chooseColor falls back to Qt's own dialog.
TfmBuildInstaller::TColorChooser &colorChooser()
{
    static TfmBuildInstaller::TColorChooser chooser;
    return chooser;
}

QString caption()
{
    return kv::programTitle();
}

// Packs blue into the third byte, green into the second and red into the lowest; alpha is dropped.
// QColor(110, 110, 225) becomes 0xE16E6E.
Vcl::TColor toTColor(const QColor &c)
{
    return Vcl::TColor(qint32(uint(c.blue()) << 16 | uint(c.green()) << 8 | uint(c.red())));
}

// The same byte order as toTColor, usable in constants. The parts must be within 0..255, as a
// larger one would spill into its neighbour's byte. rgb(0, 128, 128) gives 0x808000.
constexpr Vcl::TColor rgb(int r, int g, int b)
{
    return Vcl::TColor(qint32(uint(b) << 16 | uint(g) << 8 | uint(r)));
}

// One entry of the preset list: the text shown and the two ends of the gradient. Equal ends give a
// plain colour.
struct TPreset {
    const char *name;
    Vcl::TColor top;
    Vcl::TColor bottom;
};
// The order matters: makeAppearancePage adds the names to the combo box in this order, and
// cbPresetColChange finds the colours again by position.
const TPreset kPresets[] = {
    {"Blue Fade", rgb(110, 110, 225), Vcl::TColor::clBlack},
    {"All Blue", rgb(110, 110, 225), rgb(110, 110, 225)},
    {"Red Fade", rgb(225, 110, 110), Vcl::TColor::clBlack},
    {"All Red", rgb(225, 110, 110), rgb(225, 110, 110)},
    {"All Teal", rgb(0, 128, 128), rgb(0, 128, 128)},
    {"All Black", Vcl::TColor::clBlack, Vcl::TColor::clBlack},
};

// A desktop as the preview's backdrop: a blue field with a few icons, an open
// window and a task bar.
QPixmap desktopPicture(QSize size)
{
    // The sky and the task bar follow the given size, while the icons and the window stand at
    // fixed places made for a picture of about kPreviewSize.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(58, 110, 165));
    sky.setColorAt(1, QColor(24, 72, 128));
    p.fillRect(img.rect(), sky);
    // The icons start at y = 8, 34 and 60. QRect::bottom() is the last row inside the rectangle,
    // so the first icon ends at 19 and its caption bar at 22 leaves two free rows.
    for (int i = 0; i < 3; ++i) {
        const QRect icon(8, 8 + i * 26, 12, 12);
        p.fillRect(icon, QColor(240, 240, 210));
        p.fillRect(icon.adjusted(2, 2, -2, -6), QColor(70, 130, 200));
        p.fillRect(QRect(5, icon.bottom() + 3, 18, 3), QColor(225, 225, 225));
    }
    const QRect window(50, 22, 96, 70);
    p.fillRect(window, QColor(212, 208, 200));
    p.fillRect(QRect(window.left(), window.top(), window.width(), 9), QColor(10, 36, 106));
    p.fillRect(window.adjusted(3, 12, -3, -3), Qt::white);
    p.setPen(QColor(190, 190, 190));
    // With the window spanning rows 22 to 91, the text lines fall on y = 40, 47 and so on to 82,
    // which is seven lines.
    for (int y = window.top() + 18; y < window.bottom() - 6; y += 7)
        p.drawLine(window.left() + 8, y, window.right() - 14, y);
    const int bar = 10;
    p.fillRect(QRect(0, size.height() - bar, size.width(), bar), QColor(212, 208, 200));
    p.setPen(Qt::white);
    p.drawLine(0, size.height() - bar, size.width(), size.height() - bar);
    p.fillRect(QRect(2, size.height() - bar + 2, 26, bar - 4), QColor(60, 140, 60));
    // Painting has to be finished before the image is converted to a pixmap.
    p.end();
    return QPixmap::fromImage(img);
}

// A setup wizard's page in small: with the large picture down its left side, or
// with the small picture in the top right corner of a white header.
QPixmap wizardPicture(QSize size, bool largeImage)
{
    // Both variants share the title bar, the page and the buttons; largeImage decides where the
    // picture and the text lines go.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(212, 208, 200));
    p.fillRect(QRect(0, 0, size.width(), 8), QColor(10, 36, 106));
    p.fillRect(QRect(size.width() - 7, 2, 5, 4), QColor(212, 208, 200));
    // The page leaves room for the title bar above and the buttons below: at 104 x 80 it covers
    // rows 9 to 64, and the buttons start at row 68.
    const QRect page(1, 9, size.width() - 2, size.height() - 24);
    p.fillRect(page, Qt::white);
    QRect picture;
    QRect text;
    if (largeImage) {
        // The picture takes three tenths of the page: a page 102 wide gives 30 pixels, and the
        // text starts 6 pixels to the right of it.
        picture = QRect(page.left(), page.top(), page.width() * 3 / 10, page.height());
        text = page.adjusted(picture.width() + 6, 6, -6, -4);
    } else {
        const QRect header(page.left(), page.top(), page.width(), 18);
        p.fillRect(page.adjusted(0, header.height(), 0, 0), QColor(212, 208, 200));
        picture = QRect(header.right() - 16, header.top() + 2, 14, 14);
        text = page.adjusted(6, header.height() + 6, -6, -4);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(page.left(), header.bottom() + 1, page.right(), header.bottom() + 1);
        p.fillRect(QRect(header.left() + 4, header.top() + 4, 40, 3), QColor(60, 60, 60));
        p.fillRect(QRect(header.left() + 8, header.top() + 10, 46, 2), QColor(140, 140, 140));
    }
    QLinearGradient fill(picture.topLeft(), picture.bottomRight());
    fill.setColorAt(0, QColor(40, 90, 190));
    fill.setColorAt(1, QColor(150, 200, 245));
    p.fillRect(picture, fill);
    p.setBrush(QColor(255, 230, 120));
    p.setPen(Qt::NoPen);
    // A third of the picture's width, but at least 3 pixels so that it stays visible: 10 for the
    // 30 pixel picture, 4 for the 14 pixel one.
    const int sun = std::max(3, picture.width() / 3);
    p.drawEllipse(QRect(picture.left() + picture.width() / 3, picture.top() + picture.height() / 5, sun, sun));
    p.setPen(QColor(150, 150, 150));
    for (int y = text.top() + 2; y < text.bottom(); y += 6)
        p.drawLine(text.left(), y, text.right() - (y % 12 == 0 ? 10 : 0), y);
    const int by = size.height() - 12;
    for (int i = 0; i < 3; ++i) {
        // Laid out from the right edge inwards: at a width of 104 the buttons start at x = 78, 54
        // and 30, with gaps of 2 pixels.
        const QRect button(size.width() - 26 - i * 24, by, 22, 9);
        p.fillRect(button, QColor(225, 222, 215));
        p.setPen(QColor(100, 100, 100));
        // drawRect with a one pixel pen reaches one pixel beyond the rectangle's width and height,
        // so it is shrunk to keep the outline on the filled area.
        p.drawRect(button.adjusted(0, 0, -1, -1));
    }
    p.end();
    return QPixmap::fromImage(img);
}

// A click flips a checkable button before its clicked signal is sent, so the handlers read
// isChecked() as the state the user now wants.
QToolButton *toggleButton(QWidget *parent, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}

// Puts a label in column 0 and its edit in column 1 of the row and returns the edit. Both belong
// to the parent; the label is handed out too when labelOut is given.
QLineEdit *labelledEdit(QGridLayout *grid, int row, QWidget *parent, const QString &label, QLabel **labelOut = nullptr)
{
    auto *l = new QLabel(label, parent);
    auto *e = new QLineEdit(parent);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    if (labelOut)
        *labelOut = l;
    return e;
}

} // namespace

// The chooser is shared by all dialogs of the process and stays until it is replaced. Passing an
// empty function brings Qt's dialog back.
void TfmBuildInstaller::SetColorChooser(TColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

// The pages are built first, because the context menu's connections below need the two editors
// that makeTextPage creates.
TfmBuildInstaller::TfmBuildInstaller(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Build Installer"));
    setFixedSize(445, 336);

    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->setDrawBase(false);
    PageControl1->setGeometry(6, 6, 433, 286);
    tsGeneral = makeGeneralPage();
    tsAppearance = makeAppearancePage();
    tsShortcuts = makeShortcutsPage();
    // makeTextPage fills the bar and the editor pointer through its reference parameters. The
    // handlers keep a pointer to the bar, which is why Bar1 and Bar2 are members and not locals.
    tsReadme = makeTextPage(Bar1, edtReadme);
    tsEULA = makeTextPage(Bar2, EdtEULA);
    PageControl1->addTab(tsGeneral, QStringLiteral("General"));
    PageControl1->addTab(tsAppearance, QStringLiteral("Appearance"));
    PageControl1->addTab(tsShortcuts, QStringLiteral("Shortcuts"));
    PageControl1->addTab(tsReadme, QStringLiteral("Readme"));
    PageControl1->addTab(tsEULA, QStringLiteral("EULA"));
    PageControl1->setCurrentWidget(tsReadme);

    PopupMenu1 = new QMenu(this);
    Cut1 = PopupMenu1->addAction(QStringLiteral("Cut"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Paste1 = PopupMenu1->addAction(QStringLiteral("Paste"));
    connect(Cut1, &QAction::triggered, this, [this] { kv::guarded("TfmBuildInstaller.Cut1Click", [this] { Cut1Click(); }); });
    connect(Copy1, &QAction::triggered, this, [this] { kv::guarded("TfmBuildInstaller.Copy1Click", [this] { Copy1Click(); }); });
    connect(Paste1, &QAction::triggered, this,
            [this] { kv::guarded("TfmBuildInstaller.Paste1Click", [this] { Paste1Click(); }); });
    // One menu serves both editors. It does not remember which editor opened it; its actions ask
    // shownEditor instead. The point arrives in widget coordinates, while popup wants screen
    // coordinates.
    for (QTextEdit *editor : {edtReadme, EdtEULA}) {
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint &at) { PopupMenu1->popup(editor->mapToGlobal(at)); });
    }

    lblEngine = new QLabel(this);
    lblEngine->setEnabled(false);
    lblEngine->setGeometry(8, 304, 196, 26);
    // Two lines: what is there, and the compiler's path shortened in the middle to the
    // label's width (the tool tip holds it whole).
    const QString compiler = InstallerCompilerPath();
    // Asked once for the label. BuildSetup asks again, so a compiler installed while the dialog is
    // open is found by the next build.
    const bool installed = InstallerCompilerInstalled();
    const QString open = installed ? QString() : QStringLiteral("(");
    const QString close = installed ? QString() : QStringLiteral(")");
    const QFontMetrics fm(lblEngine->font());
    // The brackets are added outside the shortened path, so their width is taken off first, with 2
    // pixels to spare. Otherwise the closing bracket could be cut off.
    const int room = lblEngine->width() - fm.horizontalAdvance(open + close) - 2;
    const QString state =
        installed ? QStringLiteral("Installer compiler:") : QStringLiteral("No installer compiler is installed");
    lblEngine->setText(state + u'\n' + open + fm.elidedText(compiler, Qt::ElideMiddle, room) + close);
    lblEngine->setToolTip(compiler);

    Button1 = new QPushButton(QStringLiteral("Build"), this);
    Button2 = new QPushButton(QStringLiteral("Test Run"), this);
    Button3 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setGeometry(208, 302, 75, 25);
    Button2->setGeometry(286, 302, 75, 25);
    Button3->setGeometry(364, 302, 75, 25);
    // Enabled by Button1Click after the first build that BuildSetup reports as started.
    Button2->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.Button1Click", [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.Button2Click", [this] { Button2Click(); }); });
    // Closing needs no saving here: CustomizedBuild1Click saves after exec() whatever its result.
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    // move() sets the top left corner, so half the dialog's size is subtracted: for 445 x 336 that
    // is (222, 167). Without a screen the position is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Builds the first page on a grid, where the check boxes span both columns and the labelled edits
// use one each. The page gets its parent when the tab widget takes it in.
QWidget *TfmBuildInstaller::makeGeneralPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setVerticalSpacing(4);
    edtProgName = labelledEdit(grid, 0, page, QStringLiteral("Program Name :"));
    edtProgVer = labelledEdit(grid, 1, page, QStringLiteral("Version :"));
    cbShortcut = new QCheckBox(QStringLiteral("Create Shortcuts"), page);
    cbShortcut->setChecked(true);
    grid->addWidget(cbShortcut, 2, 0, 1, 2);
    EdtProgramGroup = labelledEdit(grid, 3, page, QStringLiteral("Program Group"));
    // The doubled ampersand is shown as a single one; a lone one would mark a keyboard shortcut.
    cbShowEULA = new QCheckBox(QStringLiteral("Show EULA (End-User License && Agreement)"), page);
    cbShowNotes = new QCheckBox(QStringLiteral("Show Readme"), page);
    cbSetDefault = new QCheckBox(QStringLiteral("Set as Default Screensaver after installation"), page);
    cbSetDefault->setChecked(true);
    grid->addWidget(cbShowEULA, 4, 0, 1, 2);
    grid->addWidget(cbShowNotes, 5, 0, 1, 2);
    grid->addWidget(cbSetDefault, 6, 0, 1, 2);
    edtSaverFile = labelledEdit(grid, 7, page, QStringLiteral("Screensaver Filename"));
    edtSetupFile = labelledEdit(grid, 8, page, QStringLiteral("Output Filename"));
    // Both paths come from the build page and cannot be edited here, but BuildSetup and the test
    // run still read them from these fields.
    edtSaverFile->setReadOnly(true);
    edtSetupFile->setReadOnly(true);
    // The empty row below the last field takes up the spare height, which keeps the fields
    // together at the top.
    grid->setRowStretch(9, 1);
    // textChanged is also sent for setText, so code that fills the program name changes the
    // program group as well.
    connect(edtProgName, &QLineEdit::textChanged, this,
            [this] { kv::guarded("TfmBuildInstaller.edtProgNameChange", [this] { edtProgNameChange(); }); });
    return page;
}

// Builds the colour and picture page at fixed positions. In the preview the order of creation
// matters: a later sibling lies above an earlier one, so from bottom to top there are the
// gradient, the desktop, the name and the wizard pictures.
QWidget *TfmBuildInstaller::makeAppearancePage()
{
    auto *page = new QWidget;
    cbFullScreen = new QCheckBox(QStringLiteral("Full Screen"), page);
    cbFullScreen->setGeometry(8, 6, 180, 20);

    pnlPreview = new QWidget(page);
    pnlPreview->setGeometry(8, 28, 172, 130);
    pnlPreview->setStyleSheet(QStringLiteral("background: #808080"));
    GradientBck = new TGradientBar(pnlPreview);
    GradientBck->setGeometry(QRect(QPoint(1, 1), kPreviewSize));
    GradientBck->SetLength(100);
    GradientBck->SetDirection(180);
    GradientBck->SetColor1(rgb(110, 110, 225));
    GradientBck->SetColor2(Vcl::TColor::clBlack);
    imgDesktop = new QLabel(pnlPreview);
    imgDesktop->setGeometry(GradientBck->geometry());
    imgDesktop->setPixmap(desktopPicture(kPreviewSize));
    // The same text twice, black one pixel to the right of and below the white one, gives the name
    // a shadow. The white label is created second so that it lies on top.
    lblProgName1 = new QLabel(QStringLiteral("Program Name "), pnlPreview);
    lblProgName2 = new QLabel(QStringLiteral("Program Name "), pnlPreview);
    QFont nameFont = lblProgName1->font();
    nameFont.setBold(true);
    nameFont.setItalic(true);
    for (QLabel *l : {lblProgName1, lblProgName2}) {
        l->setFont(nameFont);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setStyleSheet(QStringLiteral("background: transparent; color: %1").arg(l == lblProgName1 ? "black" : "white"));
    }
    lblProgName1->move(5, 4);
    lblProgName2->move(4, 3);
    const QSize wizard(104, 80);
    // Centres the small wizard in the preview and lowers it by 6 pixels to clear the program name:
    // (34, 31) for the sizes used here.
    const QPoint wizardAt(1 + (kPreviewSize.width() - wizard.width()) / 2, 1 + (kPreviewSize.height() - wizard.height()) / 2 + 6);
    ImgSmall = new QLabel(pnlPreview);
    ImgSmall->setGeometry(QRect(wizardAt, wizard));
    ImgSmall->setPixmap(wizardPicture(wizard, false));
    // Lies exactly over ImgSmall and hides it, so switching between the two pictures takes no more
    // than showing or hiding this one.
    ImgLeft = new QLabel(pnlPreview);
    ImgLeft->setGeometry(QRect(wizardAt, wizard));
    ImgLeft->setPixmap(wizardPicture(wizard, true));

    btnTopColor = new QPushButton(QStringLiteral("Top Color.."), page);
    btnBottomColor = new QPushButton(QStringLiteral("Bottom Color..."), page);
    btnTopColor->setGeometry(190, 30, 110, 24);
    btnBottomColor->setGeometry(190, 58, 110, 24);
    lblPresetCol = new QLabel(QStringLiteral("Preset Color"), page);
    lblPresetCol->setGeometry(190, 90, 200, 16);
    cbPresetCol = new QComboBox(page);
    cbPresetCol->setGeometry(190, 108, 200, 22);
    // The prompt takes index 0, which moves preset i to index i + 1.
    cbPresetCol->addItem(QStringLiteral("-- Choose a preset color --"));
    for (const TPreset &preset : kPresets)
        cbPresetCol->addItem(QString::fromLatin1(preset.name));

    lblImage = new QLabel(QStringLiteral("Image (max size : 164x314) - Left it blank to use the default image"), page);
    lblImage->setGeometry(8, 162, 420, 16);
    edtImage = new QLineEdit(page);
    edtImage->setGeometry(8, 180, 390, 22);
    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setGeometry(402, 180, 24, 22);
    lblSmallImage = new QLabel(QStringLiteral("Small Image (max. size 55x55) - Left it blank to use the default image"), page);
    lblSmallImage->setGeometry(8, 206, 420, 16);
    edtSmallImage = new QLineEdit(page);
    edtSmallImage->setGeometry(8, 224, 390, 22);
    SpeedButton2 = new QToolButton(page);
    SpeedButton2->setText(QStringLiteral("..."));
    SpeedButton2->setGeometry(402, 224, 24, 22);
    // Without mouse tracking a widget gets move events just while a button is held. The filter
    // sends the events to this dialog, so hovering over a field or its label can switch the
    // preview.
    for (QWidget *w : std::initializer_list<QWidget *>{lblImage, edtImage, SpeedButton1, lblSmallImage, edtSmallImage,
                                                       SpeedButton2}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    connect(cbFullScreen, &QCheckBox::toggled, this,
            [this] { kv::guarded("TfmBuildInstaller.cbFullScreenClick", [this] { cbFullScreenClick(); }); });
    connect(btnTopColor, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.btnTopColorClick", [this] { btnTopColorClick(); }); });
    connect(btnBottomColor, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.btnBottomColorClick", [this] { btnBottomColorClick(); }); });
    // activated is sent for the user's choice and not when code sets the index. It also comes when
    // the current entry is picked again, so a preset can be reapplied after its colours were
    // changed.
    connect(cbPresetCol, &QComboBox::activated, this,
            [this] { kv::guarded("TfmBuildInstaller.cbPresetColChange", [this] { cbPresetColChange(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.SpeedButton1Click", [this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { kv::guarded("TfmBuildInstaller.SpeedButton2Click", [this] { SpeedButton2Click(); }); });
    // Brings the preview and the colour controls in line with the unticked box. It must stay at
    // the end, as it uses the widgets created above.
    cbFullScreenClick();
    return page;
}

// Builds the page of the start menu entries, each with a tick box and the name it gets; the
// website has its address as a third field.
QWidget *TfmBuildInstaller::makeShortcutsPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    int row = 0;
    // Uses two grid rows a call and moves row on. The run entry takes rows 0 and 1, configure 2
    // and 3, website 4 and 5, the address row 6 and uninstall 7 and 8, which leaves row 9 for the
    // stretch.
    const auto shortcut = [&](QCheckBox *&box, const QString &caption, QLineEdit *&edit, const QString &text) {
        box = new QCheckBox(caption, page);
        box->setChecked(true);
        grid->addWidget(box, row++, 0, 1, 2);
        edit = labelledEdit(grid, row++, page, QStringLiteral("Shortcut Name"));
        edit->setText(text);
    };
    shortcut(cbRunSaver, QStringLiteral("Run Screensaver"), edtRunSaver, QStringLiteral("Run Screensaver"));
    shortcut(cbConfigure, QStringLiteral("Configure Screensaver"), edtConfigure, QStringLiteral("Configure Screensaver"));
    shortcut(cbWebsite, QStringLiteral("Visit Website"), edtWebsite, QStringLiteral("Visit Website"));
    edtWebURL = labelledEdit(grid, row++, page, QStringLiteral("Website URL"));
    edtWebURL->setText(QStringLiteral("http://"));
    shortcut(cbUninstall, QStringLiteral("Uninstall"), edtUninstall, QStringLiteral("Uninstall Screensaver"));
    grid->setRowStretch(row, 1);
    return page;
}

// Builds an editor with its toolbar and stores the widgets in bar and editor. The bar must live as
// long as the connections made here, because the handlers keep its address.
QWidget *TfmBuildInstaller::makeTextPage(TRichEditBar &bar, QTextEdit *&editor)
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(2, 2, 2, 2);
    box->setSpacing(2);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(1);
    box->addLayout(tools);
    editor = new QTextEdit(page);
    editor->setAcceptRichText(true);
    // Applies wherever the text sets no font of its own; SelectionChange falls back to the same
    // font for the toolbar.
    editor->document()->setDefaultFont(QFont(kDefaultFontName, kDefaultFontSize));
    box->addWidget(editor, 1);
    bar.Editor = editor;

    bar.Open = new QToolButton(page);
    bar.Open->setText(QStringLiteral("Open"));
    bar.Open->setToolTip(QStringLiteral("Open a text file"));
    bar.Open->setAutoRaise(true);
    bar.FontName = new QComboBox(page);
    bar.FontName->setEditable(true);
    // A typed font name is applied to the text but not added to the list of families.
    bar.FontName->setInsertPolicy(QComboBox::NoInsert);
    bar.FontName->setEditText(kDefaultFontName);
    bar.FontName->setMinimumWidth(110);
    bar.FontSize = new QSpinBox(page);
    bar.FontSize->setRange(1, 1638);
    bar.FontSize->setValue(kDefaultFontSize);
    bar.Bold = toggleButton(page, QStringLiteral("B"), QStringLiteral("Bold"));
    bar.Italic = toggleButton(page, QStringLiteral("I"), QStringLiteral("Italic"));
    bar.Underline = toggleButton(page, QStringLiteral("U"), QStringLiteral("Underline"));
    bar.AlignLeft = toggleButton(page, QStringLiteral("L"), QStringLiteral("Align Left"));
    bar.AlignCenter = toggleButton(page, QStringLiteral("C"), QStringLiteral("Center"));
    bar.AlignRight = toggleButton(page, QStringLiteral("R"), QStringLiteral("Align Right"));
    bar.Bullets = toggleButton(page, QStringLiteral("\u2022"), QStringLiteral("Bullets"));
    bar.Align = new QButtonGroup(page);
    // Exactly one alignment is down at a time. The ids 0, 1 and 2 are the positions in FontAlign's
    // table.
    bar.Align->setExclusive(true);
    bar.Align->addButton(bar.AlignLeft, 0);
    bar.Align->addButton(bar.AlignCenter, 1);
    bar.Align->addButton(bar.AlignRight, 2);
    bar.AlignLeft->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{bar.Open, bar.FontName, bar.FontSize, bar.Bold, bar.Italic,
                                                       bar.Underline, bar.AlignLeft, bar.AlignCenter, bar.AlignRight,
                                                       bar.Bullets})
        tools->addWidget(w);
    tools->addStretch(1);

    TRichEditBar *b = &bar;
    connect(bar.Open, &QToolButton::clicked, this,
            [this, b] { kv::guarded("TfmBuildInstaller.OpenTextClick", [this, b] { OpenTextClick(*b); }); });
    // Sent when the user picks or confirms a name, not when SelectionChange sets the text.
    connect(bar.FontName, &QComboBox::textActivated, this,
            [this, b] { kv::guarded("TfmBuildInstaller.FontNameChange", [this, b] { FontNameChange(*b); }); });
    // Unlike textActivated this is also sent when code sets the value, which is why
    // SelectionChange blocks the spin box's signals.
    connect(bar.FontSize, &QSpinBox::valueChanged, this,
            [this, b] { kv::guarded("TfmBuildInstaller.FontSizeChange", [this, b] { FontSizeChange(*b); }); });
    // Captured by value, so each button keeps its own number: 0 bold, 1 italic, 2 underline, as
    // FontStyle expects.
    int tag = 0;
    for (QToolButton *style : {bar.Bold, bar.Italic, bar.Underline}) {
        // clicked rather than toggled: setChecked in SelectionChange sends toggled but not
        // clicked, so showing a format does not write it back into the text.
        connect(style, &QToolButton::clicked, this, [this, b, tag] {
            kv::guarded("TfmBuildInstaller.FontStyle", [this, b, tag] { FontStyle(*b, tag); });
        });
        ++tag;
    }
    connect(bar.Align, &QButtonGroup::idClicked, this, [this, b](int id) {
        kv::guarded("TfmBuildInstaller.FontAlign", [this, b, id] { FontAlign(*b, id); });
    });
    connect(bar.Bullets, &QToolButton::clicked, this,
            [this, b] { kv::guarded("TfmBuildInstaller.BulletsClick", [this, b] { BulletsClick(*b); }); });
    // Two signals are needed: the format can change while the cursor stays where it is, and the
    // cursor can reach a paragraph with other alignment or bullets while the character format
    // stays the same.
    const auto follow = [this, b] {
        kv::guarded("TfmBuildInstaller.SelectionChange", [this, b] { SelectionChange(*b); });
    };
    connect(editor, &QTextEdit::cursorPositionChanged, this, follow);
    connect(editor, &QTextEdit::currentCharFormatChanged, this, follow);
    return page;
}

// ---------------------------------------------------------------- values

TInstallerValues TfmBuildInstaller::Values() const
{
    // A plain snapshot of the widgets, with no trimming or checking. The EULA and Readme texts are
    // not part of it; SaveSettings and BuildSetup read them from the editors.
    TInstallerValues v;
    v.ProgName = edtProgName->text();
    v.ProgVer = edtProgVer->text();
    v.ProgGroup = EdtProgramGroup->text();
    v.CreateShortcut = cbShortcut->isChecked();
    v.ShowEULA = cbShowEULA->isChecked();
    v.ShowReadme = cbShowNotes->isChecked();
    v.SetDefault = cbSetDefault->isChecked();
    v.FullScreen = cbFullScreen->isChecked();
    // The gradient bar is the one place where the two chosen colours are kept.
    v.TopColor = GradientBck->Color1();
    v.BottomColor = GradientBck->Color2();
    v.Image = edtImage->text();
    v.SmallImage = edtSmallImage->text();
    v.RunScreensaver = cbRunSaver->isChecked();
    v.RunScreensaverText = edtRunSaver->text();
    v.ConfigureScreensaver = cbConfigure->isChecked();
    v.ConfigureScreensaverText = edtConfigure->text();
    v.VisitWebsite = cbWebsite->isChecked();
    v.VisitWebsiteText = edtWebsite->text();
    v.WebsiteURL = edtWebURL->text();
    v.Uninstall = cbUninstall->isChecked();
    v.UninstallText = edtUninstall->text();
    return v;
}

void TfmBuildInstaller::SetValues(const TInstallerValues &v)
{
    edtProgName->setText(v.ProgName);
    edtProgVer->setText(v.ProgVer);
    // Must come after the program name: setting that name runs edtProgNameChange, which would
    // otherwise overwrite the stored group.
    EdtProgramGroup->setText(v.ProgGroup);
    cbShortcut->setChecked(v.CreateShortcut);
    cbShowEULA->setChecked(v.ShowEULA);
    cbShowNotes->setChecked(v.ShowReadme);
    cbSetDefault->setChecked(v.SetDefault);
    cbFullScreen->setChecked(v.FullScreen);
    GradientBck->SetColor1(v.TopColor);
    GradientBck->SetColor2(v.BottomColor);
    edtImage->setText(v.Image);
    edtSmallImage->setText(v.SmallImage);
    cbRunSaver->setChecked(v.RunScreensaver);
    edtRunSaver->setText(v.RunScreensaverText);
    cbConfigure->setChecked(v.ConfigureScreensaver);
    edtConfigure->setText(v.ConfigureScreensaverText);
    cbWebsite->setChecked(v.VisitWebsite);
    edtWebsite->setText(v.VisitWebsiteText);
    edtWebURL->setText(v.WebsiteURL);
    cbUninstall->setChecked(v.Uninstall);
    edtUninstall->setText(v.UninstallText);
    // toggled is sent just when the tick changes, so the preview is refreshed here for the case
    // that it did not.
    cbFullScreenClick();
}

// Uses what the dialog holds at the moment as the defaults for the read, so the caller has to fill
// the widgets before calling this.
void TfmBuildInstaller::LoadSettings(const QString &path)
{
    TInstallerSettings defaults;
    defaults.Values = Values();
    defaults.Eula = Vcl::DocumentToRtf(*EdtEULA->document());
    defaults.Readme = Vcl::DocumentToRtf(*edtReadme->document());
    const TInstallerSettingsRead read = ReadInstallerSettingsFile(path, defaults);
    SetValues(read.Settings.Values);
    Vcl::RtfToDocument(read.Settings.Eula, *EdtEULA->document());
    Vcl::RtfToDocument(read.Settings.Readme, *edtReadme->document());
    // The values have been applied by now, so the user gets the warning with the dialog already
    // filled in.
    if (!read.Complete)
        kv::ui().message(this,
                         QStringLiteral("The installer settings file \"%1\" is damaged or incomplete. "
                                        "The values it does not hold are set to their defaults.")
                             .arg(path),
                         caption(), kv::MsgKind::Warning);
}

// Stores the same three parts that LoadSettings reads. Errors are left to the caller, and
// CustomizedBuild1Click reports them.
void TfmBuildInstaller::SaveSettings(const QString &path) const
{
    TInstallerSettings s;
    s.Values = Values();
    s.Eula = Vcl::DocumentToRtf(*EdtEULA->document());
    s.Readme = Vcl::DocumentToRtf(*edtReadme->document());
    SaveInstallerSettingsFile(path, s);
}

// Returns true once the compiler has been started, which says nothing about whether its work
// succeeded. The cases that return false have shown a message first.
bool TfmBuildInstaller::BuildSetup(const QString &setupPath)
{
    // File names are appended without a separator, so the folder's path has to end with one.
    const QString temp = kv::tempDir();
    TInstallerScriptInput in;
    in.Values = Values();
    in.SaverFile = edtSaverFile->text();
    in.SetupPath = setupPath;
    in.EulaFile = temp + QLatin1String(kInstallerEulaName);
    in.ReadmeFile = temp + QLatin1String(kInstallerReadmeName);
    QStringList lines;
    // The script's lines are made before a file is written, so values that are refused here leave
    // the temporary folder untouched.
    try {
        lines = InstallerScriptLines(in);
    } catch (const kv::Error &e) {
        kv::ui().message(this, e.message(), caption(), kv::MsgKind::Warning);
        return false;
    }
    // The texts are written just when the setup is to show them, though their paths are handed to
    // the script builder in both cases. This is outside the try block, so an exception from a
    // write goes on to the caller.
    if (in.Values.ShowEULA)
        kv::saveFileAtomically(in.EulaFile, Vcl::DocumentToRtf(*EdtEULA->document()));
    if (in.Values.ShowReadme)
        kv::saveFileAtomically(in.ReadmeFile, Vcl::DocumentToRtf(*edtReadme->document()));
    const QString script = temp + QLatin1String(kInstallerScriptName);
    kv::saveFileAtomically(script, InstallerScriptBytes(lines));

    const QString compiler = InstallerCompilerPath();
    // Checked after the script is written, so that someone without the compiler still gets a
    // script; the message names its folder.
    if (!InstallerCompilerInstalled()) {
        kv::ui().message(this,
                         QStringLiteral("The installer compiler \"%1\" is not installed.\nThe installer script was "
                                        "written to the folder \"%2\".")
                             .arg(compiler, temp),
                         caption(), kv::MsgKind::Warning);
        return false;
    }
    const kv::StartResult started = kv::startProgram(compiler, {script});
    if (!started.started) {
        kv::ui().message(this,
                         QStringLiteral("The installer compiler \"%1\" could not be started: %2\nThe installer "
                                        "script was written to the folder \"%3\".")
                             .arg(compiler, started.error, temp),
                         caption(), kv::MsgKind::Warning);
        return false;
    }
    if (QFileInfo(setupPath).isFile())
        QFile::remove(setupPath);
    return true;
}

// ---------------------------------------------------------------- handlers

void TfmBuildInstaller::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the font lists are filled by the time the
    // dialog appears.
    kv::guarded("TfmBuildInstaller.FormShow", [this] { FormShow(); });
    QDialog::showEvent(event);
}

// Fills both font lists with the installed families, again at every showing, and keeps the name in
// the edit field even if no such family is installed.
void TfmBuildInstaller::FormShow()
{
    const QStringList families = QFontDatabase::families();
    for (const TRichEditBar *bar : {&Bar1, &Bar2}) {
        const QSignalBlocker block(bar->FontName);
        // Clearing the list empties the edit field and adding items selects the first one, so the
        // text is kept aside and put back at the end.
        const QString text = bar->FontName->currentText();
        bar->FontName->clear();
        bar->FontName->addItems(families);
        bar->FontName->setEditText(text);
    }
}

void TfmBuildInstaller::edtProgNameChange()
{
    // The group follows the program name at every change, so a group typed earlier is replaced; it
    // has to be entered after the name.
    EdtProgramGroup->setText(edtProgName->text());
}

// Without full screen the desktop picture covers the gradient. With it the picture is hidden,
// which uncovers the gradient and the name, and the colour controls can be used. The wizard
// pictures are not touched.
void TfmBuildInstaller::cbFullScreenClick()
{
    const bool on = cbFullScreen->isChecked();
    imgDesktop->setVisible(!on);
    lblProgName1->setVisible(on);
    lblProgName2->setVisible(on);
    btnTopColor->setEnabled(on);
    btnBottomColor->setEnabled(on);
    lblPresetCol->setEnabled(on);
    cbPresetCol->setEnabled(on);
}

namespace {
// Asks for a colour through the replaced chooser if there is one, otherwise through Qt's dialog.
// No value means that the user cancelled, and the callers then keep the old colour.
std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial)
{
    if (colorChooser())
        return colorChooser()(parent, initial);
    const QColor c = QColorDialog::getColor(initial, parent);
    // QColorDialog reports a cancelled choice as an invalid colour.
    if (!c.isValid())
        return std::nullopt;
    return c;
}
} // namespace

// The bar's colour is both the dialog's starting point and the place where the result goes.
void TfmBuildInstaller::btnTopColorClick()
{
    if (const auto c = chooseColor(this, Vcl::toQColor(GradientBck->Color1())))
        GradientBck->SetColor1(toTColor(*c));
}

void TfmBuildInstaller::btnBottomColorClick()
{
    if (const auto c = chooseColor(this, Vcl::toQColor(GradientBck->Color2())))
        GradientBck->SetColor2(toTColor(*c));
}

void TfmBuildInstaller::cbPresetColChange()
{
    // Undoes the shift made by the prompt: "Red Fade" is entry 3 and gives kPresets[2]. The prompt
    // itself gives -1 and changes nothing.
    const int i = cbPresetCol->currentIndex() - 1;
    if (i < 0 || i >= int(std::size(kPresets)))
        return;
    GradientBck->SetColor1(kPresets[i].top);
    GradientBck->SetColor2(kPresets[i].bottom);
}

namespace {
// Opens in the folder of the current picture. A chosen name without an extension gets ".bmp", so
// "logo" becomes "logo.bmp"; a cancelled dialog gives an empty path, which is returned as it is.
QString chooseBitmap(QWidget *parent, const QString &current)
{
    QString path = kv::ui().openFileName(parent, QStringLiteral("Open"), kv::extractFilePath(current),
                                         QStringLiteral("Bitmap Files (*.bmp)"));
    if (!path.isEmpty() && kv::extractFileExt(path).isEmpty())
        path += QStringLiteral(".bmp");
    return path;
}
} // namespace

void TfmBuildInstaller::SpeedButton1Click()
{
    const QString path = chooseBitmap(this, edtImage->text());
    // A cancelled choice keeps the old path. To go back to the default image the user empties the
    // field by hand.
    if (!path.isEmpty())
        edtImage->setText(path);
}

void TfmBuildInstaller::SpeedButton2Click()
{
    const QString path = chooseBitmap(this, edtSmallImage->text());
    if (!path.isEmpty())
        edtSmallImage->setText(path);
}

void TfmBuildInstaller::edtImageMouseMove()
{
    // Covers ImgSmall, which stays visible beneath it.
    ImgLeft->setVisible(true);
}

void TfmBuildInstaller::edtSmallImageMouseMove()
{
    // Uncovers ImgSmall, which has the same position and size.
    ImgLeft->setVisible(false);
}

// Switches the preview to the picture whose label, field or button the mouse is over. It does not
// consume the event, so the fields go on working as usual.
bool TfmBuildInstaller::eventFilter(QObject *watched, QEvent *event)
{
    // Enter catches the pointer arriving on a widget, and MouseMove its movement there.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == lblImage || watched == edtImage || watched == SpeedButton1)
            edtImageMouseMove();
        else if (watched == lblSmallImage || watched == edtSmallImage || watched == SpeedButton2)
            edtSmallImageMouseMove();
    }
    return QDialog::eventFilter(watched, event);
}

void TfmBuildInstaller::OpenTextClick(TRichEditBar &bar)
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), QString(),
                                               QStringLiteral("Text Files (*.txt *.rtf)"));
    // An empty path means that the user cancelled, and the text stays as it is.
    if (path.isEmpty())
        return;
    Vcl::LoadRichTextFile(path, *bar.Editor->document());
}

// A merge changes the family and leaves size and style alone. It applies to the selection or,
// without one, to what is typed next.
void TfmBuildInstaller::FontNameChange(TRichEditBar &bar)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{bar.FontName->currentText()});
    bar.Editor->mergeCurrentCharFormat(f);
    // Returns the keyboard to the text, so that typing can go on right after a font is chosen.
    bar.Editor->setFocus();
}

// The focus stays in the spin box here, because the value changes while it is being typed:
// entering 12 applies 1 first and then 12.
void TfmBuildInstaller::FontSizeChange(TRichEditBar &bar)
{
    QTextCharFormat f;
    f.setFontPointSize(bar.FontSize->value());
    bar.Editor->mergeCurrentCharFormat(f);
}

// Sets one property for the tag and merges it. Switching off writes the normal value explicitly,
// since a merge leaves properties alone that the new format does not contain.
void TfmBuildInstaller::FontStyle(TRichEditBar &bar, int tag)
{
    QTextCharFormat f;
    switch (tag) {
    case 0:
        f.setFontWeight(bar.Bold->isChecked() ? QFont::Bold : QFont::Normal);
        break;
    case 1:
        f.setFontItalic(bar.Italic->isChecked());
        break;
    case 2:
        f.setFontUnderline(bar.Underline->isChecked());
        break;
    default:
        return;
    }
    bar.Editor->mergeCurrentCharFormat(f);
}

void TfmBuildInstaller::FontAlign(TRichEditBar &bar, int tag)
{
    // AlignAbsolute makes left and right mean the sides of the page, also in text that runs from
    // right to left, where Qt would swap them.
    static const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                               Qt::AlignRight | Qt::AlignAbsolute};
    if (tag < 0 || tag > 2)
        return;
    bar.Editor->setAlignment(alignments[tag]);
}

// The button has already flipped, so it tells the wanted state and the list at the cursor tells
// the present one. When the two agree nothing is changed.
void TfmBuildInstaller::BulletsClick(TRichEditBar &bar)
{
    QTextCursor cursor = bar.Editor->textCursor();
    QTextList *list = cursor.currentList();
    if (bar.Bullets->isChecked()) {
        if (list)
            return;
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        lf.setIndent(1);
        cursor.createList(lf);
    } else if (list) {
        const QTextBlock block = cursor.block();
        list->remove(block);
        // Read after the removal: a format fetched earlier would still name the list and put the
        // paragraph back into it.
        QTextBlockFormat bf = cursor.blockFormat();
        // Taking a paragraph out of a list adds the list's indent to its own; resetting it moves
        // the text back to the margin.
        bf.setIndent(0);
        cursor.setBlockFormat(bf);
    }
}

// Shows the format at the cursor in the toolbar. It must not change the text, so the widgets that
// would report a new value are blocked and the buttons use setChecked, which sends no clicked
// signal.
void TfmBuildInstaller::SelectionChange(TRichEditBar &bar)
{
    const QTextCharFormat f = bar.Editor->currentCharFormat();
    const QFont def = bar.Editor->document()->defaultFont();
    const QTextCursor cursor = bar.Editor->textCursor();
    // Without the block setValue would call FontSizeChange, and simply moving the cursor would
    // write a size into the text.
    const QSignalBlocker b1(bar.FontName), b2(bar.FontSize);
    // A format without a weight of its own takes the default font's. Weights above Medium count as
    // bold, so DemiBold does too.
    bar.Bold->setChecked(f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() > QFont::Medium : def.bold());
    bar.Italic->setChecked(f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic());
    bar.Underline->setChecked(f.fontUnderline());
    bar.Bullets->setChecked(cursor.currentList() != nullptr);
    // A size of 0 means that the format sets none. The spin box holds whole numbers, so 10.5 is
    // shown as 11 while the text keeps 10.5.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : def.pointSizeF();
    bar.FontSize->setValue(qRound(size));
    const QStringList families = f.fontFamilies().toStringList();
    bar.FontName->setEditText(families.isEmpty() || families.first().isEmpty() ? def.family() : families.first());
    const Qt::Alignment a = cursor.blockFormat().alignment();
    // Left is the fallback, so justified text is shown as left as well.
    QAbstractButton *down = bar.AlignLeft;
    if (a & Qt::AlignHCenter)
        down = bar.AlignCenter;
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        down = bar.AlignRight;
    // The exclusive group releases the other two buttons by itself.
    down->setChecked(true);
}

// Tells which editor the context menu works on by the page in front. The other pages have no
// editor and give null.
QTextEdit *TfmBuildInstaller::shownEditor() const
{
    if (PageControl1->currentWidget() == tsReadme)
        return edtReadme;
    if (PageControl1->currentWidget() == tsEULA)
        return EdtEULA;
    return nullptr;
}

// The menu is opened from an editor, so the page in front is that editor's page; the null check
// covers the pages without one. Copy and Paste work the same way.
void TfmBuildInstaller::Cut1Click()
{
    if (QTextEdit *e = shownEditor())
        e->cut();
}

void TfmBuildInstaller::Copy1Click()
{
    if (QTextEdit *e = shownEditor())
        e->copy();
}

void TfmBuildInstaller::Paste1Click()
{
    if (QTextEdit *e = shownEditor())
        e->paste();
}

void TfmBuildInstaller::Button1Click()
{
    // A failed build leaves "Test Run" as it was, so an earlier success keeps it enabled.
    if (BuildSetup(edtSetupFile->text()))
        Button2->setEnabled(true);
}

// Starts the setup at the output path without arguments. There is no check of the file beforehand;
// a failed start is reported with the reason that startProgram gives.
void TfmBuildInstaller::Button2Click()
{
    const QString setup = edtSetupFile->text();
    const kv::StartResult started = kv::startProgram(setup, {});
    if (!started.started)
        kv::ui().message(this, QStringLiteral("The setup \"%1\" could not be started: %2").arg(setup, started.error),
                         caption(), kv::MsgKind::Warning);
}

// ---------------------------------------------------------------- the build page's side

void TfmBuild::CustomizedBuild1Click()
{
    const QString saver = txtFileName->text();
    QString name = kv::extractFileName(saver);
    // Cuts at the first dot, so "My.Saver.scr" gives "My". A name without a dot gives an empty
    // text, which stands unless the project has a product name.
    const qsizetype dot = name.indexOf(u'.');
    name = dot >= 0 ? name.left(dot) : QString();
    if (Project && !Project->Setting.ProductName.isEmpty())
        name = Project->Setting.ProductName;

    TfmBuildInstaller dlg(this);
    dlg.edtSaverFile->setText(saver);
    dlg.edtSetupFile->setText(txtInstall->text());
    dlg.edtProgName->setText(name);
    dlg.EdtProgramGroup->setText(name);
    dlg.edtRunSaver->setText(QStringLiteral("Run ") + name);
    dlg.edtConfigure->setText(QStringLiteral("Configure ") + name);
    if (Project && !Project->Setting.Publisher.isEmpty())
        dlg.edtWebsite->setText(QStringLiteral("Visit ") + Project->Setting.Publisher + QStringLiteral("'s website"));
    if (Project && !Project->Setting.Website.isEmpty())
        dlg.edtWebURL->setText(Project->Setting.Website);
    dlg.edtUninstall->setText(QStringLiteral("Uninstall ") + name);

    const QString settings = InstallerSettingsFile(ProjectFileName);
    // Must follow the defaults above, since LoadSettings uses the dialog's contents for values
    // that the file does not hold. Without a file the defaults stand.
    if (QFileInfo(settings).isFile())
        dlg.LoadSettings(settings);
    // Returns when the dialog is closed. The result is not looked at, because closing is not a
    // refusal and the settings are saved either way.
    dlg.exec();
    try {
        // The dialog is closed but still exists, so its widgets can be read. A failed save is
        // reported and loses the changes of this session, not the rest of the project.
        dlg.SaveSettings(settings);
    } catch (const kv::Error &e) {
        kv::ui().message(this,
                         QStringLiteral("The installer settings could not be saved to \"%1\".\n%2").arg(settings, e.message()),
                         caption(), kv::MsgKind::Warning);
    }
}
