/*
 * Keeps the list that binds control names to actions and converts it to and from its line-based
 * text. SetAction, FindAction and DeleteAction share one lookup that ignores letter case and stops
 * at the first match, while GetItem and GetName go by position. The text has no quoting, so each
 * field must be exactly one line; both SetAction and SaveToText enforce this, since callers can
 * write to an action directly through the references they get.
 */
#include "skins/uAction.h"

#include "platform/core/Error.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextLines.h"

// The position in this table is the kind number, so the empty entries for 7 and 8 keep "Set as a
// Wallpaper" at 9.
const std::array<const char *, 10> ActionKindNames = {
    "Open URL",     "Show window",  "Next picture", "Previous picture", "Preview selected file",
    "Open setting", "Close window", "",             "",                 "Set as a Wallpaper"};

QString ActionKindName(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(ActionKindNames.size()))
        return QString();
    return QString::fromLatin1(ActionKindNames[static_cast<size_t>(kind)]);
}

std::array<QString, 3> GetActionParamCaptions(int kind)
{
    // Kinds without parameters, and unknown numbers, get three empty captions.
    switch (kind) {
    case akOpenURL:
        return {QStringLiteral("URL"), QString(), QString()};
    case akShowWindow:
        return {QStringLiteral("Window"), QString(), QString()};
    default:
        return {};
    }
}

namespace {

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

} // namespace

int TActionList::IndexOf(const QString &controlName) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].first.compare(controlName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    // -1 means no match, which the callers turn into a null pointer, a new entry or no action.
    return -1;
}

void TActionList::SetAction(const QString &controlName, int kind, const QVariant &param1,
                            const QVariant &param2, const QVariant &param3)
{
    // All checks come before the list is touched, so a throw leaves it unchanged. The range is
    // what the uint8_t field can hold.
    if (kind < 0 || kind > 255)
        throw kv::Error(QStringLiteral("The action kind %1 is not valid (0 to 255).").arg(kind));
    // The parameters are checked as the text that will be stored; an omitted one becomes an empty
    // string.
    const QString p1 = param1.toString();
    const QString p2 = param2.toString();
    const QString p3 = param3.toString();
    if (hasLineBreak(controlName) || hasLineBreak(p1) || hasLineBreak(p2) || hasLineBreak(p3))
        throw kv::Error(QStringLiteral(
            "The action of \"%1\" cannot be set: a control name or action parameter cannot "
            "contain a line break.").arg(controlName.simplified()));
    // An existing entry keeps the spelling of its name: setting "BUTTON1" after "Button1" changes
    // the action but leaves the name "Button1".
    TAction *action = FindAction(controlName);
    if (!action) {
        Items.emplace_back(controlName, std::make_unique<TAction>());
        action = Items.back().second.get();
    }
    action->Kind = static_cast<uint8_t>(kind);
    action->Param1 = p1;
    action->Param2 = p2;
    action->Param3 = p3;
}

TAction *TActionList::FindAction(const QString &controlName)
{
    const int i = IndexOf(controlName);
    return i < 0 ? nullptr : Items[static_cast<size_t>(i)].second.get();
}

const TAction *TActionList::FindAction(const QString &controlName) const
{
    const int i = IndexOf(controlName);
    return i < 0 ? nullptr : Items[static_cast<size_t>(i)].second.get();
}

void TActionList::DeleteAction(const QString &controlName)
{
    const int i = IndexOf(controlName);
    // Only the first match goes. If a loaded text held the name twice, FindAction then returns the
    // second one. References to the removed action become invalid.
    if (i >= 0)
        Items.erase(Items.begin() + i);
}

TAction &TActionList::GetItem(int index)
{
    if (index < 0 || index >= Count())
        throw kv::Error(QStringLiteral("Action index out of range (%1).").arg(index));
    return *Items[static_cast<size_t>(index)].second;
}

const TAction &TActionList::GetItem(int index) const
{
    // Casting const away is harmless here, because the other overload only reads the list and the
    // result is const again.
    return const_cast<TActionList *>(this)->GetItem(index);
}

const QString &TActionList::GetName(int index) const
{
    if (index < 0 || index >= Count())
        throw kv::Error(QStringLiteral("Action index out of range (%1).").arg(index));
    return Items[static_cast<size_t>(index)].first;
}

void TActionList::Clear()
{
    Items.clear();
}

QString TActionList::SaveToText() const
{
    static const QString crlf = QStringLiteral("\r\n");
    QString out = QString::number(Items.size()) + crlf;
    for (const auto &[name, action] : Items) {
        // A break inside a field would add a line, and the loader would then take each later field
        // from the wrong place.
        if (hasLineBreak(name) || hasLineBreak(action->Param1) || hasLineBreak(action->Param2)
            || hasLineBreak(action->Param3))
            throw kv::Error(QStringLiteral(
                "The action of \"%1\" cannot be saved: a control name or action parameter "
                "contains a line break.").arg(name.simplified()));
        out += name + crlf + QString::number(action->Kind) + crlf + action->Param1 + crlf
               + action->Param2 + crlf + action->Param3 + crlf;
    }
    return out;
}

namespace {

// Parses a number line strictly; the message quotes at most 40 characters of a bad line.
int readNumber(const QString &line, const char *what)
{
    bool ok = false;
    const int v = kv::parseInt(line, &ok);
    if (!ok)
        throw kv::Error(QStringLiteral("The action text is damaged: \"%1\" is not a valid %2.")
                            .arg(line.left(40), QLatin1String(what)));
    return v;
}

} // namespace

void TActionList::LoadFromText(const QString &text)
{
    Clear();
    if (text.isEmpty())
        return;
    const QStringList lines = kv::splitLines(text);
    if (lines.isEmpty())
        return;
    const int n = readNumber(lines.at(0), "action count");
    // Each action takes five lines after the count line; the count is trusted only as
    // far as the lines go, and nothing is reserved for it.
    for (int i = 0; i < n; ++i) {
        const qsizetype first = 1 + 5 * static_cast<qsizetype>(i);
        if (first + 5 > lines.size())
            throw kv::Error(QStringLiteral(
                "The action text is damaged: it announces %1 actions but ends after %2.")
                                .arg(n)
                                .arg(i));
        const int kind = readNumber(lines.at(first + 1), "action kind");
        if (kind < 0 || kind > 255)
            throw kv::Error(
                QStringLiteral("The action text is damaged: the action kind %1 is not valid.")
                    .arg(kind));
        // The entry joins the list only after its kind and line count have passed, so a damaged
        // action leaves no half-filled entry.
        auto action = std::make_unique<TAction>();
        action->Kind = static_cast<uint8_t>(kind);
        action->Param1 = lines.at(first + 2);
        action->Param2 = lines.at(first + 3);
        action->Param3 = lines.at(first + 4);
        Items.emplace_back(lines.at(first), std::move(action));
    }
}
