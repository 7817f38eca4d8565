/*
 * Builds a window of a skin from its form text, shows it modally or captures it as a thumbnail,
 * and runs the actions behind its controls. BuildSkinWindow fills in the placeholders, creates the
 * components and sets CurrentSkin and CurrentProject, which the window's handlers read from then
 * on. The first show event runs FormShow, which restores the picture index and wires the clicks to
 * RunControlAction. An action may build and run a further window, whose event loop then nests in
 * the first. The close event runs FormClose to store the choices and emits windowClosed, which
 * ends the loop in RunSkinWindow. Skin and project are borrowed, so both must outlive the window.
 */
#include "saver/FKVConfigWindow.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "engine/uGraphicUtil.h"
#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "platform/core/Desktop.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/FormText.h"
#include "saver/MyBevel.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"
#include "saver/uSaverServices.h"
#include "saver/uSkinControls.h"
#include "skins/uKVForms.h"
#include "skins/uSkinClasses.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QUrl>

TKVForms *CurrentSkin = nullptr;
TKVCProject *CurrentProject = nullptr;
// A QPointer clears itself when the panel is destroyed, and CaptureSkinWindow then takes its way
// without a panel.
QPointer<QWidget> ThumbnailHostPanel;
QString CurrentDataFolder;

namespace {

QString g_programPath;
QString g_firstArgument;
// A flag of its own tells whether the two strings above apply, since an empty first argument is a
// valid setting.
bool g_programSet = false;

const QString kWallpaperQuestion =
    QStringLiteral("You are about to set selected picture as a wallpaper.\r\nDo you want to proceed?");

QString caption()
{
    return kv::programTitle();
}

// The title is read at the moment of the call, so a product name set by BuildSkinWindow shows up
// in later messages.
void message(QWidget *parent, const QString &text, kv::MsgKind kind = kv::MsgKind::Warning)
{
    kv::ui().message(parent, text, caption(), kind);
}

// Blanks and control characters off both ends.
QString trimName(const QString &name)
{
    // The kept part is the half-open range from..to. For " Main\r\n" the first loop stops at 1 and
    // the second at 5, which leaves "Main". A name of blanks alone ends with from equal to to and
    // gives an empty string.
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name[from] <= u' ')
        ++from;
    while (to > from && name[to - 1] <= u' ')
        --to;
    return name.mid(from, to - from);
}

// Declared ahead because the two functions call each other: a collection value holds items, whose
// properties hold values again.
void replaceInValue(kv::form::FormValue &value, const TKVCProject &project);

void replaceInProperties(QList<kv::form::FormProperty> &properties, const TKVCProject &project)
{
    for (kv::form::FormProperty &p : properties)
        replaceInValue(p.value, project);
}

void replaceInValue(kv::form::FormValue &value, const TKVCProject &project)
{
    using Kind = kv::form::FormValue::Kind;
    // Strings are changed, lists and collections are searched for strings inside them, and the
    // other kinds stay as parsed.
    switch (value.kind) {
    case Kind::String:
        value.text = ReplacePlaceholders(value.text, project);
        break;
    case Kind::List:
        for (kv::form::FormValue &v : value.list)
            replaceInValue(v, project);
        break;
    case Kind::Collection:
        for (kv::form::FormValue::Item &item : value.items)
            replaceInProperties(item.properties, project);
        break;
    default:
        break;
    }
}

// Goes down through the children, so controls nested in panels or pages are reached too.
void replaceInObject(kv::form::FormObject &object, const TKVCProject &project)
{
    replaceInProperties(object.properties, project);
    for (kv::form::FormObject &child : object.children)
        replaceInObject(child, project);
}

// Covers both a missing project and an empty list, so code behind this test may dereference
// CurrentProject.
bool hasPictures()
{
    return CurrentProject && !CurrentProject->FileList.Files.isEmpty();
}

// Controls whose click runs their action.
bool runsActions(TControl *c)
{
    // qobject_cast also accepts derived classes, so a class listed here brings its descendants
    // with it.
    return qobject_cast<TLabel *>(c) || qobject_cast<TPanel *>(c) || qobject_cast<TImage *>(c)
           || qobject_cast<TBitBtn *>(c) || qobject_cast<TMyButton *>(c) || qobject_cast<TMyShape *>(c)
           || qobject_cast<TMyBevel *>(c);
}

