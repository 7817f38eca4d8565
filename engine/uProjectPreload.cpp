#include "engine/uProjectPreload.h"

#include <QThread>

TProjectPreload::TProjectPreload(const QString &path) : m_path(path)
{
    // Qt takes the first thread that uses its objects for the main thread. A
    // preload may start before the application object exists: the caller's
    // thread makes itself known first, so the reading thread never counts as it.
    QThread::currentThread();
    m_thread = std::thread([this] { m_outcome = m_project.TryLoadFromFile(m_path); });
}

TProjectPreload::~TProjectPreload()
{
    if (m_thread.joinable())
        m_thread.join();
}

TLoadOutcome TProjectPreload::TakeInto(TProject &project)
{
    if (m_taken)
        return project.TryLoadFromFile(m_path);
    if (m_thread.joinable())
        m_thread.join();
    m_taken = true;
    // A failed read is repeated into the project itself, which then fails the
    // same way and is left as such a failure leaves it.
    if (!m_outcome.ok())
        return project.TryLoadFromFile(m_path);
    // What a load leaves as it was stays so.
    const bool addToPlaylist = project.AddToPlaylist;
    const int32_t speed = project.Speed;
    project.TakeContentFrom(m_project);
    project.AddToPlaylist = addToPlaylist;
    project.Speed = speed;
    return m_outcome;
}
