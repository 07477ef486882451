#include "Physics/StepWorker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Veltrane
{
    struct StepWorker::Crew
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Set by Begin, cleared by the thread when the step is done.
        bool asked = false;
        bool leaving = false;
        std::thread thread;
    };

    namespace
    {
        // The crews of a parent process, as a forked one finds them: their threads are
        // missing there and their locks may be held for good, so nothing can end them.
        // Kept, not lost, for the leak checker of the child.
        std::vector<void*>& Forsaken()
        {
            static auto* const crews = new std::vector<void*>;
            return *crews;
        }
    }

    StepWorker::StepWorker(std::function<void()> s) : step(std::move(s)) {}

    StepWorker::~StepWorker()
    {
        LeaveParentsCrew();
        if (!crew) return;
        {
            std::unique_lock<std::mutex> lock(crew->mutex);
            crew->changed.wait(lock, [this] { return !crew->asked; });
            crew->leaving = true;
        }
        crew->changed.notify_all();
        crew->thread.join();
        delete crew;
    }

    bool StepWorker::Ours() const { return crew && owner == getpid(); }

    void StepWorker::LeaveParentsCrew()
    {
        if (!crew || owner == getpid()) return;
        Forsaken().push_back(crew);
        crew = nullptr;
    }

    bool StepWorker::Begin()
    {
        LeaveParentsCrew();
        if (!crew && !Hire()) return false;
        {
            const std::lock_guard<std::mutex> lock(crew->mutex);
            crew->asked = true;
        }
        crew->changed.notify_all();
        return true;
    }

    void StepWorker::Wait()
    {
        if (!Ours()) return;
        std::unique_lock<std::mutex> lock(crew->mutex);
        crew->changed.wait(lock, [this] { return !crew->asked; });
    }

    bool StepWorker::Hire()
    {
        Crew* const hired = new Crew;
        try
        {
            hired->thread = std::thread(&StepWorker::Run, this, hired);
        }
        catch (const std::system_error&)
        {
            delete hired;
            return false;
        }
        crew = hired;
        owner = getpid();
        return true;
    }

    void StepWorker::Run(Crew* c)
    {
        std::unique_lock<std::mutex> lock(c->mutex);
        for (;;)
        {
            c->changed.wait(lock, [c] { return c->asked || c->leaving; });
            if (c->leaving) return;
            lock.unlock();
            step();
            lock.lock();
            c->asked = false;
            c->changed.notify_all();
        }
    }
}