void applyTagVisibility(TControl *c)
{
    // Only the lowest bit counts: Tag 1 or 3 shows the control, Tag 0 or 2 hides it.
    if (!qobject_cast<TTabSheet *>(c))
        c->setVisibleValue((c->getTag() & 1) != 0);
}

} // namespace

void SetSkinWindowProgram(const QString &programPath, const QString &firstArgument)
{
    // An empty path switches the override off as a whole: the first argument passed with it is
    // then ignored, and the real command line is read instead.
    g_programSet = !programPath.isEmpty();
    g_programPath = programPath;
    g_firstArgument = firstArgument;
}

QString SkinWindowProgramPath()
{
    return g_programSet ? g_programPath : QCoreApplication::applicationFilePath();
}

static QString skinWindowFirstArgument()
{
    // Index 0 is the program itself. value(1) gives an empty string when the program was started
    // without arguments.
    return g_programSet ? g_firstArgument : QCoreApplication::arguments().value(1);
}

bool TitleTakesProductName(const QString &programPath, const QString &firstArgument)
{
    return kv::extractFileExt(programPath).toUpper() == QStringLiteral(".SCR") || firstArgument == QStringLiteral("/C");
}

QString ReplacePlaceholders(const QString &text, const TKVCProject &project)
{
    QString s = text;
    // The replacements run one after another on the result so far. A product name that contains
    // "<Website>" therefore gets that part filled in as well, while a website text that contains
    // "<ScreensaverName>" keeps it.
    s.replace(QStringLiteral("<ScreensaverName>"), project.Setting.ProductName);
    s.replace(QStringLiteral("<CompanyName>"), project.Setting.Publisher);
    s.replace(QStringLiteral("<Website>"), project.Setting.Website);
    return s;
}

QString ReplaceWindowPlaceholders(const QString &windowText, const TKVCProject &project)
{
    kv::form::FormObject object = kv::form::parseFormText(windowText);
    replaceInObject(object, project);
    return kv::form::writeFormText(object);
}

QSize ThumbnailImageSize(int clientWidth, int clientHeight)
{
    // Raised to 1 so that neither division below can divide by zero.
    const int w = qMax(1, clientWidth);
    const int h = qMax(1, clientHeight);
    const double r = double(w) / double(h);
    // The literal is the double nearest to four thirds, so 800x600 compares equal and becomes
    // 213x160. A client area of 1920x1080 goes on to the second return and becomes 240x135.
    if (r <= 1.3333333333333333)
        return QSize(kv::roundHalfEven(r * 160.0), 160);
    return QSize(240, kv::roundHalfEven(double(h) / double(w) * 240.0));
}

TSkinWindowStyle SkinWindowStyle(const TfmKVFormParent &window, bool thumbnailMode)
{
    TSkinWindowStyle s;
    s.Flags = Qt::Window;
    // Without a frame the options for buttons and sizing have no effect, and FixedSize stays
    // false.
    if (window.NoFrame) {
        s.Flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint turns off the default title bar hints, so a button appears only if
        // its option adds it below.
        s.Flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (window.ShowButtons)
            s.Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (window.MaximizeButton)
            s.Flags |= Qt::WindowMaximizeButtonHint;
        if (window.MinimizeButton)
            s.Flags |= Qt::WindowMinimizeButtonHint;
        // BuildSkinWindow also reads FixedSize to pin the widget's size, since the hint added here
        // concerns Windows alone.
        s.FixedSize = !window.Sizeable;
        if (s.FixedSize)
            s.Flags |= Qt::MSWindowsFixedSizeDialogHint;
    }
    // A thumbnail has to show the window at its designed size, so maximizing is left out there.
    s.Maximized = window.MaximizeOnShow && !thumbnailMode;
    return s;
}

// ---------------------------------------------------------------------------
// TfmKVCOnfigWindow

TfmKVCOnfigWindow::TfmKVCOnfigWindow(QWidget *parent) : TfmKVFormParent(parent) {}

TfmKVCOnfigWindow::~TfmKVCOnfigWindow() = default;

void TfmKVCOnfigWindow::showEvent(QShowEvent *event)
{
    TfmKVFormParent::showEvent(event);
    // A window can receive several show events, for example when it is shown again after being
    // hidden. The flag is set before the call, so FormShow is not repeated even after it failed.
    if (m_shown)
        return;
    m_shown = true;
    kv::guarded("configuration window", [this] { FormShow(); });
}

void TfmKVCOnfigWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A second close event is accepted but neither stores the choices again nor emits another
    // signal. The signal comes last, so the stored state is complete when RunSkinWindow continues.
    if (m_closed)
        return;
    m_closed = true;
    kv::guarded("configuration window", [this] { FormClose(); });
    emit windowClosed();
}

void TfmKVCOnfigWindow::FormShow()
{
    const int count = CurrentProject ? int(CurrentProject->FileList.Files.size()) : 0;
    PictureIndex = SaverServices().ReadPictureIndex(count);
    const QList<TControl *> all = components();
    for (TControl *c : all) {
        if (auto *edit = qobject_cast<TEdit *>(c))
            edit->setReadOnly(false);
        // The handler is attached whether or not the skin has an action for the control;
        // RunControlAction looks that up on each click and returns quietly when there is none.
        if (runsActions(c))
            c->setEventHandler(QStringLiteral("OnClick"), [this](QObject *sender) { RunControlAction(sender); });
        if (auto *pages = qobject_cast<TPageControl *>(c)) {
            if (pages->activePage())
                pages->activePage()->update();
        }
        // The files go in first, because the unchecked marks and the selected index both refer to
        // entries of that list.
        if (auto *grid = qobject_cast<TKVThumbnail2 *>(c); grid && hasPictures()) {
            grid->SetFiles(&CurrentProject->FileList.Files);
            SaverServices().ReadUncheckedFiles(*grid);
            grid->OnSelectItem = [this](QObject *sender, int item) { ThumbnailSelectItem(sender, item); };
            grid->update();
            grid->SelectItem(PictureIndex);
        }
        applyTagVisibility(c);
    }
    // Comes after the loop so that the previews load the picture for the index settled above.
    RefreshControls();
}

void TfmKVCOnfigWindow::FormClose()
{
    SaverServices().WritePictureIndex(PictureIndex);
    for (TControl *c : components())
        if (auto *grid = qobject_cast<TKVThumbnail2 *>(c))
            SaverServices().WriteUncheckedFiles(*grid);
}

void TfmKVCOnfigWindow::showPicture(TKVPreview *preview)
{
    // value() gives an empty name for an index outside the list. Callers test hasPictures() first,
    // because CurrentProject is dereferenced here.
    const QString file = CurrentProject->FileList.Files.value(PictureIndex);
    kv::guarded("preview image", [&] { preview->ShowFile(file); });
}

void TfmKVCOnfigWindow::RefreshControls()
{
    for (TControl *c : components()) {
        if (auto *grid = qobject_cast<TKVThumbnail2 *>(c))
            grid->update();
        if (auto *preview = qobject_cast<TKVPreview *>(c); preview && hasPictures())
            showPicture(preview);
        applyTagVisibility(c);
    }
}

void TfmKVCOnfigWindow::SelectPicture(int index)
{
    const int count = CurrentProject ? int(CurrentProject->FileList.Files.size()) : 0;
    // The upper bound is applied before the lower one. With 5 pictures, 7 becomes 4 and -1 becomes
    // 0; with none, 3 becomes -1 and then 0. PictureIndex thus never ends up negative here, and
    // stepping past either end stays on that end instead of wrapping round.
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    PictureIndex = index;
    if (!hasPictures())
        return;
    for (TControl *c : components())
        if (auto *preview = qobject_cast<TKVPreview *>(c))
            showPicture(preview);
}

void TfmKVCOnfigWindow::ThumbnailSelectItem(QObject *, int index)
{
    SelectPicture(index);
}

