/*
 * Answers the program's dialog calls in two ways: with modal Qt dialogs, or from queues filled
 * beforehand, opening no window. Callers reach either through ui(), which prefers the object given
 * to setUi() over the real one. A scripted call first records what it was asked, then takes the
 * front of its queue, so answers must be queued in the order the program asks. The scripted open
 * and save choosers share one queue.
 */
#include "platform/core/UiSeam.h"

#include <QCoreApplication>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace kv {

const NamedColor kBasicFontColors[16] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

namespace {

// The installed object must outlive its use here: replace it or set nullptr before it is
// destroyed.
Ui *g_ui = nullptr;

} // namespace

void QtUi::message(QWidget *parent, const QString &text, const QString &caption, MsgKind kind)
{
    // MsgKind::Question has no case here, so it shows as an information box.
    switch (kind) {
    case MsgKind::Warning:
        QMessageBox::warning(parent, caption, text);
        break;
    case MsgKind::Error:
        QMessageBox::critical(parent, caption, text);
        break;
    default:
        QMessageBox::information(parent, caption, text);
        break;
    }
}

Answer QtUi::ask(QWidget *parent, const QString &text, const QString &caption, bool withCancel)
{
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Escape gives Cancel when that button is present, otherwise No.
    switch (QMessageBox::question(parent, caption, text, buttons)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtUi::inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                      const QString &value)
{
    // An accepted empty text and a cancelled box both return an empty string; only ok tells them
    // apart.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtUi::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList QtUi::openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString QtUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                          Overwrite overwrite)
{
    // With CallerAsks the name of an existing file comes back unquestioned, so the caller must ask
    // before writing.
    const QFileDialog::Options options =
        overwrite == Overwrite::CallerAsks ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, options);
}

QString QtUi::folderName(QWidget *parent, const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, title, dir, QFileDialog::ShowDirsOnly);
}

std::optional<FontChoice> QtUi::chooseFont(QWidget *parent, const FontChoice &initial)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto *fonts = new QFontDialog(initial.font, &dialog);
    // The font chooser's own buttons are left out because the outer dialog's OK and Cancel decide
    // for font and colour together.
    fonts->setOptions(QFontDialog::NoButtons);
    // A QFontDialog is a window of its own by default; as a plain widget it can sit in the layout.
    fonts->setWindowFlags(Qt::Widget);
    auto *colors = new QComboBox(&dialog);
    auto swatch = [](QColor c) {
        QPixmap pm(16, 12);
        pm.fill(c);
        QPainter p(&pm);
        p.setPen(Qt::black);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so 16 by 12
        // is drawn as 15 by 11 to keep all four edges inside.
        p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
        return QIcon(pm);
    };
    // Colours built from the table are opaque, so a half-transparent red does not equal Red and
    // counts as not basic.
    bool basic = false;
    for (const NamedColor &c : kBasicFontColors)
        basic = basic || QColor(c.rgb) == initial.color;
    // The first item added to an empty combo box becomes its selection, so this entry needs no
    // setCurrentIndex().
    if (!basic)
        colors->addItem(swatch(initial.color), QStringLiteral("Current"), initial.color);
    for (const NamedColor &c : kBasicFontColors) {
        colors->addItem(swatch(QColor(c.rgb)), QString::fromLatin1(c.name), QColor(c.rgb));
        // For an opaque red the match comes at the tenth entry, so index 9 is selected.
        if (QColor(c.rgb) == initial.color)
            colors->setCurrentIndex(colors->count() - 1);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Colour:"), &dialog));
    row->addWidget(colors, 1);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(row);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The colour comes from the entry's data, not its name, so "Current" returns the initial
    // colour unchanged, alpha included.
    return FontChoice{fonts->currentFont(), colors->currentData().value<QColor>()};
}

void ScriptedUi::message(QWidget *, const QString &text, const QString &caption, MsgKind kind)
{
    shown.push_back({text, caption, kind});
}

// The withCancel flag is neither recorded nor checked, so a queued Cancel is returned even to a
// Yes/No question.
Answer ScriptedUi::ask(QWidget *, const QString &text, const QString &caption, bool)
{
    shown.push_back({text, caption, MsgKind::Question});
    if (answers.empty())
        return Answer::Yes;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedUi::inputBox(QWidget *, const QString &caption, const QString &prompt,
                                            const QString &)
{
    shown.push_back({prompt, caption, MsgKind::Question});
    std::optional<QString> v;
    // A queued nullopt cancels just this input and lets later ones be answered; an empty queue
    // cancels too.
    if (!inputs.empty()) {
        v = std::move(inputs.front());
        inputs.pop_front();
    }
    return v;
}

QStringList ScriptedUi::openFileNames(QWidget *, const QString &, const QString &dir, const QString &)
{
    fileDialogStarts << dir;
    if (files.empty())
        return {};
    QStringList v = files.front();
    files.pop_front();
    return v;
}

// Uses up a whole queue entry: from {"a", "b"} it returns "a", and "b" is gone. An empty entry
// acts as a cancelled chooser.
QString ScriptedUi::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    const QStringList v = openFileNames(parent, caption, dir, filter);
    return v.isEmpty() ? QString() : v.first();
}

QString ScriptedUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, Overwrite overwrite)
{
    // Only save choosers add to this list, while the call below also records the start folder, so
    // the two lists can differ in length.
    saveOverwrites.push_back(overwrite);
    return openFileName(parent, caption, dir, filter);
}

QString ScriptedUi::folderName(QWidget *, const QString &title, const QString &)
{
    folderTitles << title;
    if (folders.empty())
        return {};
    QString v = std::move(folders.front());
    folders.pop_front();
    return v;
}

std::optional<FontChoice> ScriptedUi::chooseFont(QWidget *, const FontChoice &initial)
{
    fontsOffered.push_back(initial);
    std::optional<FontChoice> v;
    if (!fonts.empty()) {
        v = std::move(fonts.front());
        fonts.pop_front();
    }
    return v;
}

Ui &ui()
{
    // Built on the first call, even when a scripted object is installed, and kept until the
    // program ends.
    static QtUi real;
    return g_ui ? *g_ui : real;
}

void setUi(Ui *u)
{
    g_ui = u;
}

namespace {
QString &programTitleStore()
{
    static QString title;
    return title;
}
} // namespace

void setProgramTitle(const QString &title)
{
    programTitleStore() = title;
}

QString programTitle()
{
    const QString &title = programTitleStore();
    // Setting an empty title therefore brings the application name back.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace kv
