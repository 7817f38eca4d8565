#pragma once
// A show's first living picture made ready on a thread of its own while the show's
// thread shows the window: the preloaded project taken, fitted to the show's size
// and its ripple generator prepared. The show then adopts project and generator in
// place of doing those steps itself. The result is the same: the same steps run
// in the same order on the same data, and Prepare draws the same random numbers as
// long as the show's thread draws none until it adopts the result.
//
// Only success is handed over. When the read, the fit or Prepare fails, nothing is
// adopted and the show goes its own way (it reads the file again and meets the
// failure itself, and reports it as it always did).
#include "engine/uLoadResult.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

class TProject;
class TProjectPreload;
class TWaveGenerator;

class TPreparedPicture {
public:
    // Takes 'preload' (which must outlive this object) on a thread, sets the
    // project's speed to 'speed', runs 'fit' (may resize the project; may throw),
    // makes a generator, lets 'setUp' set it up (its frame budget), attaches the
    // project and prepares it.
    TPreparedPicture(TProjectPreload &preload, int32_t speed, std::function<void(TProject &)> fit,
                     std::function<void(TWaveGenerator &)> setUp);
    // Waits for the thread.
    ~TPreparedPicture();
    TPreparedPicture(const TPreparedPicture &) = delete;
    TPreparedPicture &operator=(const TPreparedPicture &) = delete;

    const QString &Path() const { return m_path; }
    // Waits; after success moves the content into 'project' as the preload's
    // TakeInto does, and returns the generator, attached to 'project' and ready for
    // its first frame. Otherwise (or on a second call) returns nullptr.
    std::unique_ptr<TWaveGenerator> TakeInto(TProject &project, TLoadOutcome &outcome);

private:
    QString m_path;
    std::unique_ptr<TProject> m_project;
    std::unique_ptr<TWaveGenerator> m_generator;
    TLoadOutcome m_outcome;
    bool m_ready = false;
    std::thread m_thread;
};
