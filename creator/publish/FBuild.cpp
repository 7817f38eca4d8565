/*
 * Shows the build page, runs the screensaver build from it and reports the result. The page's
 * three fields are filled from the project and written back on request; a change of the
 * screensaver name also derives the setup file name. A build first passes a chain of checks, each
 * ending in a message, then works on a copy of the project while a progress window is up, and ends
 * in a modal result window. That window composes its success text when shown, so its result fields
 * must be set before it is run.
 */
#include "creator/publish/FBuild.h"

#include "creator/publish/uBuildCheck.h"
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"
#include "platform/core/UiSeam.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Shared by both frame windows, whose children have fixed positions: the progress label and bar
// start at 16 and are 307 wide, which leaves 16 on the right as well.
constexpr int kFrameWidth = 339;
const QColor kFrameColor(102, 123, 216);
const QColor kPanelColor(232, 232, 232);

QString caption()
{
    return kv::programTitle();
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A file dialog's answer with 'ext' added when the chosen name has none, as a
// dialog with a default extension does.
QString withDefaultExt(const QString &path, const QString &ext)
{
    // An empty path is a cancelled dialog and must stay empty, not turn into a bare extension.
    // "Sea" becomes "Sea.scr", while "Sea.exe" keeps the extension it has.
    if (path.isEmpty() || !kv::extractFileExt(path).isEmpty())
        return path;
    return path + ext;
}

QString startFolder(const QString &path)
{
    return kv::extractFilePath(path);
}

// Restores the cursor however the build ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy of this
    // object would restore twice.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// ---------------------------------------------------------------- frame windows

TBuildFrameWindow::TBuildFrameWindow(QWidget *parent, int height)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kFrameWidth, height);
}

void TBuildFrameWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kPanelColor);
    QPen pen(kFrameColor);
    pen.setWidth(3);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen 3 wide is centred on its line, half of it on either side. Moving the rectangle in by
    // 1.5 keeps the outer half inside the window.
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

TfmBuildProgress::TfmBuildProgress(QWidget *parent) : TBuildFrameWindow(parent, 98)
{
    lblInfo = new QLabel(this);
    lblInfo->setAlignment(Qt::AlignCenter);
    QFont bold = lblInfo->font();
    bold.setBold(true);
    lblInfo->setFont(bold);
    lblInfo->setGeometry(16, 20, 307, 20);

    Progress = new QProgressBar(this);
    Progress->setTextVisible(false);
    Progress->setGeometry(16, 56, 307, 18);
}

