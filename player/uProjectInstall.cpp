/*
 * Carries out the installation of one project package, as a dialog and as the whole program.
 * RunPackageInstaller sets up the application and calls FormShow before the window appears, so a
 * refused package ends the program with exit code 1. "OK" goes through Button1Click to install,
 * which checks the folder, asks before overwriting, prepares the playlist entry in memory and
 * hands the saving of the settings to CopyPackageBody as a last step. Steps that fail throw
 * kv::Error, which the handlers turn into a message. FormShow leaves its verdict in m_accepted,
 * and m_installed decides the exit code.
 */
#include "player/uProjectInstall.h"

#include "engine/uConfig.h"
#include "platform/core/EndSignals.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/SessionBus.h"
#include "platform/core/UiSeam.h"
#include "player/uInstallSamples.h"
#include "player/uProjectPackage.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <optional>

namespace {

const QString kInstallerTitle = QStringLiteral("Kelvara Screen Saver");

void showError(QWidget *owner, const QString &text)
{
    kv::ui().message(owner, text, kInstallerTitle, kv::MsgKind::Error);
}

} // namespace

QString BrowseForFolder(QWidget *owner, const QString &title, const QString &start)
{
    return kv::ui().folderName(owner, title, start);
}

TfmProjectInstall::TfmProjectInstall(const QString &packagePath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_package(packagePath)
{
    setWindowTitle(kInstallerTitle);

    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    txtFolder->setMinimumWidth(300);
    Button3 = new QPushButton(QStringLiteral("&Change"), this);
    // Push buttons in a dialog are auto-default by nature, so a focused "Change" or "Cancel" would
    // answer the Enter key. Switching that off keeps Enter on "OK".
    Button3->setAutoDefault(false);
    chkAddToPlaylist = new QCheckBox(QStringLiteral("&Add to Playlist"), this);
    chkAddToPlaylist->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("File Name :"), this), 0, 0);
    grid->addWidget(txtFileName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Copy to folder :"), this), 1, 0);
    grid->addWidget(txtFolder, 1, 1);
    grid->addWidget(Button3, 1, 2);
    grid->addWidget(chkAddToPlaylist, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // Ties the window to its layout's size hint, so the user cannot resize it and it follows the
    // content by itself.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TfmProjectInstall::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Does the reading when nobody called FormShow before showing the window. The rejection is
    // queued because the show is still in progress here, and closing the dialog from inside its
    // own show event would cut that short.
    if (!m_shown && !FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TfmProjectInstall::FormShow()
{
    // A repeated call returns the first verdict without reading again, which lets install use
    // FormShow as its entry check.
    if (m_shown)
        return m_accepted;
    // Set before the work, so a failed read counts as the one run too and later calls return
    // false.
    m_shown = true;
    kv::guarded("TfmProjectInstall.FormShow", [&] {
        try {
            const TProjectPackage p = ReadProjectPackage(m_package);
            const QString proposed = ProposedProjectName(p.NameLine);
            if (proposed.isEmpty())
                throw kv::Error(QStringLiteral("\"%1\" is not a project package: its name line \"%2\" names no file.")
                                    .arg(m_package, p.NameLine));
            txtFileName->setText(proposed);
            txtFolder->setText(SamplesFolder());
            m_accepted = true;
        } catch (const kv::Error &e) {
            showError(this, e.message());
        }
    });
    // Placed after the guarded block, so it covers a refusal and also any other exception the
    // guard stopped. "OK" then cannot be pressed while the queued rejection is pending.
    if (!m_accepted)
        Button1->setEnabled(false);
    return m_accepted;
}

void TfmProjectInstall::Button1Click()
{
    kv::guarded("TfmProjectInstall.Button1Click", [&] {
        try {
            install();
        } catch (const kv::Error &e) {
            // The window stays open: another folder or name may work.
            showError(this, e.message());
        }
    });
}

// Returns early, with the window still open, when the user has to correct something or declines;
// other failures leave by exception. m_installed is set after all the writing has succeeded.
void TfmProjectInstall::install()
{
    if (!FormShow())
        return;

    // The folder, ending in a separator; it must exist.
    QString folder = txtFolder->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        showError(this, QStringLiteral("Directory doesn't exist."));
        txtFolder->setFocus();
        return;
    }
    // "/data/pics" becomes "/data/pics/" while "/data/pics/" stays as it is, so the file name can
    // simply be appended.
    if (!folder.endsWith(u'/'))
        folder += u'/';

    // Asked before an existing file is replaced.
    const QString target = folder + txtFileName->text();
    if (QFileInfo::exists(target) &&
        kv::ui().ask(this, QStringLiteral("File ") + target + QStringLiteral(" already exists.\r\nDo you want to overwrite ?"),
                     kInstallerTitle) != kv::Answer::Yes)
        return;

    // The playlist entry is made in memory first: a settings file that cannot be
    // read, or a path it cannot hold, stops the installation before anything is written.
    const bool add = chkAddToPlaylist->isChecked();
    // Constructed only when the entry is wanted, so an unreadable settings file does not stop an
    // installation that leaves the playlist alone.
    std::optional<TConfig> config;
    if (add) {
        config.emplace();
        if (!config->ReadError().isEmpty())
            throw kv::Error(config->ReadError());
        config->AddToCatalog(target);
    }

    // The project file: complete, or not changed at all. The playlist is saved once the
    // whole body is written and before the project file is put in place, so that a
    // failure of either leaves both as they were.
    CopyPackageBody(m_package, target, [&] {
        if (add)
            config->UpdateFile();
    });

    // A running settings window reloads its list; when there is none, nothing happens.
    if (add)
        PostCatalogReload();

    // A failure further up has thrown past this line, so closing the window after it still gives
    // exit code 1.
    m_installed = true;
    kv::ui().message(this, QStringLiteral("Add picture successful."), kInstallerTitle, kv::MsgKind::Information);
    accept();
}

void TfmProjectInstall::Button2Click()
{
    reject();
}

void TfmProjectInstall::Button3Click()
{
    kv::guarded("TfmProjectInstall.Button3Click", [&] {
        // The folder typed so far is the starting point; a cancelled chooser returns an empty text
        // and leaves the field unchanged.
        const QString chosen = BrowseForFolder(this, QStringLiteral("Select folder"), txtFolder->text());
        if (!chosen.isEmpty())
            txtFolder->setText(chosen);
    });
}

int RunPackageInstaller(int &argc, char **argv, const QString &packagePath)
{
    // Declared before the application object, so it is set up first and destroyed last.
    TSessionBusAhead bus(argc, argv);
    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    QApplication::setApplicationName(QStringLiteral("KVScr"));
    kv::setProgramTitle(kInstallerTitle);
    kv::installEndSignals();
    TfmProjectInstall w(packagePath);
    if (!w.FormShow())
        return 1;
    w.show();
    QApplication::exec();
    // The event loop's own result is ignored: closing the window or pressing "Cancel" without an
    // installation gives 1.
    return w.Installed() ? 0 : 1;
}
