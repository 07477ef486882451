#pragma once

#include <pthread.h>

#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    // A plain, non-recursive lock over a POSIX mutex.
    class Mutex : public Object
    {
    public:
        pthread_mutex_t* mutex;

        Mutex();
        ~Mutex() override;

        virtual void Lock();
        virtual void Unlock();
        std::string GetClassName() override;

        static Mutex* Create();
    };
}
