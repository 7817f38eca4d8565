#pragma once
// Every message box, question, input box and file dialog of the suite goes through
// this seam, so tests can answer them from a script instead of a person.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class QWidget;

namespace kv {

enum class MsgKind { Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No };
// Who asks before a chosen file that exists is replaced: the save chooser itself, or
// the caller, which asks its own question (so that it is asked once).
enum class Overwrite { ChooserAsks, CallerAsks };

// A font with its colour, as the font chooser shows and returns them.
struct FontChoice {
    QFont font;
    QColor color;
};

// The 16 basic colours the font chooser offers, with their names, in its order.
struct NamedColor {
    const char *name;
    QRgb rgb;
};
extern const NamedColor kBasicFontColors[16];

class Ui {
public:
    virtual ~Ui() = default;
    virtual void message(QWidget *parent, const QString &text, const QString &caption,
                         MsgKind kind = MsgKind::Information) = 0;
    // Yes/No (or Yes/No/Cancel when 'withCancel') question.
    virtual Answer ask(QWidget *parent, const QString &text, const QString &caption,
                       bool withCancel = false) = 0;
    // Returns nullopt when cancelled.
    virtual std::optional<QString> inputBox(QWidget *parent, const QString &caption,
                                            const QString &prompt, const QString &value) = 0;
    // 'filter' in Qt's form ("Projects (*.kvp);;All files (*)"); "" when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, Overwrite overwrite = Overwrite::ChooserAsks) = 0;
    // A folder chooser showing folders only, starting at 'dir'; "" when cancelled.
    virtual QString folderName(QWidget *parent, const QString &title, const QString &dir) = 0;
    // A font and one of the 16 basic colours, starting from 'initial' (whose colour may
    // be any colour: it stays offered as the current one); nullopt when cancelled.
    virtual std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) = 0;
};

// Real dialogs on Qt Widgets.
class QtUi final : public Ui {
public:
    void message(QWidget *parent, const QString &text, const QString &caption, MsgKind kind) override;
    Answer ask(QWidget *parent, const QString &text, const QString &caption, bool withCancel) override;
    std::optional<QString> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                    const QString &value) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         Overwrite overwrite = Overwrite::ChooserAsks) override;
    QString folderName(QWidget *parent, const QString &title, const QString &dir) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
};

// A scripted stand-in for tests: records every message and question, answers from
// queues (defaults: Yes, cancelled input, no file, no folder, cancelled font).
class ScriptedUi final : public Ui {
public:
    struct Shown {
        QString text;
        QString caption;
        MsgKind kind;
    };
    std::deque<Shown> shown;
    std::deque<Answer> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<QStringList> files;
    std::deque<QString> folders;
    std::deque<std::optional<FontChoice>> fonts;
    // The titles of the folder choosers shown, in order.
    QStringList folderTitles;
    // The folders (or files) the file dialogs started in, in order.
    QStringList fileDialogStarts;
    // The fonts the font choosers started from, in order.
    std::deque<FontChoice> fontsOffered;
    // Who was to ask about replacing a file, for each save chooser shown, in order.
    std::deque<Overwrite> saveOverwrites;

    void message(QWidget *parent, const QString &text, const QString &caption, MsgKind kind) override;
    Answer ask(QWidget *parent, const QString &text, const QString &caption, bool withCancel) override;
    std::optional<QString> inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                    const QString &value) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         Overwrite overwrite = Overwrite::ChooserAsks) override;
    QString folderName(QWidget *parent, const QString &title, const QString &dir) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
};

// The seam in use: QtUi unless a test installed another.
Ui &ui();
// Installs 'u' (not owned); nullptr restores the real dialogs.
void setUi(Ui *u);

// The program's name as its message boxes show it in their titles. Qt's application
// display name would serve, but on X11 Qt appends it to every window title; the
// windows' titles are their own captions alone. Empty until set: programTitle() then
// gives the application name.
void setProgramTitle(const QString &title);
QString programTitle();

} // namespace kv
