#pragma once
// Fuzz targets feed damaged pictures and texts by the million: Qt's warnings about
// them (image plug-ins report every broken file) would flood the output and slow the
// run. Only critical and fatal messages are still printed.
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace kvfuzz {

inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

} // namespace kvfuzz
