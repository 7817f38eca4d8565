// GuiForge: the skin designer. Arguments: skin (or "nil"), creator project, window.
#include "designer/uKVUIDesigner.h"
#include "platform/core/EndSignals.h"
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/core/SessionBus.h"
#include "platform/media/MediaBackend.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    TSessionBusAhead bus(argc, argv);
    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    QApplication::setApplicationName(QString::fromLatin1(TfmKVUIDesigner::Title));
    kv::installEndSignals();
    QPointer<TfmKVUIDesigner> designer = new TfmKVUIDesigner(QApplication::arguments().mid(1));
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->show();
    const int rc = QApplication::exec();
    // Ended by a signal, the window may have declined to close (it asks before
    // closing, and the question goes unanswered): it still goes, and with it what
    // it made (its socket in the temporary folder among them).
    delete designer;
    return rc;
}
