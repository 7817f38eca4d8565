/*
 * Turns a parsed tree of objects into live controls through Qt's property system, and live
 * controls back into such a tree. Reading checks the class names, builds the controls from the
 * outside in, and then ends their loading state. Writing flattens a control's properties, compares
 * them with those of a fresh instance, puts the kept lines back in and goes on to the children.
 * The two directions meet in the control itself: applyProperty leaves there the names it has set
 * and the lines it has kept, and toForm reads both.
 */
#include "platform/vcl/ComponentStream.h"

#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/VclComponent.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>

using kv::form::FormObject;
using kv::form::FormProperty;
using kv::form::FormTextError;
using kv::form::FormValue;

namespace {

// "OnClick" passes, but "On" and "Online" do not, because a third letter in upper case is
// required. The test minds case, so "onclick" is handled as a property name.
bool isEventName(const QString &name)
{
    return name.size() > 2 && name.startsWith(QLatin1String("On")) && name.at(2).isUpper()
           && !name.contains(u'.');
}

// Names in a text match in any case, but indexOfProperty() compares exactly, so the declared
// spelling is fetched first: "font" gives "Font". An empty result means that there is no such
// property.
QString canonicalName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

bool isSubObject(const QMetaProperty &prop)
{
    return prop.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// QMetaEnum's own lookup minds case, hence the search. The ok flag tells a missing key apart from
// a key whose value is 0.
int enumValue(const QMetaEnum &e, const QString &key, bool *ok)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return e.value(i);
        }
    *ok = false;
    return 0;
}

// Takes signed and unsigned 32-bit numbers alike and keeps the bit pattern: 4294967295 becomes -1,
// while 4294967296 is refused.
bool toInt32(const FormValue &v, qint32 *out)
{
    if (v.kind != FormValue::Kind::Integer || v.integer < qint64(INT32_MIN) || v.integer > qint64(UINT32_MAX))
        return false;
    *out = qint32(quint32(quint64(v.integer)));
    return true;
}

// The text value as the property's type; false when it does not fit.
bool toVariant(const QMetaProperty &prop, const FormValue &v, QVariant *out)
{
    const QMetaType type = prop.metaType();
    // A plain enum takes a key or a number. The number needs no matching key, since fromVariant
    // writes an enum value without a key as a number.
    if (prop.isFlagType() || prop.isEnumType()) {
        // The QVariant made below copies as many bytes as the type has, so an enum of another size
        // than value must not get that far.
        if (type.sizeOf() != sizeof(qint32))
            return false;
        const QMetaEnum e = prop.enumerator();
        qint32 value = 0;
        if (prop.isFlagType()) {
            if (v.kind != FormValue::Kind::Set)
                return false;
            // The elements are or-ed together: values 1 and 4 give 5, and an empty set gives 0.
            // One unknown element refuses the whole set.
            for (const QString &element : v.set) {
                bool ok = false;
                value |= enumValue(e, element, &ok);
                if (!ok)
                    return false;
            }
        } else if (v.kind == FormValue::Kind::Ident) {
            bool ok = false;
            value = enumValue(e, v.text, &ok);
            if (!ok)
                return false;
        } else if (!toInt32(v, &value)) {
            return false;
        }
        *out = QVariant(type, &value);
        return true;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        if (!v.isBool())
            return false;
        *out = v.toBool();
        return true;
    case QMetaType::Int: {
        qint32 value = 0;
        if (!toInt32(v, &value))
            return false;
        *out = int(value);
        return true;
    }
    // A whole number is taken for a real property too, so 2 reads as 2.0.
    case QMetaType::Double:
        if (v.kind == FormValue::Kind::Float)
            *out = v.real;
        else if (v.kind == FormValue::Kind::Integer)
            *out = double(v.integer);
        else
            return false;
        return true;
    case QMetaType::QString:
        if (v.kind != FormValue::Kind::String)
            return false;
        *out = v.text;
        return true;
    case QMetaType::QByteArray:
        if (v.kind != FormValue::Kind::Binary)
            return false;
        *out = v.binary;
        return true;
    case QMetaType::QStringList: {
        if (v.kind != FormValue::Kind::List)
            return false;
        QStringList list;
        for (const FormValue &item : v.list) {
            if (item.kind != FormValue::Kind::String)
                return false;
            list.append(item.text);
        }
        *out = list;
        return true;
    }
    default:
        break;
    }
    // The type has no constant id that could be a case above. Only the name is stored and nothing
    // is looked up here, so the text may name a control that has not been created yet.
    if (type == QMetaType::fromType<ComponentRef>()) {
        if (v.kind != FormValue::Kind::Ident)
            return false;
        *out = QVariant::fromValue(ComponentRef{v.text});
        return true;
    }
    return false;
}

