/*
 * Builds a fixed-size settings dialog by hand, without layouts, and carries one
 * TSaverSettingValues through it. OpenSetting reads the values from the settings file, Fill puts
 * them into the controls, and the modal loop runs until the user closes the dialog. On OK, accept
 * calls Values as a check and keeps the dialog open while the duration is invalid. After an
 * accepted close OpenSetting calls Values again and writes the result back. The duration lives in
 * two controls, a text field and a spin box showing only its arrows; the text field is the one
 * that is read.
 */
#include "saver/FSettingWindow.h"

#include "platform/core/Error.h"
#include "platform/core/Numeric.h"
#include "platform/core/UiSeam.h"
#include "saver/uSaverSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

namespace {

const QString kCaption = QStringLiteral("Settings");

// The parent owns the label, so the returned pointer needs no delete. No layout sizes it, hence
// adjustSize: it fits the label to its text in the font inherited from the parent.
QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->move(x, y);
    c->adjustSize();
    return c;
}

QComboBox *dropDown(QWidget *parent, const char *name, const QStringList &items, int x, int y, int width)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->addItems(items);
    c->setGeometry(x, y, width, 21);
    return c;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, const QRect &r)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    return g;
}

} // namespace

TfmSettingWindow::TfmSettingWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmSettingWindow"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    // A size in pixels keeps the text in proportion to the pixel coordinates below. The font is
    // set before any child exists because label and checkBox measure their text as they are made.
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(493, 274);

    GroupDisplay = group(this, "GroupBox1", QStringLiteral("Display Mode"), QRect(13, 15, 297, 122));
    cbDirectX = checkBox(GroupDisplay, "cbDirectX", QStringLiteral("Use DirectX (Faster Animation)"), 13, 24);
    lblImgQuality = label(GroupDisplay, "lblImgQuality", QStringLiteral("Direct X Quality"), 13, 53);
    cbImageQuality = dropDown(GroupDisplay, "cbImageQuality",
                              {QStringLiteral("Highest (Slower)"), QStringLiteral("Normal "),
                               QStringLiteral("Low (Faster)")},
                              95, 51, 121);
    // This and the other starting values set here hold only until Fill replaces them.
    cbImageQuality->setCurrentIndex(1);
    Label5 = label(GroupDisplay, "Label5", QStringLiteral("Image Size"), 13, 85);
    // The order of the items matters: Fill and Values exchange the bare index with ImageSize, so
    // moving an entry would change what an already saved number selects. The same goes for the
    // quality and image mode lists.
    cbImageSize = dropDown(GroupDisplay, "cbImageSize",
                           {QStringLiteral("Original Size"), QStringLiteral("Stretch-Full"),
                            QStringLiteral("Stretch-Proportional")},
                           95, 81, 153);

    GroupPlay = group(this, "GroupBox2", QStringLiteral("Play Mode"), QRect(13, 142, 297, 114));
    Label6 = label(GroupPlay, "Label6", QStringLiteral("Show Image"), 14, 28);
    cbShowImageMode = dropDown(GroupPlay, "cbShowImageMode",
                               {QStringLiteral("All images - Random"), QStringLiteral("All images - Sequential"),
                                QStringLiteral("User's favorite (checked images) - Random"),
                                QStringLiteral("Single - Selected Image")},
                               100, 23, 153);
    lblDuration = label(GroupPlay, "lblDuration", QStringLiteral("Image Duration"), 14, 56);
    txtDuration = new QLineEdit(QStringLiteral("10"), GroupPlay);
    txtDuration->setObjectName(QStringLiteral("txtDuration"));
    txtDuration->setMaxLength(3);
    txtDuration->setGeometry(100, 53, 27, 21);
    // The arrows of the up-down: a spin box narrow enough to show only them.
    UpDown1 = new QSpinBox(GroupPlay);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(10, kMaxDuration);
    UpDown1->setValue(10);
    UpDown1->setGeometry(127, 53, 16, 21);
    // An arrow click rewrites the text. This does not come back through the next connection, since
    // textEdited is sent for typing by the user and not for setText.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { txtDuration->setText(QString::number(v)); });
    connect(txtDuration, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int v = kv::parseInt(text, &ok);
        if (ok) {
            // Without the block, half-typed numbers would be overwritten. With the spin box at 20,
            // typing "4" on the way to "45" clamps it to 10, and its valueChanged would put "10"
            // into the field.
            const QSignalBlocker block(UpDown1);
            UpDown1->setValue(v);
        }
    });
    lblSec = label(GroupPlay, "lblSec", QStringLiteral("seconds"), 155, 56);
    Label8 = label(GroupPlay, "Label8", QStringLiteral("Animation Speed"), 14, 82);
    tbSpeed = new QSlider(Qt::Horizontal, GroupPlay);
    tbSpeed->setObjectName(QStringLiteral("tbSpeed"));
    tbSpeed->setRange(0, 20);
    tbSpeed->setValue(10);
    tbSpeed->setTickPosition(QSlider::NoTicks);
    tbSpeed->setCursor(Qt::PointingHandCursor);
    tbSpeed->setGeometry(98, 81, 135, 20);
    Label3 = label(GroupPlay, "Label3", QStringLiteral("Reset"), 237, 81);
    QFont link = Label3->font();
    link.setUnderline(true);
    Label3->setFont(link);
    Label3->setStyleSheet(QStringLiteral("color: blue"));
    Label3->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    Label3->installEventFilter(this);

    GroupGeneral = group(this, "GroupBox3", QStringLiteral("General"), QRect(319, 15, 162, 122));
    cbMusic = checkBox(GroupGeneral, "cbMusic", QStringLiteral("Enable Music"), 22, 22);
    cbSound = checkBox(GroupGeneral, "cbSound", QStringLiteral("Enable Sound"), 22, 57);
    cbTransition = checkBox(GroupGeneral, "cbTransition", QStringLiteral("Transition Effect"), 22, 93);
    cbTransition->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(320, 230, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(400, 230, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The position is worked out from the fixed size set above. Without a primary screen the
    // placement is left to the window system.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

// Handles a left-button release on Label3 and consumes it; everything else goes on to QDialog.
bool TfmSettingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSettingWindow::Label3Click()
{
    // 10 is the middle of the slider's range of 0 to 20 and also its starting position.
    tbSpeed->setValue(10);
}

// Sets both duration controls. The text is written directly because the spin box clamps to at
// least 10 and sends no signal when its value stays the same: for 5 seconds the field shows "5"
// while the spin box holds 10.
void TfmSettingWindow::setDuration(int seconds)
{
    const QSignalBlocker block(UpDown1);
    UpDown1->setValue(seconds);
    txtDuration->setText(QString::number(seconds));
}

void TfmSettingWindow::Fill(const TSaverSettingValues &v)
{
    cbImageSize->setCurrentIndex(v.ImageSize);
    cbShowImageMode->setCurrentIndex(v.ImageMode);
    tbSpeed->setValue(v.SpeedPosition);
    cbSound->setChecked(v.Sound);
    cbMusic->setChecked(v.Music);
    cbTransition->setChecked(v.Transition);
    cbDirectX->setChecked(v.DirectX);
    cbImageQuality->setCurrentIndex(v.DirectXQuality);
    setDuration(v.Duration);
}

// Reads the controls into 'v'. The duration is checked before anything is assigned, so on false
// 'v' is unchanged.
bool TfmSettingWindow::Values(TSaverSettingValues &v) const
{
    bool ok = false;
    const QString text = txtDuration->text().trimmed();
    bool digits = !text.isEmpty();
    // Only ASCII digits pass, so "+15", "1.5" and digits of other scripts are refused, while " 15
    // " has been trimmed and gives 15.
    for (QChar c : text)
        digits = digits && c.isDigit() && c.unicode() < 128;
    // Text that fails the digit test is not parsed; 'ok' then stays false and the next check
    // refuses it.
    const int duration = digits ? kv::parseInt(text, &ok) : 0;
    if (!ok || duration < kMinDuration || duration > kMaxDuration)
        return false;
    v.SpeedPosition = tbSpeed->value();
    v.Duration = duration;
    v.DirectXQuality = cbImageQuality->currentIndex();
    v.Music = cbMusic->isChecked();
    v.Sound = cbSound->isChecked();
    v.Transition = cbTransition->isChecked();
    v.DirectX = cbDirectX->isChecked();
    v.ImageMode = cbShowImageMode->currentIndex();
    v.ImageSize = cbImageSize->currentIndex();
    return true;
}

// Clicking OK arrives here although the button is connected to QDialog::accept, because that slot
// is virtual. Returning without calling the base class keeps the dialog open with the typed text
// in place.
void TfmSettingWindow::accept()
{
    TSaverSettingValues v;
    if (!Values(v)) {
        kv::ui().message(this,
                         QStringLiteral("\"%1\" is not a valid image duration: type a whole number of seconds from "
                                        "%2 to %3.")
                             .arg(txtDuration->text())
                             .arg(kMinDuration)
                             .arg(kMaxDuration),
                         kCaption, kv::MsgKind::Error);
        txtDuration->setFocus();
        return;
    }
    QDialog::accept();
}

// Runs the dialog and returns it closed but not deleted, whatever the outcome. It belongs to
// 'owner'; with a null owner the caller has to delete it.
TfmSettingWindow *OpenSetting(QWidget *owner, const TKVCProject &project, const TSaverSettingsFile &file)
{
    auto *dialog = new TfmSettingWindow(owner);
    TSaverSettingValues v;
    const bool applies = file.ReadSaverSettings(project, v);
    // When the read reports false the dialog can still be looked at, but OK is disabled and the
    // check after exec writes nothing.
    dialog->Button1->setEnabled(applies);
    dialog->Fill(v);
    if (dialog->exec() != QDialog::Accepted || !applies)
        return dialog;
    // 'v' still holds what was read, so a member that Values does not assign goes back to the file
    // as it came.
    if (!dialog->Values(v))
        return dialog;
    // A failed write is shown to the user and goes no further; the dialog's result remains
    // Accepted.
    try {
        file.WriteSaverSettings(v);
    } catch (const kv::Error &e) {
        kv::ui().message(owner, e.message(), kCaption, kv::MsgKind::Error);
    } catch (const std::exception &e) {
        kv::ui().message(owner, QString::fromLocal8Bit(e.what()), kCaption, kv::MsgKind::Error);
    }
    return dialog;
}
