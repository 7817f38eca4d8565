// KVCreatorPro: the wizard that packages pictures and a skin into a distributable
// screensaver. It reads no command line and lets any number of copies run.
#include "creator/workspace/FCreator.h"
#include "platform/core/FirstPaint.h"
#include "platform/core/XDisplay.h"
#include "platform/media/MediaBackend.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    QString why;
    if (XDisplayUnreachable(argc, argv, why)) {
        QTextStream(stderr) << "KVCreatorPro: no X display (" << why << ").\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVCreatorPro"));
    QApplication::setApplicationDisplayName(QLatin1String(kCreatorTitle));
    TfmKVCreator creator;
    creator.show();
    return QApplication::exec();
}
