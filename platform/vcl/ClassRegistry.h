#pragma once
// The program's registry of the control classes that window texts may name.
// Names are found without regard to the case of ASCII letters; registering a class
// that is already registered has no effect.
#include <QList>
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

// Gives a stretch of code a registry of its own: empty when the scope starts, and
// on leaving it (also by an exception) the registry holds again exactly what it held
// before, in the same order. A program that builds windows for two purposes, such as
// the designer that also shows a window as the screensaver shows it, keeps the two
// sets of classes apart this way. Scopes nest.
class ScopedClassRegistry {
public:
    ScopedClassRegistry();
    ~ScopedClassRegistry();
    ScopedClassRegistry(const ScopedClassRegistry &) = delete;
    ScopedClassRegistry &operator=(const ScopedClassRegistry &) = delete;

private:
    QList<const QMetaObject *> m_saved;
};

} // namespace kv