TfmBuildDone::TfmBuildDone(QWidget *parent) : TBuildFrameWindow(parent, 112)
{
    lblInfo = new QLabel(this);
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    lblInfo->setGeometry(17, 12, 305, 44);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    // Both buttons are 75 wide with 5 between them: 92 to 167 and 172 to 247. That leaves 92 on
    // the right too, so the pair is centred.
    btnOK->setGeometry(92, 70, 75, 25);
    btnOK->setDefault(true);
    btnWarnings = new QPushButton(QStringLiteral("Warnings"), this);
    btnWarnings->setGeometry(172, 70, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnWarnings, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuildDone.btnWarningsClick", [this] { btnWarningsClick(); }); });
}

// Counts the warnings from the lines of the warnings file when it exists, else from the list the
// build returned. A file that exists but cannot be opened counts as 0. After a failed build the
// text already set by the caller is left alone.
void TfmBuildDone::FormShow()
{
    const QString warningsFile = WarningsFilePath();
    const bool haveWarnings = QFileInfo(warningsFile).isFile();
    btnWarnings->setVisible(haveWarnings);
    qsizetype count = 0;
    if (haveWarnings) {
        QFile f(warningsFile);
        if (f.open(QIODevice::ReadOnly))
            count = kv::splitLines(kv::from8BitFile(f.readAll())).size();
    }
    // A missing file alone does not mean a write failure: with an empty list there was nothing to
    // report, and the count stays 0.
    const bool unwritten = !haveWarnings && !BuildWarnings.isEmpty();
    if (unwritten)
        count = BuildWarnings.size();
    if (!Failed)
        lblInfo->setText(QStringLiteral("File ") + FileName +
                         QStringLiteral(" succesfully created with %1 warnings.").arg(count) +
                         (unwritten ? QStringLiteral("\r\nWarnings.txt could not be written.") : QString()));
}

void TfmBuildDone::btnWarningsClick()
{
    kv::OpenFile(WarningsFilePath());
}

void TfmBuildDone::showEvent(QShowEvent *event)
{
    // Runs before the base handler, so the text and the visibility of the Warnings button are
    // settled when the window appears.
    kv::guarded("TfmBuildDone.FormShow", [this] { FormShow(); });
    TBuildFrameWindow::showEvent(event);
}

// ---------------------------------------------------------------- build page

TfmBuild::TfmBuild(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);
    root->setSpacing(8);

    lblTitle = new QLabel(QStringLiteral("Build Screensaver and Installer"), this);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    lblSubTitle = new QLabel(QStringLiteral("Here you can build your screensaver project and create an "
                                            "installation file of your screensaver."),
                             this);
    lblSubTitle->setWordWrap(true);
    root->addWidget(lblTitle);
    root->addWidget(lblSubTitle);
    root->addSpacing(12);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Fills in the members passed by reference, so txtIco, btnIco and the other fields and buttons
    // do not exist until their row has been made. The connections below depend on that.
    const auto row = [&](int r, const QString &text, QLineEdit *&edit, QPushButton *&browse) {
        auto *label = new QLabel(text, this);
        edit = new QLineEdit(this);
        browse = new QPushButton(QStringLiteral("..."), this);
        browse->setFixedWidth(32);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(browse, r, 2);
    };
    row(0, QStringLiteral("Screensaver icon:"), txtIco, btnIco);
    ImgIco = new QLabel(this);
    ImgIco->setFixedSize(32, 32);
    // Stays hidden until txtIcoChange has loaded a picture.
    ImgIco->setVisible(false);
    grid->addWidget(ImgIco, 0, 3);
    row(1, QStringLiteral("Screensaver file:"), txtFileName, btnFileName);
    row(2, QStringLiteral("Setup file:"), txtInstall, btnInstall);
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    root->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    JetButton1 = new QPushButton(QStringLiteral("Build Screensaver"), this);
    btnBuild1 = new QPushButton(QStringLiteral("Build Installer"), this);
    buttons->addWidget(JetButton1);
    buttons->addWidget(btnBuild1);
    buttons->addStretch(1);
    root->addLayout(buttons);
    root->addStretch(1);

    // textChanged also fires when code sets a new text, so a name picked in a dialog updates the
    // setup file just as typing does.
    connect(txtFileName, &QLineEdit::textChanged, this,
            [this] { kv::guarded("TfmBuild.txtFileNameChange", [this] { txtFileNameChange(); }); });
    connect(txtIco, &QLineEdit::textChanged, this,
            [this] { kv::guarded("TfmBuild.txtIcoChange", [this] { txtIcoChange(); }); });
    connect(btnIco, &QPushButton::clicked, this, [this] { kv::guarded("TfmBuild.btnIcoClick", [this] { btnIcoClick(); }); });
    connect(btnFileName, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuild.btnFileNameClick", [this] { btnFileNameClick(); }); });
    connect(btnInstall, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuild.btnInstallClick", [this] { btnInstallClick(); }); });
    connect(JetButton1, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuild.JetButton1Click", [this] { JetButton1Click(); }); });
    connect(btnBuild1, &QPushButton::clicked, this,
            [this] { kv::guarded("TfmBuild.btnBuild1Click", [this] { btnBuild1Click(); }); });
}

// Fills the fields in a fixed order: the screensaver name, the setup name derived from it, then
// the stored setup name over that. Setting the stored name earlier would lose it, because
// txtFileNameChange overwrites txtInstall.
void TfmBuild::LoadFromProject()
{
    if (!Project)
        return;
    const TKVCSetting &s = Project->Setting;
    {
        // setText signals only when the text differs. With the signal blocked and the handler
        // called by hand, the handler runs exactly once, even when the same name is loaded again.
        const QSignalBlocker block(txtFileName);
        txtFileName->setText(s.BuildFileName);
    }
    txtFileNameChange();
    // A project without a setup name keeps the derived one.
    if (!s.BuildInstall.isEmpty())
        txtInstall->setText(s.BuildInstall);
    QString icon = s.BuildIcon;
    // The default is put into the field like a chosen icon, so a later SaveToProject stores this
    // path in the project.
    if (icon.isEmpty())
        icon = CreatorDir() + QStringLiteral("images/Default.ico");
    {
        const QSignalBlocker block(txtIco);
        txtIco->setText(icon);
    }
    txtIcoChange();
}

// Takes the fields as they stand, including a derived setup name or the default icon. Without a
// project there is nowhere to write, and the call does nothing.
void TfmBuild::SaveToProject()
{
    if (!Project)
        return;
    Project->Setting.BuildFileName = txtFileName->text();
    Project->Setting.BuildInstall = txtInstall->text();
    Project->Setting.BuildIcon = txtIco->text();
}

void TfmBuild::FormShow()
{
    move(0, 0);
}

void TfmBuild::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

// Derives the setup file from the screensaver file: "/home/a/Sea.v2.scr" gives
// "/home/a/setup/Sea.v2.exe". Each change of the name replaces the setup field, also one filled in
// by hand.
void TfmBuild::txtFileNameChange()
{
    const QString path = txtFileName->text();
    QString name = kv::extractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cuts at the last dot, so "Sea.v2.scr" keeps "Sea.v2". A name that merely begins with a dot,
    // such as ".scr", is left whole rather than cut to nothing.
    if (dot > 0)
        name = name.left(dot);
    // No file name to work from, as with an empty field, so a setup name left from earlier is
    // removed as well.
    if (name.isEmpty()) {
        txtInstall->clear();
        return;
    }
    // The setup folder is written with the separator the path itself uses.
    const QString folder = kv::extractFilePath(path);
    // "C:\out\Sea.scr" gives "C:\out\setup\Sea.exe"; a path without a folder falls to "/".
    const QChar sep = folder.endsWith(u'\\') ? u'\\' : u'/';
    txtInstall->setText(folder + QStringLiteral("setup") + sep + name + QStringLiteral(".exe"));
}

void TfmBuild::txtIcoChange()
{
    QPixmap icon;
    // Runs on each keystroke, so half-typed paths are normal here: a missing file or one that is
    // not a readable picture just hides the preview, with no message.
    const bool shown = isFile(txtIco->text()) && icon.load(txtIco->text());
    if (shown)
        ImgIco->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ImgIco->clear();
    ImgIco->setVisible(shown);
}

void TfmBuild::btnIcoClick()
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), startFolder(txtIco->text()),
                                               QStringLiteral("Icons (*.ico)"));
    // A cancelled dialog leaves the field alone. A new path triggers txtIcoChange through the
    // field's signal, so the preview needs no call here.
    if (!path.isEmpty())
        txtIco->setText(path);
}

