#pragma once
// Helpers of the tests that run KVScr on the private X server.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QString>

namespace kvtest {

// The program in the build tree (bin/ of the build folder).
inline QString kvscrProgram()
{
    const QString binary = qEnvironmentVariable("KV_BINARY_DIR");
    if (!binary.isEmpty())
        return binary + QStringLiteral("/bin/KVScr");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/KVScr");
}

// The whole screen as it is now.
inline QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace kvtest
