#pragma once
// Project packages (.kvi): one project file with the file name it proposes.
//
//   name line   the proposed file name as 8-bit text, ended by a line feed (a carriage
//               return before it belongs to the line end)
//   body        the complete bytes of a project file, up to the end of the package
//
// No program of the suite writes packages; KVScr's installer and the settings window's
// "Add" read them. The name line comes from outside: it is reduced to a bare file name
// before it is proposed, so it can never lead out of the folder the project goes to.
#include <QString>
#include <functional>

// The longest name line taken, line feed included.
inline constexpr int kMaxPackageNameLine = 1024;
// The body is copied in blocks of this many bytes.
inline constexpr int kPackageCopyBlock = 10240;

struct TProjectPackage {
    QString FileName;  // the package's path
    QString NameLine;  // the name line's text without its line end
    qint64 BodyOffset; // the body's first byte: just past the line feed
};

// Reads the name line and checks that a project file follows it. Throws kv::Error,
// naming the package, when the package cannot be read, has no line feed in its first
// kMaxPackageNameLine bytes, or its body does not start like a project file.
TProjectPackage ReadProjectPackage(const QString &packagePath);

// The file name a name line proposes: the line as a bare file name (kv::safeFileName)
// up to, not including, its last "." (the whole name when it has none) followed by
// ".kvp". Empty when nothing of the name remains ("", "..", "..\..\"): such a
// package proposes no file and is refused.
QString ProposedProjectName(const QString &nameLine);

// Copies the package's body to 'target' in blocks of kPackageCopyBlock bytes. The
// new content is written beside the target and replaces it only when all of the
// body was read and written, so a failure (kv::Error) leaves an existing target as
// it was. The package is read afresh and checked again.
// 'beforeReplacing', when given, runs once the whole body is written, just before the
// target is replaced; an exception from it cancels the copy and propagates.
void CopyPackageBody(const QString &packagePath, const QString &target,
                     const std::function<void()> &beforeReplacing = {});