void TfmBuild::btnFileNameClick()
{
    const QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), startFolder(txtFileName->text()),
                                               QStringLiteral("Screensaver files (*.scr)"));
    // Setting the field also renames the setup file through txtFileNameChange.
    if (!path.isEmpty())
        txtFileName->setText(withDefaultExt(path, QStringLiteral(".scr")));
}

void TfmBuild::btnInstallClick()
{
    const QString path = kv::ui().saveFileName(this, QStringLiteral("Save As"), startFolder(txtInstall->text()),
                                               QStringLiteral("Executable File (*.exe)"));
    if (!path.isEmpty())
        txtInstall->setText(withDefaultExt(path, QStringLiteral(".exe")));
}

void TfmBuild::btnBuild1Click()
{
    // The installer step needs a screensaver already on disk, and a folder of that name does not
    // count.
    if (!isFile(txtFileName->text())) {
        kv::ui().message(this, QStringLiteral("Screensaver File not found.\r\nYou need to build the screensaver first!"),
                         caption(), kv::MsgKind::Information);
        return;
    }
    CustomizedBuild1Click();
}

// Checks the output name, the skin and then the build inputs, and returns at the first problem.
// After that it builds from a copy and shows the outcome. Output and icon are taken from the
// fields, the rest from the project.
void TfmBuild::JetButton1Click()
{
    if (!Project)
        return;
    const QString output = txtFileName->text();
    if (output.isEmpty()) {
        kv::ui().message(this, QStringLiteral("You have not specified the file name"), caption(),
                         kv::MsgKind::Information);
        return;
    }
    const QString uiFile = Project->UI.UIFile;
    if (uiFile.isEmpty()) {
        kv::ui().message(this,
                         QStringLiteral("You have not selected a GUI file.\r\nYou can select a GUI file in User "
                                        "Interface page!"),
                         caption(), kv::MsgKind::Question);
        return;
    }
    QString skin = uiFile;
    // A bare skin name is looked up in the GUI folder: "Blue.kui" becomes CreatorDir() +
    // "GUI/Blue.kui". A name with a folder is used as it is.
    if (kv::extractFilePath(skin).isEmpty())
        skin = CreatorDir() + QStringLiteral("GUI/") + uiFile;
    if (!isFile(skin)) {
        kv::ui().message(this,
                         QStringLiteral("GUI file '") + uiFile +
                             QStringLiteral("' not found.\r\nPlease configure it in User Interface page!"),
                         caption(), kv::MsgKind::Question);
        return;
    }

    // What the built screensaver would refuse stops the build here, before anything
    // is written or deleted: the earlier output stays.
    try {
        CheckBuildInputs(*Project, skin);
    } catch (const kv::Error &e) {
        kv::ui().message(this, CannotBuildMessage(output, e.message()), caption(), kv::MsgKind::Error);
        return;
    }

    const QString name = kv::extractFileName(output);
    // Both windows are children of the page as well as owned here. Deleting a child takes it off
    // its parent's list, so the page does not delete it again.
    const std::unique_ptr<TfmBuildProgress> progress(new TfmBuildProgress(this));
    const std::unique_ptr<TfmBuildDone> done(new TfmBuildDone(this));
    {
        // Held in an optional so that the wait cursor can be dropped before the result window
        // opens, while an exception on the way still restores it.
        std::optional<WaitCursor> cursor;
        cursor.emplace();
        // The two windows are top-level, so the place within the page must be turned into screen
        // coordinates.
        const QPoint at = mapToGlobal(QPoint(63, 134));
        progress->move(at);
        done->move(at);
        progress->lblInfo->setText(QStringLiteral("Building ") + name);
        progress->show();
        // The build runs in this call and keeps the event loop waiting, so the progress window
        // gets its chance to paint first.
        QApplication::processEvents();

        // With 20 pictures the maximum is 35. Steps 1 and 2 are set here; BuildSaver gets the bar
        // for the rest.
        progress->Progress->setMaximum(int(Project->FileList.Files.size()) + 15);
        progress->Progress->setValue(1);
        // The build works on a copy; the page's project stays as it is.
        TKVCProject copy;
        // TKVCProject cannot be copied directly, so its content goes through the three texts of
        // the project file.
        copy.LoadFromEntries(Project->SaveToEntries());
        progress->Progress->setValue(2);

        QString failure = QStringLiteral("Build ") + name + QStringLiteral(" failed.");
        bool failed = false;
        try {
            done->BuildWarnings = BuildSaver(progress->Progress, output, txtIco->text(), copy, skin);
        } catch (const kv::Error &e) {
            // The reason goes on a new line below "failed"; FormShow does not overwrite this text,
            // because Failed is set before the window is shown.
            failure += QStringLiteral("\r\n") + e.message();
            failed = true;
        } catch (const std::exception &e) {
            failure += QStringLiteral("\r\n") + QString::fromLocal8Bit(e.what());
            failed = true;
        }

        progress->close();
        done->Failed = failed;
        if (failed)
            done->lblInfo->setText(failure);
        else
            done->FileName = name;
        // Must come before exec(), which does not return until the window is closed; the wait
        // cursor would otherwise stay over its buttons.
        cursor.reset();
        done->exec();
    }
}
