/*
 * Builds a screensaver by copying a ready-made engine program and appending a container with the
 * project, the shipped file names, the bundled files and the skin. BuildSaver checks the template
 * and the icon, then WriteSaverData has GatherSaverData work on a copy of the project, where
 * pictures and music get shipped names and sounds are looked up, and writeScreensaver streams the
 * result out. Things that can be left out become warnings, returned and also listed in a file;
 * unreadable or oversized input throws kv::Error. Sizes are written ahead of their data, so they
 * are measured first and checked again while copying.
 */
#include "creator/publish/uBuildSaver.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uConfig.h"
#include "engine/uFileIO.h"
#include "engine/uGraphicUtil.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProgressBar>
#include <QSet>
#include <QtEndian>

#include <limits>
#include <vector>

namespace {

// Lengths are stored as signed 32-bit numbers, so a larger entry could not state its size.
constexpr qint64 kMaxEntry = std::numeric_limits<int32_t>::max();
// Inputs are streamed into the output in blocks of this size.
constexpr qint64 kCopyBlock = 256 * 1024;

const QString kCRLF = QStringLiteral("\r\n");

// The names of the four entries as the packaged screensaver unpacks them; no
// shipped file may take one.
const QStringList kEntryNames = {QStringLiteral("KVC.res"), QStringLiteral("KVFilenames.res"),
                                 QStringLiteral("KVFiles.res"), QStringLiteral("KVGUI.kui")};

// A null bar is allowed, for builds without a progress display. A build that completes takes one
// step per listed picture, missing ones included, plus eleven fixed steps; a bar whose range is
// smaller ignores the values beyond its maximum.
void step(QProgressBar *progress)
{
    if (progress)
        progress->setValue(progress->value() + 1);
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The shipped names are stored as lines separated by CR LF, so a control character inside a name
// could split it and shift the names after it against their files.
bool hasControl(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The text with its "%s" places filled in turn.
QString warning(const QString &text, const QString &a, const QString &b = QString())
{
    QString out;
    qsizetype from = 0;
    for (const QString *arg : {&a, &b}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        // With a single placeholder the second round finds nothing and stops, so the default for
        // 'b' is never inserted.
        if (at < 0)
            break;
        out += text.mid(from, at - from) + *arg;
        // The search resumes in the pattern, not in the text put in, so a file called "a%s.wav"
        // keeps its "%s" and the next argument still lands in its own place.
        from = at + 2;
    }
    return out + text.mid(from);
}

const QString kImageMissing = QStringLiteral("Images : File '%s' not found.");
const QString kImageUnreadable = QStringLiteral("Images : File '%s' cannot be read.");
const QString kSoundMissing = QStringLiteral("Sound : File '%s' that is used by '%s' not found.");
const QString kSoundClash =
    QStringLiteral("Sound : File '%s' that is used by '%s' has the name of another shipped file and is left out.");
const QString kMusicMissing = QStringLiteral("Music : File '%s' not found.");
const QString kPreviewMissing = QStringLiteral("Settings-Preview : File '%s' not found.");
const QString kIconUnusable = QStringLiteral("Icon : File '%s' cannot be used.");
const QString kWarningsUnwritten = QStringLiteral("Warnings : File '%s' cannot be written: %s");

kv::Error cannotRead(const QString &path, const QString &why)
{
    return kv::Error(QStringLiteral("Cannot read \"%1\": %2").arg(path, why));
}

// A short write counts as a failure, since the lengths around it would no longer match. 'target'
// serves only to name the output in the error.
void writeAll(QIODevice &out, const char *data, qint64 size, const QString &target)
{
    if (out.write(data, size) != size)
        throw kv::writeError(target, out);
}

// Stores the low 32 bits, little-endian on every platform. The cast does not check the range, so
// callers must keep the value within kMaxEntry.
void writeInt32(QIODevice &out, qint64 value, const QString &target)
{
    char bytes[4];
    qToLittleEndian(static_cast<int32_t>(value), bytes);
    writeAll(out, bytes, 4, target);
}

// Copies the file's 'size' bytes, the size already written for it: a file that
// ends early or has grown since is an error, never a short or cut entry.
void copyExactly(QFile &in, qint64 size, QIODevice &out, const QString &target, std::vector<char> &buffer)
{
    qint64 left = size;
    while (left > 0) {
        // Never asks for more than the announced size. With full reads, 600,000 bytes arrive as
        // 262,144, 262,144 and 75,712.
        const qint64 got = in.read(buffer.data(), std::min<qint64>(left, qint64(buffer.size())));
        if (got < 0)
            throw cannotRead(in.fileName(), in.errorString());
        if (got == 0)
            throw cannotRead(in.fileName(), QStringLiteral("the file became shorter while the screensaver was built."));
        writeAll(out, buffer.data(), got, target);
        left -= got;
    }
    // One more byte is asked for after the announced size: getting it means the file has grown.
    // This runs for a size of 0 too.
    char extra;
    if (in.read(&extra, 1) > 0)
        throw cannotRead(in.fileName(), QStringLiteral("the file became longer while the screensaver was built."));
}

// 'size' must be the value entrySize gave when the sizes were gathered, not a fresh one, so that a
// change to the file in between is noticed.
void copyFile(const QString &path, qint64 size, QIODevice &out, const QString &target, std::vector<char> &buffer)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw cannotRead(path, in.errorString());
    copyExactly(in, size, out, target, buffer);
}

// Measures a file before the output is begun, so that a missing or oversized one stops the build
// at that point.
qint64 entrySize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw cannotRead(path, QStringLiteral("there is no such file."));
    if (info.size() > kMaxEntry)
        throw kv::Error(QStringLiteral("\"%1\" is too large to be shipped (more than 2,147,483,647 bytes).").arg(path));
    return info.size();
}

// The whole output: the template's bytes, then the container of four entries, the
// bundle streamed from its files.
void writeScreensaver(const QString &templatePath, const QString &outputPath, const TSaverData &data,
                      const QString &skinPath, QProgressBar *progress)
{
    QFile host(templatePath);
    if (!host.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw cannotRead(templatePath, host.errorString());
    const qint64 hostSize = host.size();
    // The copy is a program: whoever may read it may run it.
    QFileDevice::Permissions perms = host.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The run bits follow the read bits: a template with rw-r----- gives an output with rwxr-x---.
    perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (perms & QFileDevice::ReadGroup)
        perms |= QFileDevice::ExeGroup;
    if (perms & QFileDevice::ReadOther)
        perms |= QFileDevice::ExeOther;

    // Every size is known before the first byte is written.
    std::vector<qint64> sizes;
    sizes.reserve(size_t(data.Files.size()));
    // The bundle is a container itself: marker, 32-bit count, then a 32-bit length before each
    // file. Two files of 100 and 200 bytes without a preview make the marker size + 4 + 104 + 204.
    // The sum is kept in 64 bits so that it can pass the limit and be refused below.
    qint64 bundleSize = kContainerMarkerSize + 4;
    for (const QString &file : data.Files) {
        sizes.push_back(entrySize(file));
        bundleSize += 4 + sizes.back();
    }
    const bool withPreview = !data.Preview.isEmpty();
    if (withPreview)
        bundleSize += 4 + data.Preview.size();
    if (bundleSize > kMaxEntry)
        throw kv::Error(QStringLiteral("The pictures, sounds and music are too large for one screensaver "
                                       "(more than 2,147,483,647 bytes)."));
    const qint64 skinSize = entrySize(skinPath);
    // Each name ends with CR LF, the last one too; without names the entry is empty rather than a
    // single blank line.
    const QByteArray names = kv::to8BitFile(data.Names.isEmpty() ? QString() : data.Names.join(kCRLF) + kCRLF);
    // Must equal the number of items the loop and the preview branch write below, and the number
    // of names.
    const qint32 bundleCount = qint32(data.Files.size() + (withPreview ? 1 : 0));
    step(progress);

    std::vector<char> buffer(static_cast<size_t>(kCopyBlock));
    kv::saveFileAtomically(outputPath, [&](QIODevice &out) {
        // The template goes first and unchanged, so the output starts as the same program; the
        // container follows directly behind its last byte.
        copyExactly(host, hostSize, out, outputPath, buffer);
        if (auto *file = qobject_cast<QFileDevice *>(&out))
            file->setPermissions(perms);
        step(progress);

        const QByteArray marker = ContainerMarker();
        writeAll(out, marker.constData(), marker.size(), outputPath);
        // The outer container holds four entries: project, names, bundle and skin. Their order is
        // fixed by the writes that follow, and each is preceded by its length.
        writeInt32(out, 4, outputPath);
        writeInt32(out, data.ProjectCopy.size(), outputPath);
        writeAll(out, data.ProjectCopy.constData(), data.ProjectCopy.size(), outputPath);
        writeInt32(out, names.size(), outputPath);
        writeAll(out, names.constData(), names.size(), outputPath);
        step(progress);

        // This length covers the inner marker, the count and the items up to the end of the
        // preview, exactly what bundleSize added up. A change to what is written here needs the
        // same change in that sum.
        writeInt32(out, bundleSize, outputPath);
        writeAll(out, marker.constData(), marker.size(), outputPath);
        writeInt32(out, bundleCount, outputPath);
        for (qsizetype i = 0; i < data.Files.size(); ++i) {
            writeInt32(out, sizes[size_t(i)], outputPath);
            copyFile(data.Files[i], sizes[size_t(i)], out, outputPath, buffer);
        }
        if (withPreview) {
            writeInt32(out, data.Preview.size(), outputPath);
            writeAll(out, data.Preview.constData(), data.Preview.size(), outputPath);
        }
        step(progress);

        writeInt32(out, skinSize, outputPath);
        copyFile(skinPath, skinSize, out, outputPath, buffer);
    });
    step(progress);
}

} // namespace

QString EngineTemplatePath()
{
    // Joined without a separator, so CreatorDir() has to end with one.
    return CreatorDir() + QLatin1String(kEngineTemplateName);
}

QString WarningsFilePath()
{
    return CreatorDir() + QLatin1String(kWarningsFileName);
}

TSoundFolders DefaultSoundFolders()
{
    return {GetCommonDir(), CreatorDir()};
}

// Tries four places and takes the first that is a file. "click.wav" is sought in the common Sounds
// folder, then in the creator folder, then replaced by the default.wav of either. A stored name
// with a path is tried as it stands before its bare name is sought in the creator folder. Fallback
// is true for a default.wav; an empty Path means nothing was found.
TSoundLookup ResolveSound(const QString &stored, const TSoundFolders &folders)
{
    const QString common = kv::includeTrailingSeparator(folders.Common);
    const QString creator = kv::includeTrailingSeparator(folders.Creator);
    const QString bare = kv::extractFileName(stored);

    QString candidate = bare == stored ? common + QStringLiteral("Sounds/") + stored : stored;
    if (isFile(candidate))
        return {candidate, false};
    candidate = creator + kv::extractFileName(candidate);
    if (isFile(candidate))
        return {candidate, false};
    candidate = common + QStringLiteral("Sounds/default.wav");
    if (isFile(candidate))
        return {candidate, true};
    candidate = creator + QStringLiteral("sounds/default.wav");
    if (isFile(candidate))
        return {candidate, true};
    return {};
}

TSaverData GatherSaverData(const TKVCProject &project, const TSoundFolders &folders, QProgressBar *progress)
{
    // The build works on a copy made by the project's own writer and reader, so
    // that it ships what a saved project would hold.
    TKVCProject copy;
    copy.LoadFromEntries(project.SaveToEntries());
    // These are references into the copy, so they change when the shipped names are assigned to it
    // near the end; the original paths must be used before that.
    const QStringList &files = copy.FileList.Files;
    const QStringList &enabled = copy.FileList.Enabled;
    TSaverData data;

    // The shipped pictures and music and their names come first, so that a sound
    // can be checked against every other name.
    QStringList pictureFiles, pictureNames, pictureFlags;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!isFile(files[i]))
            continue;
        // Numbered by the pictures found so far, so missing ones leave no gap: a.kvp, a missing
        // b.jpg and c.png become KVImage0.kvp and KVImage1.png. The name has to be made before the
        // file is added, or numbering would start at 1.
        pictureNames << QStringLiteral("KVImage%1").arg(pictureFiles.size()) + kv::extractFileExt(files[i]);
        pictureFiles << files[i];
        // The flag is taken at the picture's place in the full list, not its shipped number. A
        // picture beyond the end of the flags counts as disabled.
        pictureFlags << (i < enabled.size() ? enabled[i] : QStringLiteral("FALSE"));
    }
    QStringList musicFiles, musicNames, musicWarnings;
    for (const QString &item : SplitMusicFiles(copy.Setting.MusicFile)) {
        if (!isFile(item)) {
            // Held back until the pictures are done, so that music warnings come after those for
            // pictures and sounds.
            musicWarnings << warning(kMusicMissing, item);
            continue;
        }
        musicNames << QStringLiteral("KVMusic%1").arg(musicFiles.size()) + kv::extractFileExt(item);
        musicFiles << item;
    }
    const QString previewSource = copy.Setting.PreviewFile;
    const bool withPreview = isFile(previewSource);

    QSet<QString> taken(kEntryNames.cbegin(), kEntryNames.cend());
    for (const QString &n : pictureNames)
        taken.insert(n);
    for (const QString &n : musicNames)
        taken.insert(n);
    if (withPreview)
        taken.insert(QLatin1String(kPreviewShippedName));

    // Pictures in list order, with the sounds of each living picture.
    QStringList soundFiles, soundNames;
    QSet<QString> soundCanonical;
    for (const QString &file : files) {
        if (!isFile(file)) {
            data.Warnings << warning(kImageMissing, file);
        } else if (kv::extractFileExt(file).toUpper() == QLatin1String(".KVP")) {
            QStringList used;
            try {
                used = ReadUsedSoundNames(file);
            } catch (const kv::Error &) {
                // The picture is already among the shipped files and stays there; only its sounds
                // are skipped.
                data.Warnings << warning(kImageUnreadable, file);
            }
            for (const QString &name : used) {
                const TSoundLookup found = ResolveSound(name, folders);
                // The packaged screensaver looks a slot up by its own name, so a
                // default.wav in its place leaves the slot silent there.
                if (found.Path.isEmpty() || found.Fallback)
                    data.Warnings << warning(kSoundMissing, name, file);
                if (found.Path.isEmpty())
                    continue;
                const QString canonical = QFileInfo(found.Path).canonicalFilePath();
                // The canonical path recognises one file reached by different paths or used by
                // several pictures; it ships once, without a warning.
                if (soundCanonical.contains(canonical))
                    continue;
                const QString shippedName = kv::extractFileName(found.Path);
                // Sounds keep their own names, so two different files both called click.wav cannot
                // be shipped together: the first one found wins. The loser is not remembered, so
                // each further use of it warns again.
                if (taken.contains(shippedName) || hasControl(shippedName)) {
                    data.Warnings << warning(kSoundClash, found.Path, file);
                    continue;
                }
                soundCanonical.insert(canonical);
                taken.insert(shippedName);
                soundFiles << found.Path;
                soundNames << shippedName;
            }
        }
        step(progress);
    }
    step(progress);

    data.Warnings << musicWarnings;
    step(progress);

    if (withPreview)
        data.Preview = ResizedJpeg(previewSource, kBuildPreviewWidth, kBuildPreviewHeight);
    else if (!previewSource.isEmpty())
        data.Warnings << warning(kPreviewMissing, previewSource);
    step(progress);

    // The copy is switched from the local paths to the shipped names before it is turned into
    // bytes, so the packaged project refers to what is in the bundle.
    copy.FileList.Files = pictureNames;
    copy.FileList.Enabled = pictureFlags;
    copy.Setting.MusicFile = JoinMusicFiles(musicNames);
    copy.Setting.PreviewFile = withPreview ? QLatin1String(kPreviewShippedName) : QString();
    data.ProjectCopy = ContainerBytes(copy.SaveToEntries());
    step(progress);

    // Files and Names must run in the same order, pictures, sounds, music, because they are
    // matched by position. The preview has a name but no path; its bytes are written after the
    // files, so its name comes last.
    data.Files = pictureFiles + soundFiles + musicFiles;
    data.Names = pictureNames + soundNames + musicNames;
    if (withPreview)
        data.Names << QLatin1String(kPreviewShippedName);
    step(progress);
    return data;
}