// The property's value as text value; false when nothing is to be written for it.
bool fromVariant(const QMetaProperty &prop, const QVariant &var, FormValue *out)
{
    const QMetaType type = prop.metaType();
    if (prop.isFlagType() || prop.isEnumType()) {
        if (type.sizeOf() != sizeof(qint32) || !var.isValid())
            return false;
        const qint32 value = *static_cast<const qint32 *>(var.constData());
        const QMetaEnum e = prop.enumerator();
        if (prop.isFlagType()) {
            QStringList elements;
            // A value of 5 with keys of 1, 2 and 4 gives the first and the third. A key of value 0
            // shares no bit with anything, so 0 becomes an empty set.
            for (int i = 0; i < e.keyCount(); ++i)
                if (value & e.value(i))
                    elements.append(QString::fromLatin1(e.key(i)));
            *out = FormValue::makeSet(elements);
        } else if (const char *key = e.valueToKey(value)) {
            *out = FormValue::makeIdent(QString::fromLatin1(key));
        } else {
            *out = FormValue::makeInteger(value);
        }
        return true;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        *out = FormValue::makeIdent(var.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        return true;
    case QMetaType::Int:
        *out = FormValue::makeInteger(var.toInt());
        return true;
    case QMetaType::Double:
        *out = FormValue::makeFloat(var.toDouble());
        return true;
    case QMetaType::QString:
        *out = FormValue::makeString(var.toString());
        return true;
    case QMetaType::QByteArray:
        // Empty bytes, like an empty list or reference below, give no line, whereas an empty
        // string is written as a value.
        if (var.toByteArray().isEmpty())
            return false;
        *out = FormValue::makeBinary(var.toByteArray());
        return true;
    case QMetaType::QStringList: {
        const QStringList list = var.toStringList();
        if (list.isEmpty())
            return false;
        QList<FormValue> values;
        for (const QString &s : list)
            values.append(FormValue::makeString(s));
        *out = FormValue::makeList(values);
        return true;
    }
    default:
        break;
    }
    if (type == QMetaType::fromType<ComponentRef>()) {
        const ComponentRef ref = var.value<ComponentRef>();
        if (ref.name.isEmpty())
            return false;
        *out = FormValue::makeIdent(ref.name);
        return true;
    }
    return false;
}

// The streamed properties of an object, sub-objects expanded ("Font.Name"), in order.
void flatten(const QObject *object, const QString &prefix, QList<FormProperty> *out)
{
    const QMetaObject *meta = object->metaObject();
    for (const QString &name : kv::streamedPropertyNames(meta)) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty prop = meta->property(index);
        const QVariant value = prop.read(object);
        if (isSubObject(prop)) {
            // A null sub-object adds nothing. Otherwise its properties come in at this place,
            // under the longer prefix.
            if (const QObject *sub = value.value<QObject *>())
                flatten(sub, prefix + name + u'.', out);
            continue;
        }
        FormValue v;
        if (fromVariant(prop, value, &v))
            out->append({prefix + name, v});
    }
}

// The properties of a newly made instance, by flattened name, computed once per class. When no
// instance can be made, the empty result is cached as well, and toForm then finds no default to
// leave a property out by. A later call that inserts another class may move the entries, so the
// reference must not be held across one; toForm is done with it before it turns to the children.
const QHash<QString, FormValue> &classDefaults(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, QHash<QString, FormValue>> cache;
    auto it = cache.find(meta);
    if (it != cache.end())
        return it.value();
    QHash<QString, FormValue> defaults;
    if (QObject *fresh = meta->newInstance()) {
        QList<FormProperty> props;
        flatten(fresh, QString(), &props);
        for (const FormProperty &p : props)
            defaults.insert(p.name, p.value);
        delete fresh;
    }
    return cache.insert(meta, defaults).value();
}

QString describe(const FormObject &fo)
{
    return fo.name.isEmpty() ? fo.className : fo.name;
}

// Follows the dotted path part by part, moving target into the sub-object for each part but the
// last. A line whose path cannot be followed is kept on the control, whereas a value that does not
// fit a known property is an error.
void applyProperty(TControl *control, const FormObject &fo, const FormProperty &p)
{
    if (isEventName(p.name)) {
        if (p.value.kind != FormValue::Kind::Ident)
            throw FormTextError(fo.line, QStringLiteral("invalid event binding %1 of %2").arg(p.name, describe(fo)));
        control->keepLine(p);
        return;
    }
    const QStringList parts = p.name.split(u'.');
    QObject *target = control;
    QString flat;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QMetaObject *meta = target->metaObject();
        const QString name = canonicalName(kv::streamedPropertyNames(meta), parts[i]);
        const int index = name.isEmpty() ? -1 : meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0) {
            control->keepLine(p); // not a property of this class: kept as it is
            return;
        }
        const QMetaProperty prop = meta->property(index);
        // Collects the declared spelling, so "font.name" is noted as "Font.Name". That is the form
        // flatten() produces, and toForm compares the two exactly.
        flat += name;
        if (i + 1 < parts.size()) {
            QObject *sub = isSubObject(prop) ? prop.read(target).value<QObject *>() : nullptr;
            if (!sub) {
                control->keepLine(p);
                return;
            }
            target = sub;
            flat += u'.';
            continue;
        }
        // The path ends at a sub-object, which takes no value as a whole.
        if (isSubObject(prop)) {
            control->keepLine(p);
            return;
        }
        QVariant value;
        if (!toVariant(prop, p.value, &value) || !prop.write(target, value))
            throw FormTextError(fo.line, QStringLiteral("invalid value for property %1 of %2 (%3)")
                                             .arg(p.name, describe(fo), fo.className));
        control->noteRead(flat);
    }
}

