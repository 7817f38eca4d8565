#include "platform/core/UiSeam.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kv {
namespace {

Ui *g_ui = nullptr;

} // namespace

void QtUi::message(QWidget *parent, const QString &text, const QString &caption, MsgKind kind)
{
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

QString QtUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtUi::folderName(QWidget *parent, const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, title, dir, QFileDialog::ShowDirsOnly);
}

void ScriptedUi::message(QWidget *, const QString &text, const QString &caption, MsgKind kind)
{
    shown.push_back({text, caption, kind});
}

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
    if (!inputs.empty()) {
        v = std::move(inputs.front());
        inputs.pop_front();
    }
    return v;
}

QStringList ScriptedUi::openFileNames(QWidget *, const QString &, const QString &, const QString &)
{
    if (files.empty())
        return {};
    QStringList v = files.front();
    files.pop_front();
    return v;
}

QString ScriptedUi::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
    const QStringList v = openFileNames(parent, caption, dir, filter);
    return v.isEmpty() ? QString() : v.first();
}

QString ScriptedUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter)
{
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

Ui &ui()
{
    static QtUi real;
    return g_ui ? *g_ui : real;
}

void setUi(Ui *u)
{
    g_ui = u;
}

} // namespace kv
