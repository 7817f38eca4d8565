#pragma once
// The dialog that adds or edits one sound slot of the project: the sound file (a
// bare name stands for a file of the shared "Sounds/" folder) and when it plays
// (looped, at random times between a minimum and a maximum, or every so many
// seconds). The main window makes it once and keeps it, so its fields remember
// what they last showed.
#include "engine/uCommonConst.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kv {
class SoundDevice;
class SoundDeviceFactory;
} // namespace kv

// A seconds field: free text with arrow buttons that step it within 0..32000.
class TSecondsEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSecondsEdit(const QString &text, QWidget *parent = nullptr);
    QLineEdit *Edit = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;
    QString text() const;
    void setText(const QString &text);
    void Step(int delta);
};

class TfmAddEditSound : public QDialog {
    Q_OBJECT
public:
    // 'factory' makes the player of "Play" (the system's when null), on first use.
    explicit TfmAddEditSound(QWidget *parent = nullptr, kv::SoundDeviceFactory *factory = nullptr);
    ~TfmAddEditSound() override;

    enum { ModeAdd = 0, ModeEdit = 1 };
    TSoundRecord *Target = nullptr; // the slot being added or edited
    int Tag = ModeAdd;

    QComboBox *cbFileName = nullptr;
    QToolButton *btnBrowse = nullptr;
    QRadioButton *rbLoops = nullptr;
    QRadioButton *rbRandom = nullptr;
    QRadioButton *rbDelay = nullptr;
    TSecondsEdit *txtMinDelay = nullptr;
    TSecondsEdit *txtMaxDelay = nullptr;
    TSecondsEdit *txtDelay = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The file a typed name stands for: a bare name is a file of the shared
    // "Sounds/" folder, a name with a folder is used as it is.
    static QString ResolveName(const QString &name);

    // Fills the list with the shared sounds and, when editing, the fields from
    // Target (run each time the dialog is shown).
    void FormShow();
    // Checks that the chosen file is a wave file the players can use; says why
    // when it is not.
    void cbFileNameChange();
    void btnBrowseClick();
    void btnPlayClick();
    // Writes Target and closes with OK; a missing file, a field that is not a
    // whole number or a name too long for the slot keeps the dialog open.
    void btnOKClick();
    // The player, when one has been made.
    kv::SoundDevice *Player() const { return m_player.get(); }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;

private:
    void checkTypedName();
    kv::SoundDeviceFactory *m_factory;
    std::unique_ptr<kv::SoundDevice> m_player;
    QString m_checked; // the text last checked, so a name is checked once
};
