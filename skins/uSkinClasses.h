#pragma once
// The classes a skin window text may name, registered by the programs that build
// windows from skins: the designer's list (RegisterSkinClasses) and the runtime's
// list (the packaged screensaver's configuration window and the creator's previews).
//
// The stock controls are always at hand. The skin controls, the design surface and
// the runtime window come from their own units, which make themselves known with
// SetSkinClass; a listed class that nobody supplied is left out, so a text that
// names it fails with "Class ... not found".
#include "skins/uLiveWindow.h"

#include <QString>
#include <QStringList>
#include <memory>

struct QMetaObject;
class TControl;

// The designer's 19 classes, in order.
void RegisterSkinClasses();
// The runtime's 18 classes, in order.
void RegisterRuntimeSkinClasses();

namespace kv {
const QStringList &designerSkinClassNames();
const QStringList &runtimeSkinClassNames();
// Supplies the class for one of the listed names (TMyButton, TfmForm, ...).
void SetSkinClass(const QString &name, const QMetaObject *meta);
template <typename T> void SetSkinClass() { SetSkinClass(QString::fromLatin1(T::staticMetaObject.className()), &T::staticMetaObject); }
} // namespace kv

// A live window of the skin model that is a built control window.
class TControlWindow : public TLiveWindow {
public:
    explicit TControlWindow(std::unique_ptr<TControl> window);
    ~TControlWindow() override;
    QString Name() const override;
    QString ComponentText() const override;
    TControl *Control() const { return m_window.get(); }

private:
    std::unique_ptr<TControl> m_window;
};

// Window builders for TKVForms: register the designer's (or the runtime's) classes,
// then build the window from its text.
TWindowBuilder DesignerWindowBuilder();
TWindowBuilder RuntimeWindowBuilder();