// True when the icon file exists and Qt reads a picture from it with ICO given as the format. The
// first argument is not used.
bool SetExeIcon(const QString & /*exePath*/, const QString &iconPath)
{
    if (!isFile(iconPath))
        return false;
    QImageReader reader(iconPath, "ICO");
    reader.setDecideFormatFromContent(false);
    QImage icon;
    return reader.read(&icon) && !icon.isNull();
}

QStringList WriteSaverData(QProgressBar *progress, const TKVCProject &project, const QString &templatePath,
                           const QString &outputPath, const QString &skinPath, const QStringList &earlierWarnings)
{
    // Done before anything can fail, so that a list from an earlier build is not taken for this
    // one's. BuildSaver has done it already, but this function can also be called directly.
    QFile::remove(WarningsFilePath());
    step(progress);

    const TSaverData data = GatherSaverData(project, DefaultSoundFolders(), progress);
    writeScreensaver(templatePath, outputPath, data, skinPath, progress);

    // Warnings from before the gathering, such as the icon's, come first. Without any, no file is
    // written.
    QStringList warnings = earlierWarnings + data.Warnings;
    if (!warnings.isEmpty()) {
        try {
            kv::saveFileAtomically(WarningsFilePath(), kv::to8BitFile(warnings.join(kCRLF) + kCRLF));
        } catch (const kv::Error &e) {
            // The screensaver is written; only the list of what it left out is not.
            warnings << warning(kWarningsUnwritten, WarningsFilePath(), e.message());
        }
    }
    return warnings;
}

QStringList BuildSaver(QProgressBar *progress, const QString &outputPath, const QString &iconPath,
                       const TKVCProject &project, const QString &skinPath)
{
    // Removed ahead of the template check, which can throw before WriteSaverData is reached.
    QFile::remove(WarningsFilePath());
    const QString templatePath = EngineTemplatePath();
    if (!isFile(templatePath))
        throw kv::Error(QStringLiteral("File ") + QLatin1String(kEngineTemplateName) + QStringLiteral(" not found."));
    QStringList warnings;
    // An unusable icon only adds a warning and the build goes on; an empty path means no icon was
    // asked for.
    if (!iconPath.isEmpty() && !SetExeIcon(templatePath, iconPath))
        warnings << warning(kIconUnusable, iconPath);
    return WriteSaverData(progress, project, templatePath, outputPath, skinPath, warnings);
}