// Runs over the whole tree before anything is created, so an unknown class deep inside leaves no
// half-built window, and the error carries the line of the object that names it.
void checkClasses(const FormObject &fo)
{
    if (!kv::IsClassRegistered(fo.className))
        throw FormTextError(fo.line, QStringLiteral("Class %1 not found").arg(fo.className));
    for (const FormObject &child : fo.children)
        checkClasses(child);
}

// The window, root, owns the nested controls at every depth, while parent is just the container.
// Objects enter created before those nested in them, and formObjectToComponent relies on that
// order. The loading state is switched on before the name or any property is set.
void build(const FormObject &fo, TControl *root, TControl *parent, TControl *control, QList<TControl *> *created)
{
    control->setLoading(true);
    created->append(control);
    // The name's error is thrown again as a FormTextError to add the line of the object.
    try {
        control->setName(fo.name);
    } catch (const kv::Error &e) {
        throw FormTextError(fo.line, e.message());
    }
    if (parent)
        control->setParentComponent(parent);
    for (const FormProperty &p : fo.properties)
        applyProperty(control, fo, p);
    for (const FormObject &childForm : fo.children) {
        // The unique_ptr covers the moment until the owner is set. Ownership is handed over before
        // build() goes deeper, so an exception further down destroys the child together with the
        // window.
        std::unique_ptr<TControl> child(kv::CreateRegisteredComponent(childForm.className));
        TControl *c = child.get();
        c->setOwner(root);
        child.release(); // the window owns it now
        build(childForm, root, control, c, created);
    }
}

} // namespace

namespace kv {

std::unique_ptr<TControl> formObjectToComponent(const form::FormObject &object)
{
    checkClasses(object);
    std::unique_ptr<TControl> root(CreateRegisteredComponent(object.className));
    QList<TControl *> created;
    build(object, root.get(), nullptr, root.get(), &created);
    // Loading ends for the whole tree before the first loaded() call, so that no loaded() meets a
    // control still marked as loading.
    for (TControl *c : std::as_const(created))
        c->setLoading(false);
    // With window, panel and button created in that order, the calls go to button, panel, window:
    // contents are finished before their container.
    for (qsizetype i = created.size() - 1; i >= 0; --i)
        created[i]->loaded();
    return root;
}

namespace {

form::FormObject toForm(TControl *c, TControl *root)
{
    form::FormObject fo;
    fo.name = c->objectName();
    fo.className = QString::fromLatin1(c->metaObject()->className());
    QList<FormProperty> known;
    flatten(c, QString(), &known);
    const QHash<QString, FormValue> &defaults = classDefaults(c->metaObject());
    const QStringList &read = c->readNames();
    for (const FormProperty &p : std::as_const(known)) {
        // This has the last word: a property refused here is left out even if the text had it.
        if (!c->isPropertyStored(p.name))
            continue;
        const auto d = defaults.constFind(p.name);
        // A property that was read is written even when it equals the default, so loading and
        // saving a text does not drop the line.
        if (read.contains(p.name) || d == defaults.constEnd() || !(d.value() == p.value))
            fo.properties.append(p);
    }
    // Lines the class did not take go back where they were read.
    for (const TControl::KeptLine &k : c->keptLines()) {
        // A negative readIndex puts the line at the end. Otherwise the search goes back from
        // read[readIndex - 1] to the nearest name that is really being written. With A, B, C read,
        // a readIndex of 2 and B not stored, the line goes in after A; when no name is found, it
        // goes to the front.
        qsizetype at = k.readIndex < 0 ? fo.properties.size() : 0;
        for (int r = k.readIndex - 1; r >= 0 && at == 0; --r) {
            for (qsizetype j = 0; j < fo.properties.size(); ++j)
                if (fo.properties[j].name == read[r]) {
                    at = j + 1;
                    break;
                }
        }
        fo.properties.insert(at, k.property);
    }
    // A child that fails this test is left out along with everything nested in it. Writing an
    // unregistered class would give a text that checkClasses refuses.
    for (TControl *child : c->streamedChildren())
        if (child->owner() == root && IsClassRegistered(QString::fromLatin1(child->metaObject()->className())))
            fo.children.append(toForm(child, root));
    return fo;
}

} // namespace

form::FormObject componentToFormObject(TControl *component)
{
    // The component is its own root, so the children written are those it owns itself. Its own
    // class is not checked against the registry.
    return toForm(component, component);
}

} // namespace kv

std::unique_ptr<TControl> TextToComponent(const QString &text)
{
    // Parsing is complete before the first control is made, so a malformed text throws with
    // nothing built.
    return kv::formObjectToComponent(kv::form::parseFormText(text));
}

QString ComponentToText(TControl *component)
{
    return kv::form::writeFormText(kv::componentToFormObject(component));
}
