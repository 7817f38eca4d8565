#include "platform/media/MusicPlayer.h"

#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/media/AudioModuleLoader.h"

#include <QFileInfo>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace kv {

void MusicDevice::notifyEnd()
{
    if (m_onEnd) {
        auto callback = m_onEnd; // the callback may replace itself
        guarded("music end", callback);
    }
}

void MusicDevice::notifyError(const QString &message)
{
    if (m_onError) {
        auto callback = m_onError;
        guarded("music playback", [&] { callback(message); });
    }
}

namespace {

QString cannotPlay(const QString &path, const QString &why)
{
    return QStringLiteral("The music file \"%1\" cannot be played: %2").arg(path, why);
}

} // namespace

struct MusicPlayer::Impl final : audio::MusicEvents {
    MusicPlayer *owner = nullptr;
    QObject context; // notifications still pending go with it
    // Made at the first open, through the audio module.
    std::unique_ptr<audio::Music> backend;
    MusicMode mode = MusicMode::NotOpen;
    QString path;
    QString lastError;
    double volume = 1.0;
    bool atEnd = false;

    // Points the backend at the current default output, making it first when
    // needed; false with lastError set when there is none (or no audio module).
    // The backend must never be asked to play without an output (it crashes then).
    bool useDefaultOutput()
    {
        if (!backend) {
            if (audio::Module *module = audioModule().module) {
                backend = module->createMusic(*this);
                if (backend)
                    backend->setVolume(volume);
            }
        }
        if (!backend || !backend->useDefaultOutput()) {
            lastError = noAudioOutputReason();
            return false;
        }
        return true;
    }

    void endOfMedia() noexcept override
    {
        if (mode != MusicMode::Playing)
            return;
        atEnd = true;
        mode = MusicMode::Stopped;
        // Tell the owner from a fresh turn of the event loop, so its callback
        // may close or reopen the player without running inside the backend.
        try {
            QTimer::singleShot(0, &context, [this] { owner->notifyEnd(); });
        } catch (...) {
        }
    }

    void failed(const QString &text) noexcept override
    {
        try {
            lastError = text.isEmpty() ? QStringLiteral("The music cannot be played.") : text;
            if (mode == MusicMode::NotOpen)
                return;
            const bool wasActive = mode == MusicMode::Playing || mode == MusicMode::Paused;
            mode = MusicMode::Stopped;
            if (wasActive) {
                const QString message = cannotPlay(path, lastError);
                QTimer::singleShot(0, &context, [this, message] { owner->notifyError(message); });
            }
        } catch (...) {
        }
    }
};

MusicPlayer::MusicPlayer() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

MusicPlayer::~MusicPlayer()
{
    // The backend goes first, telling nothing more; then the pending notifications.
    d->backend.reset();
}

void MusicPlayer::open(const QString &path)
{
    close();
    d->lastError.clear();
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(QStringLiteral("The music file \"%1\" cannot be found.").arg(path));
    if (!d->useDefaultOutput())
        throw Error(cannotPlay(path, d->lastError));
    const QString why = d->backend->open(info.absoluteFilePath());
    if (!why.isEmpty()) {
        d->lastError = why;
        throw Error(cannotPlay(path, why));
    }
    d->path = path;
    d->mode = MusicMode::Stopped;
    d->atEnd = false;
}

void MusicPlayer::close()
{
    if (d->mode == MusicMode::NotOpen)
        return;
    d->mode = MusicMode::NotOpen;
    d->backend->close();
    d->path.clear();
    d->atEnd = false;
}

void MusicPlayer::play()
{
    if (d->mode == MusicMode::NotOpen)
        throw Error(QStringLiteral("No music file is open."));
    if (!d->useDefaultOutput())
        throw Error(cannotPlay(d->path, d->lastError));
    if (d->atEnd) {
        d->atEnd = false;
        d->backend->rewind();
    }
    d->mode = MusicMode::Playing;
    d->backend->play();
}

void MusicPlayer::pause()
{
    if (d->mode != MusicMode::Playing)
        return;
    d->backend->pause();
    d->mode = MusicMode::Paused;
}

void MusicPlayer::resume()
{
    if (d->mode != MusicMode::Paused)
        return;
    if (!d->useDefaultOutput())
        throw Error(cannotPlay(d->path, d->lastError));
    d->mode = MusicMode::Playing;
    d->backend->play();
}

void MusicPlayer::stop()
{
    if (d->mode == MusicMode::NotOpen)
        return;
    d->backend->stop();
    d->atEnd = false;
    d->mode = MusicMode::Stopped;
}

MusicMode MusicPlayer::mode() const
{
    return d->mode;
}

qint64 MusicPlayer::position() const
{
    if (d->mode == MusicMode::NotOpen)
        return 0;
    return d->atEnd ? length() : std::min(d->backend->position(), length());
}

qint64 MusicPlayer::length() const
{
    return d->mode == MusicMode::NotOpen ? 0 : d->backend->duration();
}

QString MusicPlayer::fileName() const
{
    return d->path;
}

QString MusicPlayer::lastError() const
{
    return d->lastError;
}

void MusicPlayer::setVolume(double volume)
{
    d->volume = std::clamp(volume, 0.0, 1.0);
    if (d->backend)
        d->backend->setVolume(d->volume);
}

} // namespace kv
