#pragma once
// GuiForge's main window: the skin designer's frame around an MDI work area holding
// the manager (windows list, settings, action) and the one skin window open for
// design, with the file commands, the palette and the grid switches.
//
// Command line (the arguments after the program name, by position):
//   1  the skin to open; empty or exactly "nil" starts a new skin
//   2  a creator project (.kvc): its pictures fill the picture controls, and it
//      feeds the previews
//   3  a window to open instead of "MainWindow" after the skin of 1 was opened
// The creator starts the designer and waits while a window of the class
// "TfmKVUIDesigner" answers on the window-class channel: the main window holds that
// class from its first show until it is destroyed.
//
// Every command runs guarded and reports its failure. The skin's file name changes
// only once the skin was written (or read) there; the caption follows it. The close,
// new-skin and open commands ask whether to save first; a save that is cancelled or
// fails keeps the designer and its skin as they are.
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "designer/uUIManager.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QFrame;
class QMdiArea;

class QToolBar;
class QToolButton;
class TKVForms;

class TfmForm;

namespace kv {
class WindowClassRegistration;
}

class TfmKVUIDesigner : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *ClassName = "TfmKVUIDesigner";
    static constexpr const char *Title = "Kelvara GUI Designer";

    // 'arguments' is the command line without the program name.
    explicit TfmKVUIDesigner(const QStringList &arguments, QWidget *parent = nullptr);
    ~TfmKVUIDesigner() override;

    std::unique_ptr<TKVForms> Forms;
    QString FileName;

    QMdiArea *WorkArea = nullptr;
    QFrame *LeftPanel = nullptr;
    QToolBar *ToolBarPanel = nullptr;
    QWidget *PalettePanel = nullptr;
    QToolButton *ArrowButton = nullptr;
    QButtonGroup *Palette = nullptr;
    QAction *actAlignToGrid = nullptr;
    QAction *actShowGrid = nullptr;

    TfmUIManager *Manager() const { return m_manager; }
    QMdiSubWindow *ManagerWindow() const { return m_managerWindow; }
    TfmForm *ActiveWindow() const;
    // The window-class registration, held from the first show on; null before.
    kv::WindowClassRegistration *ClassRegistration() const { return m_registration.get(); }
    // The command of a tool-bar or menu item, by its hint or caption (for tests).
    QAction *Command(const QString &text) const;

    // --- commands; each refreshes the caption at its end
    void NewProjectClick();
    void OpenClick();
    // Whether the skin was written.
    bool SaveClick();
    bool SaveAsClick();
    void ExitClick();
    void AlignToGridClick();
    void ShowGridClick();
    void HelpContentClick();
    void UpdateCaption();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void startUp();
    void freshSkin();
    void fitManager();
    // Asks 'question'; false when the command is to stop (Cancel, or Yes with a save
    // that did not write the skin).
    bool askToSave(const QString &question);

    QString m_skinArgument;
    QString m_projectArgument;
    QString m_windowArgument;
    QPointer<TfmUIManager> m_manager;
    QPointer<QMdiSubWindow> m_managerWindow;
    std::unique_ptr<kv::WindowClassRegistration> m_registration;
    bool m_started = false;
    QList<QAction *> m_commands;
};
