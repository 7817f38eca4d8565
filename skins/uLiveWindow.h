#pragma once
// What the skin model needs of a live window: a window built from a skin window's
// component text (the form-file text of a streamed component: "object Name: TClass",
// property lines, nested object ... end blocks, a closing "end").
//
// The skin model never creates or inspects widgets itself. A program that opens skin
// windows plugs its component streaming in through two pieces:
//   - TLiveWindow, one built window: its component name and its current state as
//     component text (the window with every control it owns);
//   - TWindowBuilder (TKVForms::BuildWindow), which registers the program's classes
//     and builds a live window from component text.
// The designer's own behaviour comes in through the four hooks of TKVForms.
//
// A widget-based program wraps its top-level widget, for example:
//   class TWidgetWindow : public TLiveWindow {
//       std::unique_ptr<QWidget> m_widget;
//       QString Name() const override { return m_widget->objectName(); }
//       QString ComponentText() const override { return ComponentToText(m_widget.get()); }
//   };
// and sets TKVForms::BuildWindow to register its classes, call TextToComponent and wrap
// the result.
#include <QString>
#include <functional>
#include <memory>

class TLiveWindow {
public:
    virtual ~TLiveWindow() = default;
    // The window's component name.
    virtual QString Name() const = 0;
    // The window's current state as component text, lines separated by CR LF (a final
    // line end is allowed). Throws kv::Error when the window cannot be written.
    virtual QString ComponentText() const = 0;
};

// Registers the classes that a window text may name (repeating a registration is
// harmless) and builds a new live window from component text. Throws kv::Error when the
// text is not well-formed or names a class that is not registered. The caller owns the
// result.
using TWindowBuilder = std::function<std::unique_ptr<TLiveWindow>(const QString &componentText)>;
