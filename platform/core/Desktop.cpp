#include "platform/core/Desktop.h"

#include "platform/core/UiSeam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

namespace kv {
namespace {

TUrlOpener &urlOpener()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

void SetUrlOpener(TUrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool OpenUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool OpenHelpPage(const QString &path)
{
    const QFileInfo page(path);
    const QString caption = QCoreApplication::applicationName();
    if (!page.isFile()) {
        ui().message(nullptr, QStringLiteral("The help page \"%1\" cannot be found.").arg(path), caption,
                     MsgKind::Error);
        return false;
    }
    if (!OpenUrl(QUrl::fromLocalFile(page.absoluteFilePath()))) {
        ui().message(nullptr, QStringLiteral("The help page \"%1\" could not be opened: no program to show it.")
                                  .arg(path),
                     caption, MsgKind::Error);
        return false;
    }
    return true;
}

} // namespace kv
