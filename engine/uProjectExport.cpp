// The standalone export: a copy of the standalone engine with the project and,
// when asked and all found as wave files, its sound files appended as one container.
#include "engine/uProjectExport.h"

#include "engine/uCommonUtil.h"
#include "engine/uKVProject.h"
#include "engine/uProjectExtractor.h"
#include "platform/core/Error.h"
#include "platform/core/UiSeam.h"
#include "platform/media/WaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

QString g_templateOverride;

} // namespace

QString SoloEngineTemplatePath()
{
    if (!g_templateOverride.isEmpty())
        return g_templateOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SVScr.dat");
}

void SetSoloEngineTemplatePath(const QString &path)
{
    g_templateOverride = path;
}

void TProject::BuildExecutable(const QString &target, bool includeSounds)
{
    // The project copy lives in a folder of its own inside the private temporary
    // folder and is removed however the export ends.
    QTemporaryDir scratch(GetTempDir() + QStringLiteral("export-XXXXXX"));
    if (!scratch.isValid())
        throw kv::Error(QStringLiteral("Cannot create a temporary folder in \"%1\": %2")
                            .arg(GetTempDir(), scratch.errorString()));
    const QString projectCopy = scratch.filePath(QStringLiteral("KVTEMP.KVP"));
    SaveToFile(projectCopy);

    QStringList files{projectCopy};
    if (includeSounds) {
        for (int i = 0; i < GetSoundCount(); ++i) {
            const QString path = GetSoundPath(SoundFileName(Sounds[i]));
            // Only wave files are packed: anything else a slot may name (a
            // folder, a device, a private file) counts as missing.
            if (!kv::isWaveFile(path)) {
                kv::ui().message(nullptr,
                                 QStringLiteral("Sound file \"%1\" not found. Sound effects aren't included.").arg(path),
                                 kv::programTitle(), kv::MsgKind::Information);
                files = QStringList{projectCopy};
                break;
            }
            files << path;
        }
    }

    AppendFiles(SoloEngineTemplatePath(), target, files);

    // The copy is a program: whoever may read it may run it.
    QFile out(target);
    QFileDevice::Permissions perms = out.permissions();
    if (perms & QFileDevice::ReadOwner)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (perms & QFileDevice::ReadGroup)
        perms |= QFileDevice::ExeGroup;
    if (perms & QFileDevice::ReadOther)
        perms |= QFileDevice::ExeOther;
    out.setPermissions(perms);
}
