// A stand-in for the skin designer, started by the skin page's tests as
// "KVCreator.dat". It writes its arguments, one a line, to the file named by
// KV_FAKE_DESIGNER_LOG; when KV_FAKE_DESIGNER_HOLD names a file, it then waits until
// that file exists; then, unless its first argument is "nil", it adds the window
// "AddedWindow" to the skin of its first argument and ends. With "nil" and
// KV_FAKE_DESIGNER_NEW naming a file, it saves a fresh skin there.
#include "skins/uKVForms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    QFile log(qEnvironmentVariable("KV_FAKE_DESIGNER_LOG"));
    if (!log.open(QIODevice::WriteOnly))
        return 2;
    for (const QString &a : args)
        log.write(a.toUtf8() + '\n');
    log.close();

    const QString hold = qEnvironmentVariable("KV_FAKE_DESIGNER_HOLD");
    if (!hold.isEmpty()) {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(hold) && waited.elapsed() < 60000)
            QThread::msleep(20);
    }

    // "New": a fresh skin saved where KV_FAKE_DESIGNER_NEW names, when it names a file.
    const QString fresh = qEnvironmentVariable("KV_FAKE_DESIGNER_NEW");
    if (!args.isEmpty() && args[0] == QLatin1String("nil") && !fresh.isEmpty()) {
        try {
            TKVForms skin;
            skin.AddForm(QStringLiteral("object MainWindow: TfmForm\r\n  BorderStyle = bsNone\r\n"
                                        "  ClientHeight = 120\r\n  ClientWidth = 160\r\nend\r\n"),
                         QStringLiteral("0\r\n"));
            skin.SaveToFile(fresh);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "fake designer: %s\n", e.what());
            return 1;
        }
    }

    if (!args.isEmpty() && args[0] != QLatin1String("nil")) {
        try {
            TKVForms skin;
            skin.LoadFromFile(args[0]);
            skin.AddForm(QStringLiteral("object AddedWindow: TfmForm\r\n  BorderStyle = bsNone\r\n"
                                        "  ClientHeight = 100\r\n  ClientWidth = 200\r\nend\r\n"),
                         QStringLiteral("0\r\n"));
            skin.SaveToFile(args[0]);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "fake designer: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
