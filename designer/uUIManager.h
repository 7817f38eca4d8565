#pragma once
// The designer's manager: the list of the skin's windows (add, rename, delete,
// preview), the settings of the selected control in the property grid, and the
// action bound to the selected control.
//
// It opens the window chosen in the list as the design surface (only one window of
// the skin is open at a time) and wires that window to itself: a selection shows the
// control's settings and action, a finished placement pushes the palette's arrow
// button down again, a changed setting moves the selection frame with the control.
//
// Window names are identifiers (letters, digits and underscores, not starting with a
// digit): the name is the word after "object " in the window's first text line, so a
// blank, a colon, a quote or a line break there would break the window. "MainWindow",
// the window the configuration window starts with, is found by the runtime in any
// letter case; it can be neither renamed nor deleted, and no other window takes its
// name in any letter case.
#include "designer/uDesignSurface.h"

#include <QMdiArea>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QToolButton;
class PropertyGrid;
class TKVCProject;
class TMyPropertyGrid;
struct TAction;

// Shows a window of a skin modally as the packaged screensaver's configuration window
// shows it. The designer's preview goes through it. By default it is the
// screensaver's own ShowSkinWindow, run with the screensaver's classes only: the
// class registry is emptied for the preview and the designer's registrations come
// back afterwards, so the preview builds what the screensaver builds (and fails on
// what it fails on) and the design surface keeps its own classes. Tests put another
// in; null restores the default.
using TSkinWindowShow = std::function<void(TKVForms &skin, TKVCProject &project, const QString &name)>;
void SetSkinWindowShow(TSkinWindowShow show);
// The default above.
void ShowRuntimeSkinWindow(TKVForms &skin, TKVCProject &project, const QString &name);

// The button-face colour the header bands, the tool bar and the palette are painted
// in: each channel 5 darker, stopping at 0.
QColor DarkenedFace(const QColor &face);

// The picture drawn before each window name in the list (24 x 24).
QPixmap WindowListPicture();

class TfmUIManager : public QWidget {
    Q_OBJECT
public:
    explicit TfmUIManager(QWidget *parent = nullptr);
    ~TfmUIManager() override;

    // The action kinds the action list offers after its empty entry, in its order.
    static const QList<int> &ListedActionKinds();
    // Whether a window name may be used: an identifier (see the top of this file).
    static bool IsValidWindowName(const QString &name);
    // The name proposed for a new window: "SubWindow" and the smallest number from 1
    // to 100 that no window has (letter case ignored), else "SubWindow100".
    static QString ProposedWindowName(const TKVForms &forms);

    QPointer<TControl> SelectedControl;
    TAction *CurrentAction = nullptr;
    TActionList *Actions = nullptr;
    TKVForms *Forms = nullptr;
    QPointer<TfmForm> ActiveWindow;
    std::unique_ptr<TMyPropertyGrid> PropertyGrid;
    QPointer<QAbstractButton> ArrowButton;
    QString ProjectFile;
    // Where opened windows are shown (the designer's work area); may stay null.
    QPointer<QMdiArea> Area;

    // --- controls
    QLabel *lblWindowsList = nullptr;
    QListWidget *lstWindow = nullptr;
    QToolButton *SpeedButton1 = nullptr; // add
    QToolButton *SpeedButton4 = nullptr; // rename
    QToolButton *SpeedButton2 = nullptr; // delete
    QToolButton *SpeedButton3 = nullptr; // preview
    QLabel *lblSettings = nullptr;
    ::PropertyGrid *sgProperty = nullptr;
    QLabel *lblAction = nullptr;
    QComboBox *cbActionList = nullptr;
    QLabel *lblParam1 = nullptr;
    QComboBox *EditActParam1 = nullptr;
    QLabel *lblParam2 = nullptr;
    QLineEdit *EditActParam2 = nullptr;

    // Takes the skin (not owned); the design hooks show its windows in Area.
    void SetForms(TKVForms *forms);
    // Adds a window: "MainWindow" for an empty skin, else asks for the name.
    void NewForm();
    // Opens a skin file: it is read into a fresh skin first, and only a skin that reads
    // whole and holds "MainWindow" replaces the current one. Returns false (after a
    // message) when it was refused; the current skin then stays as it was.
    bool OpenSkin(const QString &path);
    void lstWindowClick();
    void lstWindowDrawItem(QPainter &painter, const QRect &rect, int index, bool selected);
    void SpeedButton4Click();
    void DelForm();
    void SpeedButton3Click();
    void PreviewSelectedWindow();
    void PreviewMainWindow();
    void AttachWindow(TfmForm *window);
    void ControlSelected(TControl *control);
    void ToolDone();
    void PropertyChanged(TControl *control);
    void SelectControl();
    void ShowControlAction();
    void UpdateParamEditors();
    void ShowActionParams();
    void cbActionListChange();
    void UpdateActionParam();
    void RefreshWindowList();

    // Opens a window of the skin for design as ActiveWindow and wires it.
    void OpenForDesign(const QString &name);
    // Writes the skin to 'path' (the store hooks run); the selection frame comes back
    // afterwards. Throws kv::Error.
    void SaveSkin(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Opens a window for design through 'open' (which returns the skin's open live
    // window) as ActiveWindow and wires it.
    void designOpened(const QString &name, const std::function<TLiveWindow *()> &open);
    void preview(const QString &name);
    std::optional<QString> askNewName(const QString &caption, const QString &prompt, QString value,
                                      const QString &current);
    bool m_showing = false; // the parameter boxes are being filled, not edited
};
