#pragma once

#include <functional>

#include <sys/types.h>

namespace Veltrane
{
    // One thread kept for the life of a simulation that runs its library step whenever
    // asked: a thread made and joined for every step costs more than the step of a quiet
    // world, and its start waits for a free processor on a busy machine.
    class StepWorker
    {
    public:
        explicit StepWorker(std::function<void()> step);
        // Waits for a step begun, then lets the thread go.
        ~StepWorker();
        StepWorker(const StepWorker&) = delete;
        StepWorker& operator=(const StepWorker&) = delete;

        // Begins one step on the thread; false when no thread can be had, and the
        // caller steps itself.
        bool Begin();
        // Returns once the step begun has finished; at once when none was.
        void Wait();

    private:
        struct Crew;

        std::function<void()> step;
        Crew* crew = nullptr;
        // A process forked from the one that made the thread has no such thread.
        pid_t owner = 0;

        bool Hire();
        bool Ours() const;
        void LeaveParentsCrew();
        void Run(Crew* crew);
    };
}
