// KVCreatorPro: the wizard that packages pictures and a skin into a distributable
// screensaver. It reads no command line and lets any number of copies run.
#include "creator/workspace/FCreator.h"
#include "platform/core/EndSignals.h"
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/core/SessionBus.h"
#include "platform/core/XDisplay.h"
#include "platform/media/MediaBackend.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"
#include "platform/core/UiSeam.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    QString why;
    if (XDisplayUnreachable(argc, argv, why)) {
        QTextStream(stderr) << "KVCreatorPro: no X display (" << why << ").\n";
        return 1;
    }
    TSessionBusAhead bus(argc, argv);
    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    QApplication::setApplicationName(QStringLiteral("KVCreatorPro"));
    kv::setProgramTitle(QLatin1String(kCreatorTitle));
    kv::installEndSignals();
    TfmKVCreator creator;
    creator.show();
    return QApplication::exec();
}
