#include "platform/core/UiFont.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace kv {

namespace {

const QString kFamily = QStringLiteral("Tahoma");
// 11 pixels at the usual 96 dots per inch, given in points so that code that
// scales the font from its point size keeps working.
constexpr double kPointSize = 8.25;

} // namespace

QString uiFontDir()
{
    const QString dir = qEnvironmentVariable("KV_UI_FONT_DIR");
    return dir.isEmpty() ? QStringLiteral("/usr/share/wine/fonts") : dir;
}

QFont uiFont()
{
    QFont f(kFamily);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(kPointSize);
    return f;
}

bool initUiFont()
{
    if (!QFontDatabase::hasFamily(kFamily)) {
        const QDir dir(uiFontDir());
        for (const char *file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(dir.filePath(QString::fromLatin1(file)));
        if (!QFontDatabase::hasFamily(kFamily))
            return false;
    }
    QApplication::setFont(uiFont());
    return true;
}

} // namespace kv
