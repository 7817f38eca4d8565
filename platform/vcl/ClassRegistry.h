#pragma once
// The program's registry of the control classes that window texts may name.
// Names are found without regard to the case of ASCII letters; registering a class
// that is already registered has no effect.
#include <QString>
#include <QStringList>

struct QMetaObject;
class TControl;

namespace kv {

// The class must derive from TControl and have a Q_INVOKABLE constructor that can be
// called without arguments. Throws kv::Error when another class is registered under
// the same name.
void RegisterClass(const QMetaObject *meta);
template <typename T> void RegisterClass() { RegisterClass(&T::staticMetaObject); }

const QMetaObject *FindClass(const QString &name); // nullptr when not registered
bool IsClassRegistered(const QString &name);
QStringList RegisteredClassNames(); // in registration order

// A new instance of the registered class, without owner or parent. Throws kv::Error
// ("Class TFoo not found") for a name that is not registered.
TControl *CreateRegisteredComponent(const QString &name);

// Empties the registry (tests).
void UnregisterAllClasses();

} // namespace kv
