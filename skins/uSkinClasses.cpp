/*
 * Turns component text into live windows for the skin model, after registering the classes that
 * the text may name. A builder registers its list of names, the designer's or the runtime's, then
 * streams the text into a control and wraps it in a TControlWindow. Each name is looked up among
 * the stock controls first, then in a table filled through SetSkinClass, so other units must
 * supply their classes before the build that needs them.
 */
#include "skins/uSkinClasses.h"

#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/VclControls.h"

#include <QHash>

namespace kv {

namespace {

// Being a local static, the table is constructed on first use, so a unit may supply its class even
// during static initialization.
QHash<QString, const QMetaObject *> &suppliedClasses()
{
    static QHash<QString, const QMetaObject *> classes;
    return classes;
}

// Matches the exact letter case and returns null for a name that is not stock.
const QMetaObject *stockClass(const QString &name)
{
    static const QHash<QString, const QMetaObject *> stock = {
        {QStringLiteral("TForm"), &TForm::staticMetaObject},
        {QStringLiteral("TEdit"), &TEdit::staticMetaObject},
        {QStringLiteral("TLabel"), &TLabel::staticMetaObject},
        {QStringLiteral("TButton"), &TButton::staticMetaObject},
        {QStringLiteral("TPanel"), &TPanel::staticMetaObject},
        {QStringLiteral("TShape"), &TShape::staticMetaObject},
        {QStringLiteral("TBitBtn"), &TBitBtn::staticMetaObject},
        {QStringLiteral("TPageControl"), &TPageControl::staticMetaObject},
        {QStringLiteral("TImage"), &TImage::staticMetaObject},
        {QStringLiteral("TJetButton"), &TJetButton::staticMetaObject},
        {QStringLiteral("TCheckBox"), &TCheckBox::staticMetaObject},
        {QStringLiteral("TTabSheet"), &TTabSheet::staticMetaObject},
    };
    return stock.value(name);
}

void registerList(const QStringList &names)
{
    for (const QString &name : names) {
        const QMetaObject *meta = stockClass(name);
        // Lower-casing here and in SetSkinClass lets spellings differ: the listed
        // "TfmKVCOnfigWindow" finds a class supplied as "TfmKVConfigWindow", both under
        // "tfmkvconfigwindow".
        if (!meta)
            meta = suppliedClasses().value(name.toLower());
        if (meta)
            RegisterClass(meta);
    }
}

} // namespace

const QStringList &designerSkinClassNames()
{
    static const QStringList names = {
        QStringLiteral("TForm"),        QStringLiteral("TEdit"),      QStringLiteral("TfmForm"),
        QStringLiteral("TLabel"),       QStringLiteral("TMyShape"),   QStringLiteral("TButton"),
        QStringLiteral("TMyButton"),    QStringLiteral("TPanel"),     QStringLiteral("TShape"),
        QStringLiteral("TMyBevel"),     QStringLiteral("TBitBtn"),    QStringLiteral("TPageControl"),
        QStringLiteral("TImage"),       QStringLiteral("TJetButton"), QStringLiteral("TKVPreview"),
        QStringLiteral("TKVThumbnail2"), QStringLiteral("TMyMemo"),   QStringLiteral("TCheckBox"),
        QStringLiteral("TTabSheet"),
    };
    return names;
}

const QStringList &runtimeSkinClassNames()
{
    // Unlike the designer's list, this one has no TJetButton, and it names the runtime window in
    // place of TfmForm.
    static const QStringList names = {
        QStringLiteral("TForm"),        QStringLiteral("TEdit"),        QStringLiteral("TfmKVCOnfigWindow"),
        QStringLiteral("TLabel"),       QStringLiteral("TMyShape"),     QStringLiteral("TButton"),
        QStringLiteral("TMyButton"),    QStringLiteral("TPanel"),       QStringLiteral("TShape"),
        QStringLiteral("TMyBevel"),     QStringLiteral("TBitBtn"),      QStringLiteral("TPageControl"),
        QStringLiteral("TImage"),       QStringLiteral("TKVPreview"),   QStringLiteral("TKVThumbnail2"),
        QStringLiteral("TMyMemo"),      QStringLiteral("TCheckBox"),    QStringLiteral("TTabSheet"),
    };
    return names;
}

// A later call for the same name replaces the earlier class. A stock name such as "TEdit" has no
// effect here, because registerList finds the stock class first.
void SetSkinClass(const QString &name, const QMetaObject *meta)
{
    suppliedClasses().insert(name.toLower(), meta);
}

} // namespace kv

void RegisterSkinClasses()
{
    kv::registerList(kv::designerSkinClassNames());
}

void RegisterRuntimeSkinClasses()
{
    kv::registerList(kv::runtimeSkinClassNames());
}

TControlWindow::TControlWindow(std::unique_ptr<TControl> window) : m_window(std::move(window)) {}

// Defined here because the header only forward-declares TControl, and unique_ptr needs the
// complete type to delete it.
TControlWindow::~TControlWindow() = default;

QString TControlWindow::Name() const
{
    return m_window->objectName();
}

QString TControlWindow::ComponentText() const
{
    return ComponentToText(m_window.get());
}

TWindowBuilder DesignerWindowBuilder()
{
    return [](const QString &text) -> std::unique_ptr<TLiveWindow> {
        // Runs at every build, so classes supplied after the builder was made are still picked up.
        RegisterSkinClasses();
        return std::make_unique<TControlWindow>(TextToComponent(text));
    };
}

TWindowBuilder RuntimeWindowBuilder()
{
    return [](const QString &text) -> std::unique_ptr<TLiveWindow> {
        RegisterRuntimeSkinClasses();
        return std::make_unique<TControlWindow>(TextToComponent(text));
    };
}
