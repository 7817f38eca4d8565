// GuiForge: the skin designer. Arguments: skin (or "nil"), creator project, window.
#include "designer/uKVUIDesigner.h"
#include "platform/core/FirstPaint.h"
#include "platform/media/MediaBackend.h"

#include <QApplication>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TfmKVUIDesigner::Title));
    auto *designer = new TfmKVUIDesigner(QApplication::arguments().mid(1));
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->show();
    return QApplication::exec();
}
