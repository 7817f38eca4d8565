// The yardstick of startup_x11_bench: a bare Qt window with one line of text in the
// application's font (a label, as every real window has some text: the fonts'
// set-up, fontconfig and FreeType, is paid by the yardstick as by the programs),
// shown "full-screen", "maximized" or at "<width>x<height>" (the first argument;
// 800x600 without one). With KV_REPORT_PAINT=1 it writes "first paint" once it is
// painted, through the same report as the suite's programs.
#include "platform/core/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("800x600");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A bare Qt window with one line of text."), &window));
    layout->addStretch();
    if (mode == QLatin1String("full-screen")) {
        window.showFullScreen();
    } else if (mode == QLatin1String("maximized")) {
        // Without a window manager a maximized window keeps its own size; the suite's
        // maximized windows cover the work area then, and so does the yardstick.
        if (const QScreen *screen = window.screen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
    } else {
        const QStringList size = mode.split(QLatin1Char('x'));
        window.resize(size.value(0).toInt(), size.value(1).toInt());
        window.show();
    }
    return QApplication::exec();
}