void TfmKVCOnfigWindow::RunControlAction(QObject *sender)
{
    auto *control = qobject_cast<TControl *>(sender);
    if (!control || !CurrentSkin || !CurrentProject)
        return;
    // The window's object name has to match a form name in the skin, and the control's name then
    // selects the action within that form.
    const int at = CurrentSkin->IndexOfForm(objectName());
    if (at < 0)
        return;
    const TAction *action = CurrentSkin->GetForm(at).Actions.FindAction(control->getName());
    if (!action)
        return;
    // Placeholders in the parameter are filled in at the click, since ReplaceWindowPlaceholders
    // handled only the window's own text.
    const QString p1 = ReplacePlaceholders(action->Param1, *CurrentProject);
    const QStringList &files = CurrentProject->FileList.Files;
    switch (action->Kind) {
    case akOpenURL:
        openUrl(p1);
        break;
    case akShowWindow:
        showWindow(p1);
        break;
    case akNextPicture:
        SelectPicture(PictureIndex + 1);
        break;
    case akPreviousPicture:
        SelectPicture(PictureIndex - 1);
        break;
    case akPreviewSelected:
        if (!files.isEmpty())
            SaverServices().PreviewPictureFile(*CurrentProject, files.value(PictureIndex), CurrentDataFolder);
        break;
    case akOpenSetting:
        SaverServices().OpenSetting(this, *CurrentProject);
        break;
    // close() leads to closeEvent and so ends the loop in RunSkinWindow. The object lives on until
    // its builder releases it, so returning through this handler is valid.
    case akCloseWindow:
        close();
        break;
    case akSetWallpaper:
        setWallpaper();
        break;
    default:
        break;
    }
}

void TfmKVCOnfigWindow::openUrl(const QString &address)
{
    const QString text = address.trimmed();
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")
                           && scheme != QStringLiteral("mailto"))) {
        message(this, QStringLiteral("The address \"%1\" is not a web or mail address and is not opened.").arg(text));
        return;
    }
    if (!kv::OpenUrl(url))
        message(this, QStringLiteral("The address \"%1\" could not be opened.").arg(text));
}

void TfmKVCOnfigWindow::showWindow(const QString &name)
{
    std::unique_ptr<TfmKVCOnfigWindow> window;
    try {
        // Only the building is inside the try block. If it fails, CurrentSkin and CurrentProject
        // still serve this window, because BuildSkinWindow sets them after a successful build.
        window = BuildSkinWindow(*CurrentSkin, *CurrentProject, name);
    } catch (const kv::Error &e) {
        message(this, QStringLiteral("The window \"%1\" cannot be shown: %2").arg(trimName(name), e.message()));
        return;
    }
    // Returns when the inner window has closed; this click handler waits until then, and the
    // window is freed on leaving the method.
    RunSkinWindow(*window);
}

void TfmKVCOnfigWindow::setWallpaper()
{
    if (kv::ui().ask(this, kWallpaperQuestion, caption()) != kv::Answer::Yes)
        return;
    const QStringList &files = CurrentProject->FileList.Files;
    if (files.isEmpty())
        return;
    const QString file = files.value(PictureIndex);
    QImage bitmap;
    // A project file carries its picture inside, so it goes through TProject; other files are read
    // as images. A failure on either path leaves the bitmap null and is reported in one place
    // below.
    if (kv::extractFileExt(file).toUpper() == QStringLiteral(".KVP")) {
        TProject project;
        if (project.LoadFromFile(file))
            bitmap = project.Picture;
    } else {
        QImageReader reader(file);
        // The content decides the format, so a PNG file named ".jpg" still loads.
        reader.setDecideFormatFromContent(true);
        bitmap = reader.read();
    }
    if (bitmap.isNull()) {
        message(this, QStringLiteral("The picture \"%1\" cannot be loaded; the wallpaper stays as it is.")
                          .arg(kv::extractFileName(file)));
        return;
    }
    bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    // The bitmap is stored beside the program, with ".bmp" added after the extension: "Beach.scr"
    // gives "Beach.scr.bmp". When the long form of the path comes back empty, the path is used as
    // it was given.
    QString program = LongPathName(SkinWindowProgramPath());
    if (program.isEmpty())
        program = SkinWindowProgramPath();
    QString note;
    try {
        // A false result uses the note as its message, or a general sentence when the note is
        // empty. A thrown error is reported below with its own text.
        if (!SetWallpaper(bitmap, program + QStringLiteral(".bmp"), &note))
            message(this, note.isEmpty() ? QStringLiteral("The wallpaper could not be set.") : note,
                    kv::MsgKind::Information);
    } catch (const kv::Error &e) {
        message(this, QStringLiteral("The wallpaper could not be set: %1").arg(e.message()));
    }
}

// ---------------------------------------------------------------------------
// Building and showing

void RegisterConfigWindowClasses()
{
    SupplySkinControls();
    kv::SetSkinClass<TfmKVCOnfigWindow>();
    RegisterRuntimeSkinClasses();
}

