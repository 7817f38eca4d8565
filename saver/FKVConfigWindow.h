#pragma once
// The configuration window of a built screensaver: a window of the skin, built at
// run time from its text into a TfmKVCOnfigWindow, with the product's texts put into
// its placeholders and its controls wired to the actions of the skin. The creator
// previews skin windows through the same routines (thumbnail mode).
//
// Placeholders (exact letter case), replaced by the creator project's texts:
//   "<ScreensaverName>"  ProductName
//   "<CompanyName>"      Publisher
//   "<Website>"          Website
// In a window text they are replaced inside the string values of the parsed text, so
// quotes in a product text and strings wrapped over several lines need no care; the
// text is written back in the same format.
//
// A control is visible exactly when bit 0 of its Tag is set (tab sheets excepted).
// Clicks on labels, panels, images (preview images too), bit buttons, picture
// buttons, skin shapes and skin bevels run the control's action (skins/uAction.h);
// plain buttons, check boxes, memos and thumbnail grids run none.
//
// Building is split from showing: BuildSkinWindow gives a window that tests drive
// directly; RunSkinWindow shows it modally through a local event loop and returns
// when it has closed. Windows are freed by whoever built them, after their loop
// returned, never inside one of their handlers.
#include "platform/vcl/VclControls.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <memory>

class TKVCProject;
class TKVForms;
class TKVPreview;
class TKVThumbnail2;

// The skin and project of the last shown window (not owned), shared by the window
// handlers; nested windows set them to the same objects.
extern TKVForms *CurrentSkin;
extern TKVCProject *CurrentProject;
// A panel in which thumbnail mode places the window (the creator's); none by default.
extern QPointer<QWidget> ThumbnailHostPanel;
// Where the show started from a window finds bare music names and sounds: the run's
// data folder.
extern QString CurrentDataFolder;

// The running program's own path and first argument, for the title rule and the
// wallpaper file name; an empty path restores the running program's.
void SetSkinWindowProgram(const QString &programPath, const QString &firstArgument);
QString SkinWindowProgramPath();

// The application title becomes the product name when the program runs as ".scr"
// (any letter case) or its first argument is exactly "/C".
bool TitleTakesProductName(const QString &programPath, const QString &firstArgument);

// The three placeholders replaced in 'text', in the order above.
QString ReplacePlaceholders(const QString &text, const TKVCProject &project);
// The same inside every string value of a window's component text. Throws kv::Error
// for a text that is not well formed.
QString ReplaceWindowPlaceholders(const QString &windowText, const TKVCProject &project);

// The image a thumbnail capture of a client area of width x height becomes: 160 high
// when it is at most four thirds as wide as high, else 240 wide; the other side
// rounded, halves to even.
QSize ThumbnailImageSize(int clientWidth, int clientHeight);

// The window flags of a skin window from its options.
struct TSkinWindowStyle {
    Qt::WindowFlags Flags;
    bool FixedSize = false; // a single fixed border: the size cannot be changed
    bool Maximized = false;
};
TSkinWindowStyle SkinWindowStyle(const TfmKVFormParent &window, bool thumbnailMode);

class TfmKVCOnfigWindow : public TfmKVFormParent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfmKVCOnfigWindow(QWidget *parent = nullptr);
    ~TfmKVCOnfigWindow() override;

    // The selected picture: a position in the project's picture list.
    int PictureIndex = 0;

    // Runs when the window is shown: reads the selected picture, makes edits
    // writable, wires clicks, gives grids the picture list, applies the Tag bits.
    void FormShow();
    // Runs when the window closes: writes the selected picture and the grids'
    // unchecked pictures.
    void FormClose();
    void RefreshControls();
    // Clamped to the picture list; every preview image shows the picture.
    void SelectPicture(int index);
    void ThumbnailSelectItem(QObject *sender, int index);
    // The click handler of wired controls: the action of the sender's name.
    void RunControlAction(QObject *sender);

    bool Shown() const { return m_shown; }
    bool Closed() const { return m_closed; }

signals:
    void windowClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void openUrl(const QString &address);
    void showWindow(const QString &name);
    void setWallpaper();
    void showPicture(TKVPreview *preview);
    bool m_shown = false;
    bool m_closed = false;
};

// Builds the named window of the skin (the name trimmed of blanks and control
// characters) for the project: title rule, placeholders, runtime classes, window
// flags, centred, the stored display settings put into the project; sets
// CurrentSkin and CurrentProject. Throws kv::Error for a window the skin lacks or a
// text that does not build.
std::unique_ptr<TfmKVCOnfigWindow> BuildSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name,
                                                   bool thumbnailMode = false);
// Throws kv::Error, with the reason, where BuildSkinWindow would: a window the skin
// lacks, a text that does not build (an unknown class, a bad value) or a window that
// is no configuration window. Builds the window unseen and drops it, with none of
// BuildSkinWindow's other effects.
void CheckSkinWindow(const TKVForms &skin, const TKVCProject &project, const QString &name);
// Shows the window modally and returns once it has closed.
void RunSkinWindow(TfmKVCOnfigWindow &window);
// Shows the window off screen (or in ThumbnailHostPanel), captures its client area
// resampled into 'target' (ThumbnailImageSize), closes it and returns the client size.
QSize CaptureSkinWindow(TfmKVCOnfigWindow &window, QImage &target);

// Builds and shows the window: modally, or in thumbnail mode captured into 'target'
// (returning the client size; an empty size in normal mode).
QSize ShowSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name, bool thumbnailMode = false,
                     QImage *target = nullptr);
void ShowConfigWindow(TKVForms &skin, TKVCProject &project, const QString &name);

// The runtime's classes, this window's included (SupplySkinControls and the window);
// then registered. Called by BuildSkinWindow; may be called again.
void RegisterConfigWindowClasses();
