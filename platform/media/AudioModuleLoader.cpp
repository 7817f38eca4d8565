/*
 * Turns a list of candidate paths into one loaded module: each existing file is opened with
 * dlopen, its entry point looked up and asked for this interface version, and the first that
 * answers wins. A file that fails does not end the search; its reason is kept and becomes part of
 * the error only if no candidate works. audioModule() holds the outcome for the whole process, and
 * noAudioOutputReason() reads the same outcome.
 */
#include "platform/media/AudioModuleLoader.h"

#include "platform/core/Folders.h"
#include "platform/media/MediaBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#ifndef KV_MEDIA_AUDIO_BUILD_DIR
#define KV_MEDIA_AUDIO_BUILD_DIR ""
#endif

namespace kv {

QStringList audioModuleCandidates()
{
    const QString file = QString::fromLatin1(kAudioModuleFile);
    const QString chosen = qEnvironmentVariable("KV_MEDIA_AUDIO_MODULE");
    if (!chosen.isEmpty())
        return {chosen};
    QStringList folders;
    // The link gives the real executable, so a program started through a symlink searches the
    // folder of its target.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!program.isEmpty())
        folders << QFileInfo(program).absolutePath();
    if (const QString build = QFile::decodeName(KV_MEDIA_AUDIO_BUILD_DIR); !build.isEmpty())
        folders << build;
    folders << windowsDir();
    QStringList files;
    for (const QString &folder : folders)
        files << QDir::cleanPath(folder + u'/' + file);
    // Cleaned paths compare equal when two folders coincide; the first occurrence stays, so the
    // search order holds.
    files.removeDuplicates();
    return files;
}

AudioModuleLoad loadAudioModule(const QStringList &candidates)
{
    AudioModuleLoad result;
    QStringList failures;
    try {
        for (const QString &path : candidates) {
            if (!QFileInfo(path).isFile())
                continue;
            // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
            // tried, not at a later call.
            void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char *why = ::dlerror();
                failures << QStringLiteral("\"%1\" cannot be loaded: %2")
                                .arg(path, why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"));
                continue;
            }
            auto entry = reinterpret_cast<audio::EntryPoint>(::dlsym(handle, audio::kEntryPoint));
            if (!entry) {
                ::dlclose(handle);
                failures << QStringLiteral("\"%1\" is not the audio module").arg(path);
                continue;
            }
            // From here on the file stays loaded: its code may have run.
            if (audio::Module *module = entry(audio::kInterfaceVersion)) {
                result.module = module;
                result.path = path;
                return result;
            }
            failures << QStringLiteral("\"%1\" is an audio module of another version").arg(path);
        }
        // No failures means no candidate was an existing file, so the message lists the paths
        // instead of reasons.
        if (failures.isEmpty())
            result.error = QStringLiteral("the audio module %1 was not found (looked for: %2)")
                               .arg(QString::fromLatin1(kAudioModuleFile), candidates.join(QStringLiteral(", ")));
        else
            result.error = QStringLiteral("the audio module %1").arg(failures.join(QStringLiteral("; ")));
    } catch (...) {
        // Drops anything half filled in, so a result with an error never carries a module.
        result = AudioModuleLoad{};
        result.error = QStringLiteral("the audio module cannot be loaded");
    }
    return result;
}

const AudioModuleLoad &audioModule()
{
    // The static's initializer runs once even with concurrent first callers, and a failed search
    // is not repeated.
    static const AudioModuleLoad load = [] {
        AudioModuleLoad found = loadAudioModule(audioModuleCandidates());
        if (found.module)
            useMediaBackend();
        return found;
    }();
    return load;
}

QString noAudioOutputReason()
{
    const AudioModuleLoad &load = audioModule();
    if (load.module)
        return QStringLiteral("there is no audio output");
    return QStringLiteral("there is no audio output (%1)").arg(load.error);
}

} // namespace kv
