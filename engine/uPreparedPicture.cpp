/*
 * Loads and prepares a project on a worker thread, then hands content and generator over in
 * TakeInto. The two threads share the members without a lock, so TakeInto joins the worker before
 * reading them.
 */
#include "engine/uPreparedPicture.h"

#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uWaveGenerator.h"

TPreparedPicture::TPreparedPicture(TProjectPreload &preload, int32_t speed, std::function<void(TProject &)> fit,
                                   std::function<void(TWaveGenerator &)> setUp)
    : m_path(preload.Path()), m_project(std::make_unique<TProject>())
{
    m_thread = std::thread([this, &preload, speed, fit = std::move(fit), setUp = std::move(setUp)] {
        try {
            m_outcome = preload.TakeInto(*m_project);
            if (!m_outcome.ok())
                return;
            m_project->SetSpeed(speed);
            if (fit)
                fit(*m_project);
            auto generator = std::make_unique<TWaveGenerator>();
            if (setUp)
                setUp(*generator);
            generator->SetProject(m_project.get());
            generator->SetWeather(false);
            generator->Prepare();
            m_generator = std::move(generator);
            // Set last, so an exception in any earlier step leaves it false and TakeInto returns
            // nullptr.
            m_ready = true;
        } catch (...) {
            // The show meets the failure again on its own way.
        }
    });
}

TPreparedPicture::~TPreparedPicture()
{
    // Destroying a joinable std::thread would call std::terminate.
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<TWaveGenerator> TPreparedPicture::TakeInto(TProject &project, TLoadOutcome &outcome)
{
    if (m_thread.joinable())
        m_thread.join();
    if (!m_ready)
        return nullptr;
    // Makes a second call return nullptr instead of using the moved-out generator.
    m_ready = false;
    outcome = m_outcome;
    // Detached while the content moves, then attached to the project that now holds it.
    m_generator->SetProject(nullptr);
    project.TakeLoadedContentFrom(*m_project);
    m_generator->SetProject(&project);
    return std::move(m_generator);
}
