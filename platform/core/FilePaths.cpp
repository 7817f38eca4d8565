/*
 * Splits and rebuilds paths purely as text, without looking at the disk. The splitting functions
 * rest on lastSeparator, whose -1 for a bare name makes index + 1 the start of the string.
 */
#include "platform/core/FilePaths.h"

namespace kv {
namespace {

qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

} // namespace

QString extractFilePath(const QString &path)
{
    const qsizetype i = lastSeparator(path);
    return i < 0 ? QString() : path.left(i + 1);
}

QString extractFileName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString extractFileExt(const QString &path)
{
    const QString name = extractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString fileNameStem(const QString &path)
{
    const QString name = extractFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString changeFileExt(const QString &path, const QString &ext)
{
    const qsizetype sep = lastSeparator(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name is no extension: "a.b/c" has its dot at 1 and its separator at 3, so
    // ".txt" is appended.
    if (dot > sep)
        return path.left(dot) + ext;
    return path + ext;
}

QString includeTrailingSeparator(const QString &path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

QString safeFileName(const QString &name)
{
    QString bare = extractFileName(name);
    if (bare.size() >= 2 && bare[1] == u':' && bare[0].isLetter() && bare[0].unicode() < 128)
        bare.remove(0, 2);
    // Control characters go before the dots are counted, as one in front would otherwise shield a
    // leading dot.
    bare.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    qsizetype dots = 0;
    while (dots < bare.size() && bare[dots] == u'.')
        ++dots;
    bare.remove(0, dots);
    return bare;
}

} // namespace kv
