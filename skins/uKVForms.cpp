/*
 * Holds the windows of a skin, each as component text plus an action list, and moves them between
 * the skin file, memory and a live window. Opening builds a live window from the text; closing or
 * saving writes the live window's state back into it. At most one window is opened through
 * TKVForms at a time, and Current points to its form, so each operation that opens, makes or
 * deletes a window closes the current one first. Building and making windows is left to callbacks,
 * and an unset builder or maker is reported as an error.
 */
#include "skins/uKVForms.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/BoundedRead.h"
#include "platform/core/Error.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"

#include <QFile>
#include <algorithm>
#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kObject = QStringLiteral("object ");

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// Removes leading and trailing blanks and control characters.
QString trimControls(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Cuts the characters U+0000 to U+0020 at both ends; other Unicode spaces stay.
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The position of the name in a first text line: after the 7 characters of "object "
// up to the first colon. Returns false when the line has no colon at or after that.
bool namePosition(const QString &line, qsizetype *start, qsizetype *length)
{
    // In "object Form1: TForm1" the colon is at 12, so the name starts at 7 and has length 5. A
    // colon at exactly 7 gives an empty name and still succeeds.
    const qsizetype colon = line.indexOf(u':');
    if (colon < kObject.size())
        return false;
    *start = kObject.size();
    *length = colon - kObject.size();
    return true;
}

} // namespace

// --- TKVForm -----------------------------------------------------------------------

QString TKVForm::NameFromLine(const QString &firstLine)
{
    qsizetype start = 0;
    qsizetype length = 0;
    if (!namePosition(firstLine, &start, &length))
        return QString();
    return firstLine.mid(start, length);
}

void TKVForm::SetText(const QString &text)
{
    Text = kv::splitLines(text);
    // The name always follows the first line here; empty text or a line without a usable colon
    // gives an empty name.
    Name = Text.isEmpty() ? QString() : NameFromLine(Text.first());
}

void TKVForm::Rename(const QString &newName)
{
    // Checked before any change, since a break would split the first line in two when the text is
    // saved.
    if (hasLineBreak(newName))
        throw kv::Error(QStringLiteral("A window name cannot contain a line break."));
    qsizetype start = 0;
    qsizetype length = 0;
    // Only the name field of the first line changes: the same letters may occur in
    // "object" or in the class name.
    if (!Text.isEmpty() && namePosition(Text.first(), &start, &length))
        Text.first().replace(start, length, newName);
    Name = newName;
}

void TKVForm::StoreWindow()
{
    // Without a live window the stored text is already the current state and stays.
    if (Window)
        Text = kv::splitLines(Window->ComponentText());
}

TLiveWindow *TKVForm::CreateWindow(const TWindowBuilder &build,
                                   const std::function<void(TLiveWindow &, TKVForm &)> &onBuilt)
{
    if (!build)
        throw kv::Error(QStringLiteral("Skin windows cannot be built here."));
    std::unique_ptr<TLiveWindow> built = build(Text.join(kCrLf));
    if (!built)
        throw kv::Error(QStringLiteral("The window \"%1\" could not be built.").arg(Name));
    return AdoptWindow(std::move(built), onBuilt);
}

TLiveWindow *TKVForm::AdoptWindow(std::unique_ptr<TLiveWindow> window,
                                  const std::function<void(TLiveWindow &, TKVForm &)> &onBuilt)
{
    // The form owns the window before onBuilt runs, so the callback can reach it through the form.
    // If the callback throws, the window is destroyed again and the form falls back to its text
    // alone.
    Window = std::move(window);
    try {
        if (onBuilt)
            onBuilt(*Window, *this);
    } catch (...) {
        Window.reset();
        throw;
    }
    // The form keeps ownership; the pointer is good only until the window is closed, replaced or
    // the form destroyed.
    return Window.get();
}

