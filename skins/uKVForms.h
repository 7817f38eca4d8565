#pragma once
// A skin: the named windows of a packaged screensaver's configuration window, each with
// its component text and the actions of its controls, and the skin file (.kui) that
// holds them.
//
// Skin file: 8-bit text lines, each written with CR LF (CR, LF or CR LF are read).
//   N                       number of windows
//   N times:
//     L                     lines of the window's component text
//     the L lines
//     A                     lines of the window's action text (see uAction.h)
//     the A lines
//     K                     lines of a reserved block; written as "1" and "Dummy",
//     the K lines           skipped unread
// The first window of a designer-made skin is "MainWindow".
//
// In the designer at most one window is open at a time: its live window (see
// uLiveWindow.h) is then the truth and its Text may be stale until it is stored.
#include "skins/uAction.h"
#include "skins/uLiveWindow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKVForms;

// One skin window.
class TKVForm {
public:
    TKVForm() = default;
    TKVForm(const TKVForm &) = delete;
    TKVForm &operator=(const TKVForm &) = delete;

    // The window name: the characters of the first text line after "object " up to the
    // first colon; empty when that line has no colon there.
    QString Name;
    // The component text, one line per entry.
    QStringList Text;
    // The live window built from Text while this window is open in the designer.
    std::unique_ptr<TLiveWindow> Window;
    // The actions of the window's controls.
    TActionList Actions;
    // The creator project whose pictures the designer shows in this window; copied from
    // the skin when the window is opened.
    QString ProjectFile;

    // Text := the lines of 'text' (split at CR, LF or CR LF); Name := taken from the
    // first line.
    void SetText(const QString &text);
    // Replaces the name in the first text line (the characters after "object " up to
    // the colon; the class name stays) and sets Name. The key of the window in its skin
    // is its Name, so the skin finds it under the new name. Throws kv::Error for a name
    // with a line break.
    void Rename(const QString &newName);
    // While a live window exists: Text := the lines of its component text.
    void StoreWindow();
    // Builds the live window from Text with 'build', keeps it in Window, calls
    // 'onBuilt' (if set) and returns it. On failure nothing is kept and the error
    // propagates.
    TLiveWindow *CreateWindow(const TWindowBuilder &build,
                              const std::function<void(TLiveWindow &, TKVForm &)> &onBuilt);
    // Keeps 'window', whose component text is Text, in Window as CreateWindow keeps
    // the one it builds: calls 'onBuilt' (if set) and returns it; when 'onBuilt'
    // fails nothing is kept and the error propagates.
    TLiveWindow *AdoptWindow(std::unique_ptr<TLiveWindow> window,
                             const std::function<void(TLiveWindow &, TKVForm &)> &onBuilt);
    // The window text as the runtime builds it: the first line names the class
    // "TfmKVConfigWindow"; the design surface's event bindings ("On" + a character that
    // is not a lower-case letter), the BorderIcons, BorderStyle and FormStyle lines (any
    // letter case) and the first Visible line are left out. Each line is followed by
    // CR LF. Throws kv::Error for a window without text.
    QString PrepareFormText() const;

    // The name that a first text line gives.
    static QString NameFromLine(const QString &firstLine);
};

// A whole skin.
class TKVForms {
public:
    TKVForms() = default;
    ~TKVForms();
    TKVForms(const TKVForms &) = delete;
    TKVForms &operator=(const TKVForms &) = delete;

    // The window open in the designer, or null.
    TKVForm *Current = nullptr;
    // The creator project the designer was started with.
    QString ProjectFile;

    // Builds live windows from text; needed by OpenWindow.
    TWindowBuilder BuildWindow;
    // Hooks of the designer. Unset hooks are skipped, except OnNewWindow, which
    // NewWindow needs.
    // A fresh live window of the design surface with that name.
    std::function<std::unique_ptr<TLiveWindow>(const QString &name)> OnNewWindow;
    // After a live window was built from the text of that skin window.
    std::function<void(TLiveWindow &, TKVForm &)> OnWindowBuilt;
    // With the open live window, before its state is written into its text.
    std::function<void(TLiveWindow &)> OnBeforeStore;
    // With the open live window, after a save collected the skin's lines.
    std::function<void(TLiveWindow &)> OnAfterSave;

    // Frees every window. An open window is dropped unstored and Current becomes null.
    void Clear();
    // Appends a window built from its component text and its action text. Throws
    // kv::Error, adding nothing, when the action text is damaged.
    TKVForm &AddForm(const QString &componentText, const QString &actionText);
    int GetCount() const { return static_cast<int>(Forms.size()); }
    // The window at a position, in file order; throws kv::Error outside the skin.
    TKVForm &GetForm(int index) const;
    // The first window of that name (letter case ignored); throws kv::Error when the
    // skin has none.
    TKVForm &FindForm(const QString &name) const;
    // The position of the first window of that name (letter case ignored), or -1.
    int IndexOfForm(const QString &name) const;

    // Reads a skin file, replacing the skin (Clear first). A missing file, a count that
    // is not a number, a negative count, or a count beyond the lines left throw
    // kv::Error; the windows read before the damaged one stay.
    void LoadFromFile(const QString &path);
    // Writes the skin file, replacing any file at 'path' only when all was written.
    // The open window's live state is stored first (between OnBeforeStore and
    // OnAfterSave) and it stays open.
    void SaveToFile(const QString &path);

    // The designer's window operations. Each first closes the open window.
    // Adds a window made by OnNewWindow as the last one, unopened.
    void NewWindow(const QString &name);
    // Adds a window made by OnNewWindow as the last one and opens it, as NewWindow
    // and OpenWindow in turn do, except that the live window that made the window's
    // text stays open (OnWindowBuilt runs with it) instead of being freed and built
    // again from that text. When OnWindowBuilt fails the window stays added and no
    // window is left open.
    TLiveWindow *OpenNewWindow(const QString &name);
    // Removes the window of that name; throws kv::Error when the skin has none.
    void DeleteWindow(const QString &name);
    // Opens the window of that name and returns its live window. Throws kv::Error when
    // the skin has no such window; when building fails no window is left open.
    TLiveWindow *OpenWindow(const QString &name);
    // Stores the open window's live state into its text, frees the live window and
    // leaves no window open.
    void CloseWindow();

private:
    // Closes the open window and makes a new live window through OnNewWindow.
    std::unique_ptr<TLiveWindow> makeNewWindow(const QString &name);
    // Makes 'form' the open window with the live window 'open' gives it; on failure
    // none is open.
    TLiveWindow *openForm(TKVForm &form, const std::function<TLiveWindow *()> &open);

    // The windows in file order; a window's key is its Name.
    std::vector<std::unique_ptr<TKVForm>> Forms;
};