namespace {

// The named window of the skin built from its text, nothing else done yet.
std::unique_ptr<TfmKVCOnfigWindow> buildConfigWindow(const TKVForms &skin, const TKVCProject &project,
                                                     const QString &name)
{
    const QString text = skin.FindForm(trimName(name)).PrepareFormText();
    // TextToComponent creates objects by the class names in the text, so the classes have to be
    // registered before it runs.
    RegisterConfigWindowClasses();
    std::unique_ptr<TControl> built = TextToComponent(ReplaceWindowPlaceholders(text, project));
    auto *window = qobject_cast<TfmKVCOnfigWindow *>(built.get());
    // On this exit the object still belongs to built, which deletes it.
    if (!window)
        throw kv::Error(QStringLiteral("The window \"%1\" is not a configuration window").arg(trimName(name)));
    // Ownership passes from the general pointer to the typed one; nothing between the two lines
    // can throw, so the window cannot leak.
    built.release();
    return std::unique_ptr<TfmKVCOnfigWindow>(window);
}

} // namespace

void CheckSkinWindow(const TKVForms &skin, const TKVCProject &project, const QString &name)
{
    buildConfigWindow(skin, project, name);
}

std::unique_ptr<TfmKVCOnfigWindow> BuildSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name,
                                                   bool thumbnailMode)
{
    // Done before the build, so a message about a failed build already carries the product name as
    // its title.
    if (TitleTakesProductName(SkinWindowProgramPath(), skinWindowFirstArgument()))
        kv::setProgramTitle(project.Setting.ProductName);

    std::unique_ptr<TfmKVCOnfigWindow> result = buildConfigWindow(skin, project, name);

    // Set only now, so that a failed build leaves the values of a window that is already open.
    CurrentSkin = &skin;
    CurrentProject = &project;

    const TSkinWindowStyle style = SkinWindowStyle(*result, thumbnailMode);
    result->setWindowFlags(style.Flags);
    if (style.FixedSize)
        result->setFixedSize(result->size());
    // On a 1920x1080 screen the centre is (959,539), and that of an 800x600 window is (399,299),
    // so the window moves to (560,240). Without a primary screen it stays where it was built.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        result->move(screen->geometry().center() - result->rect().center());

    SaverServices().ApplyWindowSettings(project);
    return result;
}

void RunSkinWindow(TfmKVCOnfigWindow &window)
{
    QEventLoop loop;
    QObject::connect(&window, &TfmKVCOnfigWindow::windowClosed, &loop, &QEventLoop::quit);
    window.setWindowModality(Qt::ApplicationModal);
    if (SkinWindowStyle(window, false).Maximized)
        window.showMaximized();
    else
        window.show();
    // The window may have closed while it was being shown. quit() does nothing to a loop that is
    // not running yet, so entering the loop then would wait for a signal that has already passed.
    if (!window.Closed())
        loop.exec();
    window.hide();
}

QSize CaptureSkinWindow(TfmKVCOnfigWindow &window, QImage &target)
{
    if (ThumbnailHostPanel) {
        // Setting a parent drops the window flags, which turns the window into a plain child of
        // the panel. Without a panel it is marked below as not to appear on the screen.
        window.setParent(ThumbnailHostPanel);
        window.move(0, 0);
    } else {
        window.setAttribute(Qt::WA_DontShowOnScreen);
    }
    // Has to precede the grab: the show event runs FormShow, which applies the Tag bits and loads
    // the preview pictures that the thumbnail should contain.
    window.show();
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize client = window.size();
    target = QImage(ThumbnailImageSize(client.width(), client.height()), QImage::Format_RGB32);
    target.fill(Qt::black);
    ResampleBitmap(shot, target);
    // Closing runs FormClose, so a capture also writes the picture index and the grids' unchecked
    // files.
    window.close();
    window.hide();
    return client;
}

QSize ShowSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name, bool thumbnailMode, QImage *target)
{
    std::unique_ptr<TfmKVCOnfigWindow> window = BuildSkinWindow(skin, project, name, thumbnailMode);
    if (!thumbnailMode) {
        RunSkinWindow(*window);
        return QSize();
    }
    // Takes the picture when the caller passes no image and wants just the client size.
    QImage scratch;
    return CaptureSkinWindow(*window, target ? *target : scratch);
}

void ShowConfigWindow(TKVForms &skin, TKVCProject &project, const QString &name)
{
    ShowSkinWindow(skin, project, name);
}