QString TKVForm::PrepareFormText() const
{
    if (Text.isEmpty())
        throw kv::Error(QStringLiteral("The skin window \"%1\" has no text.").arg(Name));
    // Works on a copy, so the stored text keeps the lines dropped here.
    QStringList lines = Text;
    // The name is kept but the class is replaced: "object Form1: TForm1" becomes "object Form1:
    // TfmKVConfigWindow".
    lines.first() = kObject + NameFromLine(lines.first()) + QStringLiteral(": TfmKVConfigWindow");

    static const QStringList dropped = {QStringLiteral("BORDERICONS"),
                                        QStringLiteral("BORDERSTYLE"),
                                        QStringLiteral("FORMSTYLE")};
    bool visibleRemoved = false;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString t = trimControls(lines.at(i));
        bool remove = false;
        if (t.startsWith(QLatin1String("On"))) {
            // "On" and then anything but a lower-case letter is an event binding.
            const QChar third = t.size() > 2 ? t.at(2) : QChar();
            // "OnClick = DoIt" is dropped, while a line starting with "One" stays. A bare "On" has
            // a null third character and is dropped too.
            remove = !(third >= u'a' && third <= u'z');
        }
        if (!remove) {
            const QString upper = t.toUpper();
            if (std::any_of(dropped.begin(), dropped.end(),
                            [&](const QString &p) { return upper.startsWith(p); })) {
                // These prefixes are dropped in any letter case and wherever they occur, whereas
                // only the first line starting with "Visible" goes, so later ones survive.
                remove = true;
            } else if (upper.startsWith(QLatin1String("VISIBLE")) && !visibleRemoved) {
                remove = true;
                visibleRemoved = true;
            }
        }
        // After a removal the next line slides into position i, so i advances only when a line is
        // kept.
        if (remove)
            lines.removeAt(i);
        else
            ++i;
    }
    QString out;
    for (const QString &line : lines)
        out += line + kCrLf;
    return out;
}

// --- TKVForms ----------------------------------------------------------------------

TKVForms::~TKVForms()
{
    Clear();
}

void TKVForms::Clear()
{
    // Current points into Forms without owning, so it is reset before the forms are destroyed.
    Current = nullptr;
    Forms.clear();
}

TKVForm &TKVForms::AddForm(const QString &componentText, const QString &actionText)
{
    auto form = std::make_unique<TKVForm>();
    // The form joins the list only after both texts have been read, so damaged action text leaves
    // Forms unchanged.
    form->Actions.LoadFromText(actionText);
    form->SetText(componentText);
    Forms.push_back(std::move(form));
    // Each form is its own heap object, so this reference outlives later growth of the list.
    return *Forms.back();
}

TKVForm &TKVForms::GetForm(int index) const
{
    if (index < 0 || index >= GetCount())
        throw kv::Error(QStringLiteral("Skin window index out of range (%1).").arg(index));
    return *Forms[static_cast<size_t>(index)];
}

