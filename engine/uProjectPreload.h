#pragma once
// A project file read on a thread of its own while the caller goes on with other
// work (a program's start: the application object, the window), for a caller that
// will want that project shortly: the first picture of a show, the picture of the
// settings window's preview. The result is then taken as if the caller had loaded
// the file itself at that moment.
#include "engine/uKVProject.h"
#include "engine/uLoadResult.h"

#include <QImage>
#include <QString>
#include <functional>
#include <thread>

class TProjectPreload {
public:
    // Starts reading 'path'. After a successful read, 'derive' (when given) runs on
    // the same thread with the project and may make from it what the caller will
    // show (a scaled copy of the picture); Derived() then holds it.
    // 'derive' that scales the picture smoothly does so in parts on Qt's shared
    // thread pool: with 'warmSharedPool' that pool's threads are started while the
    // file is read, so that they are ready when the picture is.
    explicit TProjectPreload(const QString &path, std::function<QImage(const TProject &)> derive = {},
                             bool warmSharedPool = false);
    // Waits for the read.
    ~TProjectPreload();
    // Makes the calling thread Qt's main thread and gives it the thread pools
    // (see the constructor). A caller that makes a preload on a thread of its own
    // before the application object exists calls this on the main thread first.
    static void ClaimMainThread();
    TProjectPreload(const TProjectPreload &) = delete;
    TProjectPreload &operator=(const TProjectPreload &) = delete;

    const QString &Path() const { return m_path; }
    // Whether the read's result of 'path' is still there to take.
    bool Holds(const QString &path) const { return !m_taken && path == m_path; }
    // The result is no longer wanted: Holds answers false from now on.
    void Expire() { m_taken = true; }
    // Waits for the read and moves its result into 'project', leaving it as
    // project.TryLoadFromFile(Path()) would; returns what that would return (a
    // failed read is repeated into 'project'). The result can be taken once;
    // later calls read the file afresh.
    TLoadOutcome TakeInto(TProject &project);
    // What 'derive' made (null when it was not given, failed, or the read failed);
    // valid after TakeInto.
    const QImage &Derived() const { return m_derived; }

private:
    QString m_path;
    std::function<QImage(const TProject &)> m_derive;
    TProject m_project;
    TLoadOutcome m_outcome;
    QImage m_derived;
    bool m_taken = false;
    bool m_warm = false;
    std::thread m_thread;
    std::thread m_warmer; // started by m_thread
};
