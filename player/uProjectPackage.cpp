/*
 * Reads project packages and copies their body out. Both ways in open the file themselves and pass
 * through readHeader, which splits off the name line, checks the first bytes after it and leaves
 * the file positioned at the body, where CopyPackageBody starts streaming. Failed reads and
 * packages of the wrong form get different messages, both as kv::Error.
 */
#include "player/uProjectPackage.h"

#include "engine/uFileIO.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/TextCodec.h"

#include <QFile>

namespace {

const QByteArray kMagic = QByteArray(kProjectMagic, kProjectMagicLength);

kv::Error readError(const QString &path, const QFile &f)
{
    return kv::Error(QStringLiteral("Cannot read the package \"%1\": %2").arg(path, f.errorString()));
}

// Reads the name line from the start of the open package and checks the body's
// first bytes; leaves the file positioned at the body.
TProjectPackage readHeader(QFile &f, const QString &path)
{
    // One bounded read has to contain the line feed, so the longest accepted line is 1023 bytes
    // plus its line feed.
    const QByteArray head = f.read(kMaxPackageNameLine);
    // An empty file reads as nothing without an error and is reported below as having no name
    // line.
    if (head.isNull() && f.error() != QFileDevice::NoError)
        throw readError(path, f);
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0)
        throw kv::Error(QStringLiteral("\"%1\" is not a project package: it has no name line.").arg(path));
    QByteArray line = head.left(lf);
    if (line.endsWith('\r'))
        line.chop(1);
    // For the bytes "a.kvp\r\n" the line feed is at 6, the name line is "a.kvp" and the body
    // starts at 7.
    TProjectPackage p{path, kv::from8BitFile(line), lf + 1};
    // The first read usually ran past the line feed into the body, so the position has to be set
    // back.
    if (!f.seek(p.BodyOffset))
        throw readError(path, f);
    const QByteArray magic = f.read(kMagic.size());
    // A body that is too short differs as well. The error state is asked first, so that a failed
    // read is not reported as a wrong format.
    if (magic != kMagic) {
        if (f.error() != QFileDevice::NoError)
            throw readError(path, f);
        throw kv::Error(
            QStringLiteral("\"%1\" is not a project package: no project file follows its name line.").arg(path));
    }
    if (!f.seek(p.BodyOffset))
        throw readError(path, f);
    return p;
}

void openPackage(QFile &f, const QString &path)
{
    if (!f.open(QIODevice::ReadOnly))
        throw readError(path, f);
}

} // namespace

TProjectPackage ReadProjectPackage(const QString &packagePath)
{
    QFile f(packagePath);
    openPackage(f, packagePath);
    return readHeader(f, packagePath);
}

QString ProposedProjectName(const QString &nameLine)
{
    const QString bare = kv::safeFileName(nameLine);
    // "Lake.View.kvi" gives "Lake.View.kvp"; a bare ".kvp" has its dot at 0, leaves no stem and
    // gives an empty result.
    const qsizetype dot = bare.lastIndexOf(u'.');
    const QString stem = dot < 0 ? bare : bare.left(dot);
    return stem.isEmpty() ? QString() : stem + QStringLiteral(".kvp");
}

void CopyPackageBody(const QString &packagePath, const QString &target,
                     const std::function<void()> &beforeReplacing)
{
    QFile f(packagePath);
    openPackage(f, packagePath);
    const TProjectPackage p = readHeader(f, packagePath);
    const qint64 expected = f.size() - p.BodyOffset;
    kv::saveFileAtomically(target, [&](QIODevice &out) {
        QByteArray block(kPackageCopyBlock, Qt::Uninitialized);
        qint64 copied = 0;
        for (;;) {
            const qint64 n = f.read(block.data(), block.size());
            if (n < 0)
                throw readError(packagePath, f);
            if (n == 0)
                break;
            if (out.write(block.constData(), n) != n)
                throw kv::writeError(target, out);
            copied += n;
        }
        // A package that shrinks while it is read just ends early without an error, and the count
        // reveals it. Throwing here keeps the target from being replaced.
        if (copied != expected)
            throw kv::Error(QStringLiteral("Cannot read the package \"%1\": it ended after %2 of %3 bytes.")
                                .arg(packagePath)
                                .arg(copied)
                                .arg(expected));
        // Pushes buffered bytes out now, so a full disk is met before beforeReplacing changes
        // anything else.
        if (auto *file = qobject_cast<QFileDevice *>(&out); file && !file->flush())
            throw kv::writeError(target, out);
        if (beforeReplacing)
            beforeReplacing();
    });
}