int TKVForms::IndexOfForm(const QString &name) const
{
    // Letter case is ignored, and of several windows with equal names the first is found.
    for (size_t i = 0; i < Forms.size(); ++i)
        if (Forms[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TKVForm &TKVForms::FindForm(const QString &name) const
{
    const int i = IndexOfForm(name);
    if (i < 0)
        throw kv::Error(QStringLiteral("The skin has no window \"%1\".").arg(name));
    return *Forms[static_cast<size_t>(i)];
}

void TKVForms::LoadFromFile(const QString &path)
{
    // The old windows go before the file is opened. After a failure the list is therefore empty or
    // holds the windows read before the damage.
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw kv::Error(
            QStringLiteral("Cannot read the skin file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = kv::readAllBounded(file, kv::kMaxTextFileBytes);
    const QStringList lines = kv::splitLines(kv::from8BitFile(bytes));

    const auto damaged = [&](const QString &why) {
        return kv::Error(QStringLiteral("The skin file \"%1\" is damaged: %2").arg(path, why));
    };
    qsizetype cursor = 0;
    // Reads the count on the cursor's line and checks that that many lines follow.
    // A reserved block may be cut short at the very end of the file: it is skipped unread.
    const auto readCount = [&](const QString &what, bool mayEndEarly) {
        if (cursor >= lines.size())
            throw damaged(QStringLiteral("it ends where the %1 was expected.").arg(what));
        bool ok = false;
        const int n = kv::parseInt(lines.at(cursor), &ok);
        if (!ok)
            throw damaged(QStringLiteral("line %1 (\"%2\") is not a valid %3.")
                              .arg(cursor + 1)
                              .arg(lines.at(cursor).left(40), what));
        if (n < 0)
            throw damaged(QStringLiteral("line %1 gives a negative %2.").arg(cursor + 1).arg(what));
        // From here the cursor is both the index of the block's first line and the 1-based number
        // of the count line, which is why the message below uses it without adding 1.
        ++cursor;
        // With 10 lines and the cursor at 7, three lines remain: a count of 3 passes, while 4 is
        // damage, or is cut to 3 for a reserved block.
        if (n > lines.size() - cursor) {
            if (mayEndEarly)
                return lines.size() - cursor;
            throw damaged(QStringLiteral("line %1 announces %2 lines but only %3 follow.")
                              .arg(cursor)
                              .arg(n)
                              .arg(lines.size() - cursor));
        }
        return static_cast<qsizetype>(n);
    };

    if (lines.isEmpty())
        throw damaged(QStringLiteral("it is empty."));
    bool ok = false;
    const int count = kv::parseInt(lines.at(0), &ok);
    if (!ok)
        throw damaged(QStringLiteral("line 1 (\"%1\") is not a valid window count.")
                          .arg(lines.at(0).left(40)));
    cursor = 1;
    // The window count is trusted only as far as the lines go: each window is checked
    // as it is read and nothing is reserved for the count.
    for (int w = 0; w < count; ++w) {
        const qsizetype textLines =
            readCount(QStringLiteral("line count of window %1").arg(w + 1), false);
        const QString componentText = lines.mid(cursor, textLines).join(kCrLf);
        cursor += textLines;

        const qsizetype actionLines =
            readCount(QStringLiteral("action line count of window %1").arg(w + 1), false);
        // An empty line becomes one space because join puts no line end after the last line: an
        // empty last parameter would vanish on splitting and leave the action a line short. Empty
        // parameters therefore load as a single space.
        QStringList actions = lines.mid(cursor, actionLines);
        for (QString &line : actions)
            if (line.isEmpty())
                line = QStringLiteral(" ");
        cursor += actionLines;

        const qsizetype reserved =
            readCount(QStringLiteral("reserved line count of window %1").arg(w + 1), true);
        try {
            AddForm(componentText, actions.join(kCrLf));
        } catch (const kv::Error &e) {
            // The message from the action text is wrapped so that the user also sees the file and
            // the window number.
            throw damaged(QStringLiteral("window %1: %2").arg(w + 1).arg(e.message()));
        }
        cursor += reserved;
    }
}

void TKVForms::SaveToFile(const QString &path)
{
    // OnBeforeStore may alter the live window before its text is taken, so OnAfterSave must follow
    // on success and on failure alike; the window stays open after saving.
    TLiveWindow *open = Current ? Current->Window.get() : nullptr;
    if (open && OnBeforeStore)
        OnBeforeStore(*open);

    // CR LF comes first among the alternatives so that the pair counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString out;
    try {
        out = QString::number(Forms.size()) + kCrLf;
        for (const auto &form : Forms) {
            form->StoreWindow();
            // An entry holding a line break is written as the lines it makes, and
            // counted so, so that the blocks after it stay in place.
            QStringList textLines;
            for (const QString &entry : form->Text) {
                if (hasLineBreak(entry))
                    textLines += entry.split(lineBreak);
                else
                    textLines += entry;
            }
            out += QString::number(textLines.size()) + kCrLf;
            for (const QString &line : textLines)
                out += line + kCrLf;
            // The action text is split only to count its lines: an empty list gives the single
            // line "0", so the count is 1.
            const QStringList actionLines = kv::splitLines(form->Actions.SaveToText());
            out += QString::number(actionLines.size()) + kCrLf;
            for (const QString &line : actionLines)
                out += line + kCrLf;
            // Fills the reserved block, a count of 1 and its one line, which LoadFromFile expects
            // after each window and skips.
            out += QStringLiteral("1") + kCrLf + QStringLiteral("Dummy") + kCrLf;
        }
    } catch (...) {
        // The live window gets back what OnBeforeStore took from it.
        if (open && OnAfterSave)
            OnAfterSave(*open);
        throw;
    }
    // The live window is restored before the size check and the writing, so an error in either
    // leaves it complete.
    if (open && OnAfterSave)
        OnAfterSave(*open);

    const QByteArray bytes = kv::to8BitFile(out);
    // What the reader would refuse is not written.
    if (bytes.size() > kv::kMaxTextFileBytes)
        throw kv::Error(QStringLiteral("The skin is too large to be stored in \"%1\": %2 bytes, at most %3")
                            .arg(path)
                            .arg(bytes.size())
                            .arg(kv::kMaxTextFileBytes));
    // Nothing touches the file before this point, so an error while collecting or checking the
    // text leaves an existing skin file as it was.
    kv::saveFileAtomically(path, bytes);
}

void TKVForms::CloseWindow()
{
    if (!Current)
        return;
    TKVForm *form = Current;
    if (form->Window) {
        // The text must be taken after OnBeforeStore and before the window is destroyed.
        // OnAfterSave is not called, as no window remains to restore.
        if (OnBeforeStore)
            OnBeforeStore(*form->Window);
        form->StoreWindow();
        form->Window.reset();
    }
    Current = nullptr;
}

std::unique_ptr<TLiveWindow> TKVForms::makeNewWindow(const QString &name)
{
    // The current window is closed even if making the new one then fails; its state is already
    // stored in its form.
    CloseWindow();
    if (!OnNewWindow)
        throw kv::Error(QStringLiteral("New skin windows cannot be made here."));
    std::unique_ptr<TLiveWindow> window = OnNewWindow(name);
    if (!window)
        throw kv::Error(QStringLiteral("The window \"%1\" could not be made.").arg(name));
    return window;
}

void TKVForms::NewWindow(const QString &name)
{
    std::unique_ptr<TLiveWindow> window = makeNewWindow(name);
    // The made window serves only as the source of the text and is destroyed on return; nothing is
    // left open.
    AddForm(window->ComponentText(), QString());
}

TLiveWindow *TKVForms::OpenNewWindow(const QString &name)
{
    std::unique_ptr<TLiveWindow> window = makeNewWindow(name);
    // The form is added with its text before the window is adopted, so if OnWindowBuilt throws,
    // the new window stays in the list, unopened.
    TKVForm &form = AddForm(window->ComponentText(), QString());
    // Capturing local variables by reference works because openForm calls the function before it
    // returns.
    return openForm(form, [&] { return form.AdoptWindow(std::move(window), OnWindowBuilt); });
}

TLiveWindow *TKVForms::openForm(TKVForm &form, const std::function<TLiveWindow *()> &open)
{
    form.ProjectFile = ProjectFile;
    // Current and ProjectFile are set before opening, so OnWindowBuilt already sees them. On
    // failure Current goes back to null, so it does not name a form without a window.
    Current = &form;
    try {
        return open();
    } catch (...) {
        Current = nullptr;
        throw;
    }
}

void TKVForms::DeleteWindow(const QString &name)
{
    // Closing first keeps Current from pointing to the erased form. It happens even when the name
    // turns out to be unknown.
    CloseWindow();
    const int i = IndexOfForm(name);
    if (i < 0)
        throw kv::Error(QStringLiteral("The skin has no window \"%1\".").arg(name));
    Forms.erase(Forms.begin() + i);
}

TLiveWindow *TKVForms::OpenWindow(const QString &name)
{
    // Closing stores the text first, so reopening the window that was open builds it from its
    // latest state. An unknown name throws with no window open.
    CloseWindow();
    TKVForm &form = FindForm(name);
    return openForm(form, [&] { return form.CreateWindow(BuildWindow, OnWindowBuilt); });
}
