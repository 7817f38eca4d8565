/*
 * Keeps the table that turns a class name into a Qt meta-object, and makes instances from it.
 * Lookups go through a hash on the lower-cased name, while a list beside it remembers the order of
 * registration; the two must change together. ScopedClassRegistry saves just the list, clears
 * both, and rebuilds the hash from the list when it goes.
 */
#include "platform/vcl/ClassRegistry.h"

#include "platform/core/Error.h"
#include "platform/vcl/VclComponent.h"

#include <QHash>
#include <QList>
#include <QMetaObject>

namespace kv {

namespace {

struct Registry {
    QHash<QString, const QMetaObject *> byName; // ASCII-lower-cased name
    QList<const QMetaObject *> order;
};

// A function-local static exists from its first use, so classes can also be registered while other
// statics are being initialised.
Registry &registry()
{
    static Registry r;
    return r;
}

QString key(const QString &name)
{
    QString k = name;
    // 'A' (65) becomes 'a' (97). Letters outside ASCII are left alone and so must match exactly.
    for (QChar &c : k)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return k;
}

} // namespace

void RegisterClass(const QMetaObject *meta)
{
    if (!meta || !meta->inherits(&TControl::staticMetaObject))
        throw kv::Error(QStringLiteral("Only control classes can be registered"));
    const QString name = QString::fromLatin1(meta->className());
    Registry &r = registry();
    if (const QMetaObject *existing = r.byName.value(key(name))) {
        if (existing == meta)
            return;
        throw kv::Error(QStringLiteral("A class named %1 already exists").arg(name));
    }
    r.byName.insert(key(name), meta);
    r.order.append(meta);
}

const QMetaObject *FindClass(const QString &name)
{
    return registry().byName.value(key(name));
}

bool IsClassRegistered(const QString &name)
{
    return FindClass(name) != nullptr;
}

QStringList RegisteredClassNames()
{
    QStringList names;
    for (const QMetaObject *m : std::as_const(registry().order))
        names.append(QString::fromLatin1(m->className()));
    return names;
}

TControl *CreateRegisteredComponent(const QString &name)
{
    const QMetaObject *meta = FindClass(name);
    if (!meta)
        throw kv::Error(QStringLiteral("Class %1 not found").arg(name));
    // Null when the class has no suitable invokable constructor; the cast and the delete below
    // both accept that.
    QObject *o = meta->newInstance();
    auto *c = qobject_cast<TControl *>(o);
    if (!c) {
        delete o;
        throw kv::Error(QStringLiteral("Class %1 cannot be created").arg(name));
    }
    return c;
}

void UnregisterAllClasses()
{
    registry().byName.clear();
    registry().order.clear();
}

ScopedClassRegistry::ScopedClassRegistry() : m_saved(registry().order)
{
    UnregisterAllClasses();
}

ScopedClassRegistry::~ScopedClassRegistry()
{
    UnregisterAllClasses();
    Registry &r = registry();
    // The entries passed the checks of RegisterClass earlier, so they go back directly and no
    // kv::Error can arise in this destructor.
    for (const QMetaObject *meta : std::as_const(m_saved)) {
        r.byName.insert(key(QString::fromLatin1(meta->className())), meta);
        r.order.append(meta);
    }
}

} // namespace kv
