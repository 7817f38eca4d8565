/*
 * Lets the user pick a wave file and say when it is to be heard, then stores both in the sound
 * entry that Target points to. Tag and Target must be set before the dialog is shown, because
 * FormShow fills the fields from them on the show event. Names chosen, typed or browsed for pass
 * through cbFileNameChange, which tries to read the file and reports a bad one; m_checked
 * remembers the last name handled so that it is not reported twice. Play previews the file through
 * a device made on first use. Only OK writes to Target, after its checks have passed.
 */
#include "studio/FAddEditSound.h"

#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"
#include "platform/core/UiSeam.h"
#include "platform/media/SoundDevice.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Add/Edit Sound Effect");
constexpr int kMaxSeconds = 32000;

} // namespace

// ---------------------------------------------------------------------------

TSecondsEdit::TSecondsEdit(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Edit = new QLineEdit(text, this);
    Edit->setFixedWidth(56);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {btnUp, btnDown}) {
        b->setFixedSize(16, 11);
        arrows->addWidget(b);
    }
    row->addWidget(Edit);
    row->addLayout(arrows);
    row->addWidget(new QLabel(QStringLiteral(" sec(s)"), this));
    row->addStretch(1);
    connect(btnUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

QString TSecondsEdit::text() const
{
    return Edit->text();
}

void TSecondsEdit::setText(const QString &text)
{
    Edit->setText(text);
}

// The field accepts free text, so its content is parsed anew at each click. Text that is no
// integer counts as 0: Up then gives 1 and Down gives 0. Clamping before the step keeps the
// addition from overflowing, and clamping after it holds the ends: 40000 becomes 32000 on Up and
// 31999 on Down.
void TSecondsEdit::Step(int delta)
{
    bool ok = false;
    const int v = kv::parseInt(Edit->text(), &ok);
    const int from = ok ? std::clamp(v, 0, kMaxSeconds) : 0;
    Edit->setText(QString::number(std::clamp(from + delta, 0, kMaxSeconds)));
}

// ---------------------------------------------------------------------------

TfmAddEditSound::TfmAddEditSound(QWidget *parent, kv::SoundDeviceFactory *factory)
    : QDialog(parent), m_factory(factory)
{
    setObjectName(QStringLiteral("fmAddEditSound"));
    setWindowTitle(kCaption);
    setFixedSize(365, 250);
    setModal(true);

    auto *col = new QVBoxLayout(this);

    auto *fileBox = new QGroupBox(QStringLiteral("Sound Filename"), this);
    auto *fileRow = new QHBoxLayout(fileBox);
    cbFileName = new QComboBox(fileBox);
    cbFileName->setObjectName(QStringLiteral("cbFileName"));
    cbFileName->setEditable(true);
    // Typed names stay in the edit field and are not added to the list, which is to show the files
    // of the sound folder.
    cbFileName->setInsertPolicy(QComboBox::NoInsert);
    btnBrowse = new QToolButton(fileBox);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse directory"));
    fileRow->addWidget(cbFileName, 1);
    fileRow->addWidget(btnBrowse);
    col->addWidget(fileBox);

    auto *occurrence = new QGroupBox(QStringLiteral("Sound Occurrence"), this);
    auto *occ = new QVBoxLayout(occurrence);
    // The three buttons share the group box as parent, which makes them mutually exclusive without
    // a button group.
    rbLoops = new QRadioButton(QStringLiteral("Background Sound (Loops Continuously)"), occurrence);
    rbRandom = new QRadioButton(QStringLiteral("Random (Sound occurs continuously between specified time)"), occurrence);
    rbDelay = new QRadioButton(QStringLiteral("Fixed (Sound occurs every specified time)"), occurrence);
    txtMinDelay = new TSecondsEdit(QStringLiteral("1"), occurrence);
    txtMaxDelay = new TSecondsEdit(QStringLiteral("20"), occurrence);
    txtDelay = new TSecondsEdit(QStringLiteral("5"), occurrence);
    rbLoops->setChecked(true);
    occ->addWidget(rbLoops);
    occ->addWidget(rbRandom);
    auto *randomRow = new QHBoxLayout;
    randomRow->addSpacing(16);
    randomRow->addWidget(new QLabel(QStringLiteral("Min"), occurrence));
    randomRow->addWidget(txtMinDelay);
    randomRow->addWidget(new QLabel(QStringLiteral("Max"), occurrence));
    randomRow->addWidget(txtMaxDelay);
    occ->addLayout(randomRow);
    occ->addWidget(rbDelay);
    auto *delayRow = new QHBoxLayout;
    delayRow->addSpacing(16);
    delayRow->addWidget(new QLabel(QStringLiteral("Every"), occurrence));
    delayRow->addWidget(txtDelay);
    occ->addLayout(delayRow);
    col->addWidget(occurrence, 1);

    auto *buttons = new QHBoxLayout;
    btnPlay = new QPushButton(QStringLiteral("Play"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);
    buttons->addWidget(btnPlay);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    col->addLayout(buttons);

    connect(btnBrowse, &QToolButton::clicked, this, [this] { kv::guarded("Browse", [this] { btnBrowseClick(); }); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { kv::guarded("Play", [this] { btnPlayClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { kv::guarded("OK", [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A name chosen from the list is checked at once, a typed one when the typing
    // is done (not at every key).
    connect(cbFileName, &QComboBox::textActivated, this,
            [this] { kv::guarded("Sound file", [this] { cbFileNameChange(); }); });
    connect(cbFileName->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { kv::guarded("Sound file", [this] { checkTypedName(); }); });
}

TfmAddEditSound::~TfmAddEditSound()
{
    // Hiding the dialog as it goes takes the focus from the name field, which ends
    // its editing: that must not reach this half-destroyed dialog.
    cbFileName->lineEdit()->disconnect(this);
}

// The check, the preview and OK all resolve names here, so they look at the same file. The
// resolved path is not stored; Target receives the text as entered.
QString TfmAddEditSound::ResolveName(const QString &name)
{
    return TProject::GetSoundPath(name);
}

void TfmAddEditSound::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Runs on each show event, so a dialog that is shown again lists the folder anew and discards
    // the name left in the field.
    kv::guarded("Add/Edit Sound Effect", [this] { FormShow(); });
}

void TfmAddEditSound::FormShow()
{
    const QString folder = GetCommonDir() + QStringLiteral("Sounds/");
    QStringList names = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    cbFileName->clear();
    cbFileName->addItems(names);
    // Filling an empty combo box selects its first entry; clearing the text keeps that file from
    // looking like the user's choice.
    cbFileName->setEditText(QString());
    // When no entry is being edited, the occurrence and the delays stay as they stand, which in a
    // new dialog are the constructor's values.
    if (Tag == ModeEdit && Target) {
        switch (Target->Mode) {
        case 1:
            rbRandom->setChecked(true);
            txtMinDelay->setText(QString::number(Target->MinDelay));
            txtMaxDelay->setText(QString::number(Target->MaxDelay));
            break;
        case 2:
            rbDelay->setChecked(true);
            // The fixed interval is kept in MinDelay; mode 2 does not use MaxDelay here.
            txtDelay->setText(QString::number(Target->MinDelay));
            break;
        default:
            rbLoops->setChecked(true);
            break;
        }
        cbFileName->setEditText(SoundFileName(*Target));
    }
    // The name just filled in counts as handled, so leaving the field without changing it causes
    // no check.
    m_checked = cbFileName->currentText();
}

void TfmAddEditSound::checkTypedName()
{
    const QString text = cbFileName->currentText();
    // Editing also finishes when the field merely loses the focus; an unchanged name needs no
    // second look.
    if (text == m_checked)
        return;
    // A file that is not there is reported by OK; only files that exist are checked.
    if (text.isEmpty() || !QFileInfo::exists(ResolveName(text))) {
        m_checked = text;
        return;
    }
    cbFileNameChange();
}

void TfmAddEditSound::cbFileNameChange()
{
    const QString text = cbFileName->currentText();
    // Recorded before the file is read: the message box below takes the focus from the field,
    // which can end its editing and call checkTypedName, and that must find the name already
    // handled.
    m_checked = text;
    if (text.isEmpty())
        return;
    // The file is read only to see whether it throws; the data is dropped. After an error the name
    // stays in the field for the user to correct.
    try {
        (void)kv::readWaveFile(ResolveName(text));
    } catch (const kv::Error &e) {
        kv::ui().message(this,
                         e.message() + QStringLiteral("\r\nCauses: Either the format is not supported or the wave "
                                                      "file is corrupted."),
                         kCaption, kv::MsgKind::Error);
    }
}

void TfmAddEditSound::btnBrowseClick()
{
    const QString path = kv::ui().openFileName(this, QStringLiteral("Open"), GetCommonDir() + QStringLiteral("Sounds"),
                                               QStringLiteral("Sound Files (*.wav);;All Files (*)"));
    if (path.isEmpty())
        return;
    cbFileName->setEditText(path);
    // Setting the text from code raises neither textActivated nor editingFinished, so the check
    // has to be called directly.
    cbFileNameChange();
}

void TfmAddEditSound::btnPlayClick()
{
    const QString text = cbFileName->currentText();
    if (text.isEmpty())
        return;
    const QString path = ResolveName(text);
    // The device is kept for later previews. If none could be made, the pointer stays null and the
    // next click tries again.
    if (!m_player)
        m_player = (m_factory ? *m_factory : kv::systemSoundFactory()).createDevice();
    // Without an audio output there is nothing to play through.
    if (!m_player || !m_player->initialised())
        return;
    m_player->load(path);
    m_player->play(false);
}

void TfmAddEditSound::btnOKClick()
{
    const QString text = cbFileName->currentText();
    // isFile also turns away the name of a folder, which a mere test for existence would accept.
    if (!QFileInfo(ResolveName(text)).isFile()) {
        kv::ui().message(this, QStringLiteral("Sound file doesn't exist."), kCaption, kv::MsgKind::Information);
        return;
    }
    // The limit applies to the encoded bytes, which can outnumber the characters. sizeof does not
    // evaluate its operand, so this line is valid even when Target is null.
    if (kv::to8Bit(text).size() > int(sizeof Target->NameChars)) {
        kv::ui().message(this,
                         QStringLiteral("The sound file name is too long: a project keeps at most 255 bytes of it.\r\n"
                                        "Please choose a file with a shorter name or path."),
                         kCaption, kv::MsgKind::Error);
        return;
    }
    // Throws on text that is no integer, which leaves btnOKClick before anything is stored and
    // keeps the dialog open.
    auto whole = [](const TSecondsEdit *field) {
        bool ok = false;
        const int v = kv::parseInt(field->text(), &ok);
        if (!ok)
            throw kv::Error(QStringLiteral("'%1' is not a valid integer value").arg(field->text()));
        return v;
    };
    // These numbers are the ones FormShow reads back: 1 random, 2 fixed, 0 the looping background
    // sound.
    const int mode = rbRandom->isChecked() ? 1 : rbDelay->isChecked() ? 2 : 0;
    int minDelay = 0, maxDelay = 0;
    // Only the fields of the chosen mode are parsed, so bad text in the others does not block OK.
    // Both delays are read before Target is touched; a bad maximum therefore cannot leave it half
    // changed.
    if (mode == 1) {
        minDelay = whole(txtMinDelay);
        maxDelay = whole(txtMaxDelay);
    } else if (mode == 2) {
        minDelay = whole(txtDelay);
    }
    if (Target) {
        SetSoundFileName(*Target, text);
        Target->Mode = mode;
        // Delays the chosen mode does not use keep their old values in Target: switching an entry
        // to looping changes neither, and switching it to fixed leaves MaxDelay.
        if (mode == 1) {
            Target->MinDelay = minDelay;
            Target->MaxDelay = maxDelay;
        } else if (mode == 2) {
            Target->MinDelay = minDelay;
        }
    }
    accept();
}

void TfmAddEditSound::done(int result)
{
    // OK, Cancel and Escape all end in done, so stopping the preview here covers each of them; the
    // player is null when nothing was previewed.
    if (m_player)
        m_player->stop();
    QDialog::done(result);
}
