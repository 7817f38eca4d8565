#include "saver/uKVCSaverData.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"
#include "platform/core/TextCodec.h"
#include "platform/core/TextLines.h"
#include "player/uScrCommandLine.h"
#include "skins/uKVForms.h"

#include <QDir>
#include <QFile>

TSaverDispatch DispatchSaverCommandLine(const QStringList &args)
{
    TSaverDispatch d;
    const QString first = args.isEmpty() ? QString() : args[0].toUpper();
    d.Switch = first.left(2);
    d.SecondArg = args.size() > 1 ? args[1].toUpper() : QString();
    const QString letter = ScrSwitchLetter(d.Switch);
    if (letter == QStringLiteral("S"))
        d.Mode = TSaverMode::Saver;
    else if (letter == QStringLiteral("C") || first.isEmpty())
        d.Mode = TSaverMode::Config;
    else if (letter == QStringLiteral("P"))
        d.Mode = TSaverMode::Preview;
    else if (letter == QStringLiteral("A"))
        d.Mode = TSaverMode::Password;
    return d;
}

QString UnpackedFileName(const QString &line)
{
    const QString name = kv::safeFileName(line);
    static const QStringList reserved = {
        QString::fromLatin1(kProjectEntryName), QString::fromLatin1(kFileNamesEntryName),
        QString::fromLatin1(kBundleEntryName),  QString::fromLatin1(kSkinEntryName),
        QString::fromLatin1(kRunLockName),
    };
    if (name.isEmpty() || reserved.contains(name))
        return QString();
    return name;
}

// ---------------------------------------------------------------------------
// Unpacking

namespace {

[[noreturn]] void dataMissing()
{
    throw kv::Error(QString::fromLatin1(kSaverDataMissing));
}

// Runs one step of the unpacking; a damaged container (or one changing under us)
// is reported as missing data.
template <typename Step>
auto unpacking(Step step)
{
    try {
        return step();
    } catch (const kv::Error &) {
        dataMissing();
    }
}

// The first four entries of the container behind the program's own bytes. It is
// looked for where the program's image ends, which spares reading the whole
// program: no program of the suite holds the marker (a test checks every one built),
// so the container found from there is the first in the file. A file that is no
// such image, or holds no container there, is searched whole.
std::optional<QList<ContainerEntry>> locateProgramData(const QString &programPath)
{
    const qint64 imageEnd = ExecutableImageEnd(programPath);
    if (imageEnd > 0)
        if (auto entries = LocateContainerEntries(programPath, 4, FileWindow{imageEnd, -1}))
            return entries;
    return LocateContainerEntries(programPath, 4);
}

} // namespace

void ExtractScreensaverData(TKVCProject &project, const QString &programPath, const QString &folder)
{
    const QString w = kv::includeTrailingSeparator(folder);
    const QString kvc = w + QString::fromLatin1(kProjectEntryName);
    const QString names = w + QString::fromLatin1(kFileNamesEntryName);
    const QString skin = w + QString::fromLatin1(kSkinEntryName);

    // The four entries behind the program's own bytes. The run's folder is private
    // and removed at the end, so nothing is forced to disk.
    const std::optional<QList<ContainerEntry>> entries =
        unpacking([&] { return locateProgramData(programPath); });
    if (!entries || entries->size() < 4)
        dataMissing();
    const ContainerEntry bundle = entries->at(2);
    unpacking([&] {
        ExtractEntries(programPath, {entries->at(0), entries->at(1), entries->at(3)}, {kvc, names, skin}, false);
    });

    QFile namesFile(names);
    if (!namesFile.open(QIODevice::ReadOnly))
        dataMissing();
    const QStringList lines = kv::splitLines(kv::from8BitFile(namesFile.readAll()));
    namesFile.close();
    QStringList targets;
    for (const QString &line : lines) {
        const QString name = UnpackedFileName(line);
        targets << (name.isEmpty() ? QString() : w + name);
    }
    // The bundle (entry 3) is a container of its own: its entries are copied straight
    // from the program's file, never through a copy of the bundle.
    const FileWindow bundleWindow{bundle.offset, bundle.size};
    if (!targets.isEmpty() && !unpacking([&] { return ExtractFiles(programPath, targets, false, bundleWindow); }))
        dataMissing();

    try {
        if (!project.LoadFromFile(kvc))
            dataMissing();
    } catch (const kv::Error &) {
        dataMissing();
    }

    // The build stores bare names; anything else is reduced to one.
    for (QString &file : project.FileList.Files) {
        const QString name = kv::safeFileName(file);
        file = name.isEmpty() ? QString() : w + name;
    }
    if (!project.Setting.PreviewFile.isEmpty()) {
        const QString name = kv::safeFileName(project.Setting.PreviewFile);
        project.Setting.PreviewFile = name.isEmpty() ? QString() : w + name;
    }
    project.UI.UIFile = skin;
}

void LoadScreensaverData(TKVCProject &project, TKVForms &skin, const QString &programPath, const QString &folder)
{
    ExtractScreensaverData(project, programPath, folder);
    try {
        skin.LoadFromFile(project.UI.UIFile);
    } catch (const kv::Error &) {
        dataMissing();
    }
}

void CleanUpScreensaverData(TSaverDataFolder &folder)
{
    folder.Remove();
}
