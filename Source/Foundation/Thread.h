#pragma once

#include <pthread.h>

#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    class Mutex;

    // Runs one function on an operating-system thread of its own. The creating thread
    // polls the state or waits; the state alone is shared, guarded by the thread's mutex.
    class Thread : public Object
    {
    public:
        typedef Object* (*EntryFunction)(Object* argument);

        static const int Finished = 0;
        static const int Running = 1;
        static const int Paused = 2;
        static const int Ready = 3;

        Object* argument = nullptr;
        Object* result = nullptr;
        int state = Finished;
        // Zero until the thread starts and again once it has been joined, so that a
        // thread is never joined twice.
        pthread_t handle = 0;
        Mutex* mutex;
        EntryFunction entry = nullptr;

        Thread();
        ~Thread() override;

        virtual void Wait();
        virtual int GetState();
        virtual Object* GetResult();
        std::string GetClassName() override;

        static Thread* Create(EntryFunction entry, Object* argument);

    private:
        static void* Body(void* parameter);
        void SetState(const int state);
    };
}
