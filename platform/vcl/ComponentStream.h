#pragma once
// Live controls to window text and back.
//
// Reading creates every object of the text from the class registered under its
// class name; the first object becomes the window, every nested object is owned by
// the window and put onto the object it is nested in. Property lines that the class
// does not publish are kept with the control and written back unchanged; event
// bindings ("OnClick = Button1Click") are kept and resolved by name on the window
// when the event fires.
//
// Writing gives the window and, nested in their containers, the registered controls
// that the window owns. A property is written when the text it was read from had it
// or when its value differs from that of a new control of its class.
#include "platform/vcl/FormText.h"

#include <QString>
#include <memory>

class TControl;

// Throws kv::Error (kv::form::FormTextError for a malformed text, a class that is not
// registered or a property value of the wrong kind). The caller owns the result.
std::unique_ptr<TControl> TextToComponent(const QString &text);
QString ComponentToText(TControl *component);

namespace kv {
std::unique_ptr<TControl> formObjectToComponent(const form::FormObject &object);
form::FormObject componentToFormObject(TControl *component);
} // namespace kv
