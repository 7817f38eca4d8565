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
    // The packaged files are added first and asked for their family. Asking the font
    // database for "Tahoma" first would make it read the whole list of installed fonts
    // here, and adding a font afterwards makes it read that list once more when the
    // first window lays out its texts. Only without the packaged files is the system
    // asked. Their ids are kept, so a second call adds nothing.
    static int ids[2] = {-1, -1};
    const auto holdsTahoma = [](int id) {
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kFamily);
    };
    const QDir dir(uiFontDir());
    bool packaged = false;
    int i = 0;
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        int &id = ids[i++];
        if (!holdsTahoma(id))
            id = QFontDatabase::addApplicationFont(dir.filePath(QString::fromLatin1(file)));
        packaged = holdsTahoma(id) || packaged;
    }
    if (!packaged && !QFontDatabase::hasFamily(kFamily))
        return false;
    QApplication::setFont(uiFont());
    return true;
}

} // namespace kv
