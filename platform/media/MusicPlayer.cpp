#include "platform/media/MusicPlayer.h"

#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/media/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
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

// How long open() waits for the backend to read a file's header.
constexpr int kOpenTimeoutMs = 10000;

} // namespace

struct MusicPlayer::Impl {
    MusicPlayer *owner = nullptr;
    std::unique_ptr<QMediaPlayer> player;
    QAudioOutput *audio = nullptr; // child of player
    MusicMode mode = MusicMode::NotOpen;
    QString path;
    QString lastError;
    bool atEnd = false;
    bool opening = false;

    // Points the player at the current default output; false when there is
    // none. The media backend must never be asked to play without an output
    // (it crashes then).
    bool useDefaultOutput()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        if (audio->device() != device)
            audio->setDevice(device);
        return true;
    }

    void onStatus(QMediaPlayer::MediaStatus status)
    {
        if (status != QMediaPlayer::EndOfMedia || mode != MusicMode::Playing)
            return;
        atEnd = true;
        mode = MusicMode::Stopped;
        // Tell the owner from a fresh turn of the event loop, so its callback
        // may close or reopen the player without running inside the backend.
        QTimer::singleShot(0, player.get(), [this] { owner->notifyEnd(); });
    }

    void onError(QMediaPlayer::Error error, const QString &text)
    {
        if (error == QMediaPlayer::NoError)
            return;
        lastError = text.isEmpty() ? QStringLiteral("The music cannot be played.") : text;
        if (opening || mode == MusicMode::NotOpen)
            return; // open() reports it
        const bool wasActive = mode == MusicMode::Playing || mode == MusicMode::Paused;
        mode = MusicMode::Stopped;
        if (wasActive) {
            const QString message =
                QStringLiteral("The music file \"%1\" cannot be played: %2").arg(path, lastError);
            QTimer::singleShot(0, player.get(), [this, message] { owner->notifyError(message); });
        }
    }
};

MusicPlayer::MusicPlayer() : d(std::make_unique<Impl>())
{
    d->owner = this;
    useMediaBackend();
    d->player = std::make_unique<QMediaPlayer>();
    d->audio = new QAudioOutput(d->player.get());
    d->player->setAudioOutput(d->audio);
    QObject::connect(d->player.get(), &QMediaPlayer::mediaStatusChanged, d->player.get(),
                     [this](QMediaPlayer::MediaStatus s) { d->onStatus(s); });
    QObject::connect(d->player.get(), &QMediaPlayer::errorOccurred, d->player.get(),
                     [this](QMediaPlayer::Error e, const QString &text) { d->onError(e, text); });
}

MusicPlayer::~MusicPlayer()
{
    // Drop pending notifications with the player before anything else goes.
    d->player->disconnect();
    d->player->stop();
    d->player.reset();
}

void MusicPlayer::open(const QString &path)
{
    close();
    d->lastError.clear();
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(QStringLiteral("The music file \"%1\" cannot be found.").arg(path));
    if (!d->useDefaultOutput()) {
        d->lastError = QStringLiteral("there is no audio output");
        throw Error(QStringLiteral("The music file \"%1\" cannot be played: %2").arg(path, d->lastError));
    }

    d->opening = true;
    d->player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // A backend that reads the header in the background is waited for, without
    // taking user input meanwhile. (The FFmpeg backend reads it at once: its
    // streams and length are known on return, only the status follows later.)
    QElapsedTimer timer;
    timer.start();
    auto status = d->player->mediaStatus();
    while ((status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia)
           && !d->player->hasAudio() && d->player->error() == QMediaPlayer::NoError
           && timer.elapsed() < kOpenTimeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        QObject::connect(d->player.get(), &QMediaPlayer::mediaStatusChanged, &loop, &QEventLoop::quit);
        QObject::connect(d->player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        status = d->player->mediaStatus();
    }
    d->opening = false;

    QString why;
    if (d->player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
        why = d->player->errorString().isEmpty() ? QStringLiteral("the file format is not supported")
                                                 : d->player->errorString();
    else if ((status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia) && !d->player->hasAudio())
        why = QStringLiteral("the file could not be read in time");
    else if (!d->player->hasAudio())
        why = QStringLiteral("the file holds no sound");
    if (!why.isEmpty()) {
        d->player->setSource(QUrl());
        d->lastError = why;
        throw Error(QStringLiteral("The music file \"%1\" cannot be played: %2").arg(path, why));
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
    d->player->stop();
    d->player->setSource(QUrl());
    d->path.clear();
    d->atEnd = false;
}

void MusicPlayer::play()
{
    if (d->mode == MusicMode::NotOpen)
        throw Error(QStringLiteral("No music file is open."));
    if (!d->useDefaultOutput()) {
        d->lastError = QStringLiteral("there is no audio output");
        throw Error(QStringLiteral("The music file \"%1\" cannot be played: %2").arg(d->path, d->lastError));
    }
    if (d->atEnd) {
        d->atEnd = false;
        d->player->setPosition(0);
    }
    d->mode = MusicMode::Playing;
    d->player->play();
}

void MusicPlayer::pause()
{
    if (d->mode != MusicMode::Playing)
        return;
    d->player->pause();
    d->mode = MusicMode::Paused;
}

void MusicPlayer::resume()
{
    if (d->mode != MusicMode::Paused)
        return;
    if (!d->useDefaultOutput()) {
        d->lastError = QStringLiteral("there is no audio output");
        throw Error(QStringLiteral("The music file \"%1\" cannot be played: %2").arg(d->path, d->lastError));
    }
    d->mode = MusicMode::Playing;
    d->player->play();
}

void MusicPlayer::stop()
{
    if (d->mode == MusicMode::NotOpen)
        return;
    d->player->stop();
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
    return d->atEnd ? length() : std::min(d->player->position(), length());
}

qint64 MusicPlayer::length() const
{
    return d->mode == MusicMode::NotOpen ? 0 : d->player->duration();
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
    d->audio->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

} // namespace kv
